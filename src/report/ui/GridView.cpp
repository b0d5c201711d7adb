/*
 * A QTableView over a GridModel with a second, frameless QTableView laid over its left edge to
 * hold the frozen columns. Both views share the model and the selection model. Signals keep their
 * vertical scroll bars, row heights and frozen column widths in step, and updateFrozenGeometry
 * refits the overlay after each resize or layout. applyLayout turns the grid's twip sizes into
 * pixels under m_applying, so the sectionResized signals it causes are not reported as user
 * resizes.
 */
#include "report/ui/GridView.h"

#include "report/ui/GridDelegate.h"
#include "report/ui/GridModel.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <cmath>

namespace orvalis
{

GridView::GridView(QWidget *parent) : QTableView(parent), m_frozen(new QTableView(this))
{
    // Grid lines come from GridDelegate instead.
    setShowGrid(false);
    setItemDelegate(new GridDelegate(this));
    // The narrow vertical header still lets the user drag row heights.
    verticalHeader()->setFixedWidth(6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setHorizontalScrollMode(ScrollPerPixel);
    // Both views scroll per item, so their vertical scroll bars count rows and can share one
    // value.
    setVerticalScrollMode(ScrollPerItem);

    m_frozen->setShowGrid(false);
    m_frozen->setItemDelegate(new GridDelegate(m_frozen));
    m_frozen->verticalHeader()->hide();
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollMode(ScrollPerItem);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->hide();
    // The main viewport goes under the overlay, so the overlay draws on top.
    viewport()->stackUnder(m_frozen);

    // The two scroll bars are linked both ways. Setting a bar to the value it already has emits
    // nothing, so the echo stops.
    connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Only frozen sections are mirrored into the overlay.
        if (section < m_frozenCount) {
            m_frozen->setColumnWidth(section, size);
            updateFrozenGeometry();
        }
        // The grid column is reported with its width in twips, converted at the horizontal DPI.
        if (!m_applying && m_model)
            emit columnResized(m_model->gridCol(section), pixelsToTwips(size, logicalDpiX()));
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        m_frozen->setRowHeight(section, size);
        if (!m_applying && m_model)
            emit rowResized(m_model->gridRow(section), pixelsToTwips(size, logicalDpiY()));
    });
    // Dragging a frozen column edge in the overlay resizes the main view, whose own handler then
    // reports it.
    connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                if (section < m_frozenCount) {
                    setColumnWidth(section, size);
                    updateFrozenGeometry();
                }
            });
}

GridView::~GridView() = default;

int GridView::twipsToPixels(int twips, qreal dpi)
{
    // There are 1440 twips to an inch: 1440 twips at 96 dpi is 96 px, and 300 twips is 20 px.
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

int GridView::pixelsToTwips(int pixels, qreal dpi)
{
    // At 96 dpi, 20 px gives 300 twips. A DPI of zero or less gives 0 instead of dividing by zero.
    return dpi > 0 ? static_cast<int>(std::lround(pixels * 1440.0 / dpi)) : 0;
}

void GridView::setGridModel(GridModel *model)
{
    // The old model is disconnected, so a replaced model no longer triggers applyLayout.
    if (m_model) {
        disconnect(m_model, &QAbstractItemModel::modelReset, this, &GridView::applyLayout);
        disconnect(m_model, &GridModel::gridLayoutApplied, this, &GridView::applyLayout);
    }
    m_model = model;
    setModel(model);
    m_frozen->setModel(model);
    // The shared selection model must follow setModel, which installs a new one, so a selection
    // shows in both views.
    m_frozen->setSelectionModel(selectionModel());
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &GridView::applyLayout, Qt::UniqueConnection);
        connect(model, &GridModel::gridLayoutApplied, this, &GridView::applyLayout, Qt::UniqueConnection);
    }
    applyLayout();
}

