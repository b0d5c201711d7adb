#include "StartUp.h"

#include "MDIMain.h"
#include "shell/AppVersion.h"

#include <QApplication>

namespace orvalis
{

int runDesktop(QApplication &app)
{
    QApplication::setApplicationName(appName());
    MDIMain window;
    window.show();
    return app.exec();
}

} // namespace orvalis
