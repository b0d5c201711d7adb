#include "print/ui/SheetPrintJob.h"

#include "print/PrintSubmit.h"
#include "print/SheetPainter.h"
#include "report/ui/ExportRunner.h"
#include "shell/SafeFileWriter.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QTemporaryFile>

namespace orvalis
{
namespace
{

PrinterChooser &printerChooser()
{
    static PrinterChooser instance;
    return instance;
}

// Qt's key for the print system options the printer dialog collected
// (page ranges, pages per sheet, job options ...).
constexpr auto kPrintSystemOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// What the print system needs beside the file to print it as the dialog
// chose: paper, copies, sides, orientation and the dialog's own options.
QList<PrintOption> jobOptions(QPrinter &printer)
{
    QList<PrintOption> options;
    const QPageLayout layout = printer.pageLayout();
    options.append({QByteArrayLiteral("media"), layout.pageSize().key().toLocal8Bit()});
    if (printer.copyCount() > 1) {
        options.append({QByteArrayLiteral("copies"), QByteArray::number(printer.copyCount())});
        if (printer.collateCopies())
            options.append({QByteArrayLiteral("Collate"), QByteArrayLiteral("True")});
    }
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        options.append({QByteArrayLiteral("sides"), QByteArrayLiteral("one-sided")});
        break;
    case QPrinter::DuplexAuto:
        options.append({QByteArrayLiteral("sides"), landscape ? QByteArrayLiteral("two-sided-short-edge")
                                                              : QByteArrayLiteral("two-sided-long-edge")});
        break;
    case QPrinter::DuplexLongSide:
        options.append({QByteArrayLiteral("sides"), QByteArrayLiteral("two-sided-long-edge")});
        break;
    case QPrinter::DuplexShortSide:
        options.append({QByteArrayLiteral("sides"), QByteArrayLiteral("two-sided-short-edge")});
        break;
    }
    if (landscape)
        options.append({QByteArrayLiteral("landscape"), QByteArray()});
    const QStringList chosen = printer.printEngine()->property(kPrintSystemOptions).toStringList();
    for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
        options.append({chosen.at(i).toLocal8Bit(), chosen.at(i + 1).toLocal8Bit()});
    return options;
}

// What became of a spooled job.
enum class JobEnd { Done, Cancelled, Failed };

// On a worker behind the progress box: draws the pages on the printer,
// whose output has been turned to the spool, then, unless "中止" was
// pressed, hands the complete spool on (finish: commit or submit, which may
// take a while for thousands of pages, so not on the window's thread).
JobEnd runJob(QWidget *owner, const SheetPainter &painter, QPrinter &printer, WriteProgress &progress,
              const std::function<bool(QString *)> &finish, QString *error)
{
    // Pages from-to chosen in the dialog are ours to pick; other page
    // choices travel to the print system with the job's options.
    int first = 1, last = INT_MAX;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage();
        last = std::max(first, printer.toPage());
    }
    JobEnd end = JobEnd::Failed;
    runBehindProgressBox(owner, QObject::tr("印刷中...  しばらくお待ちください。"), progress, [&] {
        const bool drawn = painter.paintAll(printer, error, &progress, first, last);
        if (progress.cancelled())
            end = JobEnd::Cancelled; // a "中止" that came once every page was drawn counts too
        else if (drawn)
            end = finish(error) ? JobEnd::Done : JobEnd::Failed;
    });
    return end;
}

QString failed(const QString &reason)
{
    return QObject::tr("以下の原因で印刷することができませんでした。") + QStringLiteral("\n\n") + reason;
}

} // namespace

void setPrinterChooser(PrinterChooser chooser)
{
    printerChooser() = std::move(chooser);
}

bool choosePrinter(QWidget *owner, QPrinter &printer, int pageCount)
{
    if (printerChooser())
        return printerChooser()(printer);
    QPrintDialog dialog(&printer, owner);
    dialog.setMinMax(1, std::max(1, pageCount));
    return dialog.exec() == QDialog::Accepted;
}

PrintOutcome printSheetInBackground(QWidget *owner, const SheetPainter &painter, QPrinter &printer)
{
    PrintOutcome outcome;
    if (!printer.isValid()) {
        outcome.message = failed(QObject::tr("印刷先のプリンタがありません。"));
        return outcome;
    }
    const QString target = printer.outputFileName();
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat || !target.isEmpty();
    if (toFile && target.isEmpty()) {
        outcome.message = failed(QObject::tr("出力先のファイル名がありません。"));
        return outcome;
    }
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > painter.pageCount()) {
        outcome.message =
            failed(QObject::tr("印刷するページがありません (全 %1 ページ)。").arg(painter.pageCount()));
        return outcome;
    }
    WriteProgress progress;
    QString error;
    JobEnd end = JobEnd::Failed;
    if (toFile) {
        // The printer's engine writes into an unnamed file beside the target,
        // which replaces the target only when complete.
        SafeFileWriter file(target);
        if (!file.open()) {
            outcome.message = failed(file.error());
            return outcome;
        }
        printer.setOutputFileName(file.libraryPath());
        end = runJob(
            owner, painter, printer, progress,
            [&](QString *why) {
                if (file.commit())
                    return true;
                *why = file.error();
                return false;
            },
            &error);
        printer.setOutputFileName(target);
        if (end != JobEnd::Done)
            file.discard();
    } else {
        // A printer: the engine writes the job into an owner-only spool
        // file (a name without ".pdf" keeps the printer's own engine, which
        // then writes the file instead of sending it), handed to the print
        // system once complete.
        QTemporaryFile spool(QDir::temp().filePath(QStringLiteral("orvalis-print-XXXXXX")));
        if (!spool.open()) {
            outcome.message = failed(spool.errorString());
            return outcome;
        }
        spool.close();
        const QString printerName = printer.printerName();
        printer.setOutputFileName(spool.fileName());
        end = runJob(
            owner, painter, printer, progress,
            [&](QString *why) {
                return submitPrintFile(printerName, spool.fileName(), printer.docName(), jobOptions(printer),
                                       why);
            },
            &error);
        printer.setOutputFileName(QString());
    }
    outcome.pages = int(progress.done());
    if (end == JobEnd::Cancelled) {
        outcome.cancelled = true;
        outcome.message = QObject::tr("印刷を中止しました。") + QLatin1Char('\n') +
                          (toFile ? QObject::tr("ファイルは変更されていません。")
                                  : QObject::tr("プリンタへは何も送っていません。"));
        return outcome;
    }
    if (end == JobEnd::Failed) {
        outcome.message = failed(error.isEmpty() ? QObject::tr("印刷を完了できませんでした。") : error);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace orvalis
