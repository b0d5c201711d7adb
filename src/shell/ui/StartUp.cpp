/*
 * Runs the desktop start-up in order: optional splash, settings, the installed manual and the
 * resolved report file name, then the main window with its database session and status display.
 * Connecting and opening the first report are deferred to the window's first activation. That
 * handler uses the default connection, or the demo database when none is configured, then opens
 * the report in a maximized MDI child. The splash is closed once the main window is shown, and
 * control then passes to the event loop.
 */
#include "StartUp.h"

#include "FrmSplash.h"
#include "MDIMain.h"
#include "db/DbSession.h"
#include "db/DemoDatabase.h"
#include "db/DemoDefinitions.h"
#include "db/ui/MainWindowDbStatus.h"
#include "definition/DefFolder.h"
#include "report/ui/frmRpt.h"
#include "shell/AppHome.h"
#include "shell/AppObjects.h"
#include "shell/AppVersion.h"
#include "shell/ManualPdf.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>

namespace orvalis
{

frmRpt *openReportWindow(MDIMain &main, DbSession &session, const QString &fileName)
{
    // The window is handed to the MDI area, which parents it, so nothing here deletes it.
    auto *window = new frmRpt(main, session);
    window->piFileName = fileName;
    main.mdiArea()->addSubWindow(window);
    window->showMaximized();
    return window;
}

int runDesktop(QApplication &app)
{
    QApplication::setApplicationName(appName());
    const QString requested = reportNameFromArguments(QApplication::arguments().mid(1));

    AppObjects objects;
    std::unique_ptr<FrmSplash> splash;
    // The splash appears only when no report is named in the arguments.
    if (requested.isEmpty()) {
        splash = std::make_unique<FrmSplash>();
        splash->placeOnScreen();
        splash->show();
        // Lets the splash paint before the slower settings loading blocks the event loop.
        QApplication::processEvents();
    }
    objects.settings.Load(false);
    installManual(objects.settings.home(), QApplication::applicationDirPath());
    objects.dbAcc.DefCnnStrings = objects.settings.DefCnnStrings;
    objects.appPro.RptFileName = resolveReportFileName(requested, objects.settings.DefFilePath);

    MDIMain window(objects);
    DbSession session;
    MainWindowDbStatus status(&window, &session);
    session.setChangePermitted(objects.settings.PmsDbsChg == QLatin1String("1"));
    session.setDefaultConnectionString(objects.dbAcc.DefCnnStrings);
    window.setCloseConnectionHandler([&session] {
        if (session.DbConnected())
            session.connection().close();
    });
    // Captures the locals by reference. They stay alive because runDesktop does not return until
    // app.exec() ends.
    window.setFirstActivationHandler([&] {
        // Until the automatic connection at start exists: the default
        // connection, or the demo database when none is set.
        QString report = objects.appPro.RptFileName;
        if (objects.dbAcc.DefCnnStrings.isEmpty()) {
            // When the demo connection fails, the report name stays as resolved, and the window
            // still opens without a connection.
            if (session.DemoConnection()) {
                // The first demo report when no report was named, so that
                // a new user can run one at once.
                setDefinitionDemoMode(true);
                const QString demoReport = joinPath(demoFolder(), QStringLiteral("売上明細の検索.azd"));
                // The demo definitions are generated only when the first demo report file is
                // missing, so an existing demo folder is left as it is.
                if (!QFileInfo::exists(demoReport))
                    MakeDemoDefinitions(demoFolder());
                if (report.isEmpty())
                    report = demoReport;
            }
        } else {
            session.replaceConnection(objects.dbAcc.DefCnnStrings);
            session.DBLogIn(false);
        }
        openReportWindow(window, session, report);
    });
    window.show();
    if (splash) {
        splash->raise();
        splash->repaint();
        splash->close();
    }
    return app.exec();
}

} // namespace orvalis
