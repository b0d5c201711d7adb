#pragma once

// The databases the benchmarks measure against, made once per process: SQLite
// files in a private folder and, where ORVALIS_TEST_PG_* name one, the
// PostgreSQL server; and the main of a benchmark program.
#include "db/DbConnection.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

namespace orvalis::bench
{

inline QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// An SQLite file of the folder filled by fill on a connection of its own,
// then opened through DbConnection as the program opens it (kept for the
// process).
inline DbConnection *makeSqlite(const QString &fileName, const std::function<void(QSqlDatabase &)> &fill)
{
    const QString file = folder().filePath(fileName);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(file);
        db.open();
        fill(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    auto *conn = new DbConnection(QStringLiteral("Provider=SQLite;Data Source=") + file);
    conn->open();
    return conn;
}

// The PostgreSQL server ORVALIS_TEST_PG_* name, with the statements run on
// it in order; null when none is named or it does not open.
inline DbConnection *makePostgres(const QStringList &statements)
{
    const QString port = qEnvironmentVariable("ORVALIS_TEST_PG_PORT");
    if (port.isEmpty())
        return nullptr;
    auto *conn = new DbConnection(
        QStringLiteral(
            "Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=postgres;User ID=%3;Password=%4")
            .arg(qEnvironmentVariable("ORVALIS_TEST_PG_HOST"), port,
                 qEnvironmentVariable("ORVALIS_TEST_PG_USER"),
                 qEnvironmentVariable("ORVALIS_TEST_PG_PASSWORD")));
    if (!conn->open()) {
        delete conn;
        return nullptr;
    }
    QSqlQuery q(conn->database());
    for (const QString &statement : statements)
        q.exec(statement);
    return conn;
}

// The catalog of the new-report wizard's benchmarks: 5,000 small tables
// and one of 1,000 columns ("広い表").
constexpr int kCatalogTables = 5000;
constexpr int kCatalogColumns = 1000;
inline DbConnection &catalogConnection()
{
    static DbConnection *c = makeSqlite(QStringLiteral("catalog.db"), [](QSqlDatabase &db) {
        QSqlQuery q(db);
        db.transaction();
        for (int i = 1; i <= kCatalogTables; ++i)
            q.exec(QStringLiteral("CREATE TABLE 表%1 (番号 INTEGER, 名前 VARCHAR(20))")
                       .arg(i, 5, 10, QLatin1Char('0')));
        QStringList cols;
        for (int i = 1; i <= kCatalogColumns; ++i)
            cols << QStringLiteral("項目%1 VARCHAR(%2)").arg(i, 4, 10, QLatin1Char('0')).arg(i % 40 + 1);
        q.exec(QStringLiteral("CREATE TABLE 広い表 (") + cols.join(QLatin1Char(',')) + QLatin1Char(')'));
        db.commit();
    });
    return *c;
}

// The benchmarks of the program under an application object of type App.
template <typename App = QCoreApplication> int runBenchmarks(int argc, char **argv)
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace orvalis::bench
