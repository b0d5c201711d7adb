// Reading and writing definitions: a large report (many columns, conditions
// and sort records) through the key/value table and its stored text.
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "definition/DefFile.h"

#include <benchmark/benchmark.h>

using namespace orvalis;

namespace
{
// Adds the given number of fields, plus one selection and one sort record for each of the first
// tenth of them. For 1,000 columns that is 100 of each; for 50 it is 5.
ClsDatAnz largeDefinition(int columns)
{
    ClsDatAnz def;
    for (int i = 1; i <= columns; ++i)
        addFieldColumn(def, QStringLiteral("Orders"), QStringLiteral("Field%1").arg(i),
                       QStringLiteral("DOUBLE"), QStringLiteral("項目_%1").arg(i));
    for (int i = 1; i <= columns / 10; ++i) {
        ClsDatAnzSel sel;
        sel.SrcName = QStringLiteral("Field%1").arg(i);
        sel.TblName = QStringLiteral("Orders");
        // Three values separated by tabs.
        sel.ListValue = QStringLiteral("A\tB\tC");
        def.AddSelInfo(0, sel);
        ClsDatAnzSrt srt;
        srt.SrcName = sel.SrcName;
        srt.TblName = sel.TblName;
        def.AddSrtInfo(0, srt);
    }
    return def;
}

// The fixed time text makes every call produce the same table, so the encoded bytes match from run
// to run.
QByteArray storedText(const ClsDatAnz &def)
{
    DefTable table;
    def.PutToTable(table, QStringLiteral("2001/01/01 00:00:00"));
    return encodeDefTable(table);
}

void BM_LoadDefinition(benchmark::State &state)
{
    // The text is made once, outside the timing. Each iteration then decodes it and loads the
    // definition from the decoded table.
    const QByteArray text = storedText(largeDefinition(int(state.range(0))));
    for (auto _ : state) {
        DefTable table;
        decodeDefTable(text, table);
        ClsDatAnz def;
        benchmark::DoNotOptimize(def.Load(table, true));
    }
    // Counts the stored text's bytes per iteration, so the result also shows as a throughput.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_LoadDefinition)->Arg(50)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WriteDefinition(benchmark::State &state)
{
    const ClsDatAnz def = largeDefinition(int(state.range(0)));
    // Each iteration both fills a key/value table and encodes it.
    for (auto _ : state)
        benchmark::DoNotOptimize(storedText(def));
}
BENCHMARK(BM_WriteDefinition)->Arg(50)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
