/*
 * Builds one table's box for the join designer: a title label over a two-column grid of tick boxes
 * and field names, row i holding field i. An event filter on the title lets the left button drag
 * the box around its parent and the right button ask for a title menu. A second filter on the
 * grid's viewport starts a drag carrying "table\nfield" from an already selected name, accepts
 * such drags from other boxes and reports a drop as ItemDragDrop with the target row. Ticking
 * emits ItemChecked, while scrolling, moving or filtering emits moved, so a listener can re-read
 * row positions through rowAnchorY.
 */
#include "design/ui/UTbl.h"

#include "design/ExternalView.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvalis
{

// m_title identifies the box in every signal, and a drop whose source table equals it is refused.
UTbl::UTbl(const ClsTblFlds &table, QWidget *parent) : QFrame(parent), m_title(table.TblName)
{
    setObjectName(QStringLiteral("UTbl_") + table.TblName);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    TitleBar = new QLabel(table.TblName, this);
    TitleBar->setAutoFillBackground(true);
    TitleBar->setBackgroundRole(QPalette::Highlight);
    TitleBar->setForegroundRole(QPalette::HighlightedText);
    TitleBar->setContentsMargins(4, 2, 4, 2);
    TitleBar->setCursor(Qt::SizeAllCursor);
    TitleBar->installEventFilter(this);

    // Row indices equal field indices, which ItemChecked and ItemDragDrop report.
    List = new QTableWidget(int(table.Fields.size()), 2, this);
    List->horizontalHeader()->hide();
    List->verticalHeader()->hide();
    List->setColumnWidth(0, 22);
    List->horizontalHeader()->setStretchLastSection(true);
    List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    List->verticalHeader()->setDefaultSectionSize(List->fontMetrics().height() + 2);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setAcceptDrops(true);
    List->viewport()->setAcceptDrops(true);
    List->viewport()->installEventFilter(this);
    for (int i = 0; i < table.Fields.size(); ++i) {
        auto *tick = new QTableWidgetItem;
        // The tick cell can be checked but not selected, so row selection, and with it dragging,
        // happens on the name column.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tick->setCheckState(table.Fields.at(i).FldFlag != 0 ? Qt::Checked : Qt::Unchecked);
        List->setItem(i, 0, tick);
        auto *name = new QTableWidgetItem(table.Fields.at(i).FldName);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        List->setItem(i, 1, name);
    }
    // Connected after the rows are filled, so the initial tick states emit nothing; ticks set
    // through Slectitem do emit.
    connect(List, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == 0)
            emit ItemChecked(m_title, item->row(), item->checkState() == Qt::Checked);
    });
    // Scrolling changes where the rows are on screen, so it counts as moved.
    connect(List->verticalScrollBar(), &QScrollBar::valueChanged, this, &UTbl::moved);
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(List, &QTableWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        QAction *all = menu.addAction(tr("全て選択する"));
        QAction *none = menu.addAction(tr("全て選択解除する"));
        menu.addSeparator();
        menu.addAction(tr("項目データの参照..."))->setEnabled(false);
        QAction *chosen = menu.exec(List->viewport()->mapToGlobal(pos));
        if (chosen == all)
            Slectitem(-1);
        else if (chosen == none)
            Slectitem(-2);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(TitleBar);
    layout->addWidget(List, 1);
}

void UTbl::Fileritem(int mode)
{
    // Mode 1 hides each unticked row; any other mode shows every row.
    for (int r = 0; r < List->rowCount(); ++r)
        List->setRowHidden(r, mode == 1 && List->item(r, 0)->checkState() != Qt::Checked);
    // Hiding rows shifts the rows below them, so listeners are told.
    emit moved();
}

void UTbl::Slectitem(int item)
{
    // item >= 0 ticks only that row; -2 clears every row; any other negative value ticks every
    // row.
    for (int r = 0; r < List->rowCount(); ++r)
        if (item < 0 || r == item)
            List->item(r, 0)->setCheckState(item == -2 ? Qt::Unchecked : Qt::Checked);
}

