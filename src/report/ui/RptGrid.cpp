/*
 * Shows a GridTable through a GridView and GridModel, and turns the user's layout gestures on the
 * main and frozen headers into edits of both the grid and the definition. Each edit (hide, freeze,
 * move, width, row height) changes the grid, copies the value into the definition when one is set,
 * calls relayout and emits layoutEdited. eventFilter watches both header viewports: a left press
 * on a heading away from its edge arms a drag, moving past the drag distance starts one carrying
 * the definition index, and a drop on another heading calls moveColumn. Width and row-height drags
 * arrive from the view through queued signals. Redraw is switched off and on to make the model
 * re-read every size, and the earlier redraw state is put back each time.
 */
#include "report/ui/RptGrid.h"

#include "definition/ClsDatAnz.h"
#include "formula/MdlCalc.h"
#include "report/ColumnDrag.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"
#include "report/RptLayoutRules.h"
#include "report/ui/GridFont.h"
#include "report/ui/GridModel.h"
#include "report/ui/GridView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace orvalis
{

RptGrid::RptGrid(GridTable &grid, QWidget *parent) : QWidget(parent), m_grid(grid)
{
    // The frozen columns live in a second view whose header must take the same drags and menus, so
    // both headers are set up alike below.
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("FGrid"));
    m_model = new GridModel(&m_grid, this);
    m_view->setGridModel(m_model);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    for (QHeaderView *header : {m_view->horizontalHeader(), m_view->frozenView()->horizontalHeader()})
        watchHeader(header);
    m_view->frozenView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Queued, so the handlers run after the view's own resize handling has returned rather than
    // from inside it, before relayout resets the model.
    connect(m_view, &GridView::columnResized, this, &RptGrid::applyDraggedWidth, Qt::QueuedConnection);
    connect(m_view, &GridView::rowResized, this, &RptGrid::applyDraggedRowHeight, Qt::QueuedConnection);
    // Applies the default size and minimum row height; with no definition set yet, nothing is
    // written back.
    setFontSize(1);
}

RptGrid::~RptGrid() = default;

void RptGrid::watchHeader(QHeaderView *header)
{
    // Clicks and moves are off so a press neither selects nor reorders on its own; reordering goes
    // through the drag handled in eventFilter, which also updates the definition.
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    // The filter handles DragEnter, DragMove and Drop on the viewport, so it must accept drops.
    header->viewport()->setAcceptDrops(true);
    header->viewport()->installEventFilter(this);
    header->viewport()->setMouseTracking(true);
}

void RptGrid::relayout()
{
    // Turning drawing back on resets the model once, which re-reads every
    // size into the views.
    const bool was = m_grid.redraw();
    // Switching off and then on forces the reset even when drawing was already on; when it was
    // off, it is switched off again below.
    m_grid.setRedraw(false);
    m_grid.setRedraw(true);
    if (!was)
        m_grid.setRedraw(false);
    // A header that changed its height moves the viewports only when the
    // views lay out their geometry again.
    for (QTableView *v : {static_cast<QTableView *>(m_view), m_view->frozenView()})
        QMetaObject::invokeMethod(v, "updateGeometries", Qt::QueuedConnection);
}

bool RptGrid::SetupColumns(bool rebuild)
{
    // The grid is always cut to its header row: the rows are filled again
    // from the fetched rows afterwards, so rebuilding costs nothing more.
    Q_UNUSED(rebuild);
    // Without a definition nothing is laid out and the caller gets false.
    if (!m_def)
        return false;
    const bool was = m_grid.redraw();
    // Drawing stays off through setup and row heights, so the views are reset only once, with the
    // final sizes.
    m_grid.setRedraw(false);
    const bool ok = SetupGridColumns(m_grid, *m_def);
    // The setup cuts the grid to its header row, so the stored heights are applied again
    // afterwards.
    restoreRowHeights();
    m_grid.setRedraw(true);
    if (!was)
        m_grid.setRedraw(false);
    return ok;
}

void RptGrid::setFontSize(int fontSizeFg)
{
    m_fontSizeFg = fontSizeFg;
    // Keeps the definition in step so the chosen size is stored with the report.
    if (m_def)
        m_def->FontSizeFg = static_cast<qint16>(fontSizeFg);
    const QFont font = gridFont(fontSizeFg);
    for (QTableView *v : {static_cast<QTableView *>(m_view), m_view->frozenView()}) {
        v->setFont(font);
        v->horizontalHeader()->setFont(font);
    }
    // The grid's minimum is set before restoreRowHeights, which clamps to the same minimum.
    m_grid.setRowHeightMin(gridFontSizeFor(fontSizeFg).minRowHeight);
    restoreRowHeights();
    relayout();
}

