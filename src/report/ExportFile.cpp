#include "report/ExportFile.h"

#include "print/SheetWriter.h"
#include "report/GridTable.h"
#include "report/TextExport.h"

namespace orvalis
{

QString ExportOutcome::message(const QString &path) const
{
    if (ok)
        return exportSavedMessage(path, replaced);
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

} // namespace orvalis
