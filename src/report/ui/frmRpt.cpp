/*
 * Hosts one report as a frameless MDI child: the panes for conditions, totals, sort and settings
 * sit above the result grid and its page bar, and all are bound to one owned ClsDatAnz. Loading
 * goes through FirstActivation, on first show or through SwitchReport. It replaces the definition
 * and the run, rebinds every panel and refills them with m_loading set, so their signals do not
 * count as changes. Panel edits are collected as bits in m_changes, which confirmChangesLoss reads
 * before a report is replaced or the window closes. A work file created by the new-report wizard
 * belongs to the window until it is saved, and is removed when it is replaced, saved or the window
 * is destroyed.
 */
#include "report/ui/frmRpt.h"

#include "analysis/ui/RptAnalysisCommands.h"
#include "db/DbSession.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefFolder.h"
#include "design/SaveLayout.h"
#include "design/ui/DesignCommands.h"
#include "lookup/ui/ConditionLookup.h"
#include "menu/ui/ChooseDefinitionFile.h"
#include "menu/ui/frmMnu.h"
#include "print/ui/PrintPreview.h"
#include "report/ReportRun.h"
#include "report/SortPanelRules.h"
#include "report/ui/RptDataCommands.h"
#include "report/ui/RptGrid.h"
#include "report/ui/RptPageBar.h"
#include "report/ui/RptSettingsTab.h"
#include "report/ui/RptToolBar.h"
#include "report/ui/UJkn.h"
#include "report/ui/UKei.h"
#include "report/ui/USrt.h"
#include "shell/AppObjects.h"
#include "shell/AppVersion.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/ShellDialogs.h"
#include "shell/ui/frmOptions.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvalis
{

frmRpt::frmRpt(MDIMain &main, DbSession &session, QWidget *parent)
    : QMdiSubWindow(parent), m_main(main), m_session(session), m_def(std::make_unique<ClsDatAnz>())
{
    setObjectName(QStringLiteral("frmRpt"));
    // Closing the window destroys it, and the destructor then removes a work file that was never
    // saved.
    setAttribute(Qt::WA_DeleteOnClose);
    // Always fills the main window: no frame, no caption of its own.
    setWindowFlags(Qt::FramelessWindowHint);
    m_run = std::make_unique<ReportRun>();
    // configureRun is called for each new ReportRun; FirstActivation repeats both steps.
    configureRun();
    // buildContent creates Tbar and the panels, which buildMenus then uses, so this order is
    // fixed.
    setWidget(buildContent());
    buildMenus();
    // DataCommands is kept in a member so the destructor can delete it ahead of the other
    // children.
    DataCommands = new RptDataCommands(*this, m_main.app().settings, m_session);
    new RptAnalysisCommands(*this, m_main.app().PrinterAvailable);
    // The main window consults this guard before it closes. closing is true so that the question
    // speaks of ending the program.
    m_main.addCloseGuard(this, [this] { return confirmChangesLoss(true); });
    // A dropped workbook, once connected, is a new report's source.
    connect(DataCommands, &RptDataCommands::workbookConnected, this, [this] { newReport(); });
    Tbar->installFunctionKeys(this);
}

frmRpt::~frmRpt()
{
    // The rows and the definition go before the child windows do: those
    // that read them (an analysis still being built) close first.
    emit dataReplacing();
    // Its event filter on the grid's viewports reads this window: it goes
    // while the window is still whole, not among the children deleted later.
    delete DataCommands;
    DataCommands = nullptr;
    // A new report that was never saved leaves no work file behind.
    if (!m_ownWorkFile.isEmpty())
        QFile::remove(m_ownWorkFile);
}

QWidget *frmRpt::buildContent()
{
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Tbar = new RptToolBar(content);
    layout->addWidget(Tbar);

    // Takes the focus so that a box being edited commits its value.
    m_focusSink = new QWidget(content);
    m_focusSink->setObjectName(QStringLiteral("FocusSink"));
    m_focusSink->setFocusPolicy(Qt::StrongFocus);
    // Kept off-screen at 1 × 1 pixel, so it can take the focus without being seen.
    m_focusSink->setGeometry(-100, -100, 1, 1);

    Splitter = new QSplitter(Qt::Vertical, content);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    layout->addWidget(Splitter, 1);

    TabMain = new QTabWidget(Splitter);
    TabMain->setObjectName(QStringLiteral("TabMain"));
    CondPanel = new UJkn(TabMain);
    TotalsPanel = new UKei(TabMain);
    SortPanel = new USrt(TabMain);
    Settings = new RptSettingsTab(TabMain);
    TabMain->addTab(CondPanel, tr(" 検索条件 "));
    TabMain->addTab(TotalsPanel, tr(" 集計項目 "));
    TabMain->addTab(SortPanel, tr(" 並び替え "));
    // A low pane scrolls the settings instead of cutting off their buttons.
    auto *settingsScroll = new QScrollArea(TabMain);
    settingsScroll->setObjectName(QStringLiteral("SettingsScroll"));
    settingsScroll->setWidgetResizable(true);
    settingsScroll->setFrameShape(QFrame::NoFrame);
    settingsScroll->setWidget(Settings);
    TabMain->addTab(settingsScroll, tr(" 動作設定 "));

    auto *commands = new QWidget(TabMain);
    auto *commandLayout = new QHBoxLayout(commands);
    commandLayout->setContentsMargins(0, 0, 4, 0);
    CmdShow = new QPushButton(tr("検索開始(&I)"), commands);
    CmdShow->setObjectName(QStringLiteral("CmdShow"));
    CmdClrAll = new QPushButton(tr("クリア(&C)"), commands);
    CmdClrAll->setObjectName(QStringLiteral("CmdClrAll"));
    commandLayout->addWidget(CmdShow);
    commandLayout->addWidget(CmdClrAll);
    TabMain->setCornerWidget(commands, Qt::TopRightCorner);

    auto *lower = new QWidget(Splitter);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(4, 0, 4, 0);
    lowerLayout->setSpacing(0);
    FGrid = new RptGrid(m_grid, lower);
    PageBar = new RptPageBar(lower);
    lowerLayout->addWidget(FGrid, 1);
    lowerLayout->addWidget(PageBar);
    Splitter->addWidget(TabMain);
    Splitter->addWidget(lower);
    // The splitter's own minimum, not what the tabs' contents would like:
    // the panels scroll.
    TabMain->setMinimumHeight(twipsToPixels(kSplitterMin));
    // The lower pane keeps room for the page bar plus 500 twips of grid.
    lower->setMinimumHeight(PageBar->sizeHint().height() + twipsToPixels(500));
    // Only the lower pane grows when the splitter is resized.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);

    // Changing the tab keeps the pane's height: the tabs scroll their content.
    connect(Settings, &RptSettingsTab::modeChanged, this, &frmRpt::onModeChanged);
    // These lambdas read m_def on each call, so they write to whichever definition is current
    // after a reload.
    connect(Settings, &RptSettingsTab::fontSizeChanged, this, [this](int fg) { FGrid->setFontSize(fg); });
    connect(Settings, &RptSettingsTab::recsPerPageChanged, this,
            [this](qint32 n) { m_def->RecsPerPage = n; });
    connect(Settings, &RptSettingsTab::descriptionChanged, this,
            [this](const QString &text) { m_def->Description = text; });
    connect(CondPanel, &UJkn::conditionsChanged, this, [this] {
        if (TabMain->currentIndex() == TabConditions)
            setSplitterPos(m_def->SelCount() * 336 + 620);
    });
    connect(SortPanel, &USrt::sortChanged, this, &frmRpt::onSortChanged);
    const auto layoutChanged = [this] {
        // m_loading is set for the whole of FirstActivation, so the panels' refills during a load
        // are not counted as changes.
        if (!m_loading)
            markDefinitionChanged(SortOrTotalsChanged);
    };
    // Connected after onSortChanged, so the grid has already followed the moves when the change is
    // marked.
    connect(SortPanel, &USrt::sortChanged, this, layoutChanged);
    connect(TotalsPanel, &UKei::ChgData, this, layoutChanged);
    connect(SortPanel, &USrt::reformatRequested, this, &frmRpt::reformat);
    connect(TotalsPanel, &UKei::reformatRequested, this, &frmRpt::reformat);
    // Moving a column in the grid changes the definition's order, so the totals rows are refilled.
    connect(FGrid, &RptGrid::columnMoved, this, [this] { TotalsPanel->SetGrid(); });
    connect(CmdShow, &QPushButton::clicked, this, &frmRpt::CmdShowClick);
    connect(CmdClrAll, &QPushButton::clicked, this, &frmRpt::CmdClrAllClick);
    connect(PageBar, &RptPageBar::pageRequested, this, &frmRpt::CmdPageClick);
    connect(PageBar, &RptPageBar::splitterRequested, this,
            [this](bool up) { setSplitterPos(up ? kSplitterMin : splitterLower()); });
    // The panels get the initial blank definition here; FirstActivation binds them again to each
    // new one.
    bindDefinition();
    connect(Settings, &RptSettingsTab::gridFieldsRequested, this, &frmRpt::openColumnSettings);
    CondPanel->setSettingsHandler([this](ClsDatAnz &) { return openConditionSettings(); });
    CondPanel->setLookupHandler(MakeConditionLookup(
        this, [this]() -> DbConnection & { return m_session.connection(); }, [this] { return caption(); }));
    return content;
}

void frmRpt::buildMenus()
{
    QMenu *file = Tbar->menu(QStringLiteral("FILE"));
    // Disabled entries say why in their tooltip.
    file->setToolTipsVisible(true);
    // Items whose windows are not part of the program yet stay disabled.
    auto addDisabled = [](QMenu *menu, const QString &text, const char *name) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        a->setEnabled(false);
        explainWhenDisabled(a, RptToolBar::notAvailableReason());
        return a;
    };
    QAction *menuItem = file->addAction(tr("レポートメニューを表示する(&M)..."));
    menuItem->setObjectName(QStringLiteral("MnuFileMenu"));
    connect(menuItem, &QAction::triggered, this, &frmRpt::showReportMenu);
    QAction *newItem = file->addAction(tr("新規レポートの作成(&N)..."));
    newItem->setObjectName(QStringLiteral("MnuFileNew"));
    connect(newItem, &QAction::triggered, this, &frmRpt::newReport);
    QAction *open = file->addAction(tr("レポートを指定して開く(&O)..."));
    open->setObjectName(QStringLiteral("MnuFileOpen"));
    connect(open, &QAction::triggered, this, &frmRpt::openDefinitionFile);
    QAction *saveItem = file->addAction(tr("レイアウトの保存(&S)..."));
    saveItem->setObjectName(QStringLiteral("MnuFileSave"));
    connect(saveItem, &QAction::triggered, this, &frmRpt::saveLayout);
    file->addSeparator();
    QAction *connectItem = file->addAction(tr("データベースへ接続(&I)..."));
    connectItem->setObjectName(QStringLiteral("MnuFileConnect"));
    connect(connectItem, &QAction::triggered, this, [this] { m_session.InteractiveConnection(false); });
    // "&O" belongs to opening a report in this menu.
    QAction *disconnectItem = file->addAction(tr("データベースから切断(&D)..."));
    disconnectItem->setObjectName(QStringLiteral("MnuFileDisconnect"));
    connect(disconnectItem, &QAction::triggered, this, [this] { m_session.DBLogOff(); });
    file->addSeparator();
    addDisabled(file, tr("レポートデータファイルを読み込む(&F)..."), "MnuFileLoadData");
    file->addSeparator();
    QAction *quit = file->addAction(tr("Orvalisの終了(&X)"));
    quit->setObjectName(QStringLiteral("MnuFileExit"));
    connect(quit, &QAction::triggered, &m_main, &MDIMain::JobEnd);
    // Run every time the file menu opens, because the permissions and the connection can change
    // while the window is open. It also runs once now to set the first state.
    const auto permitChange = [this, connectItem, disconnectItem, newItem, saveItem] {
        const ClsAnzini &settings = m_main.app().settings;
        const bool permitted = settings.PmsDbsChg;
        const bool connected = m_session.DbConnected();
        const QString noPermission = tr("データベース接続の変更は、設定により許可されていません。");
        const QString notConnected = tr("データベースに接続していません。");
        connectItem->setEnabled(permitted);
        connectItem->setToolTip(permitted ? QString() : noPermission);
        disconnectItem->setEnabled(permitted && connected);
        // The tooltip gives the first reason that applies: a missing permission comes before a
        // missing connection.
        disconnectItem->setToolTip(!permitted ? noPermission : !connected ? notConnected : QString());
        const bool mayCreate = settings.PmsRptCrt;
        newItem->setEnabled(mayCreate && connected);
        newItem->setToolTip(!mayCreate ? tr("新規レポートの作成は、設定により許可されていません。")
                            : !connected ? notConnected
                                         : QString());
        const bool maySave = settings.PmsRptSav;
        saveItem->setEnabled(maySave);
        saveItem->setToolTip(maySave ? QString() : noSavePermission());
        refreshSaveButton();
    };
    connect(file, &QMenu::aboutToShow, this, permitChange);
    permitChange();

    QMenu *dsp = Tbar->menu(QStringLiteral("DSP"));
    QAction *up = dsp->addAction(tr("▲画面分割位置を上に移動"));
    up->setObjectName(QStringLiteral("MnuDspUp"));
    connect(up, &QAction::triggered, this, [this] { setSplitterPos(kSplitterMin); });
    QAction *down = dsp->addAction(tr("▼画面分割位置を下に移動"));
    down->setObjectName(QStringLiteral("MnuDspDown"));
    connect(down, &QAction::triggered, this, [this] { setSplitterPos(splitterLower()); });

    QMenu *tool = Tbar->menu(QStringLiteral("TOOL"));
    QAction *options = tool->addAction(tr("設定(&P)..."));
    options->setObjectName(QStringLiteral("MnuToolOptions"));
    connect(options, &QAction::triggered, this, [this] {
        frmOptions dialog(m_main.app().settings, &m_main);
        dialog.exec();
        // The options dialog may change PmsRptSav, so the save button is refreshed afterwards.
        refreshSaveButton();
    });
    // A Linux desktop has a file manager, not one named program; each entry
    // has a letter of its own.
    QAction *outFolder = tool->addAction(tr("出力フォルダを開く(&O)..."));
    outFolder->setObjectName(QStringLiteral("MnuToolDatFolder"));
    connect(outFolder, &QAction::triggered, this, [this] { openFolder(m_main.app().settings.DatFilePath); });
    QAction *defFolder = tool->addAction(tr("定義ファイルフォルダを開く(&D)..."));
    defFolder->setObjectName(QStringLiteral("MnuToolDefFolder"));
    connect(defFolder, &QAction::triggered, this, [this] { openFolder(m_main.app().settings.DefFilePath); });

    QMenu *help = Tbar->menu(QStringLiteral("HELP"));
    QAction *manual = help->addAction(tr("Orvalisのヘルプ..."));
    manual->setObjectName(QStringLiteral("MnuHelpManual"));
    connect(manual, &QAction::triggered, this,
            [this] { ShowHelpWindow(m_main.app().settings.home() + QStringLiteral("/Orvalis.pdf"), this); });
    QAction *about = help->addAction(tr("バージョン情報..."));
    about->setObjectName(QStringLiteral("MnuHelpAbout"));
    connect(about, &QAction::triggered, this, &frmRpt::showAbout);

    Tbar->setHandler(QStringLiteral("PRN1"), [this] {
        OpenPrintPreview(this, caption(), *m_def, m_grid, m_main.app(),
                         DataCommands->loadedFiles().printList());
    });

    Tbar->setHandler(QStringLiteral("SAVE"), [this] { saveLayout(); });
    // The result buttons stay disabled until rows exist, and SAVE until a titled report is loaded
    // (see refreshSaveButton).
    setResultButtonsAllowed(false);
    Tbar->setAllowed(QStringLiteral("SAVE"), false, RptToolBar::noReportReason());
}

