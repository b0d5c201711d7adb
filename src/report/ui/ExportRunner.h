#pragma once

#include "report/ExportFile.h"

#include <functional>

class QString;
class QWidget;

namespace orvalis
{

// Runs work on a worker thread while the window waits behind the progress
// box (frmRunning) with message: the box shows progress's count against
// its total and its "中止" cancels progress, which the work asks between
// pieces. The box appears only when the work takes longer than a tenth of a
// second; it is modal, so the window cannot change what the work reads.
// Returns when the worker has ended.
void runBehindProgressBox(QWidget *owner, const QString &message, WriteProgress &progress,
                          const std::function<void()> &work);

// writeExportFile behind the progress box: the rows or pages written are
// shown and "中止" stops the write, leaving an existing file as it was and
// no partial file. The grid and definition of the request are only read
// meanwhile.
ExportOutcome writeExportFileInBackground(QWidget *owner, ExportRequest request);

} // namespace orvalis
