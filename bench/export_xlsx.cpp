// Writing a report grid as a print-ready workbook: 100,000 rows x 10 columns
// (five text, five number columns) through the sheet layout and
// libxlsxwriter. Compare with bench/export_xlsx_python.py, which writes the
// same cells with Python's xlsxwriter:
//   build/bin/bench_export_xlsx; /usr/bin/python3 bench/export_xlsx_python.py
#include "definition/ClsDatAnz.h"
#include "print/SheetWriter.h"
#include "report/GridTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace orvalis;

namespace
{

void fillGrid(GridTable &grid, int rows)
{
    grid.setCols(11);
    grid.setRows(1);
    grid.reserveRows(rows + 1);
    for (int c = 1; c <= 10; ++c) {
        grid.setTextMatrix(0, c, QStringLiteral("列%1").arg(c));
        grid.setColWidth(c, 1400);
        if (c > 5) {
            grid.setColFormat(c, QStringLiteral("#,###"));
            grid.setColAlignment(c, GridTable::Align::Right);
        }
    }
    for (int i = 0; i < rows; ++i) {
        const int r = grid.addRow();
        for (int c = 1; c <= 5; ++c)
            grid.setTextMatrix(r, c, QStringLiteral("品名%1-%2").arg(i % 977).arg(c));
        for (int c = 6; c <= 10; ++c) {
            const double v = double(i) * c;
            grid.setCell(r, c, QString::number(v, 'f', 0), v);
        }
    }
}

void BM_WorkbookRows(benchmark::State &state)
{
    GridTable grid;
    fillGrid(grid, int(state.range(0)));
    ClsDatAnz def;
    def.Title = QStringLiteral("bench");
    SheetSource source;
    source.title = def.Title;
    source.def = &def;
    source.grid = &grid;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.xlsx"));
    for (auto _ : state) {
        const SheetWriteResult result = WriteSheetWorkbook(source, file);
        if (!result.ok)
            state.SkipWithError(result.message.toUtf8().constData());
    }
    state.counters["bytes"] = double(QFile(file).size());
    state.SetItemsProcessed(state.iterations() * state.range(0) * 10);
}
BENCHMARK(BM_WorkbookRows)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
// A million rows: the sheet is written row by row (constant memory).
BENCHMARK(BM_WorkbookRows)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