QString frmRpt::noSavePermission()
{
    return tr("レイアウトの保存は、設定により許可されていません。");
}

void frmRpt::refreshSaveButton()
{
    const bool titled = !m_def->Title.isEmpty();
    const bool maySave = m_main.app().settings.PmsRptSav;
    // Saving needs both a title and the permission. The tooltip names the missing title first.
    Tbar->setAllowed(QStringLiteral("SAVE"), titled && maySave,
                     !titled ? RptToolBar::noReportReason() : noSavePermission());
}

void frmRpt::newReport()
{
    const ClsAnzini &settings = m_main.app().settings;
    // Does nothing without permission or a connection, matching when the menu entry is enabled.
    if (!settings.PmsRptCrt || !m_session.DbConnected())
        return;
    // Asked before the wizard, so that a new report is never left behind.
    if (!confirmChangesLoss(false))
        return;
    // Cleared once the user has accepted the loss, so SwitchReport below does not ask a second
    // time.
    m_changes = 0;
    const QString file = RunNewReportWizard(this, m_session, 0);
    if (file.isEmpty())
        return;
    // The previous work file is removed only after the switch, once the report it held is no
    // longer shown.
    const QString previous = m_ownWorkFile;
    m_ownWorkFile = file;
    SwitchReport(file);
    // The work file goes when the program ends: until saved, it is a change.
    m_changes = NotYetSaved;
    if (!previous.isEmpty())
        QFile::remove(previous);
}

