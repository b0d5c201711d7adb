#pragma once

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace orvalis
{

class SheetPainter;

// The printer dialog (pages 1 to pageCount to choose from): true when the
// user chose a printer (or a file) and pressed print. Tests put a chooser
// in its place that sets the printer up without a dialog; an empty one
// restores the dialog.
bool choosePrinter(QWidget *owner, QPrinter &printer, int pageCount);
using PrinterChooser = std::function<bool(QPrinter &printer)>;
void setPrinterChooser(PrinterChooser chooser);

struct PrintOutcome {
    bool ok = false;
    bool cancelled = false;
    int pages = 0;   // pages drawn
    QString message; // for the user, when not ok
};

// Prints the sheet on the printer the user chose: every page, or the pages
// from-to chosen in the dialog (other page choices, such as a list of
// pages, are the print system's options of the job). The pages
// are drawn on a worker thread behind the progress box with "中止", so the
// window keeps answering. The job is spooled: a printer receives it only
// once every page is drawn, and a file (the printer's output file) is
// replaced only then, so "中止" or a failure leaves no partial job and an
// existing file as it was. Qt's print engines cannot abort a job they have
// begun (QPrinter::abort is refused on this platform), hence the spool.
// The printer must not be used elsewhere until this returns; the painter
// and its layout are only read.
PrintOutcome printSheetInBackground(QWidget *owner, const SheetPainter &painter, QPrinter &printer);

} // namespace orvalis
