#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace orvalis
{

// One print system option (name and value) of a job, e.g. "copies" "2".
using PrintOption = QPair<QByteArray, QByteArray>;

// Hands a finished print file (PDF, as the printer's own engine wrote it) to
// the print system as one job for printer, with the options the printer
// dialog chose. Printing is spooled so that a job reaches the printer only
// complete: the print system cannot take back pages already sent.
// False with the print system's reason when it refuses the job (no such
// printer, no server, a stopped queue ...).
bool submitPrintFile(const QString &printer, const QString &file, const QString &title,
                     const QList<PrintOption> &options, QString *error = nullptr);

} // namespace orvalis