int UTbl::rowAnchorY(int row) const
{
    const QRect viewport(List->viewport()->mapTo(parentWidget(), QPoint(0, 0)), List->viewport()->size());
    int y = viewport.top() + List->rowViewportPosition(row) + List->rowHeight(row) / 2;
    // A row scrolled above the view or hidden is held at least at the viewport's top, and the
    // clamp keeps every answer inside the viewport: with top 30, bottom 129 and a row at -40 of
    // height 20, y = 30 - 40 + 10 = 0, held to 30.
    if (List->rowViewportPosition(row) < 0 || List->isRowHidden(row))
        y = std::max(y, viewport.top());
    return std::clamp(y, viewport.top(), viewport.bottom());
}

bool UTbl::eventFilter(QObject *watched, QEvent *event)
{
    const bool mouseEvent = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                            event->type() == QEvent::MouseButtonRelease;
    if (watched == TitleBar && mouseEvent) {
        auto *e = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (e->button() == Qt::LeftButton) {
                // Raised so the box being moved is drawn over the others.
                raise();
                m_moving = true;
                // The press point inside the title stays under the cursor while moving.
                m_grab = e->position().toPoint();
            } else if (e->button() == Qt::RightButton) {
                emit titleMenuRequested(m_title, e->globalPosition().toPoint());
            }
            return true;
        case QEvent::MouseMove:
            if (m_moving) {
                // The cursor, taken from title to box to parent coordinates, less the grab offset,
                // gives the new top-left; it is kept at 0 or more so the box cannot pass the
                // parent's left or top edge.
                const QPoint target = mapToParent(TitleBar->mapTo(this, e->position().toPoint()) - m_grab);
                move(std::max(0, target.x()), std::max(0, target.y()));
                emit moved();
            }
            return true;
        case QEvent::MouseButtonRelease:
            m_moving = false;
            return true;
        default:
            break;
        }
    } else if (watched == List->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            const QModelIndex index = List->indexAt(e->position().toPoint());
            // A press on the row already selected starts dragging its field.
            m_pressedRow = e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier) &&
                                   index.isValid() && index.column() == 1 && List->currentRow() == index.row()
                               ? index.row()
                               : -1;
            // Breaking out lets the grid still handle the press, so a first click selects the row
            // and only a later press on it can drag.
            m_pressPos = e->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto *e = static_cast<QMouseEvent *>(event);
            // The drag starts only once the cursor has moved the platform drag distance.
            if (m_pressedRow >= 0 && (e->position().toPoint() - m_pressPos).manhattanLength() >=
                                         QApplication::startDragDistance()) {
                auto *mime = new QMimeData;
                mime->setData(QLatin1String(kFieldMime),
                              (m_title + QLatin1Char('\n') + List->item(m_pressedRow, 1)->text()).toUtf8());
                auto *drag = new QDrag(this);
                drag->setMimeData(mime);
                // Cleared before exec so the nested drag loop cannot start a second drag from the
                // same press.
                m_pressedRow = -1;
                drag->exec(Qt::LinkAction);
                return true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDropEvent *>(event);
            // Only field drags are accepted, as a link; other drags go on to the grid as usual.
            if (e->mimeData()->hasFormat(QLatin1String(kFieldMime))) {
                e->setDropAction(Qt::LinkAction);
                e->accept();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            const QStringList parts =
                QString::fromUtf8(e->mimeData()->data(QLatin1String(kFieldMime))).split(QLatin1Char('\n'));
            const int row = List->rowAt(e->position().toPoint().y());
            // A drop is taken only when the payload has exactly two parts, comes from another box
            // and lands on a row; any other drop is still consumed, unaccepted.
            if (parts.size() == 2 && parts.at(0) != m_title && row >= 0) {
                e->setDropAction(Qt::LinkAction);
                e->accept();
                // The target field goes out as its row index, the source field as its name.
                emit ItemDragDrop(parts.at(0), parts.at(1), m_title, row);
            }
            return true;
        }
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace orvalis
