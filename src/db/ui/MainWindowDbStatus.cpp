/*
 * Draws the session's state in the main window. The object registers as the session's view on
 * construction and unregisters on destruction. It forwards messages and the DBINFO panel to the
 * status panels, and shows errors in a critical message box. Busy calls are counted, so each
 * override cursor it sets is restored once, and any still set at destruction are restored then.
 */
#include "MainWindowDbStatus.h"

#include "DataLinkDialog.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/StatusPanels.h"

#include <QApplication>
#include <QMessageBox>

namespace orvalis
{

MainWindowDbStatus::MainWindowDbStatus(MDIMain *main, DbSession *session)
    : QObject(main), m_main(main), m_session(session)
{
    m_session->setView(this);
    // This replaces any data-link editor already set on the session; the last setter wins.
    m_session->setDataLinkWindow([main](DbConnection &c) { return editConnectionString(main, c); });
}

MainWindowDbStatus::~MainWindowDbStatus()
{
    m_session->setView(nullptr);
    // Restores once for each setBusy(true) not yet matched, leaving the application's cursor stack
    // as it was before this object.
    while (m_busy-- > 0)
        QApplication::restoreOverrideCursor();
}

void MainWindowDbStatus::setMessage(const QString &text)
{
    m_main->statusPanels()->setMessage(text);
}

void MainWindowDbStatus::setDbInfo(const QString &text, const QString &picture, const QString &toolTip)
{
    m_main->statusPanels()->setDbInfo(text, picture, toolTip);
}

void MainWindowDbStatus::clearDbInfoToolTip()
{
    StatusPanels *panels = m_main->statusPanels();
    // Keeps the panel's current text and picture and only empties the tooltip.
    panels->setDbInfo(panels->dbInfoText(), panels->dbInfoPicture(), QString());
}

void MainWindowDbStatus::showConnectError(const QString &message)
{
    showMessage(m_main, QMessageBox::Critical, m_main->windowTitle(), message);
}

void MainWindowDbStatus::setBusy(bool busy)
{
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_busy;
    } else if (m_busy > 0) {
        QApplication::restoreOverrideCursor();
        --m_busy;
    }
}

bool editConnectionString(QWidget *owner, DbConnection &connection)
{
    // The one free-string editor: it shows passwords masked.
    const std::optional<QString> text = DataLinkDialog::edit(owner, connection.connectionString());
    // Cancel and a blank string both leave the connection unchanged; a confirmed string is stored
    // trimmed.
    if (!text || text->trimmed().isEmpty())
        return false;
    connection.setConnectionString(text->trimmed());
    return true;
}

} // namespace orvalis
