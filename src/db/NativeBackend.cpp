/*
 * Opens Qt SQL connections from a Target, adjusts each one per driver, and supplies per-driver
 * cancellation and error conversion. prepare checks the driver and the file before any connection
 * is made. open configures and opens one named connection, sets a SQLite busy timeout and turns
 * off MySQL multi-statements. Once connected has recorded the backslash rule from the main
 * connection, open rejects later connections whose rule differs. connected also fills in the ODBC
 * DBMS name, flavor and default database, which dialect then uses, and makeCanceller picks a
 * canceller class by driver name.
 */
#include "NativeBackend.h"

#include "ConnectionString.h"
#include "DbCanceller.h"
#include "DbKind.h"
#include "SqlDialect.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <libpq-fe.h>
#include <mysql.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace orvalis
{

namespace
{
// A driver handle comes as a QVariant whose type name must match exactly, so an empty variant or
// another driver's handle yields null rather than a wrong cast.
template <typename T> T handleOf(const QVariant &v, const char *typeName)
{
    if (!v.isValid() || qstrcmp(v.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<const T *>(v.constData());
}

class SqliteCanceller : public DbCanceller
{
public:
    explicit SqliteCanceller(sqlite3 *db) : m_db(db) {}

protected:
    void onCancel() override
    {
        // sqlite3_interrupt may be called from a thread other than the one running the statement,
        // which is what lets a cancel come from outside.
        if (m_db)
            sqlite3_interrupt(m_db);
    }

private:
    sqlite3 *m_db;
};

class PostgresCanceller : public DbCanceller
{
public:
    // The cancel object is taken when the canceller is made, so onCancel later needs no use of the
    // connection itself; it stays null when there is no connection.
    explicit PostgresCanceller(PGconn *conn) : m_cancel(conn ? PQgetCancel(conn) : nullptr) {}
    ~PostgresCanceller() override
    {
        if (m_cancel)
            PQfreeCancel(m_cancel);
    }

protected:
    void onCancel() override
    {
        // PQcancel writes any error text into this buffer; it is not read afterwards.
        char buffer[256];
        if (m_cancel)
            PQcancel(m_cancel, buffer, sizeof buffer);
    }

private:
    PGcancel *m_cancel;
};

class OdbcCanceller : public DbCanceller
{
protected:
    void onArm(QSqlQuery &query) override
    {
        // ODBC cancels per statement, so the statement handle is taken from the query when it is
        // armed, not from the connection.
        m_statement = query.result() ? handleOf<SQLHANDLE>(query.result()->handle(), "void*") : nullptr;
    }
    void onCancel() override
    {
        if (m_statement)
            SQLCancel(m_statement);
    }

private:
    SQLHANDLE m_statement = nullptr;
};

// MySQL has no cancel request of its own: a second connection asks the
// server to stop the statement of the first one.
class MySqlCanceller : public DbCanceller
{
public:
    MySqlCanceller(const NativeBackend *backend, qint64 connectionId)
        : m_backend(backend), m_connectionId(connectionId)
    {
    }

protected:
    void onCancel() override
    {
        // An id of 0 or less means CONNECTION_ID() could not be read in makeCanceller, so there is
        // no connection to name in KILL QUERY.
        if (m_connectionId <= 0)
            return;
        static std::atomic<int> counter{0};
        // Each cancel opens its own uniquely numbered connection through the backend's open, so
        // concurrent cancels never share a connection name.
        const QString name = QStringLiteral("orvalis-kill-%1").arg(++counter);
        {
            QSqlDatabase db;
            DbError error;
            if (m_backend->open(name, db, error)) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("KILL QUERY %1").arg(m_connectionId));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    const NativeBackend *m_backend;
    qint64 m_connectionId;
};
} // namespace

std::unique_ptr<DbCanceller> makeSqliteCanceller(const QSqlDatabase &db)
{
    return std::make_unique<SqliteCanceller>(sqliteHandle(db));
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    return db.driver() ? handleOf<sqlite3 *>(db.driver()->handle(), "sqlite3*") : nullptr;
}

QStringList installedOdbcDrivers()
{
    QStringList names;
    SQLHENV env = nullptr;
    // Without an ODBC environment nothing can be listed, and the empty list is returned. ODBC 3 is
    // declared before SQLDrivers is called.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLCHAR description[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT descLen = 0, attrLen = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // SQL_FETCH_FIRST starts the enumeration and SQL_FETCH_NEXT continues it until SQLDrivers
    // stops succeeding, as it does after the last driver.
    while (SQL_SUCCEEDED(SQLDrivers(env, direction, description, sizeof description, &descLen, attributes,
                                    sizeof attributes, &attrLen))) {
        names << QString::fromUtf8(reinterpret_cast<const char *>(description));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

namespace
{
QString odbcInfo(const QSqlDatabase &db, SQLUSMALLINT what)
{
    SQLHANDLE dbc = db.driver() ? handleOf<SQLHANDLE>(db.driver()->handle(), "void*") : nullptr;
    if (!dbc)
        return {};
    SQLCHAR name[256] = {0};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, what, name, sizeof name, &len)))
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(name));
}

// The database the connection uses (ODBC 3's current catalog, else the
// older information item).
QString odbcDatabaseName(const QSqlDatabase &db)
{
    SQLHANDLE dbc = db.driver() ? handleOf<SQLHANDLE>(db.driver()->handle(), "void*") : nullptr;
    if (!dbc)
        return {};
    SQLCHAR name[256] = {0};
    SQLINTEGER len = 0;
    // An empty catalog counts as unknown, so the SQL_DATABASE_NAME information item is tried next.
    if (SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CURRENT_CATALOG, name, sizeof name, &len)) && name[0])
        return QString::fromUtf8(reinterpret_cast<const char *>(name));
    return odbcInfo(db, SQL_DATABASE_NAME);
}
} // namespace

