// Cross table and ranking over 1,000,000 report grid rows, the rows already
// in the grid as a report run leaves them (group texts, numbers behind the
// money cells). bench/analysis_vs_pandas.sh runs this beside pandas on the
// same rows (bench/analysis_pandas.py) in one run.
//   cross: 支店 (50) x 年月 (24), SUM(金額), row, column and grand totals
//   rank:  得意先 (600), SUM of 金額, 数量, 原価, ordered by 金額, top 10 + その他, shares
#include "analysis/CrossTable.h"
#include "analysis/RankingTable.h"
#include "definition/ClsCross.h"
#include "definition/ClsDatAnz.h"
#include "definition/ClsRanking.h"
#include "definition/DefBuilder.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"

#include <benchmark/benchmark.h>

#include <QString>

using namespace orvalis;

namespace
{
const QString T = QStringLiteral("T");

// The same rows as analysis_pandas.py makes.
struct Rows {
    ClsDatAnz def;
    GridTable grid;
    explicit Rows(int n)
    {
        addFieldColumn(def, T, QStringLiteral("支店"), QStringLiteral("STRING"));
        addFieldColumn(def, T, QStringLiteral("年月"), QStringLiteral("STRING"));
        addFieldColumn(def, T, QStringLiteral("得意先"), QStringLiteral("STRING"));
        addFieldColumn(def, T, QStringLiteral("金額"), QStringLiteral("CURRENCY"));
        addFieldColumn(def, T, QStringLiteral("数量"), QStringLiteral("INTEGER"));
        addFieldColumn(def, T, QStringLiteral("原価"), QStringLiteral("CURRENCY"));
        SetupGridColumns(grid, def);
        grid.setFormatter(ReportCellFormat);
        grid.setRedraw(false);
        grid.reserveRows(n + 1);
        grid.setRows(n + 1);
        QStringList branches, months, customers;
        for (int b = 0; b < 50; ++b)
            branches << QStringLiteral("支店%1").arg(b, 2, 10, QLatin1Char('0'));
        for (int m = 0; m < 24; ++m)
            months << QStringLiteral("%1-%2").arg(2023 + m / 12).arg(m % 12 + 1, 2, 10, QLatin1Char('0'));
        for (int c = 0; c < 600; ++c)
            customers << QStringLiteral("得意先%1").arg(c, 3, 10, QLatin1Char('0'));
        for (qint64 i = 0; i < n; ++i) {
            const int r = int(i) + 1;
            grid.setTextMatrix(r, 1, branches[(i * 7) % 50]);
            grid.setTextMatrix(r, 2, months[(i * 13) % 24]);
            grid.setTextMatrix(r, 3, customers[(i * 7919) % 600]);
            grid.setValue(r, 4, double((i * 37) % 100000) / 100.0);
            grid.setValue(r, 5, double(i % 13));
            grid.setValue(r, 6, double((i * 17) % 50000) / 100.0);
        }
    }
};

Rows &rows()
{
    static Rows r(1000000);
    return r;
}

void BM_CrossTable(benchmark::State &state)
{
    Rows &r = rows();
    ClsCross c;
    c.GrpNam(0) = QStringLiteral("支店");
    c.GrpTbl(0) = T;
    c.GrpNam(1) = QStringLiteral("年月");
    c.GrpTbl(1) = T;
    c.ValNam = QStringLiteral("金額");
    c.ValTbl = T;
    for (auto _ : state) {
        CrossTable t;
        t.build(r.grid, r.def, c);
        benchmark::DoNotOptimize(t.grandTotal().digits);
    }
    state.counters["rows"] = double(r.grid.Rows() - 1);
}
BENCHMARK(BM_CrossTable)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Ranking(benchmark::State &state)
{
    Rows &r = rows();
    ClsRanking k;
    k.GrpCntMax = 1;
    k.DspCntMax = 2;
    k.ValCntMax = 3;
    k.Inz();
    k.GrpNam(1) = QStringLiteral("得意先");
    k.GrpNamTbl(1) = T;
    const char *values[] = {"金額", "数量", "原価"};
    for (int i = 0; i < 3; ++i) {
        k.ValNam(i + 1) = QString::fromUtf8(values[i]);
        k.ValNamTbl(i + 1) = T;
    }
    k.RankFldNam = QStringLiteral("金額");
    k.RankFldNamTbl = T;
    k.RankValTyp = 0;
    k.RankCnt = 10;
    k.RankOthers = true;
    for (auto _ : state) {
        RankingTable t;
        t.build(r.grid, r.def, k);
        benchmark::DoNotOptimize(t.grand[0].digits);
    }
    state.counters["rows"] = double(r.grid.Rows() - 1);
}
BENCHMARK(BM_Ranking)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
