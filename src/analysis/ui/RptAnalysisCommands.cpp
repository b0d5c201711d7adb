/*
 * Connects the report window's GRAPH toolbar button to a menu that opens the ranking and cross
 * settings windows. Each of those windows is wired to the report window's definition, grid and run
 * state. All of them are closed when the report window signals dataReplacing. This object is a
 * child of the report window, so it lives as long as that window.
 */
#include "analysis/ui/RptAnalysisCommands.h"

#include "analysis/ui/FrmAnzC.h"
#include "analysis/ui/FrmAnzR.h"
#include "analysis/ui/FrmCross.h"
#include "analysis/ui/FrmGraph.h"
#include "report/ui/RptToolBar.h"
#include "report/ui/frmRpt.h"
#include "shell/ui/MDIMain.h"

#include <QMenu>
#include <QToolButton>

namespace orvalis
{

RptAnalysisCommands::RptAnalysisCommands(frmRpt &window, bool printerAvailable)
    : QObject(&window), m_window(window), m_printer(printerAvailable)
{
    RptToolBar *bar = window.Tbar;
    m_menu = new QMenu(bar);
    m_menu->setObjectName(QStringLiteral("MnuGRAPH"));
    QAction *rank = m_menu->addAction(tr("ランキング(&R)"));
    rank->setObjectName(QStringLiteral("MnuAnzRank"));
    QAction *cross = m_menu->addAction(tr("クロス集計(&C)"));
    cross->setObjectName(QStringLiteral("MnuAnzCross"));
    connect(rank, &QAction::triggered, this, &RptAnalysisCommands::openRanking);
    connect(cross, &QAction::triggered, this, &RptAnalysisCommands::openCross);
    // The GRAPH button's handler pops up the menu under the button, or at the pointer if the
    // button is not found.
    bar->setHandler(QStringLiteral("GRAPH"), [this, bar] {
        QToolButton *b = bar->button(QStringLiteral("GRAPH"));
        m_menu->popup(b ? b->mapToGlobal(QPoint(0, b->height())) : QCursor::pos());
    });
    connect(&window, &frmRpt::dataReplacing, this, &RptAnalysisCommands::closeAll);
}

FrmAnzC *RptAnalysisCommands::openCross()
{
    auto *dialog = new FrmAnzC(&m_window);
    // Qt::Window makes the dialog a separate top-level window while it stays a QObject child of
    // the report window, which is how closeAll finds it with findChildren.
    dialog->setWindowFlag(Qt::Window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->piDatAnz = &m_window.definition();
    dialog->piGrid = &m_window.grid();
    dialog->piPrinterAvailable = m_printer;
    dialog->piCapped = m_window.runEnd() == RunEnd::Capped;
    // Any change to the saved settings marks the report's definition as changed.
    connect(dialog, &AnalysisSettingsDialog::settingsChanged, &m_window,
            [this] { m_window.markDefinitionChanged(frmRpt::AnalysisSettingsChanged); });
    // Status panels are passed only when the report window's top-level window is an MDIMain.
    if (auto *main = qobject_cast<MDIMain *>(m_window.window()))
        dialog->piStatus = main->statusPanels();
    dialog->show();
    return dialog;
}

FrmAnzR *RptAnalysisCommands::openRanking()
{
    auto *dialog = new FrmAnzR(&m_window);
    dialog->setWindowFlag(Qt::Window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->piDatAnz = &m_window.definition();
    dialog->piGrid = &m_window.grid();
    dialog->piPrinterAvailable = m_printer;
    dialog->piCapped = m_window.runEnd() == RunEnd::Capped;
    connect(dialog, &AnalysisSettingsDialog::settingsChanged, &m_window,
            [this] { m_window.markDefinitionChanged(frmRpt::AnalysisSettingsChanged); });
    dialog->show();
    return dialog;
}

void RptAnalysisCommands::closeAll()
{
    // Results first: a modal cross table ends its event loop, then the
    // settings windows go. Deleted at once, not later, so that nothing of
    // theirs runs once the definition is replaced.
    for (FrmCross *w : m_window.findChildren<FrmCross *>())
        w->reject();
    for (FrmGraph *w : m_window.findChildren<FrmGraph *>())
        delete w;
    for (FrmAnzR *w : m_window.findChildren<FrmAnzR *>())
        delete w;
    for (FrmAnzC *w : m_window.findChildren<FrmAnzC *>()) {
        // findChild searches recursively, so a cross result window open under this settings window
        // puts off its deletion until that result's exec() has returned.
        if (w->findChild<FrmCross *>())
            w->deleteLater(); // its modal result is still on the stack
        else
            delete w;
    }
}

} // namespace orvalis
