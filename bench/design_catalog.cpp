// The new-report wizard's catalog work on SQLite: listing a database of
// 5,000 tables (ListTables), and the field rows of a table of 1,000
// columns (ListColumns, then the grid rows FieldsFromColumns makes). The
// wizard does exactly this before it shows step 1 and step 2.
#include "BenchTables.h"
#include "db/DbSchema.h"
#include "design/NewReport.h"

#include <benchmark/benchmark.h>

using namespace orvalis;

namespace
{
void ListFiveThousandTables(benchmark::State &state)
{
    DbConnection &c = bench::catalogConnection();
    for (auto _ : state) {
        const QList<ClsTblListItem> list = ListTables(c);
        if (list.size() != bench::kCatalogTables + 1)
            state.SkipWithError("wrong table count");
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(ListFiveThousandTables)->Unit(benchmark::kMillisecond);

void FieldRowsOfAThousandColumns(benchmark::State &state)
{
    DbConnection &c = bench::catalogConnection();
    for (auto _ : state) {
        QList<DbColumnListItem> columns;
        ListColumns(c, QStringLiteral("広い表"), ColumnListPurpose::NewReport, columns);
        const QList<WizardField> rows = FieldsFromColumns(QStringLiteral("広い表"), columns);
        if (rows.size() != bench::kCatalogColumns)
            state.SkipWithError("wrong column count");
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(FieldRowsOfAThousandColumns)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
