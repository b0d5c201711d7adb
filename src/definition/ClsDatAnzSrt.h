#pragma once

#include <QString>

namespace orvalis
{

// One sort record: sort order, grouping and group totals of one column.
struct ClsDatAnzSrt {
    QString SrcName;
    QString TblName;
    qint16 SortTyp = 1; // 1 ascending, 2 descending, 3 no sorting
    bool Grouping = false;
    bool Total = false;
};

} // namespace orvalis
