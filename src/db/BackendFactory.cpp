/*
 * Turns a stored connection string (an OLE DB style "Provider=…" string or a bare ODBC string)
 * into a DbBackend. makeBackend parses the text once with ConnectionString and picks a branch by
 * the upper-cased Provider. Each branch builds one of two things: a NativeBackend Target for a Qt
 * SQL driver (QSQLITE, QPSQL, QMYSQL or QMARIADB, QODBC), or a LoadedFileBackend whose loader
 * fills an sqlite3 database from a workbook, an Access file or a CSV folder. The ODBC branches
 * rebuild the driver string piece by piece, bracing values with odbcBraced so that a ';' inside a
 * password does not split the string. For a provider or file it cannot map, it returns null and
 * fills the DbError.
 */
#include "AccessLoader.h"
#include "ConnectionString.h"
#include "CsvFolderLoader.h"
#include "DbBackend.h"
#include "LoadedFileBackend.h"
#include "NativeBackend.h"
#include "WorkbookLoader.h"

#include <QFileInfo>
#include <QSqlDatabase>

// Maps the connection strings that users and saved connections hold to the
// back ends that serve them here.

namespace orvalis
{

namespace
{
// Case-insensitive suffix test, so "BOOK.XLSX" counts as ".xlsx"; an empty list gives false.
bool endsWithAny(const QString &text, std::initializer_list<const char *> suffixes)
{
    for (const char *s : suffixes)
        if (text.endsWith(QLatin1String(s), Qt::CaseInsensitive))
            return true;
    return false;
}

// "host", "host:port", "host,port" (SQL Server's form); a socket folder or
// socket file keeps its whole text.
void splitHostPort(const QString &text, QString &host, int &port)
{
    host = text.trimmed();
    port = -1;
    // The last ':' or ',' splits, so "db1:5432" gives host "db1" and port 5432, and "srv,1450"
    // gives "srv" and 1450. With no separator, or one at index 0, the whole text is kept. The same
    // happens when the tail is not a positive number, e.g. "/run/sock" or "host:abc"; port then
    // stays -1.
    const qsizetype at = std::max(host.lastIndexOf(QLatin1Char(':')), host.lastIndexOf(QLatin1Char(',')));
    if (at <= 0)
        return;
    bool ok = false;
    const int p = host.mid(at + 1).toInt(&ok);
    if (ok && p > 0) {
        port = p;
        host = host.left(at);
    }
}

// The first installed ODBC driver whose name contains needle in any letter case, in the order
// installedOdbcDrivers lists them; empty when none matches.
QString firstDriver(const QString &needle)
{
    const QStringList drivers = installedOdbcDrivers();
    for (const QString &d : drivers)
        if (d.contains(needle, Qt::CaseInsensitive))
            return d;
    return {};
}

// An already braced value passes as is. A value holding ';', a brace, or a leading or trailing
// space is wrapped in braces with each '}' doubled, e.g. pa;s}s becomes {pa;s}}s}. Anything else
// is returned unchanged.
QString odbcBraced(const QString &value)
{
    if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
        return value;
    if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
        value.contains(QLatin1Char('}')) || value.startsWith(QLatin1Char(' ')) ||
        value.endsWith(QLatin1Char(' ')))
        return QLatin1Char('{') + QString(value).replace(QLatin1Char('}'), QStringLiteral("}}")) +
               QLatin1Char('}');
    return value;
}

// SQLite through QSQLITE: the file is both the database name and the default database, and
// mustExist is set, which no other target built here sets.
std::unique_ptr<DbBackend> sqliteFile(const QString &file)
{
    NativeBackend::Target t;
    t.driver = QStringLiteral("QSQLITE");
    t.databaseName = file;
    t.flavor = SqlFlavor::Sqlite;
    t.dbmsName = QStringLiteral("SQLite");
    t.defaultDatabase = file;
    t.mustExist = true;
    return std::make_unique<NativeBackend>(t);
}

// PostgreSQL through QPSQL. Data Source gives the host and an optional port ("pg:5433"), and
// Initial Catalog gives the database, which is also the default database. connect_timeout=10 goes
// in the driver options.
std::unique_ptr<DbBackend> postgres(const ConnectionString &cs)
{
    NativeBackend::Target t;
    t.driver = QStringLiteral("QPSQL");
    splitHostPort(cs.value(QStringLiteral("Data Source")), t.host, t.port);
    t.databaseName = cs.value(QStringLiteral("Initial Catalog"));
    t.user = cs.value(QStringLiteral("User ID"));
    t.password = cs.value(QStringLiteral("Password"));
    t.options = QStringLiteral("connect_timeout=10");
    t.flavor = SqlFlavor::Postgres;
    t.dbmsName = QStringLiteral("PostgreSQL");
    t.defaultDatabase = t.databaseName;
    return std::make_unique<NativeBackend>(t);
}

// Prefers QMYSQL when Qt has that driver, else QMARIADB. Values come from the merged ODBC pieces.
// A Server that begins with '/' is a socket path: the host becomes localhost and the path is
// passed as UNIX_SOCKET in the ';'-joined options.
std::unique_ptr<DbBackend> mysql(const ConnectionString &cs, const ConnectionString &odbc)
{
    NativeBackend::Target t;
    t.driver = QSqlDatabase::isDriverAvailable(QStringLiteral("QMYSQL")) ? QStringLiteral("QMYSQL")
                                                                         : QStringLiteral("QMARIADB");
    const QString server = odbc.value(QStringLiteral("Server"));
    QStringList options{QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10")};
    if (server.startsWith(QLatin1Char('/'))) {
        t.host = QStringLiteral("localhost");
        options << QStringLiteral("UNIX_SOCKET=") + server;
    } else {
        splitHostPort(server, t.host, t.port);
    }
    // An explicit Port piece overrides a port taken from Server, e.g. Server=db:3307;Port=3306
    // gives 3306; a zero or non-numeric Port is ignored.
    if (const int port = odbc.value(QStringLiteral("Port")).toInt(); port > 0)
        t.port = port;
    t.databaseName = odbc.value(QStringLiteral("Database"));
    // Uid and Pwd among the ODBC pieces win over the outer User ID and Password.
    t.user = odbc.contains(QStringLiteral("Uid")) ? odbc.value(QStringLiteral("Uid"))
                                                  : cs.value(QStringLiteral("User ID"));
    t.password = odbc.contains(QStringLiteral("Pwd")) ? odbc.value(QStringLiteral("Pwd"))
                                                      : cs.value(QStringLiteral("Password"));
    t.options = options.join(QLatin1Char(';'));
    t.flavor = SqlFlavor::MySql;
    t.dbmsName = QStringLiteral("MySQL");
    t.defaultDatabase = t.databaseName;
    return std::make_unique<NativeBackend>(t);
}

// A QODBC target: the whole ODBC string is the database name, the password is also passed on its
// own, and dbmsName is left unset.
std::unique_ptr<DbBackend> odbcString(const QString &text, const QString &password, SqlFlavor flavor,
                                      const QString &defaultDb)
{
    NativeBackend::Target t;
    t.driver = QStringLiteral("QODBC");
    t.databaseName = text;
    t.password = password;
    t.flavor = flavor;
    t.defaultDatabase = defaultDb;
    return std::make_unique<NativeBackend>(t);
}

// The lambdas passed here capture the source path (and the header flag) by value, so they remain
// usable after makeBackend returns.
std::unique_ptr<DbBackend> loaded(const QString &source, LoadedFileBackend::Loader loader)
{
    return std::make_unique<LoadedFileBackend>(source, std::move(loader));
}
} // namespace

// Provider is matched by substring on its upper-cased value, in this order: SQLITE, POSTGRESQL,
// SQLOLEDB, MSDAORA or ORACLE, JET or ACE, and then empty or MSDASQL. So
// "Microsoft.ACE.OLEDB.12.0" lands in the file branch.
std::unique_ptr<DbBackend> makeBackend(const QString &connectionString, DbError &error)
{
    const ConnectionString cs(connectionString);
    const QString provider = cs.value(QStringLiteral("Provider")).toUpper();
    const QString source = cs.value(QStringLiteral("Data Source"));
    const QString user = cs.value(QStringLiteral("User ID"));
    const QString password = cs.value(QStringLiteral("Password"));

    if (provider.contains(QLatin1String("SQLITE")))
        return sqliteFile(source);
    if (provider.contains(QLatin1String("POSTGRESQL")))
        return postgres(cs);
    // SQL Server through the FreeTDS ODBC driver; if no installed driver name contains FreeTDS,
    // the bare name "FreeTDS" is still tried. A Data Source without a port falls back to 1433,
    // while "sql01,1450" gives Server=sql01;Port=1450.
    if (provider.contains(QLatin1String("SQLOLEDB"))) {
        QString host;
        int port = -1;
        splitHostPort(source, host, port);
        QString driver = firstDriver(QStringLiteral("FreeTDS"));
        if (driver.isEmpty())
            driver = QStringLiteral("FreeTDS");
        QString odbc = QStringLiteral("Driver={%1};Server=%2;Port=%3;Database=%4;Uid=%5;Pwd=%6;"
                                      "TDS_Version=7.4;ClientCharset=UTF-8;")
                           .arg(driver, odbcBraced(host), QString::number(port > 0 ? port : 1433),
                                odbcBraced(cs.value(QStringLiteral("Initial Catalog"))), odbcBraced(user),
                                odbcBraced(password));
        return odbcString(odbc, password, SqlFlavor::SqlServer, cs.value(QStringLiteral("Initial Catalog")));
    }
    // Oracle needs an installed ODBC driver whose name contains "Oracle", otherwise the call fails
    // here. The default database is the upper-cased user name.
    if (provider.contains(QLatin1String("MSDAORA")) || provider.contains(QLatin1String("ORACLE"))) {
        const QString driver = firstDriver(QStringLiteral("Oracle"));
        if (driver.isEmpty()) {
            error =
                DbError::failed(QStringLiteral("Oracle の ODBC ドライバーがインストールされていません。"));
            return nullptr;
        }
        const QString odbc = QStringLiteral("Driver={%1};DBQ=%2;Uid=%3;Pwd=%4;")
                                 .arg(driver, odbcBraced(source), odbcBraced(user), odbcBraced(password));
        return odbcString(odbc, password, SqlFlavor::Oracle, user.toUpper());
    }
    // header is true unless HDR is exactly NO in some case, so a missing HDR means a header row.
    // The kind is chosen in this order: a workbook extension or EXCEL in Extended Properties loads
    // a workbook; .mdb, .accdb or .mde loads an Access file; .db, .sqlite or .sqlite3 opens SQLite
    // directly; a directory or TEXT loads a CSV folder. Anything else fails, naming the file.
    if (provider.contains(QLatin1String("JET")) || provider.contains(QLatin1String("ACE"))) {
        const QString ext = connectionProperty(cs, QStringLiteral("Extended Properties"));
        QString hdr = ConnectionString::subValue(ext, QStringLiteral("HDR"));
        const bool header = hdr.toUpper() != QLatin1String("NO");
        const QFileInfo info(source);
        if (endsWithAny(source, {".xls", ".xlsx", ".xlsm"}) ||
            ext.contains(QLatin1String("EXCEL"), Qt::CaseInsensitive))
            return loaded(source, [source, header](sqlite3 *db, QString &message) {
                return loadWorkbook(db, source, header, message);
            });
        if (endsWithAny(source, {".mdb", ".accdb", ".mde"}))
            return loaded(source, [source](sqlite3 *db, QString &message) {
                return loadAccessFile(db, source, message);
            });
        if (endsWithAny(source, {".db", ".sqlite", ".sqlite3"}))
            return sqliteFile(source);
        if (info.isDir() || ext.contains(QLatin1String("TEXT"), Qt::CaseInsensitive))
            return loaded(source, [source, header](sqlite3 *db, QString &message) {
                return loadCsvFolder(db, source, header, message);
            });
        error =
            DbError::failed(QStringLiteral("データソースの種類を判別できません: %1").arg(info.fileName()));
        return nullptr;
    }
    if (provider.isEmpty() || provider.contains(QLatin1String("MSDASQL"))) {
        // An ODBC string: its own pieces, with the user and password of the
        // client layer's keys when the string does not name them itself.
        ConnectionString odbc;
        // Keys of the OLE DB layer are dropped, and Data Source is renamed DSN, so "Data
        // Source=Sales" becomes "DSN=Sales". Pieces of Extended Properties are merged in
        // afterwards and replace same-named keys.
        for (const auto &p : cs.pieces()) {
            const QString key = p.first.toUpper();
            if (key == QLatin1String("PROVIDER") || key == QLatin1String("USER ID") ||
                key == QLatin1String("PASSWORD") || key == QLatin1String("PERSIST SECURITY INFO") ||
                key == QLatin1String("EXTENDED PROPERTIES") || key == QLatin1String("INITIAL CATALOG"))
                continue;
            odbc.setValue(key == QLatin1String("DATA SOURCE") ? QStringLiteral("DSN") : p.first, p.second);
        }
        const QString ext = cs.value(QStringLiteral("Extended Properties"));
        const ConnectionString extPieces(ext);
        if (!ext.isEmpty())
            for (const auto &p : extPieces.pieces())
                odbc.setValue(p.first, p.second);
        // A MySQL or MariaDB driver goes to the native client instead of ODBC, using the merged
        // pieces.
        const QString driver = odbc.value(QStringLiteral("Driver"));
        if (driver.contains(QLatin1String("MYSQL"), Qt::CaseInsensitive) ||
            driver.contains(QLatin1String("MARIADB"), Qt::CaseInsensitive))
            return mysql(cs, odbc);
        // PostgreSQL's driver reports booleans as text unless told otherwise.
        if (driver.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) &&
            !odbc.contains(QStringLiteral("BoolsAsChar")))
            odbc.setValue(QStringLiteral("BoolsAsChar"), QStringLiteral("0"));
        // The outer User ID and Password fill Uid and Pwd only when the ODBC pieces lack them and
        // the outer values are non-empty.
        if (!odbc.contains(QStringLiteral("Uid")) && !user.isEmpty())
            odbc.setValue(QStringLiteral("Uid"), user);
        if (!odbc.contains(QStringLiteral("Pwd")) && !password.isEmpty())
            odbc.setValue(QStringLiteral("Pwd"), password);
        // This is empty only when no piece survived, e.g. an empty connection string.
        if (odbc.pieces().isEmpty()) {
            error = DbError::failed(QStringLiteral("接続文字列が空です。"));
            return nullptr;
        }
        // Values are rebuilt with odbcBraced so a value containing ';' stays one piece, and a
        // trailing ';' ends the string. The default database is the Database piece, empty if there
        // is none.
        QStringList parts;
        for (const auto &p : odbc.pieces())
            parts << p.first + QLatin1Char('=') + odbcBraced(p.second);
        return odbcString(parts.join(QLatin1Char(';')) + QLatin1Char(';'), odbc.value(QStringLiteral("Pwd")),
                          SqlFlavor::Generic, odbc.value(QStringLiteral("Database")));
    }
    // Any other provider is refused, and the message shows the provider as written.
    error = DbError::failed(
        QStringLiteral("このプロバイダーには接続できません: %1").arg(cs.value(QStringLiteral("Provider"))));
    return nullptr;
}

} // namespace orvalis
