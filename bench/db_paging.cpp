// Paging a 1,000,000-row table: the row count once, then page 1 and the
// last page, each read by a statement the database limits to that page.
// Counters show the rows each read fetched. For contrast, reading every row.
// PostgreSQL runs too when ORVALIS_TEST_PG_* name a server.
#include "BenchTables.h"
#include "db/DbConnection.h"
#include "db/DbRecordSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace orvalis;

namespace
{
constexpr int kRows = 1000000;
constexpr int kPage = 100;
// Sorting on the key fixes the row order, so the same page always holds the same rows.
const QString kSql = QStringLiteral("SELECT 番号, 名前, 金額, 日付 FROM 大表 ORDER BY 番号");

DbConnection &sqliteConnection()
{
    // Built on first use and kept for the process, so only the first benchmark pays for the
    // million inserts.
    static DbConnection *c = bench::makeSqlite(QStringLiteral("big.db"), [](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.exec(QStringLiteral(
            "CREATE TABLE 大表 (番号 INTEGER PRIMARY KEY, 名前 VARCHAR(20), 金額 INTEGER, 日付 DATE)"));
        // A recursive CTE produces 1..kRows in one statement. Each row gets 金額 = x % 1000 and a
        // date x % 2000 days after 2020-01-01.
        q.exec(
            QStringLiteral("INSERT INTO 大表 WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                           "WHERE x < %1) SELECT x, '品目' || x, x % 1000, date('2020-01-01', '+' || (x % "
                           "2000) || ' days') FROM c")
                .arg(kRows));
    });
    return *c;
}

DbConnection *postgresConnection()
{
    // Runs the statements in order. The drop lets a rerun start fresh, the key is added after the
    // bulk load, and ANALYZE gives the planner statistics. Null when no server is named or it does
    // not open.
    static DbConnection *c = bench::makePostgres(
        {QStringLiteral("DROP TABLE IF EXISTS 大表"),
         QStringLiteral("CREATE TABLE 大表 AS SELECT g AS 番号, '品目' || g AS 名前, g % 1000 AS 金額, "
                        "DATE '2020-01-01' + g % 2000 AS 日付 FROM generate_series(1, %1) g")
             .arg(kRows),
         QStringLiteral("ALTER TABLE 大表 ADD PRIMARY KEY (番号)"), QStringLiteral("ANALYZE 大表")});
    return c;
}

// The count check skips the benchmark when the table is wrong or only partly filled. With
// 1,000,000 rows and 100 per page, the last page is 10,000.
void readPage(benchmark::State &state, DbConnection *c, bool last)
{
    if (!c) {
        state.SkipWithError("no server");
        return;
    }
    auto set = c->openPaged(kSql, kPage);
    if (!set || set->recordCount() != kRows) {
        state.SkipWithError("paged open failed");
        return;
    }
    const int page = last ? set->pageCount() : 1;
    QList<DbRow> rows;
    for (auto _ : state) {
        // The same list is handed back on each iteration and refilled with the page's rows.
        set->readPage(page, rows);
        benchmark::DoNotOptimize(rows);
    }
    // Read after the loop, from the set that served every iteration.
    state.counters["rows_fetched"] = double(set->rowsFetched());
    state.counters["page"] = page;
}

void BM_SqliteCount(benchmark::State &state)
{
    DbConnection &c = sqliteConnection();
    for (auto _ : state) {
        // Only the open is timed, which gives the row count; no page is read.
        auto set = c.openPaged(kSql, kPage);
        benchmark::DoNotOptimize(set->recordCount());
    }
}
void BM_SqliteFirstPage(benchmark::State &state)
{
    readPage(state, &sqliteConnection(), false);
}
void BM_SqliteLastPage(benchmark::State &state)
{
    readPage(state, &sqliteConnection(), true);
}
void BM_SqliteReadAllRows(benchmark::State &state)
{
    DbConnection &c = sqliteConnection();
    for (auto _ : state) {
        // The contrast case: streams every row of the same statement with no page limit.
        auto rs = c.openStream(kSql);
        qint64 n = 0;
        while (rs->next())
            benchmark::DoNotOptimize(rs->values());
        n = rs->rowsRead();
        state.counters["rows_fetched"] = double(n);
    }
}
void BM_PostgresFirstPage(benchmark::State &state)
{
    // postgresConnection() is null without a server, and readPage then skips with "no server".
    readPage(state, postgresConnection(), false);
}
void BM_PostgresLastPage(benchmark::State &state)
{
    readPage(state, postgresConnection(), true);
}
} // namespace

BENCHMARK(BM_SqliteCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteLastPage)->Unit(benchmark::kMillisecond);
// Two iterations only, because each one reads the full million rows.
BENCHMARK(BM_SqliteReadAllRows)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PostgresFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostgresLastPage)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
