#include "StartUp.h"

#include "FrmSplash.h"
#include "MDIMain.h"
#include "shell/AppObjects.h"
#include "shell/AppVersion.h"

#include <QApplication>

namespace orvalis
{

int runDesktop(QApplication &app)
{
    QApplication::setApplicationName(appName());
    const QString requested = reportNameFromArguments(QApplication::arguments().mid(1));

    AppObjects objects;
    std::unique_ptr<FrmSplash> splash;
    if (requested.isEmpty()) {
        splash = std::make_unique<FrmSplash>();
        splash->placeOnScreen();
        splash->show();
        QApplication::processEvents();
    }
    objects.settings.Load(false);
    objects.dbAcc.DefCnnStrings = objects.settings.DefCnnStrings;
    objects.appPro.RptFileName = resolveReportFileName(requested, objects.settings.DefFilePath);

    MDIMain window(objects);
    window.show();
    if (splash) {
        splash->raise();
        splash->repaint();
        splash->close();
    }
    return app.exec();
}

} // namespace orvalis
