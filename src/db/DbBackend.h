#pragma once

#include "DbError.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace orvalis
{

// The SQL that paging, counting, quoting and listing write differs by the
// engine that finally runs it.
enum class SqlFlavor { Sqlite, Postgres, MySql, SqlServer, Oracle, Generic };

class DbCanceller;
class SqlDialect;

// One kind of source behind a connection string. A back end is made once
// per connection object and is then used from several threads: open() may
// be called on any thread and gives that thread its own QSqlDatabase (Qt
// ties a connection to the thread that opened it). The back end itself is
// immutable after prepare(), so open() needs no lock.
class DbBackend
{
public:
    virtual ~DbBackend() = default;

    // Work done once before the first open: loading file sources. Called on
    // the thread of the connection object.
    virtual bool prepare(DbError &error) = 0;

    // Opens a new connection named `name` on the calling thread.
    virtual bool open(const QString &name, QSqlDatabase &db, DbError &error) const = 0;

    // The flavor of SQL, known after the first open (ODBC asks the driver).
    virtual SqlFlavor flavor() const = 0;

    // "DBMS Name" as the driver reports it; empty when unknown.
    virtual QString dbmsName() const = 0;

    // The database the connection starts in ("default database").
    virtual QString defaultDatabase() const = 0;

    // A canceller for a query that runs on the connection db.
    virtual std::unique_ptr<DbCanceller> makeCanceller(const QSqlDatabase &db) const;

    // The password of the connection, masked where an error text repeats it
    // as a value.
    virtual QString secret() const = 0;

    // Called once the main connection is open: ODBC reads the DBMS name,
    // servers read the rules of their string literals. False with the error
    // set when the connection cannot be used.
    virtual bool connected(const QSqlDatabase &db, DbError &error)
    {
        Q_UNUSED(db);
        Q_UNUSED(error);
        return true;
    }

    // How statements for this source are written; kind is the detected kind
    // code. Known after connected().
    virtual SqlDialect dialect(const QString &kind) const;
};

// The back end for a connection string, or null with the error set when the
// string names no source that can be opened here.
std::unique_ptr<DbBackend> makeBackend(const QString &connectionString, DbError &error);

// A QSqlError as a DbError; the secret is masked in its text where it stands
// as a whole value only (maskPasswordsInMessage).
DbError toDbError(const class QSqlError &error, const QString &secret);

// Name quoting for a flavor.
QString quoteSqlName(SqlFlavor flavor, const QString &name);

} // namespace orvalis