bool frmRpt::saveLayout()
{
    if (!m_main.app().settings.PmsRptSav)
        return false;
    // Moving the focus commits a value still being edited before the definition is written.
    focusSink();
    if (!RunSaveLayout(this, caption(), *m_def))
        return false;
    m_changes = 0;
    // The saved file becomes the report to reload, and the work file is no longer needed.
    piFileName = m_def->FileName;
    m_main.setWindowTitle(m_def->Title);
    Settings->TxtSetumei->setPlainText(m_def->Description);
    if (!m_ownWorkFile.isEmpty()) {
        QFile::remove(m_ownWorkFile);
        m_ownWorkFile.clear();
    }
    return true;
}

void frmRpt::openFolder(const QString &folder)
{
    // A missing folder or a failed ExploreFolder both lead to a message that gives the path.
    if (QFileInfo(folder).isDir() && ExploreFolder(folder))
        return;
    showMessage(this, QMessageBox::Warning, caption(),
                tr("フォルダを開くファイルマネージャが見つかりません。次のフォルダを開いてください。") +
                    QLatin1Char('\n') + folder);
}

QString frmRpt::caption() const
{
    return m_main.windowTitle();
}

void frmRpt::showAbout()
{
    showMessage(this, QMessageBox::Information, tr("バージョン情報"),
                appVersionText() + QLatin1Char('\n') +
                    tr("データベースのレポートを作成、実行、分析するツールです。"));
}

