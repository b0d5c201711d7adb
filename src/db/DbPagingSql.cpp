#include "DbPagingSql.h"

namespace orvalis
{

namespace
{
QString trimmedStatement(const QString &sql)
{
    QString s = sql.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s = s.left(s.size() - 1).trimmed();
    return s;
}

// Position of the last ORDER BY outside quotes, brackets and parentheses.
qsizetype trailingOrderByAt(const QString &s)
{
    int depth = 0;
    QChar quote;
    qsizetype found = -1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!quote.isNull()) {
            if (c == quote)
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
        } else if (depth == 0 && (c == QLatin1Char('O') || c == QLatin1Char('o')) &&
                   (i == 0 || s.at(i - 1).isSpace())) {
            static const QLatin1String word("ORDER");
            if (s.mid(i, 5).compare(word, Qt::CaseInsensitive) == 0) {
                qsizetype j = i + 5;
                if (j < s.size() && s.at(j).isSpace()) {
                    while (j < s.size() && s.at(j).isSpace())
                        ++j;
                    if (s.mid(j, 2).compare(QLatin1String("BY"), Qt::CaseInsensitive) == 0)
                        found = i;
                }
            }
        }
    }
    return found;
}
} // namespace

bool hasTrailingOrderBy(const QString &sql)
{
    return trailingOrderByAt(trimmedStatement(sql)) >= 0;
}

QString withoutTrailingOrderBy(const QString &sql)
{
    const QString s = trimmedStatement(sql);
    const qsizetype at = trailingOrderByAt(s);
    return at < 0 ? s : s.left(at).trimmed();
}

QString countSql(SqlFlavor flavor, const QString &sql)
{
    Q_UNUSED(flavor);
    return QStringLiteral("SELECT COUNT(*) FROM (") + withoutTrailingOrderBy(sql) + QStringLiteral(") q");
}

QString pageSql(SqlFlavor flavor, const QString &sql, qint64 offset, qint64 limit)
{
    const QString s = trimmedStatement(sql);
    switch (flavor) {
    case SqlFlavor::Sqlite:
    case SqlFlavor::Postgres:
    case SqlFlavor::MySql:
        return s + QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(offset);
    case SqlFlavor::SqlServer:
        return s + (hasTrailingOrderBy(s) ? QString() : QStringLiteral(" ORDER BY (SELECT NULL)")) +
               QStringLiteral(" OFFSET %1 ROWS FETCH NEXT %2 ROWS ONLY").arg(offset).arg(limit);
    case SqlFlavor::Oracle:
        return s + QStringLiteral(" OFFSET %1 ROWS FETCH NEXT %2 ROWS ONLY").arg(offset).arg(limit);
    case SqlFlavor::Generic:
        break;
    }
    return {};
}

} // namespace orvalis
