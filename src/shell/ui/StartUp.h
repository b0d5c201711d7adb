#pragma once

class QApplication;

namespace orvalis
{

// The desktop program's start-up: settings, report file name, splash and
// main window; returns the event loop's exit code.
int runDesktop(QApplication &app);

} // namespace orvalis