void frmRpt::setResultButtonsAllowed(bool allowed)
{
    // The reason depends on the title: either no report is loaded yet, or there are no rows.
    const QString reason = m_def->Title.isEmpty() ? RptToolBar::noReportReason() : RptToolBar::noRowsReason();
    for (const char *key : {"PRN1", "DSTFILE", "SELECT", "COPY", "GRAPH"})
        Tbar->setAllowed(QLatin1String(key), allowed, reason);
}

void frmRpt::explainWhenDisabled(QAction *action, const QString &reason)
{
    // The tooltip follows every later enable or disable. The action is the connection's context,
    // so the connection ends with the action.
    const auto apply = [action, reason](bool enabled) { action->setToolTip(enabled ? QString() : reason); };
    apply(action->isEnabled());
    connect(action, &QAction::enabledChanged, action, apply);
}

void frmRpt::focusSink()
{
    m_focusSink->setFocus(Qt::OtherFocusReason);
}

int frmRpt::twipsToPixels(int twips) const
{
    // A twip is 1/1440 inch: at 96 dpi, 1500 twips round to 100 pixels.
    return qRound(twips * logicalDpiY() / 1440.0);
}

int frmRpt::pixelsToTwips(int pixels) const
{
    // The inverse of twipsToPixels: at 96 dpi, 100 pixels give 1500 twips.
    return qRound(pixels * 1440.0 / logicalDpiY());
}