void GridView::applyLayout()
{
    if (!m_model)
        return;
    const GridTable *grid = m_model->grid();
    const qreal dpi = logicalDpiY();
    // The guard restores m_applying when the function leaves, including on early return.
    const QScopedValueRollback guard(m_applying, true);
    const int columns = m_model->columnCount();
    m_frozenCount = std::min(m_model->frozenColumnCount(), columns);
    for (int c = 0; c < columns; ++c) {
        const int width = twipsToPixels(grid->colWidth(m_model->gridCol(c)), logicalDpiX());
        setColumnWidth(c, width);
        m_frozen->setColumnWidth(c, width);
        // The overlay keeps every column so indexes match, but hides all except the frozen ones.
        m_frozen->setColumnHidden(c, c >= m_frozenCount);
    }
    for (QHeaderView *rows : {verticalHeader(), m_frozen->verticalHeader()}) {
        rows->setMinimumSectionSize(twipsToPixels(grid->rowHeightMin(), dpi));
        rows->setDefaultSectionSize(twipsToPixels(grid->defaultRowHeight(), dpi));
    }
    // Only rows whose height differs from the default get their own height. All other rows use the
    // default section size.
    if (grid->hasOwnRowHeights()) {
        for (int r = 0; r < m_model->rowCount(); ++r) {
            const int height = grid->rowHeight(m_model->gridRow(r));
            if (height != grid->defaultRowHeight()) {
                setRowHeight(r, twipsToPixels(height, dpi));
                m_frozen->setRowHeight(r, twipsToPixels(height, dpi));
            }
        }
    }
    // Grid row 0's height becomes both headers' fixed height, so the rows of the two views line
    // up.
    if (grid->Rows() > 0) {
        const int header = twipsToPixels(grid->rowHeight(0), dpi);
        horizontalHeader()->setFixedHeight(header);
        m_frozen->horizontalHeader()->setFixedHeight(header);
    }
    m_frozen->setVisible(m_frozenCount > 0);
    updateFrozenGeometry();
}

void GridView::updateFrozenGeometry()
{
    int width = 0;
    for (int c = 0; c < m_frozenCount; ++c)
        width += columnWidth(c);
    // The overlay sits right of the vertical header and spans the header plus the viewport. Its
    // width is the sum of the main view's frozen column widths.
    m_frozen->setGeometry(frameWidth() + verticalHeader()->width(), frameWidth(), width,
                          viewport()->height() + horizontalHeader()->height());
}

void GridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updateFrozenGeometry();
}

void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    if (m_frozen)
        updateFrozenGeometry();
}

void GridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Frozen columns are always in sight: only scroll vertically for them.
    if (index.column() < m_frozenCount) {
        // Restoring x keeps a frozen cell from scrolling the other columns sideways.
        const int x = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(x);
        return;
    }
    QTableView::scrollTo(index, hint);
}

std::pair<int, int> GridView::currentGridCell() const
{
    const QModelIndex index = currentIndex();
    if (!index.isValid() || !m_model)
        return {-1, -1};
    return {m_model->gridRow(index.row()), m_model->gridCol(index.column())};
}

bool GridView::selectCell(int gridRow, int gridCol)
{
    if (!m_model)
        return false;
    // An unshown row or column gives -1, which makes the index invalid.
    const QModelIndex index = m_model->index(m_model->modelRow(gridRow), m_model->modelCol(gridCol));
    if (!index.isValid())
        return false;
    setCurrentIndex(index);
    scrollTo(index);
    return true;
}

bool GridView::editCell(int gridRow, int gridCol)
{
    if (!selectCell(gridRow, gridCol))
        return false;
    // edit opens an editor only when the cell's flags allow it, but this still returns true.
    edit(currentIndex());
    return true;
}

std::pair<int, int> GridView::gridCellAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !m_model)
        return {-1, -1};
    return {m_model->gridRow(index.row()), m_model->gridCol(index.column())};
}

} // namespace orvalis
