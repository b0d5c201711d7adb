#pragma once

#include "report/GridTable.h"

#include <QMdiSubWindow>

#include <memory>

class QPushButton;
class QSplitter;
class QTabWidget;

namespace orvalis
{

class ClsDatAnz;
class DbSession;
class MDIMain;
class RptGrid;
class RptPageBar;
class RptSettingsTab;
class RptToolBar;

// The report window: one report definition, its condition, totals, sort
// and run-settings tabs above the result grid and its page bar, under the
// toolbar. A child of the main window that always fills it.
class frmRpt : public QMdiSubWindow
{
    Q_OBJECT
public:
    // Tab order of the upper area.
    enum Tab { TabConditions = 0, TabTotals = 1, TabSort = 2, TabSettings = 3 };

    frmRpt(MDIMain &main, DbSession &session, QWidget *parent = nullptr);
    ~frmRpt() override;

    // Set by the opener before the window is shown.
    QString piFileName;
    bool piShowMenu = false;

    ClsDatAnz &definition() const { return *m_def; }
    GridTable &grid() { return m_grid; }
    bool firstActivationPending() const { return m_firstActivation; }
    // The caption messages carry: the main window's.
    QString caption() const;

    // Loads the definition from piFileName and lays out the window; runs at
    // the first show, and again for each switch of report.
    void FirstActivation();
    // Opens another definition in this window.
    void SwitchReport(const QString &fileName);
    // Conditions to their initial values, totals and sort panels refilled,
    // run settings from the definition, counters to 0.
    void ResetPanels();

    // The splitter's position (the top of the grid area), 1/20 point.
    void setSplitterPos(int twips);
    int splitterPos() const;
    int splitterMin() const { return kSplitterMin; }
    int splitterLower() const;

    RptToolBar *Tbar = nullptr;
    QTabWidget *TabMain = nullptr;
    QPushButton *CmdShow = nullptr;
    QPushButton *CmdClrAll = nullptr;
    RptSettingsTab *Settings = nullptr;
    RptGrid *FGrid = nullptr;
    RptPageBar *PageBar = nullptr;
    QSplitter *Splitter = nullptr;

signals:
    // The window switched to another report (caption, title).
    void reportLoaded(const QString &fileName);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kSplitterMin = 2230;

    QWidget *buildContent();
    void buildMenus();
    void onTabChanged(int index);
    void onModeChanged(int mode);
    void openDefinitionFile();
    void showAbout();
    void setResultButtonsAllowed(bool allowed);
    void focusSink();
    int twipsToPixels(int twips) const;
    int pixelsToTwips(int pixels) const;
    void showLoadError(const QString &detail);

    MDIMain &m_main;
    DbSession &m_session;
    std::unique_ptr<ClsDatAnz> m_def;
    GridTable m_grid;
    QWidget *m_focusSink = nullptr;
    QWidget *m_condPanel = nullptr;
    QWidget *m_totalsPanel = nullptr;
    QWidget *m_sortPanel = nullptr;
    bool m_firstActivation = true;
    bool m_loading = false;
};

} // namespace orvalis
