/*
 * Carries out the row-tick menu actions and the clipboard copy on a GridTable. Each bulk change
 * holds a RedrawOff for its whole scope, so drawing stays off while rows change and then returns
 * to its earlier state. Row 0 is the header and the tick loops start at 1. Total rows keep their
 * state, except in clearAllTicks, which clears the tick and hidden flag of every row from 1.
 */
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
    // Saves the redraw state before turning drawing off, so a grid whose drawing was already off
    // stays off afterwards.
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
    // Unticking a row that showTickedRowsOnly hid shows it again, so an unticked row is not left
    // hidden.
    if (!ticked && grid.rowHidden(row))
        grid.setRowHidden(row, false);
    return true;
}

namespace
{
// A cell's text as one clipboard field: a tab would start another column
// and a line break another row, so a tab becomes a blank and each line
// break "_" (as in text files).
void appendField(QString &out, QStringView cell)
{
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar ch = cell[i];
        if (ch == QLatin1Char('\t')) {
            out += QLatin1Char(' ');
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            out += QLatin1Char('_');
            // A "\r\n" pair counts as one break: "a\r\nb" gives "a_b", not "a__b".
            if (ch == QLatin1Char('\r') && i + 1 < cell.size() && cell[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            out += ch;
        }
    }
}
} // namespace

QString gridCopyText(const GridTable &grid, bool tickedOnly, QStringView lineEnd)
{
    // Column 0 holds the ticks, so only shown columns from 1 on are copied.
    std::vector<int> cols;
    for (int c = 1; c < grid.Cols(); ++c)
        if (!grid.colHidden(c))
            cols.push_back(c);
    QString text;
    // With tickedOnly the header row 0 is skipped; without it, row 0 is always copied, because the
    // visibility check applies only from row 1.
    for (int r = tickedOnly ? 1 : 0; r < grid.Rows(); ++r) {
        if (r > 0 && !grid.rowVisible(r))
            continue;
        if (tickedOnly && !grid.rowTicked(r))
            continue;
        for (int c : cols) {
            const QStringView view = grid.textView(r, c);
            // A cell with a value but an empty text view takes its text from TextMatrix.
            if (view.isEmpty() && grid.hasValue(r, c))
                appendField(text, grid.TextMatrix(r, c));
            else
                appendField(text, view);
            // Every field gets a tab, the last one included: columns a, b, c give "a\tb\tc\t" and
            // then lineEnd.
            text += QLatin1Char('\t');
        }
        text += lineEnd;
    }
    return text;
}

} // namespace orvalis
