#pragma once

#include "DbBackend.h"

#include <optional>

struct sqlite3;

namespace orvalis
{

// A source that one of Qt's SQL drivers opens directly: a SQLite file,
// PostgreSQL, MySQL/MariaDB, or anything through ODBC (SQL Server with
// FreeTDS, Oracle with its vendor driver, any DSN or driver string).
class NativeBackend : public DbBackend
{
public:
    struct Target {
        QString driver;       // QSQLITE, QPSQL, QMYSQL, QODBC
        QString databaseName; // file, database or ODBC connection string
        QString host;
        int port = -1;
        QString user;
        QString password;
        QString options;
        SqlFlavor flavor = SqlFlavor::Generic;
        QString dbmsName;
        QString defaultDatabase;
        bool mustExist = false; // the file must be there (SQLite would create it)
    };

    explicit NativeBackend(Target target) : m_target(std::move(target)) {}

    bool prepare(DbError &error) override;
    bool open(const QString &name, QSqlDatabase &db, DbError &error) const override;
    SqlFlavor flavor() const override { return m_target.flavor; }
    QString dbmsName() const override { return m_target.dbmsName; }
    QString defaultDatabase() const override { return m_target.defaultDatabase; }
    std::unique_ptr<DbCanceller> makeCanceller(const QSqlDatabase &db) const override;
    QString secret() const override { return m_target.password; }
    bool connected(const QSqlDatabase &db, DbError &error) override;
    SqlDialect dialect(const QString &kind) const override;

    const Target &target() const { return m_target; }

private:
    // Whether a backslash escapes inside '...' on this connection, read from
    // the server (PostgreSQL's standard_conforming_strings, MySQL's sql_mode).
    bool readBackslashEscapes(const QSqlDatabase &db, bool &on, DbError &error) const;
    void readOdbcName(const QSqlDatabase &db);

    Target m_target;
    // The rule read from the main connection; every later connection (the
    // workers') must have the same, since statements are written by it.
    std::optional<bool> m_backslash;
};

// The ODBC driver names installed on this machine.
QStringList installedOdbcDrivers();

// The DBMS name that an open ODBC connection reports.
QString odbcDbmsName(const QSqlDatabase &db);

// The SQLite handle of an open QSQLITE connection, or null.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// Stops a statement on a SQLite connection (any thread) through its interrupt.
std::unique_ptr<DbCanceller> makeSqliteCanceller(const QSqlDatabase &db);

} // namespace orvalis
