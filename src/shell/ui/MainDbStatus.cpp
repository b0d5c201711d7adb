/*
 * Carries out DbStatusView's display calls on the main window. Texts and pictures go to its status
 * panels, connection errors to a critical message box titled like the window, and the busy state
 * to the application's override cursor.
 */
#include "MainDbStatus.h"

#include "MDIMain.h"
#include "MsgBox.h"
#include "StatusPanels.h"

#include <QApplication>

namespace orvalis
{

void MainDbStatus::setMessage(const QString &text)
{
    m_main.statusPanels()->setMessage(text);
}

void MainDbStatus::setDbInfo(const QString &text, const QString &picture, const QString &toolTip)
{
    m_main.statusPanels()->setDbInfo(text, picture, toolTip);
}

void MainDbStatus::clearDbInfoToolTip()
{
    StatusPanels *panels = m_main.statusPanels();
    // Rewrites the panel with its current text and picture, so only the tool tip changes, to
    // empty.
    panels->setDbInfo(panels->dbInfoText(), panels->dbInfoPicture(), {});
}

void MainDbStatus::showConnectError(const QString &message)
{
    MsgBox(&m_main, QMessageBox::Critical, m_main.windowTitle(), message);
}

void MainDbStatus::setBusy(bool busy)
{
    // Override cursors stack, so each setBusy(true) needs a matching setBusy(false).
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace orvalis