void frmRpt::showEvent(QShowEvent *event)
{
    QMdiSubWindow::showEvent(event);
    // Loading waits for the first show, because setSplitterPos reads the splitter's current
    // height.
    if (m_firstActivation)
        FirstActivation();
}

void frmRpt::resizeEvent(QResizeEvent *event)
{
    QMdiSubWindow::resizeEvent(event);
    // Keep the splitter within its bounds when the window shrinks.
    if (!m_firstActivation)
        setSplitterPos(splitterPos());
}

void frmRpt::showLoadError(const QString &detail)
{
    showMessage(this, QMessageBox::Critical, caption(),
                tr("定義情報が正しくありません。") + QLatin1Char('\n') +
                    tr("処理を続行することができません。") +
                    (detail.isEmpty() ? QString() : QLatin1Char('\n') + detail));
}

void frmRpt::FirstActivation()
{
    // Listeners let go of the old rows and definition before they are replaced.
    emit dataReplacing();
    m_firstActivation = false;
    m_loading = true;
    m_run = std::make_unique<ReportRun>();
    configureRun();
    m_dataLoaded = false;
    m_def = std::make_unique<ClsDatAnz>();
    m_def->FileName = piFileName;
    m_changes = 0;
    QString error;
    // An empty file name gives a blank definition. A failed load also falls back to a blank one,
    // and the error is shown afterwards.
    if (!piFileName.isEmpty() && !m_def->Load(&error)) {
        m_def = std::make_unique<ClsDatAnz>();
        showLoadError(error);
    }
    bindDefinition();
    FGrid->setFontSize(m_def->FontSizeFg);
    const bool titled = !m_def->Title.isEmpty();
    m_main.setWindowTitle(titled ? m_def->Title : appName());
    // Without a title there is no report: searching and the grid stay disabled, and the tooltip
    // says why.
    CmdShow->setEnabled(titled);
    CmdShow->setToolTip(titled ? QString() : RptToolBar::noReportReason());
    FGrid->setEnabled(titled);
    refreshSaveButton();
    ResetPanels();
    // A failure to set up the columns shows the same message, without detail.
    if (!FGrid->SetupColumns(true))
        showLoadError({});
    setResultButtonsAllowed(false);
    // Example: 4 conditions on the conditions tab give 4 × 336 + 620 = 1964 twips. Any other tab
    // gets splitterLower, which leaves about 3000 twips below for the grid.
    setSplitterPos(TabMain->currentIndex() == TabConditions ? m_def->SelCount() * 336 + 620
                                                            : splitterLower());
    m_loading = false;
    emit reportLoaded(piFileName);
    if (piShowMenu) {
        // The flag is cleared first, so the menu appears only once per request.
        piShowMenu = false;
        // After the window has finished showing: the menu is modal.
        QTimer::singleShot(0, this, &frmRpt::showReportMenu);
    }
}

