// A lookup window over a 1,000,000-row table, as the window runs it: the
// opening (count up to the 10,000-row cut and page 1), a "含む" search on the
// name, and the move to the last page. Sorted by the indexed code, and for
// contrast by the name, which has no index. Beside each, the floor: the
// same page statement run once through the driver alone. PostgreSQL runs
// too when ORVALIS_TEST_PG_* name a server.
#include "BenchTables.h"
#include "db/DbConnection.h"
#include "definition/DefBuilder.h"
#include "lookup/LookupPager.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace orvalis;

namespace
{
constexpr int kRows = 1000000;

// The lookup definition over 顧客, sorted by `sortField`.
ClsDatAnz lookupDef(const QString &sortField)
{
    const QString t = QStringLiteral("顧客");
    ClsDatAnz def;
    def.TableName = t;
    addFieldColumn(def, t, QStringLiteral("コード"), QStringLiteral("STRING"));
    addFieldColumn(def, t, QStringLiteral("名前"), QStringLiteral("STRING"));
    addFieldColumn(def, t, QStringLiteral("金額"), QStringLiteral("CURRENCY"));
    ClsDatAnzSrt srt;
    srt.TblName = t;
    srt.SrcName = sortField;
    def.AddSrtInfo(0, srt);
    def.Mode = 1;
    def.RecsPerPage = kLookupRecsPerPage;
    def.MaxRecs = kLookupMaxRecs;
    return def;
}

DbConnection *sqliteConnection()
{
    static DbConnection *c = bench::makeSqlite(QStringLiteral("big.db"), [](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.exec(QStringLiteral(
            "CREATE TABLE 顧客 (コード VARCHAR(10) PRIMARY KEY, 名前 VARCHAR(40), 金額 INTEGER)"));
        q.exec(
            QStringLiteral("INSERT INTO 顧客 WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                           "WHERE x < %1) SELECT printf('K%07d', x), '顧客' || ((x * 7919) % %1), x % 1000 "
                           "FROM c")
                .arg(kRows));
    });
    return c;
}

DbConnection *postgresConnection()
{
    static DbConnection *c = bench::makePostgres(
        {QStringLiteral("DROP TABLE IF EXISTS 顧客"),
         QStringLiteral("CREATE TABLE 顧客 AS SELECT 'K' || lpad(g::text, 7, '0') AS コード, "
                        "'顧客' || ((g::bigint * 7919) % %1) AS 名前, g % 1000 AS 金額 "
                        "FROM generate_series(1, %1) g")
             .arg(kRows),
         QStringLiteral("ALTER TABLE 顧客 ADD PRIMARY KEY (コード)"), QStringLiteral("ANALYZE 顧客")});
    return c;
}

DbConnection *connectionOf(int db)
{
    return db == 0 ? sqliteConnection() : postgresConnection();
}

// range(0): 0 SQLite, 1 PostgreSQL; range(1): 1 sorted by the indexed code, 0 by the name.
const char *kArgNames[] = {"pg", "indexed"};

void BM_Open(benchmark::State &state)
{
    DbConnection *c = connectionOf(int(state.range(0)));
    if (!c)
        return state.SkipWithError("no server");
    const ClsDatAnz def = lookupDef(state.range(1) ? QStringLiteral("コード") : QStringLiteral("名前"));
    for (auto _ : state) {
        LookupPager pager(*c, def);
        if (!pager.run() || pager.rows().size() != kLookupRecsPerPage || !pager.cut())
            return state.SkipWithError("open failed");
    }
}

// range(2): 0 a name that matches few rows (the whole table is read), 1 a
// text that matches many (counting stops at the cut).
void BM_ContainsSearch(benchmark::State &state)
{
    DbConnection *c = connectionOf(int(state.range(0)));
    if (!c)
        return state.SkipWithError("no server");
    const ClsDatAnz def = lookupDef(state.range(1) ? QStringLiteral("コード") : QStringLiteral("名前"));
    const QString value = state.range(2) ? QStringLiteral("12") : QStringLiteral("顧客123456");
    LookupPager pager(*c, def);
    const QString cond = LookupCondition(def, 2, 7, value, c->kind());
    for (auto _ : state) {
        if (!pager.run(cond))
            return state.SkipWithError("search failed");
    }
    state.counters["matches"] = double(pager.total());
}

void BM_LastPage(benchmark::State &state)
{
    DbConnection *c = connectionOf(int(state.range(0)));
    if (!c)
        return state.SkipWithError("no server");
    const ClsDatAnz def = lookupDef(state.range(1) ? QStringLiteral("コード") : QStringLiteral("名前"));
    LookupPager pager(*c, def);
    if (!pager.run())
        return state.SkipWithError("open failed");
    for (auto _ : state) {
        if (!pager.last() || pager.rows().size() != 10)
            return state.SkipWithError("last page failed");
    }
    state.counters["page"] = pager.page();
}

// The floor: the last page's statement through the driver alone.
void BM_DriverLastPage(benchmark::State &state)
{
    DbConnection *c = connectionOf(int(state.range(0)));
    if (!c)
        return state.SkipWithError("no server");
    const QString order = state.range(1) ? QStringLiteral("コード") : QStringLiteral("名前");
    const QString sql =
        QStringLiteral("SELECT コード, 名前, 金額 FROM 顧客 ORDER BY %1 LIMIT 15 OFFSET 9990").arg(order);
    for (auto _ : state) {
        QSqlQuery q(c->database());
        q.setForwardOnly(true);
        q.exec(sql);
        int n = 0;
        while (q.next())
            ++n;
        benchmark::DoNotOptimize(n);
    }
}

// The floor of the one-match "含む" search: page 1's statement through the
// driver alone (a contains pattern cannot use an index: one full scan).
void BM_DriverContains(benchmark::State &state)
{
    DbConnection *c = connectionOf(int(state.range(0)));
    if (!c)
        return state.SkipWithError("no server");
    const QString order = state.range(1) ? QStringLiteral("コード") : QStringLiteral("名前");
    const QString sql = QStringLiteral("SELECT コード, 名前, 金額 FROM 顧客 WHERE 名前 LIKE '%顧客123456%' "
                                       "ORDER BY %1 LIMIT 15")
                            .arg(order);
    for (auto _ : state) {
        QSqlQuery q(c->database());
        q.setForwardOnly(true);
        q.exec(sql);
        int n = 0;
        while (q.next())
            ++n;
        if (n != 1)
            return state.SkipWithError("expected one match");
    }
}

} // namespace

BENCHMARK(BM_Open)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({kArgNames[0], kArgNames[1]})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsSearch)
    ->ArgsProduct({{0, 1}, {1, 0}, {0, 1}})
    ->ArgNames({kArgNames[0], kArgNames[1], "many"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastPage)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({kArgNames[0], kArgNames[1]})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverLastPage)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({kArgNames[0], kArgNames[1]})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverContains)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({kArgNames[0], kArgNames[1]})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
