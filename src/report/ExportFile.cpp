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
        const TextExportResult r =
            writeTextFile(*request.grid, request.path,
                          request.kind == ExportKind::Csv ? TextFileKind::Csv : TextFileKind::Tab,
                          request.encoding, numericExportColumns(*request.grid, *request.def));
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
        source.chart = request.chart;
        source.chartSizeMm = request.chartSizeMm;
        const SheetWriteResult r = WriteSheetFile(source, request.path, exportKindCode(request.kind));
        outcome.ok = r.ok;
        outcome.tooManyRows = r.tooManyRows;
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
                              qint64 readLimit)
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
    outcome = writeExportFile(request);
    outcome.cappedAt = cappedAt;
    return outcome;
}

} // namespace orvalis
