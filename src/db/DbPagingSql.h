#pragma once

#include "DbBackend.h"

#include <QStringList>

namespace orvalis
{

// The statement without blanks and semicolons at its end.
QString trimmedStatement(const QString &sql);

// Position of the first `word` (a whole word, any case) at or after `from`
// outside quotes, brackets and parentheses; -1 when there is none.
qsizetype topLevelWordAt(const QString &s, QLatin1String word, qsizetype from = 0);

// The parts of `s` between the separators outside quotes, brackets and
// parentheses.
QStringList splitTopLevel(const QString &s, QChar separator);

// True when `s` holds a blank outside quotes, brackets and parentheses.
bool hasTopLevelSpace(const QString &s);

// Position of the final ORDER BY at the outermost level of a trimmed
// statement; -1 when it has none.
qsizetype trailingOrderByAt(const QString &s);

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
