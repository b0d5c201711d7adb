// The report window against a real SQLite file made by the test: running,
// paging, totals, required values, cancelling, formula conditions, column
// moves and frozen columns, offscreen.
#include "ReportWindowFixture.h"
#include "db/DbSession.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "definition/DefFolder.h"
#include "formula/MdlCalc.h"
#include "menu/ui/ChooseDefinitionFile.h"
#include "menu/ui/frmMnu.h"
#include "report/ColumnDrag.h"
#include "report/GridTable.h"
#include "report/ReportRun.h"
#include "report/RptLayoutRules.h"
#include "report/ui/GridFont.h"
#include "report/ui/GridModel.h"
#include "report/ui/GridView.h"
#include "report/ui/RptGrid.h"
#include "report/ui/RptPageBar.h"
#include "report/ui/RptSettingsTab.h"
#include "report/ui/RptToolBar.h"
#include "report/ui/UJkn.h"
#include "report/ui/UKei.h"
#include "report/ui/frmRpt.h"
#include "shell/AppObjects.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/frmRunning.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

using namespace orvalis;

namespace
{

// This is the table name that every definition and condition in this file uses.
const QString T = QStringLiteral("T");

// Columns GRP, SUB, ID, AMT over table T (45 rows: ID 1..45, GRP A for
// 1..20, B for 21..35, C for 36..45; SUB x for odd IDs, y for even; AMT = ID).
ClsDatAnz tableDefinition(qint16 mode)
{
    ClsDatAnz def;
    def.Title = QStringLiteral("テスト一覧");
    def.TableName = T;
    def.Mode = mode;
    // At 20 rows a page, the 45 rows make three pages of 20, 20 and 5.
    def.RecsPerPage = 20;
    def.MaxRecs = 0;
    addFieldColumn(def, T, QStringLiteral("GRP"), QStringLiteral("STRING"), QStringLiteral("区分"));
    // The underscore in the caption becomes a line break in the heading, shown as "小\r\n区分".
    addFieldColumn(def, T, QStringLiteral("SUB"), QStringLiteral("STRING"), QStringLiteral("小_区分"));
    addFieldColumn(def, T, QStringLiteral("ID"), QStringLiteral("INTEGER"), QStringLiteral("番号"));
    addFieldColumn(def, T, QStringLiteral("AMT"), QStringLiteral("INTEGER"), QStringLiteral("金額"));
    return def;
}

// The helper adds an ascending sort on one field of T, with its grouping and total flags as given.
void addSort(ClsDatAnz &def, const QString &field, bool group, bool total)
{
    ClsDatAnzSrt s;
    s.TblName = T;
    s.SrcName = field;
    s.SortTyp = 1;
    s.Grouping = group;
    s.Total = total;
    def.AddSrtInfo(0, s);
}

// The helper builds a condition whose caption is the field name itself; v1 and v2 become the
// condition's default values.
ClsDatAnzSel condition(const QString &table, const QString &field, const QString &fldType, qint16 kind,
                       const QString &v1, const QString &v2 = {})
{
    ClsDatAnzSel s;
    s.TblName = table;
    s.SrcName = field;
    s.DspName = field;
    s.FldType = fldType;
    s.SelKind = kind;
    s.DftValue1 = v1;
    s.DftValue2 = v2;
    return s;
}

// Texts of one grid column, rows 1 to the last.
QStringList column(const GridTable &grid, int col)
{
    QStringList out;
    for (int r = 1; r < grid.Rows(); ++r)
        out << grid.TextMatrix(r, col);
    return out;
}

// The helper returns the numbers from to to as texts, in ascending order and including both ends.
QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

// Answers the first context menu that opens with the item of that caption.
void chooseMenuItem(const QString &caption)
{
    // The 50 ms timer fires inside the event loop of the menu that the following sendEvent opens.
    // The helper must therefore be called before that event, because sendEvent does not return
    // while the menu is open. The menu is closed even when no item matches, and a failed QVERIFY
    // only leaves the lambda.
    QTimer::singleShot(50, [caption] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *a : menu->actions())
            if (a->text() == caption) {
                menu->setActiveAction(a);
                a->trigger();
            }
        menu->close();
    });
}

} // namespace

class ReportWindowTest : public QObject, protected test::ReportWindowFixture
{
    Q_OBJECT

private:
    QString m_db;

    // A failed save only logs its message, and the path is returned either way.
    QString saveDefinition(ClsDatAnz &def, const QString &name)
    {
        const QString path = m_home.filePath(name + QStringLiteral(".azd"));
        const DefSaveResult saved = def.Save(path);
        if (!saved)
            qWarning() << saved.message;
        return path;
    }

    frmRpt *open(ClsDatAnz &def, const QString &name) { return openReportWindow(saveDefinition(def, name)); }

