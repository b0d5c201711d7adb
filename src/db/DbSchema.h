#pragma once

#include "DbConnection.h"

#include <QList>
#include <QString>

namespace orvalis
{

// An entry of the table list of the new-report wizard.
struct ClsTblListItem {
    int No = 0; // 1-based running number
    QString TblName;
    QString TblType; // "TABLE", "VIEW" or the upper-case type of the listing
    QString Tag;
};

// An entry of a column list.
struct DbColumnListItem {
    QString name;
    int type = 0;
    int definedSize = 0;
    QString typeText; // FieldTypeText(type)
};

// Who asks for a column list.
enum class ColumnListPurpose { NewReport, ExternalView };

// The statements that list an Oracle database's tables and views as
// owner & "|" & name, system owners left out.
QString oracleTablesSql();
QString oracleViewsSql();

// The tables and views of the open connection, by the rules of its kind:
// workbook sheets end in "$", Oracle names are "owner|name", system tables
// are left out. A failing listing gives an empty list.
QList<ClsTblListItem> ListTables(DbConnection &connection);

// The columns of a table ("owner|name" is taken as name; parentheses are
// removed). False on any error; error then holds the description.
bool ListColumns(DbConnection &connection, const QString &table, ColumnListPurpose purpose,
                 QList<DbColumnListItem> &columns, DbError *error = nullptr);

} // namespace orvalis
