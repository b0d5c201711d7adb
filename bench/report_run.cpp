// Report runs over a generated 1,000,000-row, 10-column SQLite table
// (Japanese texts, dates, money, integers, nulls):
// - analysis mode into the table engine with formatting, a two-key sort and
//   two subtotal levels, beside `sqlite3 -csv` printing the same query;
// - search mode: the first page (shown before the row count), the last
//   page pressed right after it and once counted, and the count alone,
//   sorted by the database on indexed columns.
// The table is made once in $ORVALIS_BENCH_DIR (default: the temp folder);
// $ORVALIS_BENCH_TABLE names another table of the same shape instead.
#include "db/DbConnection.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"
#include "report/ReportRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace orvalis;

namespace
{

constexpr int kRows = 1000000;

QString tablePath()
{
    // A table made elsewhere (bench/road_speed.sh's 10,000,000 rows).
    if (qEnvironmentVariableIsSet("ORVALIS_BENCH_TABLE"))
        return qEnvironmentVariable("ORVALIS_BENCH_TABLE");
    const QString dir = qEnvironmentVariable("ORVALIS_BENCH_DIR", QDir::tempPath());
    return dir + QStringLiteral("/orvalis-bench-report-1m-v2.db");
}

const char *kSelect = "SELECT id, branch, category, customer, day, amount, qty, price, note, rate FROM big";

bool ensureTable(QString *error)
{
    const QString path = tablePath();
    if (QFileInfo::exists(path))
        return true;
    const QString tmp = path + QStringLiteral(".part");
    QFile::remove(tmp);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-make"));
        db.setDatabaseName(tmp);
        if (!db.open()) {
            *error = db.lastError().text();
            return false;
        }
        QSqlQuery q(db);
        const bool ok =
            q.exec(QStringLiteral(
                "CREATE TABLE big (id INTEGER, branch TEXT, category TEXT, customer TEXT, day DATE, "
                "amount CURRENCY, qty INTEGER, price INTEGER, note TEXT, rate DOUBLE)")) &&
            q.exec(QStringLiteral(
                       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                       "INSERT INTO big SELECT x, '支店' || char(0x6771 + x % 12), '分類' || char(0x5546 + "
                       "(x / 7) % 40), "
                       "'株式会社' || char(0x5C71 + x % 300) || char(0x7530 + x % 17) || '商事', "
                       "date('2020-01-01', '+' || (x % 1800) || ' days'), "
                       "CASE WHEN x % 10 = 0 THEN NULL ELSE (x % 100000) * 15 END, x % 100, (x * 7) % 10000, "
                       "CASE WHEN x % 3 = 0 THEN NULL ELSE '備考その' || (x % 1000) END, (x % 1000) / 1000.0 "
                       "FROM n")
                       .arg(kRows)) &&
            // Search mode lets the database sort; as in a real database the
            // report's sort columns are indexed (unindexed, SQLite sorts the
            // million rows for every page, in temporary files).
            q.exec(QStringLiteral("CREATE INDEX big_sort ON big (branch, category)"));
        if (!ok)
            *error = q.lastError().text();
        db.close();
        if (!ok)
            return false;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-make"));
    return QFile::rename(tmp, path);
}

ClsDatAnz bigDef(int mode)
{
    ClsDatAnz def;
    def.Title = QStringLiteral("百万行");
    def.TableName = QStringLiteral("big");
    def.Mode = qint16(mode);
    def.RecsPerPage = 20;
    def.MaxRecs = 0;
    const QString t = QStringLiteral("big");
    addFieldColumn(def, t, QStringLiteral("id"), QStringLiteral("INTEGER"));
    addFieldColumn(def, t, QStringLiteral("branch"), QStringLiteral("STRING"));
    addFieldColumn(def, t, QStringLiteral("category"), QStringLiteral("STRING"));
    addFieldColumn(def, t, QStringLiteral("customer"), QStringLiteral("STRING"));
    addFieldColumn(def, t, QStringLiteral("day"), QStringLiteral("DATE"));
    addFieldColumn(def, t, QStringLiteral("amount"), QStringLiteral("CURRENCY"))->ToTalFlg = 1;
    addFieldColumn(def, t, QStringLiteral("qty"), QStringLiteral("INTEGER"))->ToTalFlg = 1;
    auto price = addFieldColumn(def, t, QStringLiteral("price"), QStringLiteral("INTEGER"));
    price->FormatString = QStringLiteral("#,###");
    price->ToTalFlg = 4;
    addFieldColumn(def, t, QStringLiteral("note"), QStringLiteral("STRING"));
    addFieldColumn(def, t, QStringLiteral("rate"), QStringLiteral("DOUBLE"))->ToTalFlg = 5;
    for (const char *key : {"branch", "category"}) {
        ClsDatAnzSrt s;
        s.TblName = t;
        s.SrcName = QString::fromLatin1(key);
        s.Grouping = true;
        s.Total = true;
        def.AddSrtInfo(0, s);
    }
    return def;
}

QString connectionString()
{
    return QStringLiteral("Provider=SQLite;Data Source=") + tablePath();
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

#define REQUIRE_TABLE(state)                                                                                 \
    QString error;                                                                                           \
    if (!ensureTable(&error)) {                                                                              \
        state.SkipWithError(error.toStdString().c_str());                                                    \
        return;                                                                                              \
    }

void BM_AnalysisRun(benchmark::State &state)
{
    REQUIRE_TABLE(state)
    DbConnection c(connectionString());
    if (!c.open()) {
        state.SkipWithError("open failed");
        return;
    }
    const ClsDatAnz def = bigDef(2);
    qint64 rows = 0;
    const double cpu0 = cpuSeconds(RUSAGE_SELF), ui0 = cpuSeconds(RUSAGE_THREAD);
    for (auto _ : state) {
        GridTable grid;
        SetupGridColumns(grid, def);
        ReportRun run;
        run.setKeepRows(state.range(0) != 0);
        if (!run.start(c, def, grid) || !run.waitForDone()) {
            state.SkipWithError(run.lastError().description.toStdString().c_str());
            return;
        }
        rows = run.totalCount();
        benchmark::DoNotOptimize(grid.TextMatrix(grid.Rows() - 1, 6));
        state.counters["grid_mb"] = double(grid.memoryBytes()) / (1024.0 * 1024.0);
        state.counters["grid_rows"] = grid.Rows() - 1;
    }
    // Both threads together, and the thread that fills, sorts and totals.
    state.counters["cpu_s"] = (cpuSeconds(RUSAGE_SELF) - cpu0) / double(state.iterations());
    state.counters["fill_thread_cpu_s"] = (cpuSeconds(RUSAGE_THREAD) - ui0) / double(state.iterations());
    state.counters["rows"] = double(rows);
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(BM_AnalysisRun)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("keep_rows")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// "再表示(&R)" on the million rows: totals removed, two sorts, subtotals again.
void BM_Reformat(benchmark::State &state)
{
    REQUIRE_TABLE(state)
    DbConnection c(connectionString());
    c.open();
    const ClsDatAnz def = bigDef(2);
    GridTable grid;
    SetupGridColumns(grid, def);
    ReportRun run;
    run.setKeepRows(false);
    if (!run.start(c, def, grid) || !run.waitForDone()) {
        state.SkipWithError("run failed");
        return;
    }
    for (auto _ : state)
        run.reformat(def);
}
BENCHMARK(BM_Reformat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_Sqlite3Csv(benchmark::State &state)
{
    REQUIRE_TABLE(state)
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("sqlite3"),
                {QStringLiteral("-csv"), tablePath(), QString::fromLatin1(kSelect)});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("sqlite3 failed (is it installed?)");
            return;
        }
    }
    state.counters["cpu_s"] = (cpuSeconds(RUSAGE_CHILDREN) - cpu0) / double(state.iterations());
}
BENCHMARK(BM_Sqlite3Csv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The connection, definition and grid of the search-mode figures.
struct SearchReport {
    DbConnection connection{connectionString()};
    ClsDatAnz def = bigDef(1);
    GridTable grid;
    SearchReport()
    {
        connection.open();
        SetupGridColumns(grid, def);
    }
    bool start(ReportRun &run) { return run.start(connection, def, grid); }
};

// One press timed from the move to the page in the grid: `settled` waits for
// the count as well. expectedPage 0: any page.
bool timedMove(benchmark::State &state, ReportRun &run, const GridTable &grid, ReportRun::PageMove move,
               int expectedPage, bool settled)
{
    QElapsedTimer timer;
    timer.start();
    if (!run.movePage(move) || !(settled ? run.waitForDone() : run.waitForPage()) || grid.Rows() != 21 ||
        (expectedPage > 0 && run.currentPage() != expectedPage))
        return false;
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    return true;
}

// First page: from the press of "検索開始" to page 1 in the grid, as the
// window shows it (the row count follows on its own connection and is not
// waited for).
void BM_SearchFirstPage(benchmark::State &state)
{
    REQUIRE_TABLE(state)
    SearchReport report;
    for (auto _ : state) {
        ReportRun run;
        if (!report.start(run) || !run.waitForPage() || report.grid.Rows() != 21) {
            state.SkipWithError("search run failed");
            return;
        }
    }
}
BENCHMARK(BM_SearchFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The last page as a user reaches it: the report opened (page 1 shown), then
// "▼|" pressed at once. The figure runs from the press to the last page in
// the grid, so it holds whatever of the row count was still running (the
// last page of a numbered list needs it); `counted_first` is the share of
// presses that found the count already there.
void BM_SearchLastPage(benchmark::State &state)
{
    REQUIRE_TABLE(state)
    SearchReport report;
    int countedFirst = 0;
    for (auto _ : state) {
        ReportRun run;
        if (!report.start(run) || !run.waitForPage()) {
            state.SkipWithError("search run failed");
            return;
        }
        countedFirst += run.countState() == CountState::Known ? 1 : 0;
        // The last page's number is known once the move has waited for the count.
        if (!timedMove(state, run, report.grid, ReportRun::PageMove::Last, 0, false) ||
            run.currentPage() != run.pageCount()) {
            state.SkipWithError("last page failed");
            return;
        }
    }
    state.SetLabel("count there before End: " + std::to_string(countedFirst) + " of " +
                   std::to_string(state.iterations()));
}
BENCHMARK(BM_SearchLastPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The row count alone, on its connection of its own (what the first move to
// the last page may wait for).
void BM_SearchCount(benchmark::State &state)
{
    REQUIRE_TABLE(state)
    SearchReport report;
    for (auto _ : state) {
        ReportRun run;
        if (!report.start(run) || !run.waitForDone() || run.countState() != CountState::Known) {
            state.SkipWithError("count failed");
            return;
        }
    }
}
BENCHMARK(BM_SearchCount)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// "▼|" pressed again once the count is there (from page 1).
void BM_SearchLastPageCounted(benchmark::State &state)
{
    REQUIRE_TABLE(state)
    SearchReport report;
    ReportRun run;
    if (!report.start(run) || !run.waitForDone()) {
        state.SkipWithError("search run failed");
        return;
    }
    for (auto _ : state) {
        if (!run.gotoPage(1) || !run.waitForDone()) {
            state.SkipWithError("first page failed");
            return;
        }
        if (!timedMove(state, run, report.grid, ReportRun::PageMove::Last, 0, true)) {
            state.SkipWithError("last page failed");
            return;
        }
    }
}
BENCHMARK(BM_SearchLastPageCounted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// "<前の20件" from the last page: the page before, read by key backwards
// from the last page's first row (no rows skipped).
void BM_SearchPreviousFromLast(benchmark::State &state)
{
    REQUIRE_TABLE(state)
    SearchReport report;
    ReportRun run;
    if (!report.start(run) || !run.waitForDone()) {
        state.SkipWithError("search run failed");
        return;
    }
    for (auto _ : state) {
        if (!run.movePage(ReportRun::PageMove::Last) || !run.waitForDone()) {
            state.SkipWithError("last page failed");
            return;
        }
        if (!timedMove(state, run, report.grid, ReportRun::PageMove::Previous, run.pageCount() - 1, true)) {
            state.SkipWithError("previous page failed");
            return;
        }
    }
}
BENCHMARK(BM_SearchPreviousFromLast)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
