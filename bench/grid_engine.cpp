// The table engine at report sizes: building, sorting, two-level totals,
// saving and loading 100,000 and 1,000,000 rows of 12 columns, with the
// memory the grid holds per cell (its own accounting and the process's
// resident size).
#include "report/GridTable.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

using orvalis::GridTable;

namespace
{

// Columns 0 to 11, matching the twelve headings in fill.
constexpr int kCols = 12;

// The second field of statm is the resident page count, turned into bytes by the page size.
// Returns 0 when the file cannot be read.
size_t residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A sales report: column 0 the selection column with the row number,
// 1 region (12 values), 2 store (300), 3 order number (unique), 4 date
// (365), 5 customer (5,000), 6-11 numbers with their formatted texts
// (quantity, price, amount, cost, margin, rate).
void fill(GridTable &g, int dataRows)
{
    // Drawing stays off during the fill and is turned back on at the end.
    g.setRedraw(false);
    g.setCols(kCols);
    g.setRows(1);
    g.reserveRows(dataRows + 1);
    g.setRows(dataRows + 1);
    // The headings double as column keys; column 0 has an empty one.
    const QStringList heads = {"",     "地域", "店舗", "受注番号", "受注日", "得意先",
                               "数量", "単価", "金額", "原価",     "粗利",   "粗利率"};
    for (int c = 0; c < kCols; ++c) {
        g.setTextMatrix(0, c, heads[c]);
        g.setColKey(c, heads[c]);
    }
    // The C locale omits group separators by default. Resetting the options turns them on, so a
    // number such as 1234.5 is written as "1,234.5".
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    // A fixed seed makes every fill produce the same grid, so runs and sizes can be compared.
    uint32_t seed = 12345;
    // The high bits of a linear congruential step: the low ones repeat too soon.
    auto next = [&seed] {
        // The multiplication wraps modulo 2^32 through uint32_t overflow.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int r = 1; r <= dataRows; ++r) {
        g.setTextMatrix(r, 0, QString::number(r));
        g.setTextMatrix(r, 1, QStringLiteral("地域%1").arg(next() % 12));
        g.setTextMatrix(r, 2, QStringLiteral("店舗%1").arg(next() % 300));
        g.setTextMatrix(r, 3, QStringLiteral("J%1").arg(r, 8, 10, QLatin1Char('0')));
        // Months 1–12 and days 1–28, without zero padding.
        g.setTextMatrix(r, 4, QStringLiteral("2026/%1/%2").arg(next() % 12 + 1).arg(next() % 28 + 1));
        g.setTextMatrix(r, 5, QStringLiteral("得意先株式会社%1").arg(next() % 5000));
        const double qty = next() % 100 + 1;
        // The price can be 0, which makes the amount 0, and the rate below guards against dividing
        // by it.
        const double price = (next() % 100000) / 10.0;
        const double amount = qty * price;
        const double cost = amount * (next() % 80) / 100.0;
        const double values[6] = {qty,  price,         amount,
                                  cost, amount - cost, amount > 0 ? (amount - cost) / amount : 0};
        for (int k = 0; k < 6; ++k)
            g.setCell(r, 6 + k, locale.toString(values[k], 'f', k == 5 ? 4 : (k == 0 ? 0 : 1)), values[k]);
    }
    g.setRedraw(true);
}

void report(benchmark::State &state, const GridTable &g, size_t residentBefore)
{
    // The cell count includes the heading row.
    const double cells = double(g.Rows()) * g.Cols();
    state.counters["bytes_per_cell"] = double(g.memoryBytes()) / cells;
    state.counters["rss_bytes_per_cell"] = double(residentBytes() - residentBefore) / cells;
    state.counters["grid_MB"] = double(g.memoryBytes()) / 1e6;
}

void BM_Build(benchmark::State &state)
{
    for (auto _ : state) {
        // Taken before the grid exists, so the resident growth includes everything the build
        // allocated.
        const size_t before = residentBytes();
        GridTable g;
        fill(g, static_cast<int>(state.range(0)));
        // The memory counters are read outside the timing.
        state.PauseTiming();
        report(state, g, before);
        state.ResumeTiming();
    }
}

// The worst case for memory: every cell a different text with a number.
void BM_BuildUniqueTexts(benchmark::State &state)
{
    for (auto _ : state) {
        const size_t before = residentBytes();
        GridTable g;
        const int rows = static_cast<int>(state.range(0));
        g.setRedraw(false);
        g.setCols(kCols);
        g.reserveRows(rows + 1);
        g.setRows(rows + 1);
        for (int r = 1; r <= rows; ++r)
            for (int c = 0; c < kCols; ++c) {
                // r × 12 + c is different for every cell, so no two cells share a text.
                const double v = double(r) * kCols + c;
                g.setCell(r, c, QString::number(v, 'f', 0), v);
            }
        g.setRedraw(true);
        state.PauseTiming();
        report(state, g, before);
        state.ResumeTiming();
    }
}

void BM_SortText(benchmark::State &state)
{
    for (auto _ : state) {
        // The fill is kept out of the timing, so only the sorts are measured.
        state.PauseTiming();
        GridTable g;
        fill(g, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        // Two keys as the report applies them: the second first.
        g.sortRows(2, GridTable::SortOrder::StringAscending);
        g.sortRows(1, GridTable::SortOrder::StringAscending);
        benchmark::DoNotOptimize(g.TextMatrix(1, 1));
    }
}

void BM_SortNumber(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        GridTable g;
        fill(g, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        // Column 8 is the amount, sorted in descending order.
        g.sortRows(8, GridTable::SortOrder::GenericDescending);
        benchmark::DoNotOptimize(g.value(1, 8));
    }
}

// Grand total and two grouping levels over two total columns (sum and
// average): the nine calls the report window makes.
void BM_SubtotalTwoLevels(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        GridTable g;
        fill(g, static_cast<int>(state.range(0)));
        // Sorted by region, then store, outside the timing, as the report window does before it
        // totals.
        g.sortRows(2, GridTable::SortOrder::StringAscending);
        g.sortRows(1, GridTable::SortOrder::StringAscending);
        state.ResumeTiming();
        // Level -1 with the 【総計】 caption gives the grand totals for amount (8) and margin (10).
        for (int col : {8, 10})
            g.Subtotal(GridTable::Sum, -1, col, QStringLiteral("#,##0"), qRgb(255, 255, 0), qRgb(0, 0, 255),
                       QStringLiteral("【総計】"));
        for (int col : {8, 10})
            g.Subtotal(col == 8 ? GridTable::Sum : GridTable::Average, 1, col, QStringLiteral("#,##0"),
                       qRgb(192, 255, 192), qRgb(0, 0, 255), QStringLiteral("%s"));
        for (int col : {8, 10})
            g.Subtotal(col == 8 ? GridTable::Sum : GridTable::Average, 2, col, QStringLiteral("#,##0"),
                       qRgb(255, 255, 225), qRgb(0, 0, 0), QStringLiteral("%s"));
        // Part of the timed work, after the nine total calls.
        g.setOutlineLevel(1);
        state.PauseTiming();
        // Rows minus the heading and the data rows leaves the number of total rows the Subtotal
        // calls added.
        state.counters["total_rows"] = g.Rows() - 1 - state.range(0);
        state.ResumeTiming();
    }
}

void BM_Save(benchmark::State &state)
{
    // The folder and the saved file are removed when the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.orvd"));
    GridTable g;
    fill(g, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each iteration overwrites the same file.
        if (!g.save(path))
            state.SkipWithError("save failed");
    }
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
}

void BM_Load(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.orvd"));
    {
        GridTable g;
        fill(g, static_cast<int>(state.range(0)));
        g.save(path);
    }
    for (auto _ : state) {
        GridTable g;
        // Measured after the empty grid is made, so the growth covers what LoadGrid allocates.
        const size_t before = residentBytes();
        if (!g.LoadGrid(path))
            state.SkipWithError("load failed");
        state.PauseTiming();
        report(state, g, before);
        state.ResumeTiming();
    }
}

} // namespace

// Build benchmarks run a single iteration each, because every iteration builds the whole grid.
BENCHMARK(BM_Build)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildUniqueTexts)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SortText)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SortNumber)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SubtotalTwoLevels)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Save)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Load)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