void frmRpt::showReportMenu()
{
    const ReportMenuChoice choice = runReportMenu(m_main.app(), m_session, &m_main);
    // SLT with a file switches to that file, and NEW runs the wizard. Any other choice, such as a
    // cancel, does nothing.
    if (choice.mode == QLatin1String("SLT") && !choice.file.isEmpty())
        SwitchReport(choice.file);
    else if (choice.mode == QLatin1String("NEW"))
        newReport();
}

void frmRpt::markDefinitionChanged(DefinitionChange change)
{
    // Changes are bits, so OR keeps every kind recorded until a save or a reload clears them.
    m_changes |= change;
}

bool frmRpt::confirmChangesLoss(bool closing)
{
    if (m_changes == 0)
        return true;
    QString changed;
    const std::pair<DefinitionChange, QString> kinds[] = {
        {SortOrTotalsChanged, tr("並び替えまたは集計項目が変更されています。")},
        {ColumnsChanged, tr("表項目の一覧設定が変更されています。")},
        {ConditionsChanged, tr("検索条件の設定が変更されています。")},
        {AnalysisSettingsChanged, tr("クロス集計またはランキングの設定が変更されています。")},
        {NotYetSaved, tr("新しいレポートは、まだ保存されていません。")},
    };
    // Each bit that is set adds its line, in the order of the table above.
    for (const auto &[kind, text] : kinds)
        if (m_changes & kind)
            changed += text + QLatin1Char('\n');
    // Without save permission, the only choices are to lose the changes (Ok) or to cancel.
    if (!m_main.app().settings.PmsRptSav)
        return showMessage(this, QMessageBox::Question, caption(),
                           changed +
                               (closing ? tr("終了すると、この変更は失われます。よろしいですか？")
                                        : tr("別のレポートを開くと、この変更は失われます。よろしいですか？")),
                           QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
    const QMessageBox::StandardButton answer =
        showMessage(this, QMessageBox::Question, caption(),
                    changed + (closing ? tr("終了する前に、レイアウトを保存しますか？")
                                       : tr("別のレポートを開く前に、レイアウトを保存しますか？")),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Save)
        return saveLayout(); // a cancelled save keeps the report open
    return answer == QMessageBox::Discard;
}

void frmRpt::SwitchReport(const QString &fileName)
{
    if (!confirmChangesLoss(false))
        return;
    piFileName = fileName;
    // The grid is cut to one row before FirstActivation replaces the definition it shows.
    m_grid.setRows(1);
    FirstActivation();
}

void frmRpt::bindDefinition()
{
    FGrid->setDefinition(m_def.get());
    CondPanel->setDefinition(m_def.get());
    TotalsPanel->setDefinition(m_def.get());
    SortPanel->setDefinition(m_def.get());
}

void frmRpt::ResetPanels()
{
    CondPanel->Build(true);
    TotalsPanel->SetGrid();
    SortPanel->Rebuild();
    Settings->loadFrom(*m_def);
    // Column settings need at least one column.
    Settings->CmdGridFld->setEnabled(m_def->ColCount() > 0);
    ShowCounts();
}

void frmRpt::onSortChanged(const QList<ColumnMove> &moves)
{
    // The panel has moved the definition's columns; the grid follows.
    if (!moves.isEmpty()) {
        // The moves are applied in the order given, each against the grid as the previous moves
        // left it.
        for (const ColumnMove &move : moves)
            m_grid.moveColumn(move.from, move.to);
        FGrid->relayout();
    }
    // Refilled in every case, even with no moves, because the sort records have changed.
    TotalsPanel->SetGrid();
}

void frmRpt::onModeChanged(int mode)
{
    // The mode is stored even during a load. Only the splitter is left for FirstActivation to
    // place.
    m_def->Mode = static_cast<qint16>(mode);
    if (!m_loading)
        setSplitterPos(splitterPos());
}

int frmRpt::splitterPos() const
{
    const QList<int> sizes = Splitter->sizes();
    // The result is in twips. Before the splitter has any sizes, it is kSplitterMin.
    return sizes.isEmpty() ? kSplitterMin : pixelsToTwips(sizes.constFirst());
}

int frmRpt::splitterLower() const
{
    // Leaves 3000 twips below the top pane. On a low window this can fall below kSplitterMin, and
    // setSplitterPos then raises it.
    return pixelsToTwips(Splitter->height()) - 3000;
}

void frmRpt::setSplitterPos(int twips)
{
    const int total = Splitter->height();
    const int pageBar = PageBar->sizeHint().height();
    // At least the minimum; the grid keeps room for a few rows and the page bar.
    const int maxTop = total - twipsToPixels(500) - pageBar - Splitter->handleWidth();
    // The request is first raised to kSplitterMin. The cap for the grid's room applies only when
    // it exceeds that minimum, so on a very low window the minimum wins.
    int top = std::max(twipsToPixels(std::max(twips, kSplitterMin)), twipsToPixels(kSplitterMin));
    if (maxTop > twipsToPixels(kSplitterMin))
        top = std::min(top, maxTop);
    // The lower pane gets what remains after the handle, and never less than 0.
    Splitter->setSizes({top, std::max(0, total - top - Splitter->handleWidth())});
}

void frmRpt::openDefinitionFile()
{
    const ChosenDefinitionFile chosen = ChooseDefinitionFile(this, definitionFolder());
    // SwitchReport still asks about unsaved changes, so cancelling that question keeps the current
    // report.
    if (chosen.ok)
        SwitchReport(chosen.path);
}

} // namespace orvalis
