#pragma once

#include "DbConnection.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvalis
{

// What connecting shows: the main window implements it (status bar panels
// "MSG" and "DBINFO", the connection-failed message box, the busy pointer).
class DbStatusView
{
public:
    virtual ~DbStatusView() = default;
    virtual void setMessage(const QString &text) = 0;
    // picture: "DISCNET" connected, "DISCDSC" disconnected.
    virtual void setDbInfo(const QString &text, const QString &picture, const QString &toolTip) = 0;
    // Emptying only the tool tip of "DBINFO".
    virtual void clearDbInfoToolTip() = 0;
    // A message box with the error icon, titled with the main window caption.
    virtual void showConnectError(const QString &message) = 0;
    virtual void setBusy(bool busy) = 0;
};

// The program's one shared connection and its state (`DbConnection`,
// `DbConnected`, `DbKind`, `DemoMode`), with connecting and disconnecting
// as the main window shows them.
class DbSession
{
public:
    explicit DbSession(DbStatusView *view = nullptr);

    void setView(DbStatusView *view) { m_view = view; }

    DbConnection &connection() { return *m_connection; }
    bool DbConnected() const { return m_connected; }
    // Keeps its last value after disconnecting.
    QString DbKind() const { return m_kind; }
    bool DemoMode() const { return m_demoMode; }

    // The default connection string (`DefCnnStrings`), restored after the
    // demo database is left.
    void setDefaultConnectionString(const QString &text) { m_defaultString = text; }
    QString defaultConnectionString() const { return m_defaultString; }

    // Replaces the connection object by a fresh, unopened one (disconnects
    // first).
    void replaceConnection(const QString &connectionString);

    // With showDialog: the interactive connection; returns false. Without:
    // connects with the current connection string; true when connected.
    bool DBLogIn(bool showDialog);
    // Disconnects; returns false.
    bool DBLogOff();

    // The interactive connection (also a click on "DBINFO"). Does nothing
    // unless changing the database is permitted (`PmsDbsChg`). The current
    // connection stays open while the wizard runs and until the chosen one
    // has opened: cancelling, or a connection that fails, leaves it as it
    // was.
    void InteractiveConnection(bool startedByLogIn = false);
    // Asked at every interactive connection, so that a changed option
    // takes effect at once.
    void setChangePermission(std::function<bool()> permitted) { m_changePermitted = std::move(permitted); }
    void setChangePermitted(bool permitted)
    {
        m_changePermitted = [permitted] { return permitted; };
    }
    bool changePermitted() const { return !m_changePermitted || m_changePermitted(); }

    // The connection wizard (a later window): returns the chosen connection
    // string ("" = let the user edit a free string), or nothing on cancel.
    using WizardHook = std::function<std::optional<QString>()>;
    void setConnectionWizard(WizardHook hook) { m_wizard = std::move(hook); }
    // The free connection-string editor: edits the connection's string;
    // true when confirmed.
    using DataLinkHook = std::function<bool(DbConnection &connection)>;
    void setDataLinkWindow(DataLinkHook hook) { m_dataLink = std::move(hook); }
    bool ShowDatLnkWindow(bool skip);
    bool ShowDatLnkWindow(DbConnection &connection, bool skip);

    // The demo database (created when missing) as the connection.
    void SetDemoConnection();
    bool DemoConnection();
    // A workbook as the connection.
    bool SetWorkbookConnection(const QString &file);
    bool WorkbookConnection(const QString &file);

    // The texts "DBINFO" shows for the open connection: text and tool tip.
    static std::pair<QString, QString> dbInfoTexts(const DbConnection &connection);

private:
    void message(const QString &text);
    // Opens candidate; on success it becomes the connection (the previous
    // one is closed), on failure the message shows and nothing changes.
    bool logInWith(std::unique_ptr<DbConnection> candidate);
    bool openShown(DbConnection &connection);
    void showConnected();

    DbStatusView *m_view;
    std::unique_ptr<DbConnection> m_connection;
    bool m_connected = false;
    QString m_kind;
    bool m_demoMode = false;
    std::function<bool()> m_changePermitted;
    QString m_defaultString;
    WizardHook m_wizard;
    DataLinkHook m_dataLink;
};

} // namespace orvalis
