#pragma once

#include <QStyledItemDelegate>

namespace orvalis
{

// Draws the cells of a GridModel: the grid lines (the view's own are turned
// off, so that a merged run shows as one cell), the text of a merged run
// once, in its first row on screen, pictures scaled into their cells, and
// the row colours and check boxes through the standard item drawing.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // Cells of a column with a drop-down list edit through a combo box
    // that opens at once; the pick is written as [text, value].
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The row of a merged run that carries its text: the run's first row,
    // or the top row of the view when the run starts above it.
    static int textRowOfRun(int first, int last, int topRow);
};

} // namespace orvalis
