/*
 * Sends a finished print file to CUPS as one job. It turns the options into a cups_option_t array
 * and prints on the queue named before any "/". On refusal it builds a message that includes
 * CUPS's last error text.
 */
#include "print/PrintSubmit.h"

#include <cups/cups.h>

#include <vector>

namespace orvalis
{

bool submitPrintFile(const QString &printer, const QString &file, const QString &title,
                     const QList<PrintOption> &options, QString *error)
{
    // Without a printer there is no queue to name, so the job fails before CUPS is called.
    if (printer.isEmpty()) {
        if (error)
            *error = QStringLiteral("印刷先のプリンタがありません。");
        return false;
    }
    std::vector<cups_option_t> list;
    list.reserve(size_t(options.size()));
    // The entries point into the options' byte arrays, which outlive the call; the const_cast
    // matches cups_option_t's non-const fields.
    for (const PrintOption &option : options)
        list.push_back(
            {const_cast<char *>(option.first.constData()), const_cast<char *>(option.second.constData())});
    // A printer instance ("name/instance") prints on its queue, the part
    // before the slash.
    const QByteArray queue = printer.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const int job =
        cupsPrintFile(queue.constData(), QFile::encodeName(file).constData(), title.toLocal8Bit().constData(),
                      int(list.size()), list.empty() ? nullptr : list.data());
    // cupsPrintFile returns the job id, which is positive only when the job was accepted.
    if (job > 0)
        return true;
    if (error) {
        *error = QStringLiteral("プリンタ「%1」が印刷を受け付けませんでした。").arg(printer);
        // Empty when CUPS gives no reason, and then only the first line is kept.
        const QString reason = QString::fromUtf8(cupsLastErrorString());
        if (!reason.isEmpty())
            *error += QLatin1Char('\n') + reason;
    }
    return false;
}

} // namespace orvalis
