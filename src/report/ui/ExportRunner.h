#pragma once

#include "report/ExportFile.h"

class QWidget;

namespace orvalis
{

// writeExportFile on a worker thread, for the windows: the progress box
// (frmRunning) shows the rows or pages written and its "中止" stops the
// write, leaving an existing file as it was and no partial file. The box
// appears only when the write takes longer than a tenth of a second. The grid and
// definition of the request are only read meanwhile; the box is modal, so
// the window that owns them cannot change them until the write has ended.
// Returns when the worker has ended.
ExportOutcome writeExportFileInBackground(QWidget *owner, ExportRequest request);

} // namespace orvalis
