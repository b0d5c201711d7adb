// The print preview and its files over the demo report 商品別粗利 with every
// row (about 200,000 rows, some 4,800 pages), offscreen:
// - opening the preview until page 1 is drawn, beside its peer, drawing one
//   page alone (the least any preview must do), and laying the sheet out;
// - jumping from page 1 to the last page and drawing it;
// - "保存" as PDF and as a workbook on the worker thread, with the longest
//   time the window's event loop went without a turn meanwhile;
// - "印刷" to a PDF printer through the window's path (pages drawn on the
//   worker), beside its peer, the same pages drawn on the window's thread
//   as printing did before, with the window's longest pause in each.
// The demo database is made once in a temporary folder.
#include "db/DbConnection.h"
#include "db/DemoDatabase.h"
#include "definition/ClsDatAnz.h"
#include "print/SheetLayout.h"
#include "print/SheetPainter.h"
#include "print/ui/SheetPageView.h"
#include "print/ui/SheetPrintJob.h"
#include "print/ui/frmXlsRpt.h"
#include "report/ExportFile.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"
#include "report/ReportRun.h"
#include "report/ui/ExportRunner.h"
#include "shell/ui/MessageSink.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <sys/resource.h>

using namespace orvalis;

namespace
{

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Report {
    QTemporaryDir dir;
    ClsDatAnz def;
    GridTable grid;
    QString error;
};

// The report as the report window holds it after "検索開始".
Report &report()
{
    static Report *r = [] {
        auto *r = new Report;
        const QString folder = r->dir.path();
        if (!MakeDemoDatabase(folder, &r->error))
            return r;
        r->def.FileName = QDir(folder).filePath(QStringLiteral("商品別粗利.azd"));
        if (!r->def.Load(&r->error))
            return r;
        r->def.MaxRecs = 0;
        SetupGridColumns(r->grid, r->def);
        DbConnection c(QStringLiteral("Provider=SQLite;Data Source=") +
                       QDir(folder).filePath(QStringLiteral("OrvalisDemo.db")));
        if (!c.open()) {
            r->error = QStringLiteral("demo database does not open");
            return r;
        }
        ReportRun run;
        if (!run.start(c, r->def, r->grid) || !run.waitForDone())
            r->error = run.lastError().description;
        // The report opens folded to its product totals: every row unfolded.
        r->grid.setOutlineLevel(-1);
        return r;
    }();
    return *r;
}

#define REQUIRE_REPORT(state)                                                                                \
    Report &r = report();                                                                                    \
    if (!r.error.isEmpty()) {                                                                                \
        state.SkipWithError(r.error.toStdString().c_str());                                                  \
        return;                                                                                              \
    }

void setInputs(frmXlsRpt &preview, Report &r)
{
    preview.piPrnTitle = r.def.Title;
    preview.piDatAnz = &r.def;
    preview.piGrid = &r.grid;
}

void PreviewOpenToPageOne(benchmark::State &state)
{
    REQUIRE_REPORT(state)
    int pages = 0;
    for (auto _ : state) {
        frmXlsRpt preview;
        setInputs(preview, r);
        if (!preview.BuildSheet()) {
            state.SkipWithError("preview failed");
            return;
        }
        preview.show();
        benchmark::DoNotOptimize(preview.Preview->viewport()->grab()); // page 1 drawn
        pages = preview.pageCount();
    }
    state.counters["rows"] = r.grid.Rows() - 1;
    state.counters["pages"] = pages;
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(PreviewOpenToPageOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The peer: one page drawn alone, the sheet already laid out, at the size
// the preview shows it.
void PeerOnePageAlone(benchmark::State &state)
{
    REQUIRE_REPORT(state)
    frmXlsRpt preview;
    setInputs(preview, r);
    preview.BuildSheet();
    preview.show();
    const QSize size = preview.Preview->viewport()->size();
    SheetPainter painter(preview.layout());
    const double scale = size.width() / painter.paperSize().width();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.scale(scale, scale);
        painter.paintPage(p, 0);
    }
}
BENCHMARK(PeerOnePageAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Part of the opening: the sheet's columns (widest texts over every row)
// and row blocks.
void SheetLayoutAlone(benchmark::State &state)
{
    REQUIRE_REPORT(state)
    SheetSource source;
    source.title = r.def.Title;
    source.def = &r.def;
    source.grid = &r.grid;
    for (auto _ : state) {
        SheetLayout layout;
        layout.build(source);
        benchmark::DoNotOptimize(layout.blockCount());
    }
}
BENCHMARK(SheetLayoutAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void PreviewJumpToLastPage(benchmark::State &state)
{
    REQUIRE_REPORT(state)
    frmXlsRpt preview;
    setInputs(preview, r);
    preview.BuildSheet();
    preview.show();
    for (auto _ : state) {
        preview.goToPage(1);
        benchmark::DoNotOptimize(preview.Preview->viewport()->grab());
        QElapsedTimer timer;
        timer.start();
        preview.goToPage(preview.pageCount());
        benchmark::DoNotOptimize(preview.Preview->viewport()->grab()); // the last page drawn
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (preview.Preview->currentPage() != preview.pageCount()) {
            state.SkipWithError("not on the last page");
            return;
        }
    }
}
BENCHMARK(PreviewJumpToLastPage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// "保存" through the window's path: the file on the worker thread, the
// event loop turning (a 10 ms timer) while it is written.
void SaveInBackground(benchmark::State &state)
{
    REQUIRE_REPORT(state)
    const ExportKind kind = state.range(0) == 0 ? ExportKind::Pdf : ExportKind::Xlsx;
    qint64 longestGapMs = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        ExportRequest request;
        request.kind = kind;
        request.path = r.dir.filePath(QStringLiteral("bench.") + exportKindCode(kind).toLower());
        request.grid = &r.grid;
        request.def = &r.def;
        request.title = r.def.Title;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
        tick.start(10);
        const ExportOutcome outcome = writeExportFileInBackground(nullptr, request);
        if (!outcome.ok) {
            state.SkipWithError(outcome.error.toStdString().c_str());
            return;
        }
        bytes = QFileInfo(request.path).size();
    }
    state.counters["file_mb"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["longest_ui_gap_ms"] = double(longestGapMs);
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(SaveInBackground)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("xlsx")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The longest time the event loop went without a turn while run() ran: a
// 10 ms timer notes the gaps between its ticks.
template <typename Run> qint64 longestPauseMs(Run run)
{
    qint64 longest = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    tick.start(10);
    run();
    tick.stop();
    return std::max(longest, sinceTick.elapsed());
}

qint64 pdfPages(const QString &file)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    if (!info.waitForFinished(120000))
        return -1;
    const QString out = QString::fromLocal8Bit(info.readAllStandardOutput());
    const qsizetype at = out.indexOf(QStringLiteral("Pages:"));
    return at < 0 ? -1 : out.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toLongLong();
}

// "印刷" in the preview, the printer dialog answered with a PDF printer
// (arg 0), or the peer (arg 1): the same printer, every page drawn on the
// window's thread.
void PrintToPdfPrinter(benchmark::State &state)
{
    REQUIRE_REPORT(state)
    const bool onWindowThread = state.range(0) == 1;
    const QString target = r.dir.filePath(QStringLiteral("printed.pdf"));
    MessageCapture messages;
    frmXlsRpt preview;
    setInputs(preview, r);
    preview.piPrinterAvailable = true;
    preview.BuildSheet();
    preview.show();
    setPrinterChooser([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        return true;
    });
    qint64 pause = 0;
    for (auto _ : state) {
        QFile::remove(target);
        pause = longestPauseMs([&] {
            if (!onWindowThread) {
                preview.CmdPrint->click();
                return;
            }
            QPrinter printer(QPrinter::HighResolution);
            printer.setFullPage(true);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(target);
            SheetPainter(preview.layout()).paintAll(printer);
        });
    }
    setPrinterChooser({});
    if (!messages.messages.isEmpty()) {
        state.SkipWithError(messages.messages.constFirst().text.toStdString().c_str());
        return;
    }
    const qint64 pages = pdfPages(target);
    if (pages != preview.pageCount()) {
        state.SkipWithError("the printed file does not hold every page");
        return;
    }
    state.counters["pages"] = double(pages);
    state.counters["longest_ui_pause_ms"] = double(pause);
    state.counters["peak_rss_mb"] = peakRssMb();
}
BENCHMARK(PrintToPdfPrinter)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("peer_on_window_thread")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
