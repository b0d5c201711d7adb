/*
 * Writes a grid to a file of the requested kind, either all at once or in batches while a query
 * runs. ExportWriter's constructor chooses the writer for the kind and keeps it in State: a text
 * writer for TXT and CSV, a workbook writer plus sheet settings for XLSX, sheet settings alone for
 * PDF, and a stream for report data files. writeRows() is called after each batch and says how
 * many grid rows it has consumed; finish() writes what remains and returns the outcome.
 * exportQueryRows drives this from ReportRun's progress signal, so the grid holds only rows not
 * yet written.
 */
#include "report/ExportFile.h"

#include "report/ReportCounts.h"

#include "definition/ClsDatAnz.h"
#include "print/SheetWriter.h"
#include "report/GridFileStream.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"
#include "report/ReportRun.h"
#include "report/TextExport.h"

#include <memory>

namespace orvalis
{

QString ExportOutcome::message(const QString &path) const
{
    // A successful save capped by a read limit adds the limit notice on a second line after the
    // saved message.
    if (ok)
        return cappedAt > 0
                   ? exportSavedMessage(path, replaced) + QLatin1Char('\n') + ReadLimitMessage(cappedAt)
                   : exportSavedMessage(path, replaced);
    // A workbook that cannot hold the rows gets advice to save as CSV instead of the general
    // failure wording.
    if (tooManyRows)
        return error + QStringLiteral("\nＣＳＶファイルへ保存してください。");
    return exportFailedMessage(error);
}

struct ExportWriter::State {
    ExportRequest request;
    SheetSource sheet;
    std::unique_ptr<TextFileWriter> text;
    std::unique_ptr<SheetWorkbookWriter> workbook;
    std::unique_ptr<GridFileStream> dataFile;
    // An error set by the constructor makes writeRows return -1 and finish return only that error.
    QString error;         // a failure found before any writing
    bool begun = false;    // the text file has its header row
    bool streamed = false; // rows went to the report data file in parts

    bool beginText()
    {
        // begun is set before the header is written, so the header is attempted only once, whether
        // that happens in writeRows or in finish.
        begun = true;
        return text->begin(*request.grid);
    }

