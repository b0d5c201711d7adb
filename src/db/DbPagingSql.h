#pragma once

#include "DbBackend.h"

namespace orvalis
{

// The statement without a final ORDER BY at its outermost level (counting
// needs no order, and SQL Server refuses one in a derived table).
QString withoutTrailingOrderBy(const QString &sql);

// True when the statement ends in an ORDER BY at its outermost level.
bool hasTrailingOrderBy(const QString &sql);

// "SELECT COUNT(*) FROM (statement) q" for the flavor.
QString countSql(SqlFlavor flavor, const QString &sql);

// The statement limited to `limit` rows from row `offset` (0-based) in the
// flavor's own syntax; empty when the flavor has none (generic ODBC: the
// caller then skips rows on a forward-only cursor).
QString pageSql(SqlFlavor flavor, const QString &sql, qint64 offset, qint64 limit);

} // namespace orvalis
