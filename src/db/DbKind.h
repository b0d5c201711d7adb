#pragma once

#include <QString>

namespace orvalis
{

// Database kind codes (`DbKind`), determined each time a connection opens.
namespace DbKindCode
{
inline const QString Jet = QStringLiteral("JET");
inline const QString JetExcel = QStringLiteral("JET-EXCEL");
inline const QString JetCsv = QStringLiteral("JET-CSV");
inline const QString SqlServer = QStringLiteral("SQLSERVER");
inline const QString Oracle = QStringLiteral("ORACLE");
inline const QString MySql = QStringLiteral("MYSQL");
inline const QString Excel = QStringLiteral("EXCEL");
inline const QString OdbcJet = QStringLiteral("ODBC-JET");
inline const QString Odbc = QStringLiteral("ODBC");
inline const QString Sqlite = QStringLiteral("SQLITE");
inline const QString Postgres = QStringLiteral("POSTGRES");
} // namespace DbKindCode

// The file name of the demo database.
inline const QString DemoDatabaseFileName = QStringLiteral("OrvalisDemo.db");

// What the kind detection looks at, read from a connection that has opened.
struct DbKindInput {
    QString provider;         // "Provider" of the string (may be empty: ODBC)
    QString connectionString; // the whole string
    QString dataSource;       // property "Data Source"
    QString dbmsName;         // property "DBMS Name"; empty when unreadable
    bool dataSourceIsFolder = false;
};

// The database kind of an open connection.
QString DetectDbKind(const DbKindInput &in);

// True when the connection string names the demo database file, in any folder.
bool IsDemoConnectionString(const QString &connectionString);

// The Japanese display text of an OLE DB type number ("整数", "文字", ...).
QString FieldTypeText(int typeNumber);

} // namespace orvalis
