#include "report/ExportFile.h"

#include "report/ReportCounts.h"

#include "definition/ClsDatAnz.h"
#include "print/SheetWriter.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"
#include "report/ReportRun.h"
#include "report/TextExport.h"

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

ExportOutcome writeExportFile(const ExportRequest &request)
{
    ExportOutcome outcome;
    if (!request.grid || !request.def) {
        outcome.error = QStringLiteral("出力する表がありません。");
        return outcome;
    }
    switch (request.kind) {
    case ExportKind::Txt:
    case ExportKind::Csv: {
        const GridTable &grid = *request.grid;
        TextFileWriter writer(request.path,
                              request.kind == ExportKind::Csv ? TextFileKind::Csv : TextFileKind::Tab,
                              request.encoding, numericExportColumns(grid, *request.def));
        // In slices, so that a cancel is seen within a few thousand rows.
        constexpr int kSlice = 4096;
        if (request.progress)
            request.progress->setTotal(grid.Rows() - 1);
        if (writer.begin(grid)) {
            for (int first = 1; first < grid.Rows(); first += kSlice) {
                if (writeCancelled(request.progress)) {
                    outcome.cancelled = true;
                    outcome.error = WriteProgress::cancelledText();
                    return outcome; // the writer drops its unfinished file
                }
                if (request.progress)
                    request.progress->setDone(first - 1);
                if (!writer.writeRows(grid, first, first + kSlice))
                    break;
            }
            if (request.progress)
                request.progress->setDone(grid.Rows() - 1);
        }
        const TextExportResult r = writer.finish();
        outcome.ok = r.ok;
        outcome.error = r.error;
        outcome.replaced = r.replaced;
        break;
    }
    case ExportKind::Orvd:
        outcome.ok = request.grid->save(request.path, &outcome.error);
        break;
    case ExportKind::Xlsx:
    case ExportKind::Pdf: {
        SheetSource source;
        source.mode = request.mode;
        source.title = request.title;
        source.def = request.def;
        source.grid = request.grid;
        source.loadedFiles = request.loadedFiles;
        source.tooltipBack = request.tooltipBack;
        const SheetWriteResult r =
            WriteSheetFile(source, request.path, exportKindCode(request.kind), request.progress);
        outcome.ok = r.ok;
        outcome.tooManyRows = r.tooManyRows;
        outcome.cancelled = r.cancelled;
        outcome.error = r.error;
        break;
    }
    case ExportKind::None:
        outcome.error = QStringLiteral("この形式では保存できません。");
        break;
    }
    return outcome;
}

ExportOutcome exportQueryRows(DbConnection &connection, const ClsDatAnz &source, ExportRequest request,
                              qint64 readLimit, const ExportWriter &write)
{
    ExportOutcome outcome;
    ClsDatAnz def = source.Clone();
    GridTable grid;
    if (!SetupGridColumns(grid, def)) {
        outcome.error = QStringLiteral("定義情報が正しくありません。");
        return outcome;
    }
    ReportRun run;
    run.setKeepRows(false);
    run.setOnePass(true); // every row, in the order the pages show
    run.setReadLimit(readLimit);
    std::unique_ptr<TextFileWriter> text;
    bool writeFailed = false;
    if (request.kind == ExportKind::Txt || request.kind == ExportKind::Csv) {
        text = std::make_unique<TextFileWriter>(
            request.path, request.kind == ExportKind::Csv ? TextFileKind::Csv : TextFileKind::Tab,
            request.encoding, numericExportColumns(grid, def));
        if (!text->begin(grid)) {
            outcome.error = text->finish().error;
            return outcome;
        }
        // Each batch goes to the file as soon as it is in the grid.
        QObject::connect(&run, &ReportRun::progress, &run, [&] {
            if (!writeFailed && !text->writeRows(grid, 1)) {
                writeFailed = true;
                run.cancel();
            }
            grid.setRows(1);
        });
    }
    const bool ran = run.start(connection, def, grid) && run.waitForDone();
    if (writeFailed) {
        outcome.error = text->finish().error;
        return outcome;
    }
    if (!ran || run.wasCancelled()) {
        outcome.error = RunErrorMessage(run.lastError()).message;
        return outcome;
    }
    // Rows cut at the read limit are never passed off as all the rows.
    const qint64 cappedAt = run.limitReached() ? run.readLimit() : 0;
    if (text) {
        text->writeRows(grid, 1);
        const TextExportResult r = text->finish();
        outcome.ok = r.ok;
        outcome.error = r.error;
        outcome.replaced = r.replaced;
        outcome.cappedAt = cappedAt;
        return outcome;
    }
    request.grid = &grid;
    request.def = &def;
    outcome = write ? write(request) : writeExportFile(request);
    outcome.cappedAt = cappedAt;
    return outcome;
}

} // namespace orvalis
