/*
 * Works out the kind code of an opened connection, tells whether a connection string names the
 * demo file, and gives display texts for type numbers. DetectDbKind checks the provider first. A
 * missing or ODBC provider is then decided by the DBMS name. A Jet provider is decided by the data
 * source's extension or the text format in the string. Every comparison upper-cases its input
 * first, so case never matters.
 */
#include "DbKind.h"

#include "ConnectionString.h"

#include <QFileInfo>

namespace orvalis
{

bool IsDemoConnectionString(const QString &connectionString)
{
    const QString source = ConnectionString(connectionString).value(QStringLiteral("Data Source"));
    // Backslashes become slashes so QFileInfo finds the file name on any platform, e.g.
    // "C:\data\OrvalisDemo.db" gives "OrvalisDemo.db". An empty Data Source gives an empty name,
    // which does not match.
    const QString name = QFileInfo(QString(source).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    return name.compare(DemoDatabaseFileName, Qt::CaseInsensitive) == 0;
}

QString DetectDbKind(const DbKindInput &in)
{
    // All checks are substring tests in a fixed order, so "SQLOLEDB.1" counts as SQL Server, and a
    // provider containing "SQLITE" wins before the ODBC branch is reached.
    const QString p = in.provider.toUpper();
    const QString cs = in.connectionString.toUpper();
    const QString n = in.dbmsName.toUpper();
    if (p.contains(QLatin1String("SQLITE")))
        return DbKindCode::Sqlite;
    if (p.contains(QLatin1String("POSTGRESQL")))
        return DbKindCode::Postgres;
    if (p.contains(QLatin1String("SQLOLEDB")))
        return DbKindCode::SqlServer;
    // A string without provider is an ODBC string, as it is for the client
    // layer whose default provider is ODBC.
    if (p.contains(QLatin1String("MSDASQL")) || p.isEmpty()) {
        // The first name that matches wins: a DBMS name holding both "EXCEL" and "ACCESS" gives
        // Excel.
        if (n.contains(QLatin1String("EXCEL")))
            return DbKindCode::Excel;
        if (n.contains(QLatin1String("MYSQL")) || n.contains(QLatin1String("MARIADB")))
            return DbKindCode::MySql;
        if (n.contains(QLatin1String("ORACLE")))
            return DbKindCode::Oracle;
        // The driver name in the string ("MS ACCESS") also counts, so an Access ODBC source is
        // found even when "DBMS Name" could not be read.
        if (cs.contains(QLatin1String("MS ACCESS")) || n.contains(QLatin1String("ACCESS")))
            return DbKindCode::OdbcJet;
        // Engines whose SQL rejects bracketed names get their own dialect.
        if (n.contains(QLatin1String("POSTGRESQL")))
            return DbKindCode::Postgres;
        if (n.contains(QLatin1String("SQLITE")))
            return DbKindCode::Sqlite;
        return DbKindCode::Odbc;
    }
    if (p.contains(QLatin1String("MSDAORA")) || p.contains(QLatin1String("ORACLE")))
        return DbKindCode::Oracle;
    // A provider that is neither known nor Jet gives an empty kind.
    if (!p.contains(QLatin1String("JET")))
        return {};
    const QString s = in.dataSource.toUpper();
    // Example: a Data Source of "Book1.xlsx" under a Jet provider gives JET-EXCEL.
    if (s.endsWith(QLatin1String(".XLS")) || s.endsWith(QLatin1String(".XLSX")))
        return DbKindCode::JetExcel;
    // Both markers of the text driver's extended properties are needed; either one alone falls
    // through to the later checks.
    if (cs.contains(QLatin1String("FMT=DELIMITED")) && cs.contains(QLatin1String("TEXT;")))
        return DbKindCode::JetCsv;
    // Database files that the desktop engine cannot open here are loaded
    // into or opened by SQLite, whose SQL then decides the dialect.
    if (s.endsWith(QLatin1String(".MDB")) || s.endsWith(QLatin1String(".ACCDB")) ||
        s.endsWith(QLatin1String(".MDE")) || s.endsWith(QLatin1String(".DB")) ||
        s.endsWith(QLatin1String(".SQLITE")) || s.endsWith(QLatin1String(".SQLITE3")))
        return DbKindCode::Sqlite;
    return DbKindCode::Jet;
}

// Type numbers that are not listed give an empty text.
QString FieldTypeText(int t)
{
    switch (t) {
    case 2:
    case 3:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return QStringLiteral("整数");
    case 4:
    case 5:
    case 131:
        return QStringLiteral("数値");
    case 6:
        return QStringLiteral("通貨");
    case 7:
    case 133:
    case 134:
    case 135:
        return QStringLiteral("日付");
    case 11:
        return QStringLiteral("真偽");
    case 8:
        return QStringLiteral("?BSTR");
    case 12:
        return QStringLiteral("????");
    case 128:
    case 204:
    case 205:
        return QStringLiteral("BIN");
    case 129:
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return QStringLiteral("文字");
    default:
        return {};
    }
}

} // namespace orvalis
