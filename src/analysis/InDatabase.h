#pragma once

#include "db/DbError.h"

#include <QString>
#include <QStringList>

namespace orvalis
{

class ClsCross;
class ClsDatAnz;
class ClsRanking;
class DbConnection;
class GridTable;

// An analysis computed by the database: the report's statement (select
// list, FROM, fixed WHERE, hidden and panel conditions) with GROUP BY over
// the group columns and SUM over the value columns, so that only the groups
// are read. The groups are written into a grid laid out like the report's
// grid, as a run writes rows (same formatting), one row per group; the
// cross table or ranking built over that grid is the table the rows
// themselves give, because a sum of group sums is the sum. The read limit
// does not apply (inDatabaseReadLimitNote says so).
//
// What cannot be computed that way is refused, never answered differently:
// formula columns and conditions on them (the program computes those),
// value columns that are not numbers in the database, display-with columns
// (their text comes from the first or last row of a group, an order the
// database does not keep), rankings without a rank column (likewise), a
// column that is both group and sum, and value kinds other than sums.
struct GroupedRead {
    bool ok = false;
    bool refused = false; // cannot be pushed down (message says why)
    QString message;
    DbError error;
    QString sql; // the statement sent
    qint64 groups = 0;
};

// What is said when the groups are read with a read limit set: the limit
// cuts rows, and the database sums every row of the search.
QString inDatabaseReadLimitNote(qint64 limit);

// The checks alone: empty when the setting can be pushed down, else why not.
QString crossPushDownRefusal(const ClsDatAnz &def, const ClsCross &setting);
QString rankingPushDownRefusal(const ClsDatAnz &def, const ClsRanking &setting);

// Reads the groups of the setting into grid (laid out by SetupGridColumns
// first). def holds the condition values of the run.
GroupedRead readCrossGroups(const DbConnection &connection, const ClsDatAnz &def, const ClsCross &setting,
                            GridTable &grid);
GroupedRead readRankingGroups(const DbConnection &connection, const ClsDatAnz &def, const ClsRanking &setting,
                              GridTable &grid);

} // namespace orvalis
