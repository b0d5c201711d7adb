#pragma once

#include "DbBackend.h"
#include "DbError.h"
#include "DbRecordSet.h"
#include "SqlDialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>

namespace orvalis
{

// An entry of a table listing as the client layer gives it.
struct DbTableInfo {
    QString name; // "TABLE_NAME"
    QString type; // "TABLE_TYPE": "TABLE", "VIEW", "SYSTEM TABLE", ...
};

// The connection object: a connection string, its named properties and one
// open connection on the thread that created the object (normally the user
// interface thread). Every kind of source sits behind DbBackend; the
// connection opens the back end's connection for its own thread, and
// DbAsyncQuery opens further ones on worker threads from backend().
//
// Named properties, read before and after opening: "Data Source",
// "Initial Catalog", "User ID", "Password", "Extended Properties" (as the
// string gives them) and, once open, "DBMS Name".
class DbConnection
{
public:
    DbConnection();
    explicit DbConnection(const QString &connectionString);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // Setting a string while open closes the connection first.
    void setConnectionString(const QString &connectionString);
    QString connectionString() const { return m_connectionString; }
    // "Provider" of the string; empty for a plain ODBC string.
    QString provider() const;
    QString property(const QString &name) const;
    // The database (or file, or folder) the connection works in.
    QString defaultDatabase() const;

    // Opens with the connection string; on success DbKind and DemoMode are
    // set from it. On failure lastError() tells why (never with the
    // password) and kind() is empty.
    bool open();
    void close();
    bool isOpen() const;
    const DbError &lastError() const { return m_error; }

    QString kind() const { return m_kind; }
    bool demoMode() const { return m_demoMode; }
    SqlFlavor flavor() const;
    // How statements for this connection are written: the engine that runs
    // them (SQLite for loaded workbooks, CSV folders and Access files,
    // whatever kind() says) with the server's literal rules read at open.
    SqlDialect dialect() const;

    // The open connection of this thread (invalid while closed).
    QSqlDatabase database() const;
    // The back end, for connections of other threads (null while closed).
    std::shared_ptr<DbBackend> backend() const { return m_backend; }
    QString secret() const;

    // Name quoted for the connection's SQL.
    QString quoteName(const QString &name) const;

    // Schema listings; false with lastError() set on failure (3709 while
    // closed).
    bool listCatalogs(QStringList &catalogs);
    bool listTables(QList<DbTableInfo> &tables);
    // The catalog's columns of one table: name, type number, defined size.
    bool listColumns(const QString &table, QList<DbField> &columns);

    // A forward-only, read-only record set on this thread's connection.
    std::unique_ptr<DbRecordStream> openStream(const QString &sql);
    // A paged record set on this thread's connection.
    std::unique_ptr<DbPagedRecordSet> openPaged(const QString &sql, int pageSize);

private:
    bool fail(const DbError &error);
    bool runList(const QString &sql, const QVariantList &binds, QList<QVariantList> &rows);

    QString m_connectionString;
    std::shared_ptr<DbBackend> m_backend;
    QString m_name;
    QString m_kind;
    bool m_demoMode = false;
    DbError m_error;
};

// Opens the connection and determines its kind; the flow of connecting
// (status texts, messages) is DbSession's.
bool OpenConnection(DbConnection &connection);

} // namespace orvalis
