/*
 * Finds words and separators at the outermost level of a SQL statement and rewrites a statement
 * into its count or page form for each flavor. scanTopLevel is the one scanner the other helpers
 * build on. It tracks a single open quote and the parenthesis depth, and calls a predicate only at
 * depth 0 outside quotes. The count and page builders first strip trailing semicolons; counting
 * also drops a final outer ORDER BY.
 */
#include "DbPagingSql.h"

namespace orvalis
{

namespace
{
// Calls at(i) for each position of `s` outside quotes and brackets whose
// parenthesis depth is 0, until it returns true; gives that position or -1.
template <typename F> qsizetype scanTopLevel(const QString &s, qsizetype from, F at)
{
    int depth = 0;
    QChar quote;
    // The scan always starts at 0 even when `from` is later, so the quote and depth state at
    // `from` is right; the predicate is only asked from `from` on.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // Inside a quote only its closing character matters. A doubled "''" closes the quote and
        // opens it again, which leaves the same state as skipping it.
        if (!quote.isNull()) {
            // A doubled "]" stays inside a neutral name.
            if (c == quote && quote == QLatin1Char(']') && i + 1 < s.size() && s.at(i + 1) == quote)
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (i >= from && depth == 0 && at(i)) {
            return i;
        }
    }
    return -1;
}

bool wordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}
} // namespace

qsizetype topLevelWordAt(const QString &s, QLatin1String word, qsizetype from)
{
    return scanTopLevel(s, from, [&](qsizetype i) {
        // Whole words only: "ORDERS" or "XORDER" do not match "ORDER", because the characters
        // before and after must not be letters, digits or underscores.
        return (i == 0 || !wordChar(s.at(i - 1))) &&
               s.mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
               (i + word.size() == s.size() || !wordChar(s.at(i + word.size())));
    });
}

QStringList splitTopLevel(const QString &s, QChar separator)
{
    QStringList parts;
    qsizetype start = 0;
    // Example: "a,(b,c),d" split on ',' gives "a", "(b,c)" and "d".
    for (qsizetype at = scanTopLevel(s, 0, [&](qsizetype i) { return s.at(i) == separator; }); at >= 0;
         at = scanTopLevel(s, at + 1, [&](qsizetype i) { return s.at(i) == separator; })) {
        parts << s.mid(start, at - start);
        start = at + 1;
    }
    // The text after the last separator is always added. With no separator the result is the whole
    // string, and a trailing separator gives an empty last part.
    parts << s.mid(start);
    return parts;
}

bool hasTopLevelSpace(const QString &s)
{
    return scanTopLevel(s, 0, [&](qsizetype i) { return s.at(i).isSpace(); }) >= 0;
}

QString trimmedStatement(const QString &sql)
{
    QString s = sql.trimmed();
    // Example: "SELECT 1 ; ;" becomes "SELECT 1".
    while (s.endsWith(QLatin1Char(';')))
        s = s.left(s.size() - 1).trimmed();
    return s;
}

// Position of the last ORDER BY outside quotes, brackets and parentheses.
qsizetype trailingOrderByAt(const QString &s)
{
    qsizetype found = -1;
    // Every outer ORDER is tried and the last one followed by blanks and the word BY is kept, so
    // ORDER BY inside subqueries or quotes is never taken.
    for (qsizetype at = topLevelWordAt(s, QLatin1String("ORDER")); at >= 0;
         at = topLevelWordAt(s, QLatin1String("ORDER"), at + 5)) {
        qsizetype j = at + 5;
        while (j < s.size() && s.at(j).isSpace())
            ++j;
        if (j > at + 5 && s.mid(j, 2).compare(QLatin1String("BY"), Qt::CaseInsensitive) == 0 &&
            (j + 2 == s.size() || !s.at(j + 2).isLetterOrNumber()))
            found = at;
    }
    return found;
}

bool hasTrailingOrderBy(const QString &sql)
{
    return trailingOrderByAt(trimmedStatement(sql)) >= 0;
}

QString withoutTrailingOrderBy(const QString &sql)
{
    const QString s = trimmedStatement(sql);
    const qsizetype at = trailingOrderByAt(s);
    // Example: "SELECT * FROM t ORDER BY id;" becomes "SELECT * FROM t".
    return at < 0 ? s : s.left(at).trimmed();
}

QString countSql(SqlFlavor flavor, const QString &sql)
{
    Q_UNUSED(flavor);
    // The alias q gives the derived table the name that some engines require.
    return QStringLiteral("SELECT COUNT(*) FROM (") + withoutTrailingOrderBy(sql) + QStringLiteral(") q");
}

QString pageSql(SqlFlavor flavor, const QString &sql, qint64 offset, qint64 limit)
{
    const QString s = trimmedStatement(sql);
    switch (flavor) {
    case SqlFlavor::Sqlite:
    case SqlFlavor::Postgres:
    case SqlFlavor::MySql:
        // Example: offset 100, limit 50 appends " LIMIT 50 OFFSET 100".
        return s + QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(offset);
    case SqlFlavor::SqlServer:
        // OFFSET ... FETCH on SQL Server needs an ORDER BY, so a neutral one is added when the
        // statement has none.
        return s + (hasTrailingOrderBy(s) ? QString() : QStringLiteral(" ORDER BY (SELECT NULL)")) +
               QStringLiteral(" OFFSET %1 ROWS FETCH NEXT %2 ROWS ONLY").arg(offset).arg(limit);
    case SqlFlavor::Oracle:
        return s + QStringLiteral(" OFFSET %1 ROWS FETCH NEXT %2 ROWS ONLY").arg(offset).arg(limit);
    // Generic ODBC has no paging syntax, so the empty result tells the caller to skip rows itself.
    case SqlFlavor::Generic:
        break;
    }
    return {};
}

} // namespace orvalis
