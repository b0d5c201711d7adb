// Merged runs: which neighbouring cells of a column draw as one.
#include "report/GridTable.h"

namespace orvalis
{

bool GridTable::mergesWithNext(int row, int col) const
{
    // A cell merges with the one below when its column merges, both rows
    // are data rows with equal texts, and every visible column between the
    // fixed one and it merges those two rows as well.
    if (row < 1 || row + 1 >= m_rows || isTotalRow(row) || isTotalRow(row + 1))
        return false;
    for (int c = 1; c <= col; ++c) {
        const Column &k = m_cols[static_cast<size_t>(c)];
        if (c < col && k.hidden)
            continue;
        if (!k.merge)
            return false;
        const uint32_t a = k.text[static_cast<size_t>(row)];
        const uint32_t b = k.text[static_cast<size_t>(row + 1)];
        if (a != b)
            return false;
        if (a == kLazyText && !(k.value[static_cast<size_t>(row)] == k.value[static_cast<size_t>(row + 1)]))
            return false;
    }
    return true;
}

std::pair<int, int> GridTable::mergedRun(int row, int col) const
{
    if (!cellOk(row, col) || col < 1 || !m_cols[static_cast<size_t>(col)].merge)
        return {row, row};
    int first = row;
    while (first > 1 && mergesWithNext(first - 1, col))
        --first;
    int last = row;
    while (mergesWithNext(last, col))
        ++last;
    return {first, last};
}

} // namespace orvalis
