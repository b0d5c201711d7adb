#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace orvalis
{

struct AppObjects;
class DbConnection;
class DbSession;
class MDIMain;

// The first activation of the main window: connect to the default database
// or ask the user through the connection wizard, then open the report
// window. The report window is reached through a callback so that this flow
// stays independent of it.
class AutoConnect
{
public:
    using OpenReportWindow = std::function<void(const QString &fileName, bool showMenu)>;
    // The connection wizard: the chosen string ("" = edit a free string),
    // or nothing when the user did not finish.
    using Wizard = std::function<std::optional<QString>()>;
    // The free connection-string editor on a connection; true when confirmed.
    using DataLink = std::function<bool(DbConnection &)>;

    AutoConnect(MDIMain &main, DbSession &session, OpenReportWindow openReportWindow);

    void setWizard(Wizard wizard) { m_wizard = std::move(wizard); }
    void setDataLink(DataLink dataLink) { m_dataLink = std::move(dataLink); }

    // Runs the flow once.
    void run();

private:
    // Says what could not be read at start (the settings file, the default
    // connection); true when the default connection cannot be used.
    bool reportStartProblems();

    MDIMain &m_main;
    DbSession &m_session;
    AppObjects &m_app;
    OpenReportWindow m_open;
    Wizard m_wizard;
    DataLink m_dataLink;
};

// The connection wizard on the application objects, owned by owner; a new
// automatic connection also becomes the session's default string.
std::optional<QString> runConnectionWizard(QWidget *owner, AppObjects &app, DbSession &session);
// The free connection-string editor on a connection; true when confirmed.
bool runDataLink(QWidget *owner, DbConnection &connection);

// Wires the main window and the session: the wizard and the free string
// editor of the interactive connection, and the first-activation flow,
// which ends by calling openReportWindow and then whenDone (the splash
// closes there).
void installConnectionFlow(MDIMain &main, DbSession &session, AutoConnect::OpenReportWindow openReportWindow,
                           std::function<void()> whenDone = {});

// A click on "DBINFO" runs the interactive connection. Wire it once: a
// status view that already does this needs no second connection.
void connectDbInfoClick(MDIMain &main, DbSession &session);

} // namespace orvalis
