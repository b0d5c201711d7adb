/*
 * Starts the desktop program: loads settings, secrets and the default connection, resolves the
 * report to open, then builds the main window, the database session and the connection flow and
 * runs the event loop. A splash is shown only when no report is named on the command line, and the
 * connection flow's second callback closes it. The objects, session and window are locals of
 * runDesktop captured by reference in the callbacks, so they live exactly as long as the event
 * loop.
 */
#include "StartUp.h"

#include "db/AutoConnectRule.h"
#include "db/DbSession.h"
#include "db/DefaultConnection.h"
#include "db/DemoDatabase.h"
#include "db/SecretStore.h"
#include "db/ui/AutoConnect.h"
#include "db/ui/MainWindowDbStatus.h"
#include "report/ui/frmRpt.h"
#include "shell/AppObjects.h"
#include "shell/AppVersion.h"
#include "shell/ManualPdf.h"
#include "shell/PlatformTranslations.h"
#include "shell/ui/FrmSplash.h"
#include "shell/ui/MDIMain.h"

#include <QApplication>
#include <QMdiArea>

namespace orvalis
{

// The MDI area of the main window takes the new window as a sub-window; showMaximized makes it
// fill the area.
frmRpt *openReportWindow(MDIMain &main, DbSession &session, const QString &fileName, bool showMenu)
{
    auto *window = new frmRpt(main, session);
    window->piFileName = fileName;
    window->piShowMenu = showMenu;
    main.mdiArea()->addSubWindow(window);
    window->showMaximized();
    return window;
}

int runDesktop(QApplication &app)
{
    QApplication::setApplicationName(appName());
    installPlatformTranslations(app, QApplication::applicationDirPath());
    const QString requested = reportNameFromArguments(QApplication::arguments().mid(1));

    AppObjects objects;
    std::unique_ptr<FrmSplash> splash;
    if (requested.isEmpty()) {
        splash = std::make_unique<FrmSplash>();
        splash->placeOnScreen();
        splash->show();
        // Lets the splash paint before the slower loading below.
        QApplication::processEvents();
    }
    objects.secrets = makeSystemKeyring();
    objects.settings.Load(false);
    loadDefaultConnection(objects.settings, objects.secrets.get());
    installManual(objects.settings.home(), QApplication::applicationDirPath());
    // Copied only after loadDefaultConnection has filled the settings.
    objects.dbAcc.DefCnnStrings = objects.settings.DefCnnStrings;
    // The demo database is the embedded default connection until the user
    // chooses another one; a default that is configured but cannot be read
    // is reported at the first activation instead.
    if (DemoIsTheDefault(objects.settings, objects.dbAcc.DefCnnStrings) && ensureDemoDatabase())
        objects.dbAcc.DefCnnStrings = DemoConnectionString();
    objects.appPro.RptFileName = resolveReportFileName(requested, objects.settings.DefFilePath);

    MDIMain window(objects);
    DbSession session;
    MainWindowDbStatus status(&window, &session);
    // Read at each call, so a later change to the setting takes effect.
    session.setChangePermission([&objects] { return objects.settings.PmsDbsChg; });
    session.setDefaultConnectionString(objects.dbAcc.DefCnnStrings);
    window.setCloseConnectionHandler([&session] {
        if (session.DbConnected())
            session.connection().close();
    });
    // The splash stays up while the first activation connects; the report
    // window is opened through the callback once it exists.
    connectDbInfoClick(window, session);
    installConnectionFlow(
        window, session,
        [&](const QString &fileName, bool showMenu) {
            openReportWindow(window, session, fileName, showMenu);
        },
        [&splash] {
            if (splash)
                splash->close();
        });
    window.show();
    if (splash) {
        // Brought back above the main window that window.show() has just put on top.
        splash->raise();
        splash->repaint();
    }
    return app.exec();
}

} // namespace orvalis
