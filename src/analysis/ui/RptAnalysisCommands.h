#pragma once

#include <QObject>

class QMenu;

namespace orvalis
{

class FrmAnzC;
class FrmAnzR;
class frmRpt;

// "集計..." of the report window: its menu with "ランキング(&R)" and
// "クロス集計(&C)", which open the settings windows over the window's
// definition and grid. The analysis windows are children of the report
// window and are closed before it replaces its definition or rows (a
// report switch, a run, "クリア"), so that none reads a definition or grid
// that is gone.
class RptAnalysisCommands : public QObject
{
    Q_OBJECT
public:
    RptAnalysisCommands(frmRpt &window, bool printerAvailable);

    QMenu *menu() const { return m_menu; }
    FrmAnzC *openCross();
    FrmAnzR *openRanking();
    // Closes every analysis window of the report window.
    void closeAll();

private:
    frmRpt &m_window;
    bool m_printer;
    QMenu *m_menu = nullptr;
};

} // namespace orvalis