void RptGrid::restoreRowHeights()
{
    const int min = gridFontSizeFor(m_fontSizeFg).minRowHeight;
    // Example: RowHeight 0 gives the minimum; RowHeight 12 with a minimum of 18 gives 18.
    const int data = m_def && m_def->RowHeight > 0 ? std::max<int>(m_def->RowHeight, min) : min;
    m_grid.setAllRowHeights(data);
    int header = m_def ? m_def->RowHeightFixed : 0;
    if (header <= 0) {
        // No height stored yet: as many lines as the tallest caption.
        int lines = 1;
        // Column 0 is skipped: it carries no definition column.
        for (int c = 1; c < m_grid.Cols(); ++c)
            lines =
                std::max<int>(lines, static_cast<int>(m_grid.TextMatrix(0, c).count(QLatin1Char('\n'))) + 1);
        // Example: minimum 20 and a caption with one line break give 2 lines, so 20 * 2 + 20 / 4 =
        // 45.
        header = min * lines + min / 4;
    }
    // A stored header height below the minimum is raised to it.
    m_grid.setRowHeight(0, std::max(header, min));
}

void RptGrid::copyWidthsToDefinition(bool visibleOnly)
{
    if (!m_def)
        return;
    // colData holds each grid column's definition index; columns without a ColInfo are left alone.
    for (int c = 1; c < m_grid.Cols(); ++c) {
        if (visibleOnly && m_grid.colHidden(c))
            continue;
        if (const auto col = m_def->ColInfo(static_cast<int>(m_grid.colData(c))))
            col->Width = m_grid.colWidth(c);
    }
}

void RptGrid::hideColumn(int gridCol)
{
    // Column 0 and positions outside the grid are ignored.
    if (gridCol < 1 || gridCol >= m_grid.Cols())
        return;
    m_grid.setColHidden(gridCol, true);
    if (m_def)
        if (const auto col = m_def->ColInfo(static_cast<int>(m_grid.colData(gridCol))))
            col->Visible = 0;
    relayout();
    emit layoutEdited();
}

void RptGrid::freezeThrough(int gridCol)
{
    // 0 is accepted here and means no frozen columns, which clearFrozen relies on.
    if (gridCol < 0 || gridCol >= m_grid.Cols())
        return;
    m_grid.setFrozenCols(gridCol);
    if (m_def)
        m_def->FrozenCols = static_cast<qint16>(gridCol);
    relayout();
    emit layoutEdited();
}

void RptGrid::clearFrozen()
{
    freezeThrough(0);
}

bool RptGrid::moveColumn(int defIndex, int to)
{
    if (!m_def)
        return false;
    const auto col = m_def->ColInfo(defIndex);
    if (!col || to < 1 || to >= m_grid.Cols())
        return false;
    // The column's current grid position is read from the definition, not from the drop point.
    const int from = col->Position;
    // A move onto itself or from outside the data columns changes nothing and returns false, so no
    // signal is raised.
    if (from == to || from < 1 || from >= m_grid.Cols())
        return false;
    // Every column's current width goes into the definition before its order changes.
    copyWidthsToDefinition(false);
    // Definition and grid move with the same from and to, keeping their column orders aligned.
    m_def->ColMove(from, to);
    m_grid.moveColumn(from, to);
    relayout();
    emit columnMoved(from, to);
    emit layoutEdited();
    return true;
}

void RptGrid::applyDraggedWidth(int gridCol, int width)
{
    // Column 0 may be resized; its width stays in the grid only, since it has no definition
    // column.
    if (gridCol < 0 || gridCol >= m_grid.Cols())
        return;
    const int rounded = roundColumnWidth(width, CharWidth());
    m_grid.setColWidth(gridCol, rounded);
    if (gridCol > 0 && m_def)
        if (const auto col = m_def->ColInfo(static_cast<int>(m_grid.colData(gridCol))))
            col->Width = rounded;
    relayout();
    emit layoutEdited();
}

void RptGrid::applyDraggedRowHeight(int gridRow, int height)
{
    const int min = gridFontSizeFor(m_fontSizeFg).minRowHeight;
    // Rounding comes before the comparison, so a drag that rounds back to the current height
    // returns early without layoutEdited.
    const int rounded = roundRowHeight(height, min);
    if (gridRow < 0 || gridRow >= m_grid.Rows() || rounded == m_grid.rowHeight(gridRow))
        return;
    if (gridRow == 0) {
        if (m_def)
            m_def->RowHeightFixed = rounded;
        m_grid.setRowHeight(0, rounded);
    } else {
        // setAllRowHeights also sets row 0, so the header's height is kept and put back after.
        const int header = m_grid.rowHeight(0);
        if (m_def)
            m_def->RowHeight = rounded;
        m_grid.setAllRowHeights(rounded);
        m_grid.setRowHeight(0, header);
    }
    relayout();
    emit layoutEdited();
}

QHeaderView *RptGrid::headerOf(QObject *viewport) const
{
    for (QHeaderView *header : {m_view->horizontalHeader(), m_view->frozenView()->horizontalHeader()})
        if (header->viewport() == viewport)
            return header;
    return nullptr;
}

