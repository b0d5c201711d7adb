#include "report/ExportFile.h"

#include "report/ReportCounts.h"

#include "definition/ClsDatAnz.h"
#include "report/Exporter.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"
#include "report/ReportRun.h"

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
    const Exporter *exporter = exporterFor(request.kind);
    if (!exporter) {
        outcome.error = QStringLiteral("この形式では保存できません。");
        return outcome;
    }
    // Never a cut file: a grid the format cannot hold is refused before
    // anything is written (the window then offers kFallbackExportKind).
    if (exporter->maxDataRows() > 0) {
        const qint64 rows = exporter->dataRows(*request.grid);
        if (rows > exporter->maxDataRows()) {
            const QLocale c(QLocale::English); // grouped with commas
            outcome.tooManyRows = true;
            outcome.error =
                QStringLiteral("表の行数（%1行）が%2の上限（%3行）を超えています。")
                    .arg(c.toString(rows), exporter->limitedFileName(), c.toString(exporter->maxDataRows()));
            return outcome;
        }
    }
    return exporter->write(request);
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
    const Exporter *exporter = exporterFor(request.kind);
    if (!exporter) {
        outcome.error = QStringLiteral("この形式では保存できません。");
        return outcome;
    }
    std::unique_ptr<ExportStream> text = exporter->openStream(request, grid, def);
    bool writeFailed = false;
    if (text) {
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
        outcome = text->finish();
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
