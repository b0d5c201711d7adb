#include "report/RowTicks.h"

#include "report/GridTable.h"

#include <vector>

namespace orvalis
{

namespace
{
// Suspends drawing for one bulk change and restores the earlier state.
class RedrawOff
{
public:
    explicit RedrawOff(GridTable &grid) : m_grid(grid), m_was(grid.redraw()) { grid.setRedraw(false); }
    ~RedrawOff() { m_grid.setRedraw(m_was); }
    RedrawOff(const RedrawOff &) = delete;
    RedrawOff &operator=(const RedrawOff &) = delete;

private:
    GridTable &m_grid;
    bool m_was;
};
} // namespace

void tickAllRows(GridTable &grid)
{
    RedrawOff off(grid);
    for (int r = 1; r < grid.Rows(); ++r)
        if (!grid.isTotalRow(r))
            grid.setRowTicked(r, true);
}

void clearAllTicks(GridTable &grid)
{
    RedrawOff off(grid);
    for (int r = 1; r < grid.Rows(); ++r) {
        grid.setRowTicked(r, false);
        grid.setRowHidden(r, false);
    }
}

void showTickedRowsOnly(GridTable &grid)
{
    RedrawOff off(grid);
    for (int r = 1; r < grid.Rows(); ++r)
        if (!grid.isTotalRow(r))
            grid.setRowHidden(r, !grid.rowTicked(r));
}

void showAllRows(GridTable &grid)
{
    RedrawOff off(grid);
    for (int r = 1; r < grid.Rows(); ++r)
        if (!grid.isTotalRow(r))
            grid.setRowHidden(r, false);
}

bool toggleRowTick(GridTable &grid, int row)
{
    if (row < 1 || row >= grid.Rows() || grid.isTotalRow(row))
        return false;
    const bool ticked = !grid.rowTicked(row);
    grid.setRowTicked(row, ticked);
    if (!ticked && grid.rowHidden(row))
        grid.setRowHidden(row, false);
    return true;
}

QString gridCopyText(const GridTable &grid, bool tickedOnly)
{
    std::vector<int> cols;
    for (int c = 1; c < grid.Cols(); ++c)
        if (!grid.colHidden(c))
            cols.push_back(c);
    QString text;
    for (int r = tickedOnly ? 1 : 0; r < grid.Rows(); ++r) {
        if (r > 0 && !grid.rowVisible(r))
            continue;
        if (tickedOnly && !grid.rowTicked(r))
            continue;
        for (int c : cols) {
            const QStringView view = grid.textView(r, c);
            if (view.isEmpty() && grid.hasValue(r, c))
                text += grid.TextMatrix(r, c);
            else
                text += view;
            text += QLatin1Char('\t');
        }
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace orvalis
