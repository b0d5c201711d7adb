/*
 * Builds the wizard's table list and a table's column list from a DbConnection. For Oracle,
 * ListTables runs two catalog statements through openStream and names each entry owner|name; other
 * kinds go through listTables, keeping only sheets for workbook kinds and dropping system types
 * for the rest. ListColumns strips the owner prefix and a pair of parentheses around the whole
 * name before asking the connection, then adds each field's type text.
 */
#include "DbSchema.h"

#include "DbKind.h"

namespace orvalis
{

namespace
{
// Appended to both catalog statements, it leaves out every row whose owner is one of these system
// schemas.
const char *kOwnerFilter =
    " where owner <> 'SYS' AND owner <>'WMSYS' and owner <>'CTXSYS' and owner <>'DMSYS' "
    "and owner <>'EXFSYS' and owner<>'MDSYS'"
    " and owner<>'OLAPSYS' and owner<>'ORDSYS' and owner<>'WKSYS' and owner<>'XDB'";

void addOracle(DbConnection &connection, const QString &sql, const QString &type, QList<ClsTblListItem> &out,
               bool &ok)
{
    auto stream = connection.openStream(sql);
    // ok tells only whether the statement opened; an error during next() just ends the loop,
    // keeping the rows read so far.
    ok = stream != nullptr;
    if (!stream)
        return;
    while (stream->next()) {
        const QString name = stream->value(1).toString();
        if (name.contains(QLatin1Char('$')))
            continue;
        // No is filled in after all filtering; Tag stays empty.
        out << ClsTblListItem{0, stream->value(0).toString() + QLatin1Char('|') + name, type, {}};
    }
}
} // namespace

QString oracleTablesSql()
{
    return QStringLiteral("select owner,table_name from all_tables") + QLatin1String(kOwnerFilter) +
           QStringLiteral(" order by owner,table_name");
}

QString oracleViewsSql()
{
    return QStringLiteral("select owner,view_name from all_views") + QLatin1String(kOwnerFilter) +
           QStringLiteral(" order by owner,view_name");
}

QList<ClsTblListItem> ListTables(DbConnection &connection)
{
    QList<ClsTblListItem> out;
    const QString kind = connection.kind();
    if (kind == DbKindCode::Oracle) {
        bool ok = false;
        addOracle(connection, oracleTablesSql(), QStringLiteral("TABLE"), out, ok);
        // A failed table listing empties the whole result; a failed view listing keeps the tables
        // already added.
        if (!ok)
            return {};
        addOracle(connection, oracleViewsSql(), QStringLiteral("VIEW"), out, ok);
    } else {
        QList<DbTableInfo> tables;
        if (!connection.listTables(tables))
            return {};
        const bool workbook = kind.contains(QLatin1String("EXCEL"));
        for (const DbTableInfo &t : tables) {
            if (workbook) {
                // Only sheets are kept, all typed TABLE: "Sheet1$" stays, "Sheet1$Print_Area" does
                // not end in '$' and is dropped.
                if (t.name.endsWith(QLatin1Char('$')) && !t.name.startsWith(QLatin1Char('\'')))
                    out << ClsTblListItem{0, t.name, QStringLiteral("TABLE"), {}};
                continue;
            }
            // Upper-cased first, so "system table" is dropped as well as "SYSTEM TABLE".
            if (t.type.toUpper().contains(QLatin1String("SYSTEM")))
                continue;
            out << ClsTblListItem{0, t.name, t.type.toUpper(), {}};
        }
    }
    // Numbered after filtering, so No runs 1..n without gaps.
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i].No = int(i + 1);
    return out;
}

bool ListColumns(DbConnection &connection, const QString &table, ColumnListPurpose purpose,
                 QList<DbColumnListItem> &columns, DbError *error)
{
    Q_UNUSED(purpose); // every kind here has a catalog that gives the columns
    columns.clear();
    QString name = table;
    // Only the text after the first '|' is used: "HR|EMP" becomes "EMP".
    const qsizetype bar = name.indexOf(QLatin1Char('|'));
    if (bar >= 0)
        name = name.mid(bar + 1);
    // Parentheses inside a name belong to it ("売上(4月)", "金額(税込)");
    // only a pair around the whole name is dropped.
    if (!connection.kind().contains(QLatin1String("EXCEL")) && name.size() >= 2 &&
        name.front() == QLatin1Char('(') && name.back() == QLatin1Char(')'))
        name = name.mid(1, name.size() - 2);
    QList<DbField> fields;
    // columns stays empty on failure, since it was cleared above.
    if (!connection.listColumns(name, fields)) {
        if (error)
            *error = connection.lastError();
        return false;
    }
    for (const DbField &f : fields)
        columns << DbColumnListItem{f.name, f.type, f.definedSize, FieldTypeText(f.type)};
    return true;
}

} // namespace orvalis