QString odbcDbmsName(const QSqlDatabase &db)
{
    return odbcInfo(db, SQL_DBMS_NAME);
}

bool NativeBackend::prepare(DbError &error)
{
    if (!QSqlDatabase::isDriverAvailable(m_target.driver)) {
        error = DbError::failed(
            QStringLiteral("データベースドライバー %1 が見つかりません。").arg(m_target.driver));
        return false;
    }
    // SQLite creates a missing file when opening it, so a Target with mustExist first checks for a
    // regular file at that path.
    if (m_target.mustExist && !QFileInfo(m_target.databaseName).isFile()) {
        error = DbError::failed(
            QStringLiteral("データベースファイルが見つかりません: %1").arg(m_target.databaseName));
        return false;
    }
    return true;
}

bool NativeBackend::open(const QString &name, QSqlDatabase &db, DbError &error) const
{
    db = QSqlDatabase::addDatabase(m_target.driver, name);
    db.setDatabaseName(m_target.databaseName);
    // Only set values are passed to the driver: empty texts and ports of 0 or less leave the
    // driver's own defaults.
    if (!m_target.host.isEmpty())
        db.setHostName(m_target.host);
    if (m_target.port > 0)
        db.setPort(m_target.port);
    if (!m_target.user.isEmpty())
        db.setUserName(m_target.user);
    if (!m_target.password.isEmpty())
        db.setPassword(m_target.password);
    if (!m_target.options.isEmpty())
        db.setConnectOptions(m_target.options);
    if (!db.open()) {
        // The password is masked in the driver's message, and an empty message is replaced by a
        // general one.
        error = toDbError(db.lastError(), m_target.password);
        if (error.description.trimmed().isEmpty())
            error.description = QStringLiteral("データベースを開けませんでした。");
        return false;
    }
    if (m_target.driver == QLatin1String("QSQLITE")) {
        // Several connections of one program may read while another waits.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    }
    if (m_target.driver == QLatin1String("QMYSQL") || m_target.driver == QLatin1String("QMARIADB")) {
        // The driver lets one text hold several statements; a report's text
        // is one statement, and a second one must not run.
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        MYSQL *mysql = handleOf<MYSQL *>(handle, "MYSQL*");
        if (!mysql)
            mysql = handleOf<MYSQL *>(handle, "st_mysql*");
        // If multi-statements cannot be turned off, the connection is closed and open fails, so
        // the text never reaches a connection that would run several statements from it.
        if (!mysql || mysql_set_server_option(mysql, MYSQL_OPTION_MULTI_STATEMENTS_OFF) != 0) {
            error = DbError::failed(QStringLiteral("接続に一つの文だけを実行するよう設定できませんでした。"));
            db.close();
            return false;
        }
    }
    // m_backslash stays empty until connected has run on the main connection, so only the
    // connections opened after it are compared.
    if (m_backslash) {
        bool on = false;
        if (!readBackslashEscapes(db, on, error)) {
            db.close();
            return false;
        }
        if (on != *m_backslash) {
            error =
                DbError::failed(QStringLiteral("サーバーの文字列リテラルの設定 (%1) が接続中に変わりました。"
                                               "接続し直してください。")
                                    .arg(m_target.flavor == SqlFlavor::Postgres
                                             ? QStringLiteral("standard_conforming_strings")
                                             : QStringLiteral("NO_BACKSLASH_ESCAPES")));
            db.close();
            return false;
        }
    }
    return true;
}

bool NativeBackend::readBackslashEscapes(const QSqlDatabase &db, bool &on, DbError &error) const
{
    // on stays false, and success is returned without a query, for every flavor but PostgreSQL and
    // MySQL.
    on = false;
    QString sql;
    if (m_target.flavor == SqlFlavor::Postgres)
        sql = QStringLiteral("SHOW standard_conforming_strings");
    else if (m_target.flavor == SqlFlavor::MySql)
        sql = QStringLiteral("SELECT @@SESSION.sql_mode");
    else
        return true; // the others have no such setting
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next()) {
        error = toDbError(q.lastError(), m_target.password);
        if (error.description.isEmpty())
            error = DbError::failed(QStringLiteral("サーバーの文字列リテラルの設定を読めませんでした。"));
        return false;
    }
    // standard_conforming_strings off means backslashes escape, so any value but ON sets on. For
    // MySQL, sql_mode is a comma list: "STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES" gives on false,
    // "STRICT_TRANS_TABLES" gives true.
    const QString value = q.value(0).toString().toUpper();
    if (m_target.flavor == SqlFlavor::Postgres)
        on = value != QLatin1String("ON");
    else
        on = !value.split(QLatin1Char(',')).contains(QLatin1String("NO_BACKSLASH_ESCAPES"));
    return true;
}

