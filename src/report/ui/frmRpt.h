#pragma once

#include "report/GridTable.h"
#include "report/ReportCounts.h"
#include "report/SortPanelRules.h"

#include <QMdiSubWindow>

#include <functional>
#include <memory>

class QAction;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace orvalis
{

class ClsDatAnz;
struct DbError;
class DbSession;
class DefinitionEdit;
class MDIMain;
class RptDataCommands;
class RptGrid;
class RptPageBar;
class RptSettingsTab;
class ReportRun;
class RptToolBar;
class UJkn;
class UKei;
class USrt;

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
    // Opens a folder in the file manager, or says where it is when none answers.
    void openFolder(const QString &folder);

    // Loads the definition from piFileName and lays out the window; runs at
    // the first show, and again for each switch of report.
    void FirstActivation();
    // Opens another definition in this window.
    void SwitchReport(const QString &fileName);
    // Conditions to their initial values, totals and sort panels refilled,
    // run settings from the definition, counters to 0.
    void ResetPanels();

    // "検索開始(&I)": checks, runs the report behind the progress dialog and
    // fills the grid.
    void CmdShowClick();
    // `CmdPage` index: 0 previous, 1 next, 2 first, 3 last.
    void CmdPageClick(int index);
    // "クリア(&C)".
    void CmdClrAllClick();
    // The count label, the page label and the page buttons.
    void ShowCounts();
    ReportRun &run() { return *m_run; }
    bool dataLoaded() const { return m_dataLoaded; }
    // How the rows on screen ended: complete, cut at the read limit, or
    // kept from a cancelled run (also said by the count label).
    RunEnd runEnd() const;
    // The five result buttons' permission (rows shown).
    bool resultButtonsAllowed() const;

    // What has changed in the definition since it was loaded or saved; each
    // is named in the question before the changes would be lost.
    enum DefinitionChange {
        SortOrTotalsChanged = 1,
        ColumnsChanged = 2,
        ConditionsChanged = 4,
        AnalysisSettingsChanged = 8,
        NotYetSaved = 16, // a new report from the wizard
    };
    void markDefinitionChanged(DefinitionChange change);
    int definitionChanges() const { return m_changes; }
    // Asks 保存 / 破棄 / キャンセル when the definition has changed; true
    // when the user lets the window go on (saved, or changes discarded).
    // closing: the program is about to end, else another report opens.
    bool confirmChangesLoss(bool closing);

    // The design windows. Each edits a DefinitionEdit of this window's
    // definition; OK commits it here and the window rebuilds from it.
    // "表項目の一覧設定...": the column settings; true after OK.
    bool openColumnSettings();
    // "検索条件を一覧で設定(&E)...": the condition settings; true after OK
    // (the condition panel then rebuilds itself).
    bool openConditionSettings();

    // The splitter's position (the top of the grid area), 1/20 point.
    void setSplitterPos(int twips);
    int splitterPos() const;
    int splitterMin() const { return kSplitterMin; }
    // The tooltip of the disabled save entries when saving is not permitted.
    static QString noSavePermission();
    int splitterLower() const;

    RptToolBar *Tbar = nullptr;
    QTabWidget *TabMain = nullptr;
    QPushButton *CmdShow = nullptr;
    QPushButton *CmdClrAll = nullptr;
    RptSettingsTab *Settings = nullptr;
    RptGrid *FGrid = nullptr;
    RptPageBar *PageBar = nullptr;
    QSplitter *Splitter = nullptr;
    UJkn *CondPanel = nullptr;
    UKei *TotalsPanel = nullptr;
    USrt *SortPanel = nullptr;
    // Ticks, copy, save to files, report data files.
    RptDataCommands *DataCommands = nullptr;

signals:
    // The window switched to another report (caption, title).
    void reportLoaded(const QString &fileName);
    // The definition or the rows are about to be replaced or freed (a report
    // switch, a run, "クリア", the window going): windows that read them
    // close now.
    void dataReplacing();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kSplitterMin = 2230;

    QWidget *buildContent();
    void buildMenus();
    void onModeChanged(int mode);
    void openDefinitionFile();
    // The report menu loop: shows the menu and switches to the chosen report.
    void showReportMenu();
    // "新規レポートの作成(&N)...": the wizard, then its work file opens here.
    void newReport();
    // "レイアウトの保存(&S)..." and "SAVE".
    // True when the layout was saved.
    bool saveLayout();
    void refreshSaveButton();
    void showAbout();
    void setResultButtonsAllowed(bool allowed);
    // The tooltip of `action` says `reason` while it is disabled.
    static void explainWhenDisabled(QAction *action, const QString &reason);
    void focusSink();
    int twipsToPixels(int twips) const;
    int pixelsToTwips(int pixels) const;
    void showLoadError(const QString &detail);
    void bindDefinition();
    void onSortChanged(const QList<ColumnMove> &moves);
    void reformat();
    void afterFill();
    void configureRun();
    void showRunError(const DbError &error);
    // Runs a design window on an edit of the definition and commits it
    // when the window ends with OK.
    // An OK with edits marks the definition changed as `change`.
    bool runDesigner(const std::function<bool(DefinitionEdit &)> &designer, DefinitionChange change);

    MDIMain &m_main;
    DbSession &m_session;
    std::unique_ptr<ClsDatAnz> m_def;
    GridTable m_grid;
    QWidget *m_focusSink = nullptr;
    std::unique_ptr<ReportRun> m_run;
    bool m_dataLoaded = false;
    int m_changes = 0; // DefinitionChange flags
    bool m_firstActivation = true;
    bool m_loading = false;
    // The work file of a new report this window made and has not saved.
    QString m_ownWorkFile;
};

} // namespace orvalis