    void closeAll() { m_main->mdiArea()->closeAllSubWindows(); }

private slots:
    void initTestCase()
    {
        QVERIFY(useHome());
        m_db = m_home.filePath(QStringLiteral("data.db"));
        {
            test::SqliteFill fill(m_db);
            QVERIFY(fill.ok());
            QSqlQuery q(fill.db());
            // One transaction covers the 45 inserts and both bulk statements, instead of a commit
            // after each statement.
            fill.db().transaction();
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (ID INTEGER, GRP TEXT, SUB TEXT, AMT INTEGER)")));
            for (int id = 1; id <= 45; ++id) {
                // GRP is A for IDs 1 to 20, B for 21 to 35 and C for 36 to 45; SUB is x for odd
                // IDs and y for even ones.
                const char *grp = id <= 20 ? "A" : id <= 35 ? "B" : "C";
                QVERIFY(q.exec(QStringLiteral("INSERT INTO T VALUES (%1, '%2', '%3', %1)")
                                   .arg(id)
                                   .arg(QLatin1String(grp))
                                   .arg(id % 2 ? QStringLiteral("x") : QStringLiteral("y"))));
            }
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE MANY (ID INTEGER)")));
            QVERIFY(q.exec(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                          "WHERE x < 20000) INSERT INTO MANY SELECT x FROM n")));
            // Works for minutes before its one row, unless stopped.
            QVERIFY(q.exec(
                QStringLiteral("CREATE VIEW SLOW AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                               "SELECT x + 1 FROM n WHERE x < 4000000000) SELECT SUM(x) AS S FROM n")));
            fill.db().commit();
        }

        QVERIFY(startApplication(QStringLiteral("Provider=SQLite;Data Source=") + m_db));
    }

    // The sub-windows are closed first, then the main window is destroyed, then the session.
    void cleanupTestCase()
    {
        closeAll();
        m_main.reset();
        m_session.reset();
    }

    void cleanup() { closeAll(); }

    void firstActivationShowsTheReport()
    {
        ClsDatAnz def = tableDefinition(1);
        frmRpt *w = open(def, QStringLiteral("first"));
        QCOMPARE(m_main->windowTitle(), QStringLiteral("テスト一覧"));
        QVERIFY(w->CmdShow->isEnabled());
        QCOMPARE(w->TabMain->count(), 4);
        QCOMPARE(w->TabMain->tabText(0), QStringLiteral(" 検索条件 "));
        QCOMPARE(w->TabMain->tabText(3), QStringLiteral(" 動作設定 "));
        QVERIFY(w->Settings->OptExeMode[0]->isChecked());
        // Cols is 5: the four fields plus grid column 0.
        QCOMPARE(w->grid().Cols(), 5);
        QCOMPARE(w->grid().TextMatrix(0, 2), QStringLiteral("小\r\n区分"));
        // The column key is the caption, 区分, and not the field name.
        QCOMPARE(w->grid().ColKey(1), QStringLiteral("区分"));
        QVERIFY(!w->resultButtonsAllowed());
        QCOMPARE(w->PageBar->LblCount->text(), QStringLiteral("該当件数: "));
        // The window fills the main window.
        QVERIFY(w->isMaximized());

        // A definition without a title: "Orvalis", no run.
        ClsDatAnz untitled = tableDefinition(1);
        untitled.Title.clear();
        w->SwitchReport(saveDefinition(untitled, QStringLiteral("untitled")));
        QCOMPARE(m_main->windowTitle(), QStringLiteral("Orvalis"));
        QVERIFY(!w->CmdShow->isEnabled());
    }

    void functionKeysActLikeTheirEnabledButtons()
    {
        ClsDatAnz def = tableDefinition(1);
        frmRpt *w = open(def, QStringLiteral("fkeys"));
        // The main window must be active, because the function keys are its shortcuts and keyClick
        // sends to it.
        m_main->activateWindow();
        QApplication::setActiveWindow(m_main.get());
        QStringList shown;
        // A toolbar menu is modal while it is open: note it and close it. The
        // poll lives through the whole test so that a menu that opens late on
        // a loaded machine is still seen and closed.
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                shown << popup->objectName();
                popup->close();
            }
        });
        poll.start();
        // The helper presses one key and waits. For a key that opens a menu, it waits until the
        // poll has recorded and closed that menu and the popup has gone. For any other key, it
        // allows 200 ms for something unexpected to appear.
        const auto pressAndRecord = [&](Qt::Key key, bool opensMenu) {
            const qsizetype before = shown.size();
            // A closed menu may leave no window active for a moment; the
            // keys are the main window's shortcuts.
            QApplication::setActiveWindow(m_main.get());
            QTRY_VERIFY_WITH_TIMEOUT(m_main->isActiveWindow(), 10000);
            QTest::keyClick(m_main.get(), key);
            if (opensMenu) {
                QTRY_COMPARE_WITH_TIMEOUT(shown.size(), before + 1, 10000);
                // The menu's own event loop ends after it closed; a key sent
                // before that would reach the closing menu, not the window.
                QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 10000);
                QTest::qWait(100);
            } else
                QTest::qWait(200);
        };
        // The object names let the poll record which of the two menus opened.
        w->Tbar->menu(QStringLiteral("TOOL"))->setObjectName(QStringLiteral("TOOL"));
        w->Tbar->menu(QStringLiteral("FILE"))->setObjectName(QStringLiteral("FILE"));
        // F7 must open the TOOL menu and F1 the FILE menu, in that order, as the comparison below
        // checks.
        pressAndRecord(Qt::Key_F7, true);
        pressAndRecord(Qt::Key_F1, true);
        // F2 (print) does nothing while its button is disabled: no rows yet.
        QVERIFY(!w->Tbar->button(QStringLiteral("PRN1"))->isEnabled());
        pressAndRecord(Qt::Key_F2, false);
        QCOMPARE(shown, (QStringList{QStringLiteral("TOOL"), QStringLiteral("FILE")}));
        QVERIFY(!QApplication::activeModalWidget());
        closeAll();
    }

    void fileMenuOpensAnotherDefinitionAndModeOptionSwitches()
    {
        ClsDatAnz first = tableDefinition(1);
        frmRpt *w = open(first, QStringLiteral("menu1"));
        ClsDatAnz second = tableDefinition(2);
        second.Title = QStringLiteral("二番目");
        const QString path = saveDefinition(second, QStringLiteral("menu2"));
        QString startFolder;
        // The chooser is replaced by a lambda that notes the start folder and returns menu2.azd as
        // if the user had picked it.
        setDefinitionFileChooser([&](const QString &folder) {
            startFolder = folder;
            return ChosenDefinitionFile{true, QStringLiteral("menu2.azd"), path};
        });
        QAction *open =
            w->Tbar->menu(QStringLiteral("FILE"))->findChild<QAction *>(QStringLiteral("MnuFileOpen"));
        QVERIFY(open);
        open->trigger();
        setDefinitionFileChooser({});
        QCOMPARE(startFolder, definitionFolder());
        QCOMPARE(m_main->windowTitle(), QStringLiteral("二番目"));
        QCOMPARE(w->definition().FileName, path);
        // Analysis mode in the file: the page size box is off until search mode is chosen.
        QVERIFY(w->Settings->OptExeMode[1]->isChecked());
        QVERIFY(!w->Settings->TxtRecsPerPage->isEnabled());
        w->Settings->OptExeMode[0]->click();
        QCOMPARE(w->definition().Mode, qint16(1));
        QVERIFY(w->Settings->TxtRecsPerPage->isEnabled());
        // Creating and saving layouts are permitted and a database is connected.
        for (const char *name : {"MnuFileNew", "MnuFileSave"})
            QVERIFY(w->Tbar->menu(QStringLiteral("FILE"))
                        ->findChild<QAction *>(QLatin1String(name))
                        ->isEnabled());
        QVERIFY(!w->Tbar->button(QStringLiteral("PRN1"))->isEnabled());
        // Reading report data files is there.
        QVERIFY(w->Tbar->menu(QStringLiteral("FILE"))
                    ->findChild<QAction *>(QStringLiteral("MnuFileLoadData"))
                    ->isEnabled());
    }

    void reportMenuSwitchesToTheChosenReport()
    {
        ClsDatAnz first = tableDefinition(1);
        first.Title = QStringLiteral("一番目");
        frmRpt *w = open(first, QStringLiteral("menu-a"));
        ClsDatAnz second = tableDefinition(1);
        second.Title = QStringLiteral("メニューから");
        const QString path = saveDefinition(second, QStringLiteral("menu-b"));
        QString shownFolder;
        // The modal menu is answered as a user would: pick the report, close.
        QTimer::singleShot(0, this, [&] {
            auto *menu = qobject_cast<frmMnu *>(QApplication::activeModalWidget());
            QVERIFY(menu);
            shownFolder = menu->piFolder;
            menu->poMode = QStringLiteral("SLT");
            menu->poSltFile = path;
            menu->accept();
        });
        QAction *item =
            w->Tbar->menu(QStringLiteral("FILE"))->findChild<QAction *>(QStringLiteral("MnuFileMenu"));
        QVERIFY(item->isEnabled());
        item->trigger();
        // The menu opens on the definition folder from the application settings.
        QCOMPARE(shownFolder, m_main->app().settings.DefFilePath);
        QCOMPARE(w->definition().FileName, path);
        QCOMPARE(m_main->windowTitle(), QStringLiteral("メニューから"));
        closeAll();
    }

    void runWithNoRows()
    {
        ClsDatAnz def = tableDefinition(1);
        // No row has GRP Z, so the run finds nothing.
        def.AddSelInfo(0,
                       condition(T, QStringLiteral("GRP"), QStringLiteral("STRING"), 3, QStringLiteral("Z")));
        frmRpt *w = open(def, QStringLiteral("norows"));
        MessageCapture messages;
        w->CmdShow->click();
        QVERIFY(messages.messages.isEmpty());
        QCOMPARE(w->grid().Rows(), 1);
        QCOMPARE(w->PageBar->LblCount->text(), QStringLiteral("該当件数: 0"));
        // With no rows there is no page label and every paging button stays off.
        QCOMPARE(w->PageBar->LblPage->text(), QString());
        for (QPushButton *b : w->PageBar->CmdPage)
            QVERIFY(!b->isEnabled());
        QVERIFY(!w->resultButtonsAllowed());
    }

    void searchModePagesThroughFortyFiveRows()
    {
        ClsDatAnz def = tableDefinition(1);
        // The ascending sort on ID makes each page a plain run of IDs, so pages can be compared
        // with numbers().
        addSort(def, QStringLiteral("ID"), false, false);
        frmRpt *w = open(def, QStringLiteral("pages"));
        MessageCapture messages;
        w->CmdShow->click();
        QVERIFY(messages.messages.isEmpty());
        RptPageBar *bar = w->PageBar;
        // Page 1 comes before the count: until it arrives the labels say
        // that it is being counted, never another number.
        if (bar->LblCount->text() != QStringLiteral("該当件数: 45")) {
            QCOMPARE(bar->LblCount->text(), QStringLiteral("該当件数: 件数を数えています..."));
            QCOMPARE(bar->LblPage->text(), QStringLiteral("1/… ページを表示"));
        }
        QTRY_COMPARE(bar->LblCount->text(), QStringLiteral("該当件数: 45"));
        QCOMPARE(bar->LblPage->text(), QStringLiteral("1/3 ページを表示"));
        QCOMPARE(bar->CmdPage[0]->text(), QStringLiteral("<前の20件"));
        QCOMPARE(bar->CmdPage[1]->text(), QStringLiteral("次の20件>"));
        QVERIFY(!bar->CmdPage[0]->isEnabled());
        QVERIFY(!bar->CmdPage[2]->isEnabled());
        QVERIFY(bar->CmdPage[1]->isEnabled());
        QVERIFY(bar->CmdPage[3]->isEnabled());
        QCOMPARE(column(w->grid(), 3), numbers(1, 20));
        QVERIFY(w->resultButtonsAllowed());

        // Each step holds the button pressed, the label expected, the first and last ID on the
        // page, and whether the previous pair (buttons 0 and 2) and the next pair (buttons 1 and
        // 3) are enabled.
        struct Step {
            int button;
            QString label;
            int first, last;
            bool prev, next;
        };
        // The steps go from page 1 to the last page, one back, to the first, and then forward
        // twice, checking both ends of the range.
        const Step steps[] = {
            {3, QStringLiteral("3/3 ページを表示"), 41, 45, true, false}, // ▼|
            {0, QStringLiteral("2/3 ページを表示"), 21, 40, true, true},  // <前の20件
            {2, QStringLiteral("1/3 ページを表示"), 1, 20, false, true},  // |▲
            {1, QStringLiteral("2/3 ページを表示"), 21, 40, true, true},  // 次の20件>
            {1, QStringLiteral("3/3 ページを表示"), 41, 45, true, false},
        };
        for (const Step &s : steps) {
            bar->CmdPage[s.button]->click();
            QCOMPARE(bar->LblPage->text(), s.label);
            QCOMPARE(column(w->grid(), 3), numbers(s.first, s.last));
            QCOMPARE(bar->CmdPage[0]->isEnabled(), s.prev);
            QCOMPARE(bar->CmdPage[2]->isEnabled(), s.prev);
            QCOMPARE(bar->CmdPage[1]->isEnabled(), s.next);
            QCOMPARE(bar->CmdPage[3]->isEnabled(), s.next);
        }
        QVERIFY(messages.messages.isEmpty());

        // Clearing releases the record set: paging then says so.
        w->CmdClrAll->click();
        QCOMPARE(w->grid().Rows(), 1);
        QVERIFY(!w->dataLoaded());
        QVERIFY(!w->resultButtonsAllowed());
        // The buttons are disabled after a clear, so paging is called directly to reach the
        // refusal message.
        w->CmdPageClick(1);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(
            messages.messages.at(0).text,
            QStringLiteral("データ接続していません。\n[検索開始ボタン]を押し、再読込みする必要があります。"));
        for (QPushButton *b : bar->CmdPage)
            QVERIFY(!b->isEnabled());
    }

    void analysisModeTotalsTwoLevels()
    {
        ClsDatAnz def = tableDefinition(2);
        // Column 4 is AMT, the only summed column.
        def.ColInfo(4)->ToTalFlg = 1;
        // GRP is grouped and totalled and SUB is totalled inside it, which gives two levels of
        // subtotals.
        addSort(def, QStringLiteral("GRP"), true, true);
        addSort(def, QStringLiteral("SUB"), false, true);
        frmRpt *w = open(def, QStringLiteral("totals"));
        MessageCapture messages;
        w->CmdShow->click();
        QVERIFY(messages.messages.isEmpty());
        const GridTable &g = w->grid();
        QCOMPARE(w->PageBar->LblCount->text(), QStringLiteral("該当件数: 45"));
        QCOMPARE(w->PageBar->LblPage->text(), QString());
        QCOMPARE(w->PageBar->CmdPage[0]->text(), QString());
        for (QPushButton *b : w->PageBar->CmdPage)
            QVERIFY(!b->isEnabled());
        QVERIFY(!w->run().isOpen()); // analysis mode releases the record set

        const int last = g.Rows() - 1;
        QVERIFY(g.isTotalRow(last));
        QCOMPARE(g.TextMatrix(last, 1), QStringLiteral("【総計】"));
        // The sum of AMT over IDs 1 to 45 is 45 * 46 / 2 = 1035.
        QCOMPARE(g.TextMatrix(last, 4), QStringLiteral("1035"));
        QCOMPARE(g.rowBackColor(last), qRgb(255, 255, 0));
        QCOMPARE(g.rowForeColor(last), qRgb(0, 0, 255));

        int level0 = 0, level1 = 0;
        // The lower level is painted with the tooltip base colour, read here from the palette
        // rather than fixed.
        const QRgb tip = QToolTip::palette().color(QPalette::ToolTipBase).rgb();
        for (int r = 1; r < last; ++r) {
            if (!g.isTotalRow(r))
                continue;
            if (g.rowLevel(r) == 1) { // group totals of GRP
                ++level0;
                QCOMPARE(g.rowBackColor(r), qRgb(192, 255, 192));
                QCOMPARE(g.rowForeColor(r), qRgb(0, 0, 255));
                // Group A covers IDs 1 to 20, so its sum is 210.
                if (g.TextMatrix(r, 1) == QLatin1String("A"))
                    QCOMPARE(g.TextMatrix(r, 4), QStringLiteral("210"));
            } else {
                ++level1;
                QCOMPARE(g.rowBackColor(r), tip);
                QCOMPARE(g.rowForeColor(r), qRgb(0, 0, 0));
            }
        }
        // There are 3 GRP totals and 6 SUB totals, one for x and one for y inside each of the
        // three groups.
        QCOMPARE(level0, 3);
        QCOMPARE(level1, 6);
    }

    void requiredRangeWithOnlyTheFirstValueStopsBeforeTheQuery()
    {
        ClsDatAnz def = tableDefinition(1);
        ClsDatAnzSel range =
            condition(T, QStringLiteral("ID"), QStringLiteral("INTEGER"), 0, QStringLiteral("1"));
        range.DspName = QStringLiteral("番号");
        // HisInpFlg makes the condition required, and the range has only its first value, which is
        // what triggers the refusal.
        range.HisInpFlg = true;
        def.AddSelInfo(0, range);
        frmRpt *w = open(def, QStringLiteral("required"));
        // Starting on the settings tab shows that the refusal switches back to the conditions tab.
        w->TabMain->setCurrentIndex(frmRpt::TabSettings);
        MessageCapture messages;
        w->CmdShow->click();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).text, QStringLiteral("番号は、必ず入力してください。"));
        QCOMPARE(messages.messages.at(0).icon, QMessageBox::Warning);
        QCOMPARE(messages.messages.at(0).title, QStringLiteral("テスト一覧"));
        QVERIFY(w->run().sql().isEmpty()); // no statement was run
        QCOMPARE(w->TabMain->currentIndex(), int(frmRpt::TabConditions));
    }

    void notConnectedIsRefused()
    {
        ClsDatAnz def = tableDefinition(1);
        // This session is never connected, so the run must refuse before reading.
        DbSession offline;
        // The window is built by hand instead of through the fixture so that it uses the offline
        // session; the file name is set before the window is shown.
        auto *w = new frmRpt(*m_main, offline);
        w->piFileName = saveDefinition(def, QStringLiteral("offline"));
        m_main->mdiArea()->addSubWindow(w);
        w->showMaximized();
        MessageCapture messages;
        w->CmdShow->click();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).text, QStringLiteral("データベースへ接続してください。"));
        closeAll();
    }

    void cancelBeforeTheFirstRowLeavesTheGridEmpty()
    {
        ClsDatAnz def;
        def.Title = QStringLiteral("遅い");
        def.TableName = QStringLiteral("SLOW");
        def.Mode = 2;
        def.MaxRecs = 0;
        addFieldColumn(def, QStringLiteral("SLOW"), QStringLiteral("S"), QStringLiteral("INTEGER"));
        frmRpt *w = open(def, QStringLiteral("slow"));
        MessageCapture messages;
        bool sawLoading = false;
        // The 300 ms timer fires while the slow view is still being read, checks the loading
        // message and cancels.
        QTimer::singleShot(300, [&] {
            auto *dialog = qobject_cast<frmRunning *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            sawLoading = dialog->message() == QStringLiteral("データ読込中... 　しばらくお待ちください。");
            dialog->findChild<QPushButton *>(QStringLiteral("CmdCancel"))->click();
        });
        QElapsedTimer timer;
        timer.start();
        w->CmdShow->click();
        // The view needs minutes before its one row, so ending within 5 seconds shows that the
        // cancel stopped the query itself.
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(sawLoading);
        QVERIFY(messages.messages.isEmpty());
        QCOMPARE(w->grid().Rows(), 1);
        QVERIFY(w->run().wasCancelled());
    }

    void cancelDuringTheFillKeepsTheRowsSoFar()
    {
        ClsDatAnz def;
        def.Title = QStringLiteral("多い");
        def.TableName = QStringLiteral("MANY");
        def.Mode = 2;
        def.MaxRecs = 0;
        addFieldColumn(def, QStringLiteral("MANY"), QStringLiteral("ID"), QStringLiteral("INTEGER"));
        frmRpt *w = open(def, QStringLiteral("many"));
        MessageCapture messages;
        QString fillMessage;
        // A report with rows read means the fill has started. The empty-message guard clicks
        // Cancel only once, and the fill message is kept to tell it apart from the loading
        // message.
        const auto link = connect(&w->run(), &ReportRun::progress, this, [&](qint64 row, qint64) {
            auto *dialog = qobject_cast<frmRunning *>(QApplication::activeModalWidget());
            if (row > 0 && dialog && fillMessage.isEmpty()) {
                fillMessage = dialog->message();
                dialog->findChild<QPushButton *>(QStringLiteral("CmdCancel"))->click();
            }
        });
        w->CmdShow->click();
        disconnect(link);
        QCOMPARE(fillMessage, QStringLiteral("表を作成中...  しばらくお待ちください。"));
        QVERIFY(w->run().wasCancelled());
        QVERIFY(w->grid().Rows() > 1);
        QVERIFY(w->grid().Rows() < 20001);
        // The rows already filled are kept, starting with the row that holds ID 1.
        QCOMPARE(w->grid().TextMatrix(1, 1), QStringLiteral("1"));
        QVERIFY(w->resultButtonsAllowed());
    }

    void formulaConditionLowersTheCount()
    {
        ClsDatAnz def = tableDefinition(2);
        // The formula refers to AMT by its caption 金額, and DBL becomes grid column 5.
        addFormulaColumn(def, QStringLiteral("DBL"), SplitFormula(QStringLiteral("{金額}*2")),
                         QStringLiteral("NUMBER"), QStringLiteral("倍額"));
        def.AddSelInfo(
            0, condition({}, QStringLiteral("DBL"), QStringLiteral("NUMBER"), 2, QStringLiteral("60")));
        frmRpt *w = open(def, QStringLiteral("formula"));
        MessageCapture messages;
        w->CmdShow->click();
        QVERIFY(messages.messages.isEmpty());
        QCOMPARE(w->PageBar->LblCount->text(), QStringLiteral("該当件数: 16"));
        QCOMPARE(w->grid().Rows(), 17);
        QCOMPARE(column(w->grid(), 5).constFirst(), QStringLiteral("60"));
    }

    void columnMovedByDroppingItsHeading()
    {
        ClsDatAnz def = tableDefinition(1);
        frmRpt *w = open(def, QStringLiteral("move"));
        QHeaderView *header = w->FGrid->view()->horizontalHeader();
        // modelCol maps a grid column to its header section, so the drop point lies 5 px inside
        // the heading of column 1.
        const int target = w->FGrid->model()->modelCol(1);
        const QPoint pos(header->sectionViewportPosition(target) + 5, header->height() / 2);
        // The dragged data names grid column 3, which is ID.
        std::unique_ptr<QMimeData> data(MakeColumnMimeData(3)); // ID
        QDragEnterEvent enter(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        ClsDatAnz &d = w->definition();
        // After the drop, ID takes place 1, and GRP and SUB move to places 2 and 3.
        QCOMPARE(d.ColInfo(3)->Position, qint16(1));
        QCOMPARE(d.ColInfo(1)->Position, qint16(2));
        QCOMPARE(d.ColInfo(2)->Position, qint16(3));
        QCOMPARE(w->grid().TextMatrix(0, 1), QStringLiteral("番号"));
        // colData keeps the definition's column number for the moved heading.
        QCOMPARE(w->grid().colData(1), qint64(3));
        // The totals panel lists the columns in the new order.
        QCOMPARE(w->TotalsPanel->table()->item(0, UKei::ColField)->text(), QStringLiteral("番号"));

        // The rows follow the new order.
        MessageCapture messages;
        w->CmdShow->click();
        QCOMPARE(w->grid().TextMatrix(1, 1), QStringLiteral("1"));
        QCOMPARE(w->grid().TextMatrix(1, 2), QStringLiteral("A"));
    }

    void headingDroppedBetweenTwoConditionRows()
    {
        ClsDatAnz def = tableDefinition(1);
        def.AddSelInfo(0, condition(T, QStringLiteral("GRP"), QStringLiteral("STRING"), 3, {}));
        def.AddSelInfo(0, condition(T, QStringLiteral("SUB"), QStringLiteral("STRING"), 3, {}));
        frmRpt *w = open(def, QStringLiteral("conddrop"));
        UJkn *panel = w->CondPanel;
        QComboBox *second = panel->CmbJkn(2);
        QVERIFY(second);
        // The drop point lies 4 px inside the combo box of condition row 2, so the new condition
        // goes in before it.
        const QPoint pos = second->mapTo(panel, QPoint(4, second->height() / 2));
        std::unique_ptr<QMimeData> data(MakeColumnMimeData(3)); // ID
        QDragEnterEvent enter(pos, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &enter);
        QDropEvent drop(pos, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(panel, &drop);
        const ClsDatAnz &d = w->definition();
        // The dropped ID condition becomes condition 2, between GRP and SUB, and the panel grows
        // to three rows.
        QCOMPARE(d.SelCount(), qint16(3));
        QCOMPARE(d.SelInfo(1)->SrcName, QStringLiteral("GRP"));
        QCOMPARE(d.SelInfo(2)->SrcName, QStringLiteral("ID"));
        QCOMPARE(d.SelInfo(3)->SrcName, QStringLiteral("SUB"));
        QCOMPARE(panel->RowCount(), 3);
    }

    void draggedColumnWidthIsRoundedToCharacterUnits()
    {
        ClsDatAnz def = tableDefinition(1);
        frmRpt *w = open(def, QStringLiteral("width"));
        QHeaderView *header = w->FGrid->view()->horizontalHeader();
        const int section = w->FGrid->model()->modelCol(3);
        // The press lands on the last pixel of the ID heading, where the resize handle is, and the
        // move drags it 37 px to the right.
        const int edge = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        QMouseEvent move(QEvent::MouseMove, QPointF(edge + 37, y),
                         header->viewport()->mapToGlobal(QPointF(edge + 37, y)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 37, y));
        QTest::qWait(20);
        const int width = w->definition().ColInfo(3)->Width;
        QVERIFY(width != 1440); // the drag changed it
        const double unit = CharWidth();
        // A width made of whole character units is unchanged by rounding, and the grid shows the
        // same width as the definition.
        QCOMPARE(roundColumnWidth(width, unit), width); // already whole units
        QCOMPARE(w->grid().colWidth(3), width);
    }

    void draggedRowHeightGoesToEveryDataRow()
    {
        ClsDatAnz def = tableDefinition(1);
        frmRpt *w = open(def, QStringLiteral("height"));
        MessageCapture messages;
        w->CmdShow->click();
        QHeaderView *rows = w->FGrid->view()->verticalHeader();
        const int header = w->grid().rowHeight(0);
        // The drag starts on the lower edge of the first data row's header and moves it 12 px
        // down.
        const int edge = rows->sectionViewportPosition(0) + rows->sectionSize(0) - 1;
        const int x = rows->width() / 2;
        QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, QPoint(x, edge));
        QMouseEvent move(QEvent::MouseMove, QPointF(x, edge + 12),
                         rows->viewport()->mapToGlobal(QPointF(x, edge + 12)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(rows->viewport(), &move);
        QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, QPoint(x, edge + 12));
        QTest::qWait(20);
        QCOMPARE(w->definition().RowHeight, 478); // two 9-point minimums
        QCOMPARE(w->grid().rowHeight(1), 478);
        QCOMPARE(w->grid().rowHeight(20), 478);
        // The heading row keeps its own height; only the data rows, checked at rows 1 and 20, take
        // the new height.
        QCOMPARE(w->grid().rowHeight(0), header);
    }

    void splitterKeepsItsHeightAcrossTabsAndClear()
    {
        ClsDatAnz def = tableDefinition(1);
        for (int i = 0; i < 8; ++i)
            def.AddSelInfo(0, condition(T, QStringLiteral("GRP"), QStringLiteral("STRING"), 3, {}));
        frmRpt *w = open(def, QStringLiteral("split"));
        // A tolerance of 30 allows for the rounding between pixels and 1/20 point.
        const int tolerance = 30; // one pixel in 1/20 point, rounded twice
        // Loading sizes the pane to its conditions.
        QVERIFY(qAbs(w->splitterPos() - (8 * 336 + 620)) <= tolerance);
        const int chosen = w->splitterPos();
        w->TabMain->setCurrentIndex(frmRpt::TabSort);
        QVERIFY(qAbs(w->splitterPos() - chosen) <= tolerance);
        w->TabMain->setCurrentIndex(frmRpt::TabConditions);
        QVERIFY(qAbs(w->splitterPos() - chosen) <= tolerance);
        w->CmdClrAll->click();
        QVERIFY(qAbs(w->splitterPos() - chosen) <= tolerance);
        // The two arrows move the divider to its lowest position and to its lower position, away
        // from the height kept across tabs and the clear.
        w->PageBar->UpDown1[0]->click();
        QVERIFY(qAbs(w->splitterPos() - w->splitterMin()) <= tolerance);
        w->PageBar->UpDown1[1]->click();
        QVERIFY(qAbs(w->splitterPos() - w->splitterLower()) <= tolerance);
    }

    void frozenColumnsFromTheHeadingMenu()
    {
        ClsDatAnz def = tableDefinition(1);
        for (int i = 1; i <= 4; ++i)
            def.ColInfo(i)->Width = 6000; // wider than the window: it scrolls
        frmRpt *w = open(def, QStringLiteral("frozen"));
        MessageCapture messages;
        w->CmdShow->click();
        GridView *view = w->FGrid->view();
        QHeaderView *header = view->horizontalHeader();
        // The menu is opened on the heading of grid column 2, so freezing keeps columns 1 and 2.
        const int section = w->FGrid->model()->modelCol(2);
        const QPoint pos(header->sectionViewportPosition(section) + 10, header->height() / 2);
        chooseMenuItem(QStringLiteral("静止列にする"));
        QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, header->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(header->viewport(), &menu);
        QCOMPARE(w->definition().FrozenCols, qint16(2));
        // The view counts 3 frozen columns: the two chosen ones plus grid column 0.
        QCOMPARE(view->frozenColumnCount(), 3);
        QVERIFY(view->frozenView()->isVisible());

        // Scrolled to the right, columns 1 and 2 stay in sight.
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        QVERIFY(view->horizontalScrollBar()->value() > 0);
        QTableView *frozen = view->frozenView();
        QVERIFY(!frozen->isColumnHidden(w->FGrid->model()->modelCol(2)));
        // In the frozen view, column 1 starts right after column 0.
        QCOMPARE(frozen->columnViewportPosition(w->FGrid->model()->modelCol(1)), frozen->columnWidth(0));

        chooseMenuItem(QStringLiteral("静止列設定のクリア"));
        QApplication::sendEvent(header->viewport(), &menu);
        QCOMPARE(w->definition().FrozenCols, qint16(0));
        QCOMPARE(view->frozenColumnCount(), 1);

        view->horizontalScrollBar()->setValue(0);
        // The same heading menu also hides column 2, which the definition saves as Visible 0.
        chooseMenuItem(QStringLiteral("非表示にする"));
        QApplication::sendEvent(header->viewport(), &menu);
        QCOMPARE(w->definition().ColInfo(2)->Visible, qint16(0));
        QVERIFY(w->grid().colHidden(2));
    }

    void readLimitAcceptsSixDigitsOnly()
    {
        ClsDatAnz def = tableDefinition(1);
        frmRpt *w = open(def, QStringLiteral("limit"));
        MessageCapture messages;
        QLineEdit *box = w->Settings->TxtMaxRecs;
        // 999999 is the largest six-digit value and is accepted without a message.
        box->setText(QStringLiteral("999999"));
        emit box->editingFinished();
        QVERIFY(messages.messages.isEmpty());
        QCOMPARE(w->Settings->maxRecs(), 999999);
        box->setText(QStringLiteral("12x"));
        emit box->editingFinished();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).icon, QMessageBox::Warning);
        // A value that is not a number gives a warning and puts the last good value back.
        QCOMPARE(box->text(), QStringLiteral("999999"));
        // A negative value is refused with a second warning.
        box->setText(QStringLiteral("-1"));
        emit box->editingFinished();
        QCOMPARE(messages.messages.size(), 2);
    }
};

QTEST_MAIN(ReportWindowTest)
#include "test_report_window.moc"
