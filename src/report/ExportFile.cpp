#include "report/ExportFile.h"

#include "report/ReportCounts.h"

#include "definition/ClsDatAnz.h"
#include "report/Exporter.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"
#include "report/ReportRun.h"
#include "report/TextExport.h"

#include <QLocale>

#include <memory>

namespace orvalis
{

QString ExportOutcome::message(const QString &path) const
{
    if (ok)
        return cappedAt > 0
                   ? exportSavedMessage(path, replaced) + QLatin1Char('\n') + ReadLimitMessage(cappedAt)
                   : exportSavedMessage(path, replaced);
    if (cancelled)
        return WriteProgress::cancelledText() + QLatin1Char('\n') +
               QStringLiteral("ファイルは変更されていません。");
    if (tooManyRows)
        return error + QStringLiteral("\nＣＳＶファイルへ保存してください。");
    return exportFailedMessage(error);
}

struct ExportWriter::State {
    std::unique_ptr<ExportStream> stream;
    QString error; // a failure found before any writing
};

ExportWriter::ExportWriter(const ExportRequest &request) : m(std::make_unique<State>())
{
    const Exporter *exporter = exporterFor(request.kind);
    if (!request.grid || !request.def)
        m->error = QStringLiteral("出力する表がありません。");
    else if (!exporter)
        m->error = QStringLiteral("この形式では保存できません。");
    else
        m->stream = exporter->open(request);
}

ExportWriter::~ExportWriter() = default;

int ExportWriter::writeRows()
{
    return m->stream ? m->stream->writeRows() : -1;
}

ExportOutcome ExportWriter::finish()
{
    if (m->stream)
        return m->stream->finish();
    ExportOutcome outcome;
    outcome.error = m->error;
    return outcome;
}

ExportOutcome writeExportFile(const ExportRequest &request)
{
    // Never a cut file: a grid the format cannot hold is refused before
    // anything is written (the window then offers kFallbackExportKind).
    const Exporter *exporter = exporterFor(request.kind);
    if (exporter && request.grid && exporter->maxDataRows() > 0) {
        const qint64 rows = exporter->dataRows(*request.grid);
        if (rows > exporter->maxDataRows()) {
            const QLocale c(QLocale::English); // grouped with commas
            ExportOutcome outcome;
            outcome.tooManyRows = true;
            outcome.error =
                QStringLiteral("表の行数（%1行）が%2の上限（%3行）を超えています。")
                    .arg(c.toString(rows), exporter->limitedFileName(), c.toString(exporter->maxDataRows()));
            return outcome;
        }
    }
    return ExportWriter(request).finish();
}

ExportOutcome exportQueryRows(DbConnection &connection, const ClsDatAnz &source, ExportRequest request,
                              qint64 readLimit, const ExportFunction &writePdf)
{
    ExportOutcome outcome;
    ClsDatAnz def = source.Clone();
    GridTable grid;
    if (!SetupGridColumns(grid, def)) {
        outcome.error = QStringLiteral("定義情報が正しくありません。");
        return outcome;
    }
    // Set before the first batch: the run sets them only at its end.
    ApplyGroupMerges(grid, def);
    ReportRun run;
    run.setKeepRows(false);
    run.setOnePass(true); // every row, in the order the pages show
    run.setReadLimit(readLimit);
    request.grid = &grid;
    request.def = &def;
    ExportWriter writer(request);
    bool writeFailed = false;
    // Each batch goes to the file as soon as it is in the grid, and leaves
    // the grid once written (its texts with it).
    QObject::connect(&run, &ReportRun::progress, &run, [&] {
        if (writeFailed)
            return;
        const int done = writer.writeRows();
        if (done < 0) {
            writeFailed = true;
            run.cancel();
        } else if (done > 0) {
            grid.removeRows(1, done);
            grid.compactTexts();
        }
    });
    const bool ran = run.start(connection, def, grid) && run.waitForDone();
    if (writeFailed)
        return writer.finish();
    if (!ran || run.wasCancelled()) {
        outcome.error = RunErrorMessage(run.lastError()).message;
        return outcome;
    }
    // A PDF kept every row in the grid (writeRows took none).
    outcome = writePdf && request.kind == ExportKind::Pdf ? writePdf(request) : writer.finish();
    // Rows cut at the read limit are never passed off as all the rows.
    outcome.cappedAt = run.limitReached() ? run.readLimit() : 0;
    return outcome;
}

} // namespace orvalis
