#pragma once

#include <QFrame>

class QLabel;
class QTableWidget;

namespace orvalis
{

struct ClsTblFlds;

// A table box of the join designer: the table's name as a title bar and
// its fields with tick boxes. Fields are dragged onto another box's field
// to link them; the title bar moves the box.
class UTbl : public QFrame
{
    Q_OBJECT
public:
    static constexpr const char *kFieldMime = "application/x-orvalis-view-field";

    UTbl(const ClsTblFlds &table, QWidget *parent = nullptr);

    QString Title() const { return m_title; }
    QLabel *TitleBar = nullptr;
    QTableWidget *List = nullptr;

    // 1 hides the rows not ticked, 0 shows all rows.
    void Fileritem(int mode);
    // -1 ticks every row, -2 clears every row.
    void Slectitem(int item);
    // The y of a row's middle in the parent's coordinates, held within the list.
    int rowAnchorY(int row) const;

signals:
    void ItemChecked(const QString &table, int row, bool ticked);
    // A field of another box was dropped on row of this box.
    void ItemDragDrop(const QString &fromTable, const QString &fromField, const QString &table, int row);
    void titleMenuRequested(const QString &table, const QPoint &globalPos);
    void moved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_title;
    QPoint m_grab;
    bool m_moving = false;
    int m_pressedRow = -1;
    QPoint m_pressPos;
};

} // namespace orvalis
