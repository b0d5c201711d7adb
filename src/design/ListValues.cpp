/*
 * Builds and runs the statement that lists a column's distinct values and turns what it reads into
 * list items. ListValueSql writes the GROUP BY / ORDER BY statement in the neutral form and
 * converts it for a dialect. ReadListValues checks both names, opens a stream on that statement
 * and gathers cleaned, non-null values up to the limit. CleanListValue and JoinListRows shape the
 * stored list, whose items are separated by TAB.
 */
#include "design/ListValues.h"

#include "db/DbConnection.h"
#include "db/SqlDialect.h"
#include "query/MdlFormat.h"
#include "query/MdlSql.h"

namespace orvalis
{

QString ListValueSql(const QString &table, const QString &field, const SqlDialect &dialect,
                     const QString &fromText)
{
    const QString f = SqlDialect::neutralField(table, field);
    // A blank FROM text falls back to the table's own neutral name, so the alias form is used only
    // when a report gives one.
    const QString from = fromText.trimmed().isEmpty() ? SqlDialect::neutralName(table) : fromText;
    return ConvertSqlForDb(QStringLiteral("SELECT ") + f + QStringLiteral(" FROM ") + from +
                               QStringLiteral(" GROUP BY ") + f + QStringLiteral(" ORDER BY ") + f,
                           dialect);
}

QString ListValueSql(const QString &table, const QString &field, const QString &dbKind)
{
    return ListValueSql(table, field, SqlDialect::forKind(dbKind));
}

ListValueRead ReadListValues(DbConnection &connection, const QString &table, const QString &field, int limit,
                             const QString &fromText)
{
    ListValueRead read;
    // The table is checked before the field; the first refusal found is the error, and no
    // statement is sent.
    for (const QString &name : {table, field}) {
        read.error = SqlDialect::nameRefusal(name);
        if (!read.error.isEmpty()) {
            read.failed = true;
            return read;
        }
    }
    std::unique_ptr<DbRecordStream> stream =
        connection.openStream(ListValueSql(table, field, connection.dialect(), fromText));
    if (!stream) {
        read.failed = true;
        read.error = connection.lastError().description;
        return read;
    }
    while (stream->next()) {
        const QVariant value = stream->value(0);
        // NULLs are skipped and do not count toward the limit.
        if (value.isNull())
            continue;
        // The limit is tested only when one more value arrives, so cut means at least one value
        // beyond the limit exists; exactly `limit` values leave cut false.
        if (read.values.size() >= limit) {
            read.cut = true;
            return read;
        }
        read.values << CleanListValue(ValueText(value));
    }
    // A stream that ends early on an error still keeps the values read before it, with failed set.
    if (stream->error().isError()) {
        read.failed = true;
        read.error = stream->error().description;
    }
    return read;
}

QString CleanListValue(QString value)
{
    // A CR LF pair becomes one blank, not two, because it is replaced before the single
    // characters.
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (const QChar c : {QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n')})
        value.replace(c, QLatin1Char(' '));
    return value;
}

QString JoinListRows(const QStringList &rows)
{
    // Only trailing blank rows are dropped: ["a", " ", "b", "  ", ""] keeps index 2 and gives "a\t
    // \tb"; all-blank rows give an empty text.
    qsizetype last = rows.size() - 1;
    while (last >= 0 && rows.at(last).trimmed().isEmpty())
        --last;
    return rows.mid(0, last + 1).join(QLatin1Char('\t'));
}

} // namespace orvalis
