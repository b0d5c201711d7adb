#pragma once

#include <QString>

class QApplication;

namespace orvalis
{

class DbSession;
class MDIMain;
class frmRpt;

// The desktop program's start-up: settings, report file name, splash and
// main window; returns the event loop's exit code.
int runDesktop(QApplication &app);

// Opens a report window on the definition file, filling the main window.
frmRpt *openReportWindow(MDIMain &main, DbSession &session, const QString &fileName, bool showMenu = false);

} // namespace orvalis
