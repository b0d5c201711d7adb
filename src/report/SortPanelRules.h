#pragma once

#include "definition/ClsDatAnzSrt.h"

#include <QList>
#include <QString>

namespace orvalis
{

class ClsDatAnz;

// One column moved in the report grid: from grid position to grid position,
// as ClsDatAnz::ColMove does it. The report window repeats the moves in its
// grid in the order given.
struct ColumnMove {
    int from = 0;
    int to = 0;
    bool operator==(const ColumnMove &) const = default;
};

// The sort panel's key rows, numbered 1 to kSortKeyRows.
constexpr int kSortKeyRows = 16;

// The order list of the sort panel and its code for a label ("昇順" 1,
// "降順" 2, anything else 3).
QString SortOrderList();
qint16 SortTypFromLabel(const QString &label);
QString SortTypLabel(int sortTyp);

// Applies the record of a sort panel row to the definition: a record without
// a column removes the row's record, a row beyond the last record appends,
// any other row overwrites. When the record groups, the grouped columns are
// moved to the grid's left edge (see MoveGroupedColumnsLeft). Returns the
// column moves made.
QList<ColumnMove> ApplySortRowChange(ClsDatAnz &def, int row, const ClsDatAnzSrt &record);

// Moves the columns of all grouping sort records, in sort order, to grid
// positions 1, 2, ...; a column already at its place is not moved.
QList<ColumnMove> MoveGroupedColumnsLeft(ClsDatAnz &def);

// The row of the sort record on the column, 0 when the column is no key.
int SortRowOfColumn(const ClsDatAnz &def, const QString &tblName, const QString &srcName);

enum class SortDropResult { Added, AlreadyListed, Outside, NoColumn };

// A column heading dropped on sort panel row `row` (0: outside the rows): a
// new ascending key without grouping or subtotal is inserted at that row, or
// appended when the row is beyond the last record. A column that already is a
// key is refused.
SortDropResult AddSortKeyByDrop(ClsDatAnz &def, int colIndex, int row);

// The messages of the sort panel.
QString SortDuplicateRowMessage(int row);
QString SortDuplicateRowTitle();
QString SortKeyListedMessage(const QString &dspName);

} // namespace orvalis
