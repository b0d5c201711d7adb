/*
 * Connects the main window to a database on its first activation, and gives the session the same
 * wizard and free-string editor for later interactive connections. installConnectionFlow stores
 * those hooks in the session and installs a first-activation handler that builds an AutoConnect
 * and calls run once. run loads the default string into the session and reports start problems. It
 * then loops: it asks through the wizard when needed, tries to log in, and after a failure clears
 * the in-memory auto flag so the next pass asks. The report-window callback comes last, with the
 * saved report file after a login, or with an empty name when the user gave up.
 */
#include "AutoConnect.h"

#include "db/AutoConnectRule.h"
#include "db/DbConnection.h"
#include "db/DbSession.h"
#include "db/ui/DataLinkDialog.h"
#include "db/ui/MainWindowDbStatus.h"
#include "db/ui/frmCnnDB.h"
#include "shell/AppObjects.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/StatusPanels.h"

#include <QDir>
#include <QMessageBox>

namespace orvalis
{

// Runs the wizard modally, then copies the application's default string into the session whether
// or not the user finished, because the wizard can store a new automatic connection in dbAcc.
// Returns nothing unless the wizard set poCmdOK; otherwise returns poCnnStr.
std::optional<QString> runConnectionWizard(QWidget *owner, AppObjects &app, DbSession &session)
{
    frmCnnDB wizard(app, app.secrets.get(), owner);
    wizard.exec();
    session.setDefaultConnectionString(app.dbAcc.DefCnnStrings);
    if (!wizard.poCmdOK)
        return std::nullopt;
    return wizard.poCnnStr;
}

bool runDataLink(QWidget *owner, DbConnection &connection)
{
    return editConnectionString(owner, connection);
}

// The default hooks capture this, so they are only valid while this object lives; setWizard and
// setDataLink replace them.
AutoConnect::AutoConnect(MDIMain &main, DbSession &session, OpenReportWindow openReportWindow)
    : m_main(main), m_session(session), m_app(main.app()), m_open(std::move(openReportWindow))
{
    m_wizard = [this] { return runConnectionWizard(&m_main, m_app, m_session); };
    m_dataLink = [this](DbConnection &c) { return runDataLink(&m_main, c); };
}

// Each problem gets its own message box under the window title. The settings-file warning never
// decides the result. Only the two default-connection states return true, and either one makes run
// open the wizard on its first pass without trying the default.
bool AutoConnect::reportStartProblems()
{
    const ClsAnzini &settings = m_app.settings;
    const QString title = m_main.windowTitle();
    if (!settings.fileProblem().isEmpty()) {
        showMessage(&m_main, QMessageBox::Warning, title,
                    QStringLiteral("設定ファイル「%1」を読み込めません。\n%2\n"
                                   "既定の設定で起動します。このファイルは変更されません。")
                        .arg(QDir::toNativeSeparators(settings.iniFile()), settings.fileProblem()));
    }
    switch (settings.defaultConnectionState()) {
    case DefaultConnectionState::Unreadable:
        showMessage(&m_main, QMessageBox::Critical, title,
                    QStringLiteral("設定ファイル「%1」の自動接続の接続先を読み込めませんでした。\n"
                                   "接続先を選択してください。")
                        .arg(QDir::toNativeSeparators(settings.iniFile())));
        return true;
    case DefaultConnectionState::SecretUnread:
        noticeKeyringUnreadable(&m_main, m_app);
        return true;
    default:
        return false;
    }
}

void AutoConnect::run()
{
    // The status bar shows no connection until a login succeeds.
    m_main.statusPanels()->setDbInfo(QStringLiteral("接続なし"), QStringLiteral("DISCDSC"), {});
    DbSession &session = m_session;
    // The session starts from the default string; MustAskForConnection judges that string together
    // with DbCnAuto to decide whether the wizard is needed.
    session.replaceConnection(m_app.dbAcc.DefCnnStrings);
    // A default that cannot be read is never tried: the wizard asks.
    bool mustAsk = reportStartProblems();
    for (;;) {
        if (mustAsk ||
            MustAskForConnection(session.connection().connectionString(), m_app.settings.DbCnAuto)) {
            mustAsk = false;
            // A missing wizard counts as cancelling. An empty chosen string sends the session's
            // connection to the free editor, and the pass finishes only if that editor confirms a
            // string.
            const std::optional<QString> chosen = m_wizard ? m_wizard() : std::nullopt;
            bool finished = chosen.has_value();
            if (finished) {
                session.replaceConnection(*chosen);
                if (chosen->isEmpty())
                    finished = m_dataLink && m_dataLink(session.connection());
            }
            // Cancelling at either step ends the flow. The report window still opens, with no file
            // and without the menu.
            if (!finished) {
                if (m_open)
                    m_open(QString(), false);
                return;
            }
        }
        // DBLogIn(false) is tried on every pass, so the loop ends only with a successful login or
        // a cancelled wizard.
        if (session.DBLogIn(false))
            break;
        // Asked again at the next pass; the file keeps the user's setting.
        m_app.settings.DbCnAuto = false;
    }
    if (m_open)
        m_open(m_app.appPro.RptFileName, true);
}

void installConnectionFlow(MDIMain &main, DbSession &session, AutoConnect::OpenReportWindow openReportWindow,
                           std::function<void()> whenDone)
{
    AppObjects &app = main.app();
    // These lambdas hold main, app and session by reference, so all three must outlive the
    // session's use of the hooks. The first-activation handler takes the two callbacks by move and
    // builds a fresh AutoConnect each time it runs.
    session.setConnectionWizard([&main, &app, &session] { return runConnectionWizard(&main, app, session); });
    session.setDataLinkWindow([&main](DbConnection &c) { return runDataLink(&main, c); });
    main.setFirstActivationHandler(
        [&main, &session, open = std::move(openReportWindow), done = std::move(whenDone)] {
            AutoConnect flow(main, session, open);
            flow.run();
            if (done)
                done();
        });
}

void connectDbInfoClick(MDIMain &main, DbSession &session)
{
    // The context object is main, so the connection is dropped when main is destroyed; session is
    // held by reference.
    QObject::connect(main.statusPanels(), &StatusPanels::dbInfoClicked, &main,
                     [&session] { session.InteractiveConnection(); });
}

} // namespace orvalis
