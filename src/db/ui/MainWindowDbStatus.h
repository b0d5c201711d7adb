#pragma once

#include "db/DbSession.h"

#include <QObject>

class QWidget;

namespace orvalis
{

class MDIMain;

// Shows the shared connection in the main window: "MSG" and "DBINFO" of its
// status bar, the connection-failed message box and the busy pointer. A
// click on "DBINFO" starts the interactive connection. The session's logic
// stays in the core; this only draws it.
class MainWindowDbStatus : public QObject, public DbStatusView
{
    Q_OBJECT
public:
    MainWindowDbStatus(MDIMain *main, DbSession *session);
    ~MainWindowDbStatus() override;

    void setMessage(const QString &text) override;
    void setDbInfo(const QString &text, const QString &picture, const QString &toolTip) override;
    void clearDbInfoToolTip() override;
    void showConnectError(const QString &message) override;
    void setBusy(bool busy) override;

private:
    MDIMain *m_main;
    DbSession *m_session;
    int m_busy = 0;
};

// The free connection-string editor that stands for the client layer's
// data-link dialog (DataLinkDialog, passwords masked): the user edits the
// connection's string; true when confirmed with a string (the connection
// then holds it).
bool editConnectionString(QWidget *owner, DbConnection &connection);

} // namespace orvalis
