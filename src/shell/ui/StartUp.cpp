#include "StartUp.h"

#include "AutoConnect.h"
#include "FrmSplash.h"
#include "MDIMain.h"
#include "MainDbStatus.h"
#include "db/DbSession.h"
#include "db/SecretStore.h"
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
    objects.secrets = makeSystemKeyring();
    objects.settings.setSecretStore(objects.secrets.get());
    objects.settings.Load(false);
    objects.dbAcc.DefCnnStrings = objects.settings.DefCnnStrings;
    objects.appPro.RptFileName = resolveReportFileName(requested, objects.settings.DefFilePath);

    MDIMain window(objects);
    MainDbStatus status(window);
    DbSession session(&status);
    session.setChangePermitted(objects.settings.PmsDbsChg == QLatin1String("1"));
    session.setDefaultConnectionString(objects.dbAcc.DefCnnStrings);
    window.setCloseConnectionHandler([&session] {
        if (session.DbConnected())
            session.connection().close();
    });
    // The splash stays up while the first activation connects; the report
    // window is opened through the callback once it exists.
    connectDbInfoClick(window, session);
    installConnectionFlow(window, session, AutoConnect::OpenReportWindow(), [&splash] {
        if (splash)
            splash->close();
    });
    window.show();
    if (splash) {
        splash->raise();
        splash->repaint();
    }
    return app.exec();
}

} // namespace orvalis
