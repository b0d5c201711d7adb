// Loading a 1,000,000-row CSV file into an in-memory SQLite database, with
// type detection, against sqlite3's own ".import" of the same file (which
// stores every column as text).
#include "BenchTables.h"
#include "db/CsvFolderLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace orvalis;

namespace
{
// Used both for the number of rows written to the file and for the rows counter each benchmark
// reports.
constexpr int kRows = 1000000;

// The static lambda writes the file on the first call only, and the static folder keeps it for the
// whole process. Later calls return the same path without writing again.
QString csvFile()
{
    static QTemporaryDir dir;
    static QString path = [] {
        const QString p = dir.filePath(QStringLiteral("sales.csv"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk;
        chunk += "伝票番号,得意先名,商品コード,数量,単価,売上日,備考\n";
        // The fourth name is quoted and holds a comma, so the loader has to parse quoted fields
        // that contain the separator.
        const char *names[] = {"山田商事", "佐藤物産", "株式会社髙島", "\"東洋, 本社\""};
        for (int i = 1; i <= kRows; ++i) {
            // Zero-padded parts come from the last two digits of a three-digit number. For i = 5
            // the month is 105 → "05" and the day is 106 → "06", so months run 01–12 and days
            // 01–28. Price for i = 3 is 30.5. Every tenth row carries 至急 and the rest leave the
            // last field empty.
            chunk += QByteArray::number(100000 + i) + ',' + names[i % 4] + ",P" +
                     QByteArray::number(i % 300) + ',' + QByteArray::number(i % 50 + 1) + ',' +
                     QByteArray::number((i % 997) * 10 + 0.5, 'f', 1) + ",2024-" +
                     QByteArray::number(i % 12 + 101).mid(1) + '-' + QByteArray::number(i % 28 + 101).mid(1) +
                     ',' + (i % 10 == 0 ? "至急" : "") + '\n';
            // Writes the buffer out whenever it passes 1 MiB, so memory stays bounded over the
            // million rows.
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        // Writes whatever is left after the last full chunk.
        f.write(chunk);
        return p;
    }();
    return path;
}

void BM_LoadCsvIntoMemory(benchmark::State &state)
{
    const QString file = csvFile();
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        // A new in-memory database each iteration, so every load starts from an empty database.
        sqlite3_open(":memory:", &db);
        QString error;
        if (!loadCsvFile(db, file, QStringLiteral("売上"), true, error))
            state.SkipWithError(error.toUtf8().constData());
        sqlite3_close(db);
    }
    state.counters["rows"] = kRows;
}

void BM_Sqlite3Import(benchmark::State &state)
{
    const QString file = csvFile();
    for (auto _ : state) {
        // QProcess::execute runs sqlite3 found on PATH and blocks until it exits, so the timing
        // includes starting the process. It returns a nonzero code when the program cannot start
        // or crashes, and that also skips.
        const int rc = QProcess::execute(
            QStringLiteral("sqlite3"),
            {QStringLiteral(":memory:"), QStringLiteral(".import --csv ") + file + QStringLiteral(" 売上")});
        if (rc != 0)
            state.SkipWithError("sqlite3 .import failed");
    }
    state.counters["rows"] = kRows;
}
} // namespace

BENCHMARK(BM_LoadCsvIntoMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sqlite3Import)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
