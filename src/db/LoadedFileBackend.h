#pragma once

#include "DbBackend.h"

#include <QStringList>

#include <functional>

struct sqlite3;

namespace orvalis
{

// A source that is read once per connection into an in-memory SQLite
// database (workbooks, folders of CSV files, Access files). Every connection
// of the object (the main one and each worker's) opens the same shared
// in-memory database; it lives until the back end is destroyed.
class LoadedFileBackend : public DbBackend
{
public:
    // Fills the empty database; false with a message on failure.
    using Loader = std::function<bool(sqlite3 *db, QString &error)>;

    LoadedFileBackend(QString source, Loader loader);
    ~LoadedFileBackend() override;

    bool prepare(DbError &error) override;
    bool open(const QString &name, QSqlDatabase &db, DbError &error) const override;
    SqlFlavor flavor() const override { return SqlFlavor::Sqlite; }
    QString dbmsName() const override { return QStringLiteral("SQLite"); }
    QString defaultDatabase() const override { return m_source; }
    std::unique_ptr<DbCanceller> makeCanceller(const QSqlDatabase &db) const override;
    QString secret() const override { return {}; }
    SqlDialect dialect(const QString &kind) const override;

private:
    QString m_source;
    Loader m_loader;
    QString m_uri;
    QString m_keeperName;
    QStringList m_tables; // as loaded, for the statement rewrite
};

} // namespace orvalis