bool NativeBackend::connected(const QSqlDatabase &db, DbError &error)
{
    // readOdbcName runs first because it may turn a Generic flavor into a known one, which decides
    // which setting readBackslashEscapes reads.
    if (m_target.driver == QLatin1String("QODBC"))
        readOdbcName(db);
    bool on = false;
    if (!readBackslashEscapes(db, on, error))
        return false;
    m_backslash = on;
    return true;
}

SqlDialect NativeBackend::dialect(const QString &kind) const
{
    // The engine behind the connection decides; a kind code only where the
    // engine is not known (ODBC sources of other kinds).
    QString engine = kind;
    // A known flavor overrides the given kind; only Generic keeps the kind code passed in.
    switch (m_target.flavor) {
    case SqlFlavor::Sqlite:
        engine = DbKindCode::Sqlite;
        break;
    case SqlFlavor::Postgres:
        engine = DbKindCode::Postgres;
        break;
    case SqlFlavor::MySql:
        engine = DbKindCode::MySql;
        break;
    case SqlFlavor::SqlServer:
        engine = DbKindCode::SqlServer;
        break;
    case SqlFlavor::Oracle:
        engine = DbKindCode::Oracle;
        break;
    case SqlFlavor::Generic:
        break;
    }
    // Before connected has stored a rule, backslash escapes count as off.
    return SqlDialect::forKind(engine).withBackslashEscapes(m_backslash.value_or(false));
}

