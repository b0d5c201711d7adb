/*
 * Paints and edits the cells of a GridModel. paint reads the merge roles and blanks the text and
 * check box of every row of a merged run except the one textRowOfRun picks. It then draws the item
 * through the style, lays a picture over it, and draws its own right and bottom lines. Columns
 * with a ComboListRole text edit through a combo box, and all other columns use the standard
 * editor. A combo pick reaches GridModel::setData as a two-string list.
 */
#include "report/ui/GridDelegate.h"

#include "report/GridTable.h"
#include "report/ui/GridModel.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QTimer>

namespace orvalis
{

GridDelegate::GridDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

int GridDelegate::textRowOfRun(int first, int last, int topRow)
{
    // For a run 10..20, a top row of 14 gives 14, a top row of 5 gives 10, and a top row of 25
    // gives 20.
    return std::clamp(topRow, first, last);
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QTableView *>(option.widget);
    const int first = index.data(GridModel::MergeFirstRole).toInt();
    const int last = index.data(GridModel::MergeLastRole).toInt();
    const bool merged = last > first;
    const QVariant picture = index.data(GridModel::PictureRole);

    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (merged) {
        // rowAt(0) is -1 for an empty view, so it is raised to 0. Without a view the run's first
        // row carries the text.
        const int topRow = view ? std::max(0, view->rowAt(0)) : first;
        if (index.row() != textRowOfRun(first, last, topRow)) {
            opt.text.clear();
            // Dropping the check indicator keeps the tick from repeating on every row of the run.
            opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        }
        // Selection would draw the run in pieces: draw it plain.
        opt.state &= ~QStyle::State_Selected;
    }
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    if (picture.isValid()) {
        const QImage image = picture.value<QImage>();
        if (!image.isNull()) {
            // The 1-pixel inset keeps the picture off the grid lines. In a 50x40 cell the area is
            // 48x38, and a 200x100 image scales to 48x24, centred.
            const QRect area = option.rect.adjusted(1, 1, -1, -1);
            const QSize size = image.size().scaled(area.size(), Qt::KeepAspectRatio);
            QRect target(QPoint(0, 0), size);
            target.moveCenter(area.center());
            painter->drawImage(target, image);
        }
    }

    // Grid lines: right edge always, bottom edge unless the run goes on.
    const QColor line = option.palette.color(QPalette::Mid);
    // save and restore keep the grid pen from reaching the next cell drawn with this painter.
    painter->save();
    painter->setPen(line);
    const QRect r = option.rect;
    painter->drawLine(r.topRight(), r.bottomRight());
    // Inner rows of a run get no bottom line, so the run reads as one block.
    if (!merged || index.row() == last)
        painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QString list = index.data(GridModel::ComboListRole).toString();
    if (list.isEmpty())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *combo = new QComboBox(parent);
    for (const GridTable::ComboItem &item : GridTable::parseComboList(list))
        combo->addItem(item.text, item.value);
    // Opening on a zero-delay timer lets the view place the editor first. The combo is the timer's
    // context.
    QTimer::singleShot(0, combo, &QComboBox::showPopup);
    connect(combo, &QComboBox::activated, this, [this, combo] {
        emit const_cast<GridDelegate *>(this)->commitData(combo);
        emit const_cast<GridDelegate *>(this)->closeEditor(combo);
    });
    return combo;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int at = combo->findText(index.data(Qt::EditRole).toString());
        // Text that is not in the list selects the first entry, so the combo always has a pick to
        // commit.
        combo->setCurrentIndex(std::max(at, 0));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // The [text, value] list goes in as edit data, and GridModel::setData splits it into the
        // cell's text and number.
        if (combo->currentIndex() >= 0)
            model->setData(index, QStringList{combo->currentText(), combo->currentData().toString()});
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace orvalis
