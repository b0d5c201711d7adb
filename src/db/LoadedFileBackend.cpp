/*
 * Backs a loaded source with an in-memory SQLite database, shared by name through a URI that is
 * unique per process and instance. The constructor builds that URI and a keeper connection name.
 * prepare opens the keeper, runs the loader into it and records the loaded table and view names,
 * which dialect hands to the statement rewrite. Every connection made through open names the same
 * URI, so it sees the loaded data while the keeper stays open. The destructor removes the keeper.
 */
#include "LoadedFileBackend.h"

#include "DbCanceller.h"
#include "NativeBackend.h"
#include "SqlDialect.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <atomic>

namespace orvalis
{

namespace
{
std::atomic<int> g_counter{0};

} // namespace

LoadedFileBackend::LoadedFileBackend(QString source, Loader loader)
    : m_source(std::move(source)), m_loader(std::move(loader))
{
    // The counter makes each instance's URI and keeper name distinct within the process: the first
    // instance gets 1 (orvalis-keeper-1), the next 2.
    const int n = ++g_counter;
    m_uri = QStringLiteral("file:orvalis-mem-%1-%2?mode=memory&cache=shared")
                .arg(QCoreApplication::applicationPid())
                .arg(n);
    m_keeperName = QStringLiteral("orvalis-keeper-%1").arg(n);
}

LoadedFileBackend::~LoadedFileBackend()
{
    // The last owner may be a worker thread: removing the connection (which
    // closes it) is allowed from any thread, using it is not.
    QSqlDatabase::removeDatabase(m_keeperName);
}

bool LoadedFileBackend::prepare(DbError &error)
{
    QSqlDatabase keeper;
    if (!open(m_keeperName, keeper, error))
        return false;
    QString message;
    if (!m_loader(sqliteHandle(keeper), message)) {
        error = DbError::failed(message);
        // The handle is closed and the local QSqlDatabase released before removeDatabase, so no
        // copy of the failed keeper is left in use when it is removed.
        keeper.close();
        keeper = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_keeperName);
        return false;
    }
    // Only tables and views are listed, and a failed listing still lets prepare succeed with an
    // empty list.
    QSqlQuery tables(keeper);
    if (tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view')")))
        while (tables.next())
            m_tables << tables.value(0).toString();
    return true;
}

bool LoadedFileBackend::open(const QString &name, QSqlDatabase &db, DbError &error) const
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_uri);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    if (!db.open()) {
        error = toDbError(db.lastError(), {});
        return false;
    }
    return true;
}

SqlDialect LoadedFileBackend::dialect(const QString &kind) const
{
    // The statement runs on SQLite, whatever kind the user sees.
    Q_UNUSED(kind);
    return SqlDialect::loadedIntoSqlite(m_tables);
}

std::unique_ptr<DbCanceller> LoadedFileBackend::makeCanceller(const QSqlDatabase &db) const
{
    return makeSqliteCanceller(db);
}

} // namespace orvalis