void NativeBackend::readOdbcName(const QSqlDatabase &db)
{
    if (m_target.driver != QLatin1String("QODBC"))
        return;
    // A DSN names its database in the system's ODBC settings, and a server
    // picks one when the string names none: the connection knows it.
    if (m_target.defaultDatabase.isEmpty())
        m_target.defaultDatabase = odbcDatabaseName(db);
    const QString name = odbcDbmsName(db);
    // Asks the server only when neither the connection string nor the ODBC catalog gave a
    // database, and only for flavors with a known query; the others keep it empty.
    const auto askDatabase = [&] {
        if (!m_target.defaultDatabase.isEmpty())
            return;
        QString sql;
        switch (m_target.flavor) {
        case SqlFlavor::Postgres:
            sql = QStringLiteral("SELECT current_database()");
            break;
        case SqlFlavor::MySql:
            sql = QStringLiteral("SELECT DATABASE()");
            break;
        case SqlFlavor::SqlServer:
            sql = QStringLiteral("SELECT DB_NAME()");
            break;
        case SqlFlavor::Oracle:
            sql = QStringLiteral("SELECT SYS_CONTEXT('USERENV','DB_NAME') FROM DUAL");
            break;
        default:
            return;
        }
        QSqlQuery q(db);
        if (q.exec(sql) && q.next())
            m_target.defaultDatabase = q.value(0).toString();
    };
    // Without a DBMS name, dbmsName and the flavor stay as they are, and the database is still
    // asked for.
    if (name.isEmpty())
        return askDatabase();
    m_target.dbmsName = name;
    const QString up = name.toUpper();
    // Only a Generic flavor is guessed from the name, checked in this order. For example,
    // "PostgreSQL" becomes Postgres, while a name matching none of the words stays Generic.
    if (m_target.flavor == SqlFlavor::Generic) {
        if (up.contains(QLatin1String("POSTGRES")))
            m_target.flavor = SqlFlavor::Postgres;
        else if (up.contains(QLatin1String("MYSQL")) || up.contains(QLatin1String("MARIADB")))
            m_target.flavor = SqlFlavor::MySql;
        else if (up.contains(QLatin1String("SQL SERVER")))
            m_target.flavor = SqlFlavor::SqlServer;
        else if (up.contains(QLatin1String("ORACLE")))
            m_target.flavor = SqlFlavor::Oracle;
        else if (up.contains(QLatin1String("SQLITE")))
            m_target.flavor = SqlFlavor::Sqlite;
    }
    // Asked after the flavor guess, so a DSN found to be SQL Server uses SELECT DB_NAME().
    askDatabase();
}

std::unique_ptr<DbCanceller> NativeBackend::makeCanceller(const QSqlDatabase &db) const
{
    const QString driver = m_target.driver;
    if (driver == QLatin1String("QSQLITE"))
        return makeSqliteCanceller(db);
    if (driver == QLatin1String("QPSQL"))
        return std::make_unique<PostgresCanceller>(handleOf<PGconn *>(db.driver()->handle(), "pg_conn*"));
    if (driver == QLatin1String("QODBC"))
        return std::make_unique<OdbcCanceller>();
    if (driver == QLatin1String("QMYSQL") || driver == QLatin1String("QMARIADB")) {
        // The id is read now, on the connection that will run the statement, because the cancel
        // comes through another connection that can only name the statement by this id.
        QSqlQuery q(db);
        qint64 id = 0;
        if (q.exec(QStringLiteral("SELECT CONNECTION_ID()")) && q.next())
            id = q.value(0).toLongLong();
        // The canceller keeps this backend's address and opens a connection through it on cancel,
        // so the backend must outlive the canceller.
        return std::make_unique<MySqlCanceller>(this, id);
    }
    return std::make_unique<FlagCanceller>();
}

std::unique_ptr<DbCanceller> DbBackend::makeCanceller(const QSqlDatabase &) const
{
    return std::make_unique<FlagCanceller>();
}

SqlDialect DbBackend::dialect(const QString &kind) const
{
    return SqlDialect::forKind(kind);
}

DbError toDbError(const QSqlError &e, const QString &secret)
{
    DbError out;
    out.number = DbErrorNumber::Failed;
    bool ok = false;
    // The native code becomes the error number only when it parses as a nonzero integer; otherwise
    // the number stays Failed. The same text is kept as sqlState in every case.
    const int native = e.nativeErrorCode().toInt(&ok);
    if (ok && native != 0)
        out.number = native;
    out.sqlState = e.nativeErrorCode();
    QString text = e.databaseText().trimmed();
    // The driver's text is used when the database gave none.
    if (text.isEmpty())
        text = e.driverText().trimmed();
    // Whole values only: a password such as "x" must not garble the
    // server's words ("syntax error") or point at itself in them.
    out.description = maskPasswordsInMessage(text, secret);
    return out;
}

// Inside the name, the closing quote of each flavor is doubled. For example, a]b becomes [a]]b]
// for SQL Server, and my"col becomes "my""col" for the default case.
QString quoteSqlName(SqlFlavor flavor, const QString &name)
{
    switch (flavor) {
    case SqlFlavor::MySql:
        return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) +
               QLatin1Char('`');
    case SqlFlavor::SqlServer:
        return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QStringLiteral("]]")) +
               QLatin1Char(']');
    default:
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    }
}

} // namespace orvalis
