/*
 * Saves a sheet as a PDF file, or sends a workbook request to the workbook writer, and returns a
 * result with a message for the user. The PDF path builds a SheetLayout, then draws every page
 * through SheetPainter onto a QPdfWriter. The writer stands on a SafeFileWriter's device, which is
 * committed only after the writer is gone.
 */
#include "print/SheetLayout.h"
#include "print/SheetPainter.h"
#include "print/SheetWriter.h"
#include "shell/SafeFileWriter.h"

#include <QPdfWriter>

namespace orvalis
{

SheetWriteResult WriteSheetPdf(const SheetSource &source, const QString &fileName, WriteProgress *progress)
{
    SheetWriteResult result;
    SheetLayout layout;
    QString error;
    // A build error or an empty layout both end here with an error, so no file is opened for
    // either.
    if (layout.build(source, &error) && layout.isEmpty())
        error = layout.emptyReason(); // never an empty file reported as saved
    if (error.isEmpty()) {
        SafeFileWriter file(fileName);
        if (!file.open()) {
            error = file.error();
        } else {
            {
                // The writer and its device live in this block, so both are destroyed before
                // commit.
                SafeFileDevice device(file);
                QPdfWriter writer(&device);
                // At 600 dpi, paintAll scales each point by 600 / 72.
                writer.setResolution(600);
                writer.setTitle(source.title);
                writer.setCreator(QStringLiteral("Orvalis"));
                SheetPainter(layout).paintAll(writer, &error, progress);
            }
            // A drawing error or cancellation is passed to the file before commit.
            if (!error.isEmpty())
                file.setFailed(error);
            if (!file.commit())
                error = file.error();
        }
    }
    if (!error.isEmpty()) {
        // A cancelled write shows its reason alone; any other failure is prefixed with the
        // save-failure text.
        result.cancelled = writeCancelled(progress);
        result.error = error;
        result.message =
            result.cancelled
                ? error
                : QStringLiteral("以下の原因でファイルへ保存することができませんでした。\n\n") + error;
        return result;
    }
    result.ok = true;
    result.message = fileName + QStringLiteral("へ保存しました。");
    return result;
}

SheetWriteResult WriteSheetFile(const SheetSource &source, const QString &fileName, const QString &kind,
                                WriteProgress *progress)
{
    // Kinds are matched exactly, with case; any other kind returns an error result without ok set.
    if (kind == QLatin1String("XLSX"))
        return WriteSheetWorkbook(source, fileName, progress);
    if (kind == QLatin1String("PDF"))
        return WriteSheetPdf(source, fileName, progress);
    SheetWriteResult result;
    result.error = QStringLiteral("この形式では保存できません: ") + kind;
    result.message =
        QStringLiteral("以下の原因でファイルへ保存することができませんでした。\n\n") + result.error;
    return result;
}

} // namespace orvalis
