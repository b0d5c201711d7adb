/*
 * Opens the modal print preview for a report grid, filling the dialog's inputs from the report
 * definition, the grid and the application's settings.
 */
#include "print/ui/PrintPreview.h"

#include "definition/ClsDatAnz.h"
#include "print/ui/frmXlsRpt.h"
#include "report/GridTable.h"
#include "shell/AppObjects.h"
#include "shell/ui/MessageSink.h"

namespace orvalis
{

void OpenPrintPreview(QWidget *owner, const QString &caption, ClsDatAnz &def, const GridTable &grid,
                      const AppObjects &app, const QString &loadedFiles)
{
    // A grid of one row or fewer counts as having no data to print.
    if (grid.Rows() <= 1) {
        showMessage(owner, QMessageBox::Information, caption, QObject::tr("印刷するデータがありません。"));
        return;
    }
    // Made on the stack and run modally, so def and grid only need to outlive this call.
    frmXlsRpt preview(owner);
    preview.piMode = QStringLiteral("LIST");
    preview.piPrnTitle = def.Title;
    preview.piDatAnz = &def;
    preview.piGrid = &grid;
    preview.piLoadedFiles = loadedFiles;
    preview.piPrinterAvailable = app.PrinterAvailable;
    preview.piSaveFolder = app.settings.DatFilePath;
    preview.piTextEncoding = textEncodingFromSetting(app.settings.TxtOutCode);
    preview.exec();
}

} // namespace orvalis
