// The new-report wizard's window over a SQLite catalog of 5,000 tables:
// opening it (the source list filled and filtered to tables) and entering
// step 2 on a table of 1,000 columns (the field grid filled), offscreen.
#include "BenchTables.h"
#include "design/ui/FrmTables.h"

#include <QApplication>
#include <QTableWidget>

#include <benchmark/benchmark.h>

using namespace orvalis;

namespace
{
void OpenWizardOnFiveThousandTables(benchmark::State &state)
{
    DbConnection &c = bench::catalogConnection();
    for (auto _ : state) {
        FrmTables wizard(c, bench::folder().path(), bench::folder().path(), 137.0, 0);
        wizard.show();
        QApplication::processEvents();
        if (wizard.LstTables->rowCount() != bench::kCatalogTables + 1)
            state.SkipWithError("wrong table count");
        state.PauseTiming();
        wizard.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenWizardOnFiveThousandTables)->Unit(benchmark::kMillisecond);

void FieldGridOfAThousandColumns(benchmark::State &state)
{
    DbConnection &c = bench::catalogConnection();
    FrmTables wizard(c, bench::folder().path(), bench::folder().path(), 137.0, 0);
    wizard.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        wizard.CmdBackClick();
        wizard.selectSource(QStringLiteral("TABLE"), QStringLiteral("表00001"));
        wizard.CmdNextClick(); // another source, so the wide table is listed anew
        wizard.CmdBackClick();
        wizard.selectSource(QStringLiteral("TABLE"), QStringLiteral("広い表"));
        state.ResumeTiming();
        wizard.CmdNextClick();
        QApplication::processEvents();
        if (wizard.FGrid->rowCount() != bench::kCatalogColumns)
            state.SkipWithError("wrong column count");
    }
}
BENCHMARK(FieldGridOfAThousandColumns)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return bench::runBenchmarks<QApplication>(argc, argv);
}