    TextFileKind textKind() const
    {
        return request.kind == ExportKind::Csv ? TextFileKind::Csv : TextFileKind::Tab;
    }
};

ExportWriter::ExportWriter(const ExportRequest &request) : m(std::make_unique<State>())
{
    m->request = request;
    // Without a grid or a definition, no writer is created and every later call reports this
    // error.
    if (!request.grid || !request.def) {
        m->error = QStringLiteral("出力する表がありません。");
        return;
    }
    switch (request.kind) {
    case ExportKind::Txt:
    case ExportKind::Csv:
        m->text = std::make_unique<TextFileWriter>(request.path, m->textKind(), request.encoding,
                                                   numericExportColumns(*request.grid, *request.def));
        break;
    case ExportKind::Xlsx:
        m->workbook = std::make_unique<SheetWorkbookWriter>(request.path);
        // XLSX also needs the sheet settings that PDF uses. PDF creates no workbook, so finish
        // lays it out in a single WriteSheetFile call.
        [[fallthrough]];
    case ExportKind::Pdf:
        m->sheet.mode = request.mode;
        m->sheet.title = request.title;
        m->sheet.def = request.def;
        m->sheet.grid = request.grid;
        m->sheet.loadedFiles = request.loadedFiles;
        m->sheet.tooltipBack = request.tooltipBack;
        break;
    case ExportKind::Orvd:
        m->dataFile = std::make_unique<GridFileStream>(request.path);
        break;
    case ExportKind::None:
        m->error = QStringLiteral("この形式では保存できません。");
        break;
    }
}

ExportWriter::~ExportWriter() = default;

int ExportWriter::writeRows()
{
    if (!m->error.isEmpty())
        return -1;
    const GridTable &grid = *m->request.grid;
    if (m->text) {
        // The header row goes first, with the first batch.
        if ((!m->begun && !m->beginText()) || !m->text->writeRows(grid, 1))
            return -1;
        // Row 0 is the header and stays in the grid. A grid of 501 rows returns 500, so the caller
        // removes every data row.
        return grid.Rows() - 1;
    }
    if (m->workbook)
        return m->workbook->writeRows(m->sheet);
    if (m->dataFile) {
        // Once any batch has been streamed, finish must close the stream instead of saving the
        // whole grid again.
        m->streamed = true;
        return m->dataFile->append(grid) ? grid.Rows() - 1 : -1;
    }
    // A PDF consumes nothing here; all its rows stay in the grid until finish.
    return 0;
}

ExportOutcome ExportWriter::finish()
{
    ExportOutcome outcome;
    if (!m->error.isEmpty()) {
        outcome.error = m->error;
        return outcome;
    }
    const ExportRequest &request = m->request;
    switch (request.kind) {
    case ExportKind::Txt:
    case ExportKind::Csv: {
        // The header is written even when no batch ever came, so an empty result still gives a
        // file with its heading row.
        if (m->begun || m->beginText())
            m->text->writeRows(*request.grid, 1);
        const TextExportResult r = m->text->finish();
        outcome.ok = r.ok;
        outcome.error = r.error;
        outcome.replaced = r.replaced;
        break;
    }
    case ExportKind::Orvd:
        // A report data file that never streamed is saved from the whole grid in one call.
        outcome.ok = m->streamed ? m->dataFile->finish(*request.grid, &outcome.error)
                                 : request.grid->save(request.path, &outcome.error);
        break;
    case ExportKind::Xlsx:
    case ExportKind::Pdf: {
        const SheetWriteResult r = m->workbook
                                       ? m->workbook->finish(m->sheet)
                                       : WriteSheetFile(m->sheet, request.path, exportKindCode(request.kind));
        outcome.ok = r.ok;
        outcome.tooManyRows = r.tooManyRows;
        outcome.error = r.error;
        break;
    }
    case ExportKind::None:
        break;
    }
    return outcome;
}

ExportOutcome writeExportFile(const ExportRequest &request)
{
    // A temporary writer with no writeRows call, so finish writes the whole grid.
    return ExportWriter(request).finish();
}

ExportOutcome exportQueryRows(DbConnection &connection, const ClsDatAnz &source, ExportRequest request,
                              qint64 readLimit)
{
    ExportOutcome outcome;
    // The run works on a copy of the definition, so the caller's definition and its grid settings
    // are left unchanged.
    ClsDatAnz def = source.Clone();
    GridTable grid;
    if (!SetupGridColumns(grid, def)) {
        outcome.error = QStringLiteral("定義情報が正しくありません。");
        return outcome;
    }
    // Set before the first batch: the run sets them only at its end.
    ApplyGroupMerges(grid, def);
    ReportRun run;
    // Rows are not kept after each batch, and the run reads every row in page order in a single
    // pass.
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
        // After a failed write, later batches are ignored and the run is cancelled, so no more
        // rows are read for a file that cannot be completed.
        if (writeFailed)
            return;
        const int done = writer.writeRows();
        if (done < 0) {
            writeFailed = true;
            run.cancel();
        } else if (done > 0) {
            // Only rows 1..done are removed; the header in row 0 stays for the next batch and for
            // finish.
            grid.removeRows(1, done);
            grid.compactTexts();
        }
    });
    // run.waitForDone is not called when start fails, and ran is then false.
    const bool ran = run.start(connection, def, grid) && run.waitForDone();
    // A write failure is checked before the run's own status, because the cancel it caused would
    // otherwise be reported as a cancelled run.
    if (writeFailed)
        return writer.finish();
    // When the run fails or is cancelled, finish is never called and the outcome carries only the
    // run's error message.
    if (!ran || run.wasCancelled()) {
        outcome.error = RunErrorMessage(run.lastError()).message;
        return outcome;
    }
    outcome = writer.finish();
    // Rows cut at the read limit are never passed off as all the rows.
    outcome.cappedAt = run.limitReached() ? run.readLimit() : 0;
    return outcome;
}

} // namespace orvalis