int RptGrid::gridColAt(QHeaderView *header, const QPoint &pos) const
{
    const int section = header->logicalIndexAt(pos);
    // Sections are mapped to grid columns through the model; -1 when the point is past the last
    // section.
    return section < 0 ? -1 : m_model->gridCol(section);
}

bool RptGrid::nearSectionEdge(QHeaderView *header, const QPoint &pos) const
{
    const int section = header->logicalIndexAt(pos);
    if (section < 0)
        return false;
    // Example: a grip margin of 4 gives 5, so a press within 5 pixels of either section edge
    // counts as a width drag.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header) + 1;
    const int left = header->sectionViewportPosition(section);
    const int right = left + header->sectionSize(section);
    return pos.x() - left <= margin || right - pos.x() <= margin;
}

void RptGrid::startColumnDrag(QHeaderView *header, int section)
{
    const int gridCol = m_model->gridCol(section);
    const int defIndex = static_cast<int>(m_grid.colData(gridCol));
    // Column 0 and columns without a definition index never start a drag.
    if (gridCol < 1 || defIndex < 1)
        return;
    auto *drag = new QDrag(header);
    drag->setMimeData(MakeColumnMimeData(defIndex));
    // The drag image is the heading as drawn, with the press point kept under the cursor.
    const QRect cell(header->sectionViewportPosition(section), 0, header->sectionSize(section),
                     header->height());
    drag->setPixmap(header->viewport()->grab(cell));
    drag->setHotSpot(m_pressPos - cell.topLeft());
    // exec blocks until the drop, which eventFilter's Drop case turns into moveColumn.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void RptGrid::showHeadingMenu(QHeaderView *header, int gridCol, const QPoint &globalPos)
{
    QMenu menu(header);
    menu.setObjectName(QStringLiteral("MnuHeading"));
    QAction *hide = menu.addAction(tr("非表示にする"));
    QAction *freeze = menu.addAction(tr("静止列にする"));
    QAction *clear = menu.addAction(tr("静止列設定のクリア"));
    // gridCol is captured by value: the menu lives on the stack and exec returns only after the
    // choice.
    connect(hide, &QAction::triggered, this, [this, gridCol] { hideColumn(gridCol); });
    connect(freeze, &QAction::triggered, this, [this, gridCol] { freezeThrough(gridCol); });
    connect(clear, &QAction::triggered, this, [this] { clearFrozen(); });
    menu.exec(globalPos);
}

bool RptGrid::eventFilter(QObject *watched, QEvent *event)
{
    QHeaderView *header = headerOf(watched);
    // Objects other than the two header viewports get the base handling.
    if (!header)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            break;
        const QPoint pos = me->position().toPoint();
        m_pressHeader = header;
        m_pressPos = pos;
        // Every left press clears the armed section, so a stale one cannot start a drag.
        m_pressSection = -1;
        // Not consumed, so the header itself does the resize and the view reports it.
        if (nearSectionEdge(header, pos))
            break; // a width drag: the header resizes, the view reports it

        if (gridColAt(header, pos) >= 1) {
            m_pressSection = header->logicalIndexAt(pos);
            // Consumed so the header does not treat the press as its own; the move and release
            // cases finish the gesture.
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        // A drag starts only in the header that was pressed, with the left button held, once the
        // cursor has moved at least the platform's drag distance.
        if (m_pressHeader == header && m_pressSection >= 0 && (me->buttons() & Qt::LeftButton) &&
            (me->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            const int section = m_pressSection;
            // Cleared before the blocking drag, so the release that follows it is not consumed.
            m_pressSection = -1;
            startColumnDrag(header, section);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        // A release is consumed only when its press was, so the header always sees matching press
        // and release pairs.
        const bool consumed = m_pressSection >= 0;
        m_pressHeader = nullptr;
        m_pressSection = -1;
        if (consumed)
            return true;
        break;
    }
    case QEvent::ContextMenu: {
        auto *ce = static_cast<QContextMenuEvent *>(event);
        const int gridCol = gridColAt(header, ce->pos());
        if (gridCol >= 1)
            showHeadingMenu(header, gridCol, ce->globalPos());
        // Consumed even over column 0, so no other menu opens on the header.
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *de = static_cast<QDragMoveEvent *>(event);
        // Only column data over a heading from column 1 on is accepted.
        if (ColumnIndexFromMime(de->mimeData()) > 0 && gridColAt(header, de->position().toPoint()) >= 1) {
            de->setDropAction(Qt::MoveAction);
            de->accept();
        } else {
            de->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        const int defIndex = ColumnIndexFromMime(de->mimeData());
        const int target = gridColAt(header, de->position().toPoint());
        if (defIndex > 0 && target >= 1) {
            de->setDropAction(Qt::MoveAction);
            de->accept();
            // moveColumn itself refuses a drop onto the column's own position.
            moveColumn(defIndex, target);
        } else {
            de->ignore();
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvalis
