// Text export at report size: 1,000,000 rows of 8 columns (Japanese texts,
// dates, money with nulls, integers, decimals), filled as a report run
// fills the grid, written as CP932 CSV and as tab-separated text, beside
// `iconv -f UTF-8 -t CP932` converting the same CSV already written in
// UTF-8 (the bytes only, no table). Files go to $ORVALIS_BENCH_DIR
// (default: the temp folder).
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"
#include "report/TextExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>

using namespace orvalis;

namespace
{

constexpr int kRows = 1000000;

QString benchDir()
{
    // Falls back to the system temp folder when ORVALIS_BENCH_DIR is unset.
    return qEnvironmentVariable("ORVALIS_BENCH_DIR", QDir::tempPath());
}

// The definition and its filled grid. numeric holds numericExportColumns' per-column result, which
// every export call is handed.
struct Report {
    ClsDatAnz def;
    GridTable grid;
    std::vector<uint8_t> numeric;
};

Report &report()
{
    // Built once on first use and never freed, so it lasts the whole process and all three
    // benchmarks share it.
    static Report *r = [] {
        auto *rep = new Report;
        ClsDatAnz &def = rep->def;
        const QString t = QStringLiteral("big");
        addFieldColumn(def, t, QStringLiteral("id"), QStringLiteral("INTEGER"), QStringLiteral("番号"));
        addFieldColumn(def, t, QStringLiteral("branch"), QStringLiteral("STRING"), QStringLiteral("支店"));
        addFieldColumn(def, t, QStringLiteral("customer"), QStringLiteral("STRING"),
                       QStringLiteral("得意先"));
        // The date column's format is cleared, and quantity and price get explicit number formats,
        // so the export writes these columns in those forms.
        addFieldColumn(def, t, QStringLiteral("day"), QStringLiteral("DATE"), QStringLiteral("売上日"))
            ->FormatString.clear();
        addFieldColumn(def, t, QStringLiteral("amount"), QStringLiteral("CURRENCY"), QStringLiteral("金額"));
        addFieldColumn(def, t, QStringLiteral("qty"), QStringLiteral("INTEGER"), QStringLiteral("数量"))
            ->FormatString = QStringLiteral("#,##0");
        addFieldColumn(def, t, QStringLiteral("price"), QStringLiteral("NUMBER"), QStringLiteral("単価"))
            ->FormatString = QStringLiteral("#,##0.00");
        addFieldColumn(def, t, QStringLiteral("note"), QStringLiteral("STRING"), QStringLiteral("備考_欄"));
        SetupGridColumns(rep->grid, def);
        ReportFiller filler(def);
        // Starts the fill sized for kRows. Each appendRow below then takes one value per column,
        // in the order the columns were added.
        filler.begin(rep->grid, kRows);
        QStringList branches, customers, notes, days;
        const QStringList places =
            QStringLiteral("札幌 仙台 東京 横浜 名古屋 京都 大阪 神戸 広島 福岡 那覇 金沢")
                .split(QLatin1Char(' '));
        const QStringList names =
            QStringLiteral("山田 佐藤 鈴木 高橋 田中 伊藤 渡辺 中村 小林 加藤 吉田 山口 松本 "
                           "井上 木村 林 斎藤 清水 山崎 森")
                .split(QLatin1Char(' '));
        for (int i = 0; i < 12; ++i)
            branches << places.at(i) + QStringLiteral("支店");
        // Customer texts contain double quotes, so the CSV writer has to escape them.
        for (int i = 0; i < 5000; ++i)
            customers << QStringLiteral("株式会社%1商事%2 \"本店\"").arg(names.at(i % 20)).arg(i);
        // The note texts carry symbols and a rare kanji. BM_CsvCp932 fails if the export replaced
        // any character, so all of them must encode in CP932.
        for (int i = 0; i < 1000; ++i)
            notes << QStringLiteral("備考～その%1、①髙").arg(i);
        // 1,800 days starting at 2020-01-01, written as yyyy/MM/dd.
        for (int i = 0; i < 1800; ++i)
            days << QDate(2020, 1, 1).addDays(i).toString(QStringLiteral("yyyy/MM/dd"));
        // Amount is null on every tenth row and the note on every third. Row 1 has amount 15.25
        // and price 7 % 10000 / 8.0 = 0.875; row 10 has no amount and row 3 no note.
        for (int x = 1; x <= kRows; ++x) {
            filler.appendRow(rep->grid,
                             {x, branches.at(x % 12), customers.at(x % 5000), days.at(x % 1800),
                              x % 10 == 0 ? QVariant() : QVariant((x % 100000) * 15 + 0.25), x % 100,
                              (x * 7) % 10000 / 8.0, x % 3 == 0 ? QVariant() : QVariant(notes.at(x % 1000))});
        }
        // Worked out once after the fill instead of on every export.
        rep->numeric = numericExportColumns(rep->grid, def);
        return rep;
    }();
    return *r;
}

// The process's peak resident size (VmHWM), in bytes.
size_t peakResidentBytes()
{
    // Stays 0 when the status file cannot be opened or has no VmHWM line, so the result is then 0.
    size_t kb = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %zu kB", &kb) == 1)
                break;
        std::fclose(f);
    }
    return kb * 1024;
}

QString path(const char *name)
{
    // Every output file shares one name prefix in the bench folder, so main can remove them all by
    // name.
    return benchDir() + QStringLiteral("/orvalis-bench-export-") + QLatin1String(name);
}

void BM_CsvCp932(benchmark::State &state)
{
    Report &r = report();
    qint64 bytes = 0;
    // Taken before the first export, so the growth below covers every iteration.
    const size_t peakBefore = peakResidentBytes();
    for (auto _ : state) {
        const TextExportResult w =
            writeTextFile(r.grid, path("cp932.csv"), TextFileKind::Csv, TextEncoding::Cp932, r.numeric);
        // A nonzero replaced count also fails the benchmark: every character of the grid must be
        // encodable in CP932.
        if (!w.ok || w.replaced != 0) {
            state.SkipWithError("export failed");
            return;
        }
        // The size of the last file written; each iteration overwrites the same path.
        bytes = QFileInfo(path("cp932.csv")).size();
    }
    state.counters["MB"] = double(bytes) / 1e6;
    // What the export adds to the peak: its buffer, never a copy of the table.
    state.counters["peak_growth_MB"] = double(peakResidentBytes() - peakBefore) / 1e6;
}

void BM_TextCp932(benchmark::State &state)
{
    Report &r = report();
    for (auto _ : state) {
        if (!writeTextFile(r.grid, path("cp932.txt"), TextFileKind::Tab, TextEncoding::Cp932, r.numeric).ok) {
            state.SkipWithError("export failed");
            return;
        }
    }
}

// The same CSV converted by iconv from its UTF-8 form (written once,
// without the byte-order mark, outside the timing).
void BM_IconvUtf8ToCp932(benchmark::State &state)
{
    Report &r = report();
    const QString utf8 = path("utf8.csv");
    // Written once, outside the timing, as the input for iconv.
    if (!writeTextFile(r.grid, utf8, TextFileKind::Csv, TextEncoding::Utf8, r.numeric).ok) {
        state.SkipWithError("export failed");
        return;
    }
    {
        QFile f(utf8);
        f.open(QIODevice::ReadWrite);
        QByteArray all = f.readAll().mid(3);
        f.resize(0);
        f.seek(0);
        f.write(all);
    }
    // Searches PATH and gives an empty string when iconv is absent.
    const QString iconv = QStandardPaths::findExecutable(QStringLiteral("iconv"));
    if (iconv.isEmpty()) {
        state.SkipWithError("iconv not found");
        return;
    }
    for (auto _ : state) {
        // Manual timing covers the process from its start to its exit, matching UseManualTime in
        // the registration.
        const auto start = std::chrono::steady_clock::now();
        QProcess p;
        p.setStandardInputFile(utf8);
        p.setStandardOutputFile(path("iconv.csv"));
        p.start(iconv, {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                        QStringLiteral("CP932")});
        // -1 waits with no timeout. A process that fails to start or exits nonzero skips the
        // benchmark.
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("iconv failed");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // The converted bytes must be the export's own.
    QFile a(path("iconv.csv")), b(path("cp932.csv"));
    // Compares against the file BM_CsvCp932 left behind. If either file cannot be opened, for
    // example when that benchmark was filtered out, no comparison is made.
    if (a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() != b.readAll())
        state.SkipWithError("iconv's bytes differ from the export's");
}

} // namespace

// Wall-clock time, since most of the work is writing the file.
BENCHMARK(BM_CsvCp932)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TextCp932)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_IconvUtf8ToCp932)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Leftover arguments the library does not know end the program with status 1 before anything
    // runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes the output files after every benchmark has run; a file that was never written is
    // simply not found.
    for (const char *name : {"cp932.csv", "cp932.txt", "utf8.csv", "iconv.csv"})
        QFile::remove(path(name));
    return 0;
}
