// Lookup windows offscreen: the lookup window's search, paging and choosing,
// the condition panel's lookups (window, silent, calendar), the binding
// dialog's two steps and the calendar's start day.
#include "db/DbConnection.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "definition/DefFolder.h"
#include "lookup/LookupQuery.h"
#include "lookup/ui/ConditionLookup.h"
#include "lookup/ui/FrmRtvWin.h"
#include "lookup/ui/FrmRtvWinCln.h"
#include "lookup/ui/FrmSltRtvWin.h"
#include "query/MdlDate.h"
#include "shell/ui/MessageSink.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace orvalis;

namespace
{

// Exercises the lookup window FrmRtvWin, the condition-panel lookup from MakeConditionLookup, the
// binding dialog FrmSltRtvWin and the calendar FrmRtvWinCln. They run over a SQLite file that
// initTestCase fills with 31 customers, and over a lookup definition "Cust" written by
// writeLookup. Most tests make a window through lookupWindow, call start() to load the definition
// and run the first query, then drive the window's combos, buttons and grid directly and read the
// rows back with column(). Windows that open modally block the call that opens them, so
// answerModal schedules beforehand, with a timer, the action that closes them. MessageCapture
// records message boxes and supplies their answers, including Ok and Cancel for the questions the
// binding dialog asks.
template <typename W> void answerModal(std::function<void(W *)> act, int tries = 400)
{
    QTimer::singleShot(10, [act, tries] {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget())) {
            act(w);
            return;
        }
        if (tries > 0)
            answerModal<W>(act, tries - 1);
    });
}

// The lookup "Cust" over customers: コード, 名前, 開始日 (date shown as
// "yyyy年mm月dd日"), 与信 (number "#,##0"), sorted by code.
void writeLookup(const QString &name = QStringLiteral("Cust"))
{
    // The columns show in the order they are added, which is the order the grid and the binding
    // step list them in. The row sort is by code.
    const QString t = QStringLiteral("customers");
    ClsDatAnz def;
    def.Title = name;
    def.TableName = t;
    addFieldColumn(def, t, QStringLiteral("code"), QStringLiteral("STRING"), QStringLiteral("コード"));
    addFieldColumn(def, t, QStringLiteral("name"), QStringLiteral("STRING"), QStringLiteral("名前"));
    addFieldColumn(def, t, QStringLiteral("since"), QStringLiteral("DATE"), QStringLiteral("開始日"))
        ->FormatString = QStringLiteral("yyyy年mm月dd日");
    addFieldColumn(def, t, QStringLiteral("credit"), QStringLiteral("NUMBER"), QStringLiteral("与信"))
        ->FormatString = QStringLiteral("#,##0");
    ClsDatAnzSrt srt;
    srt.TblName = t;
    srt.SrcName = QStringLiteral("code");
    def.AddSrtInfo(0, srt);
    // The definition folder is created first so that Save can write into it. A failed save returns
    // from this helper through QVERIFY and fails the calling test.
    QDir().mkpath(definitionFolder());
    QVERIFY(def.Save(LookupDefinitionPath(name)).ok);
}

// A missing cell yields an empty string, so the list always has one entry for each grid row.
QStringList column(QTableWidget *grid, int col)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->item(r, col) ? grid->item(r, col)->text() : QString());
    return out;
}

} // namespace

class LookupWindowsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<DbConnection> m_cn;

    // rtn and dsp name the fields returned and displayed; an empty dsp also leaves the display
    // table empty.
    std::unique_ptr<FrmRtvWin> lookupWindow(const QString &rtn = QStringLiteral("code"),
                                            const QString &dsp = QStringLiteral("name"))
    {
        auto w = std::make_unique<FrmRtvWin>(*m_cn);
        w->piRtvWinFileName = QStringLiteral("Cust");
        w->piRtnTblName = QStringLiteral("customers");
        w->piRtnFldName = rtn;
        w->piDspTblName = dsp.isEmpty() ? QString() : QStringLiteral("customers");
        w->piDspFldName = dsp;
        return w;
    }

    // An empty op leaves the operator combo as the chosen field set it.
    void search(FrmRtvWin &w, const QString &field, const QString &op, const QString &value)
    {
        w.CmbFld->setCurrentIndex(w.CmbFld->findText(field));
        if (!op.isEmpty())
            w.CmbJkn->setCurrentIndex(w.CmbJkn->findText(op));
        w.TxtValue->setText(value);
        w.CmdSearchClick();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("ORVALIS_HOME", m_home.path().toUtf8());
        const QString path = m_home.filePath(QStringLiteral("c.db"));
        {
            // A separate named connection fills the file. It is closed and removed before
            // DbConnection opens the same file, so the two connections are never open together.
            // Row i becomes code C followed by i as three digits, name 名前i, day 2024-03-i as two
            // digits, and credit i×1500; for example i=7 gives C007, 名前7, 2024-03-07, 10500.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(
                QStringLiteral("CREATE TABLE customers (code TEXT, name TEXT, since DATE, credit INTEGER)")));
            for (int i = 1; i <= 31; ++i)
                QVERIFY(
                    q.exec(QStringLiteral("INSERT INTO customers VALUES ('C%1', '名前%2', '2024-03-%3', %4)")
                               .arg(i, 3, 10, QLatin1Char('0'))
                               .arg(i)
                               .arg(i, 2, 10, QLatin1Char('0'))
                               .arg(i * 1500)));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        m_cn = std::make_unique<DbConnection>(QStringLiteral("Provider=SQLite;Data Source=") + path);
        QVERIFY(OpenConnection(*m_cn));
        writeLookup();
    }

    void searchesWithEachOperatorKind()
    {
        auto w = lookupWindow();
        QVERIFY(w->start());
        // Five entries: an empty first entry and the four columns of the definition.
        QCOMPARE(w->CmbFld->count(), 5); // empty entry and four fields
        // The default operator follows the field type.
        w->CmbFld->setCurrentIndex(w->CmbFld->findText(QStringLiteral("名前")));
        QCOMPARE(w->CmbJkn->currentText(), QStringLiteral("含む"));
        w->CmbFld->setCurrentIndex(w->CmbFld->findText(QStringLiteral("開始日")));
        QCOMPARE(w->CmbJkn->currentText(), QStringLiteral("≧"));
        QCOMPARE(w->CmbJkn->findText(QStringLiteral("含む")), -1);
        // Focus rebuilds the operator list for the field shown, even one set
        // without its change signal, and keeps the chosen operator.
        w->CmbFld->blockSignals(true);
        w->CmbFld->setCurrentIndex(w->CmbFld->findText(QStringLiteral("名前")));
        w->CmbFld->blockSignals(false);
        // The focus-in event alone rebuilds the list to include 含む, yet the chosen ≧ stays
        // current.
        QFocusEvent focus(QEvent::FocusIn);
        QApplication::sendEvent(w->CmbJkn, &focus);
        QVERIFY(w->CmbJkn->findText(QStringLiteral("含む")) > 0);
        QCOMPARE(w->CmbJkn->currentText(), QStringLiteral("≧"));

        const struct {
            const char *field, *op, *value;
            QStringList codes;
        } cases[] = {
            {"名前", "含む", "名前3", {"C003", "C030", "C031"}},
            {"コード", "＝", "C007", {"C007"}},
            {"開始日", "≧", "2024/03/29", {"C029", "C030", "C031"}},
            {"与信", "＜", "3000", {"C001"}},
            {"与信", "≠", "1500", {}}, // 30 rows: the first page
        };
        // Worked cases: 含む 名前3 matches 名前3, 名前30 and 名前31. ≧ 2024/03/29 matches days 29 to 31,
        // though the input uses slashes and the data uses dashes. ＜ 3000 keeps only credit 1500,
        // since i=2 gives exactly 3000. ≠ 1500 leaves 30 rows, whose first page of 15 starts at
        // C002.
        for (const auto &c : cases) {
            search(*w, QString::fromUtf8(c.field), QString::fromUtf8(c.op), QString::fromUtf8(c.value));
            const QStringList got = column(w->Grid, 1);
            if (c.codes.isEmpty()) {
                QCOMPARE(got.size(), 15);
                QCOMPARE(got.first(), QStringLiteral("C002"));
            } else {
                QCOMPARE(got, c.codes);
            }
        }
        // Searches do not accumulate; クリア shows every row again.
        search(*w, QStringLiteral("コード"), QStringLiteral("＝"), QStringLiteral("C031"));
        QCOMPARE(column(w->Grid, 1), QStringList{QStringLiteral("C031")});
        // Clear resets the field combo to its empty entry and shows the first 15 of all rows
        // again.
        w->CmdClearClick();
        QCOMPARE(w->CmbFld->currentIndex(), 0);
        QCOMPARE(w->Grid->rowCount(), 15);
    }

    void searchMessages()
    {
        auto w = lookupWindow();
        QVERIFY(w->start());
        MessageCapture capture;
        // The three refusals, in order: no field chosen; a field with the operator set to index 0;
        // an operator with an empty value. Each stops the search with its own message.
        search(*w, QString(), QString(), QStringLiteral("x"));
        w->CmbFld->setCurrentIndex(w->CmbFld->findText(QStringLiteral("名前")));
        w->CmbJkn->setCurrentIndex(0);
        w->CmdSearchClick();
        w->CmbJkn->setCurrentIndex(1);
        w->TxtValue->clear();
        w->CmdSearchClick();
        QCOMPARE(capture.messages.size(), 3);
        QCOMPARE(capture.messages.at(0).text, QStringLiteral("検索項目を選択してください。"));
        QCOMPARE(capture.messages.at(1).text, QStringLiteral("検索条件を選択してください。"));
        QCOMPARE(capture.messages.at(2).text, QStringLiteral("検索条件を入力してください。"));
        // The message title carries the lookup's name.
        QCOMPARE(capture.messages.at(0).title, QStringLiteral("検索ウィンドウ - Cust"));
    }

    // The title names the lookup; an operator picked stays when the focus
    // comes back to the list; Enter in the value box searches.
    void operatorPickedWithTheMouseAndEnterSearches()
    {
        auto w = lookupWindow();
        QVERIFY(w->start());
        QCOMPARE(w->windowTitle(), QStringLiteral("検索ウィンドウ - Cust"));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        w->CmbFld->setCurrentIndex(w->CmbFld->findText(QStringLiteral("コード")));
        w->CmbJkn->setCurrentIndex(w->CmbJkn->findText(QStringLiteral("＝")));
        // Focus coming back to the list keeps the entry picked.
        QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
        QApplication::sendEvent(w->CmbJkn, &back);
        QCOMPARE(w->CmbJkn->currentText(), QStringLiteral("＝"));

        MessageCapture capture;
        w->TxtValue->setFocus();
        w->TxtValue->setText(QStringLiteral("C007"));
        // Enter in the value box runs the search without raising any message.
        QTest::keyClick(w->TxtValue, Qt::Key_Return);
        QCOMPARE(capture.messages.size(), 0);
        QCOMPARE(column(w->Grid, 1), QStringList{QStringLiteral("C007")});
    }

    // 31 rows at 15 a page make three pages: C001–C015, C016–C030 and C031 alone. On the first
    // page only Next and Last are enabled, and on the last page only First and Prev.
    void pagesThirtyOneRows()
    {
        auto w = lookupWindow();
        QVERIFY(w->start());
        QCOMPARE(w->CmdPrev->text(), QStringLiteral("<前の15件"));
        QCOMPARE(w->CmdNext->text(), QStringLiteral("次の15件>"));
        QCOMPARE(w->CmdFirst->toolTip(), QStringLiteral("先頭のページを表示"));
        QVERIFY(!w->CmdFirst->isEnabled() && !w->CmdPrev->isEnabled());
        QVERIFY(w->CmdNext->isEnabled() && w->CmdLast->isEnabled());
        w->CmdNext->click();
        QCOMPARE(column(w->Grid, 1).first(), QStringLiteral("C016"));
        w->CmdLast->click();
        QCOMPARE(column(w->Grid, 1), QStringList{QStringLiteral("C031")});
        QVERIFY(w->CmdFirst->isEnabled() && w->CmdPrev->isEnabled());
        QVERIFY(!w->CmdNext->isEnabled() && !w->CmdLast->isEnabled());
        w->CmdPrev->click();
        QCOMPARE(column(w->Grid, 1).first(), QStringLiteral("C016"));
        w->CmdFirst->click();
        QCOMPARE(column(w->Grid, 1).first(), QStringLiteral("C001"));
        QVERIFY2(w->LblCut->isHidden(), "31 rows are not cut");
        // Cells show the column formats; the header click chooses the field.
        QCOMPARE(w->Grid->item(0, 3)->text(), QStringLiteral("2024年03月01日"));
        QCOMPARE(w->Grid->item(0, 4)->text(), QStringLiteral("1,500"));
        w->show();
        // Pressing the header of column 4 picks 与信 as the field, and its number type sets the
        // operator to ≧.
        emit w->Grid->horizontalHeader()->sectionPressed(4);
        QCOMPARE(w->CmbFld->currentText(), QStringLiteral("与信"));
        QCOMPARE(w->CmbJkn->currentText(), QStringLiteral("≧"));
    }

    void choosesByEachRoute()
    {
        // Each route gets a fresh window. Choosing row 2 returns code C003 and display 名前3, sets
        // poCmdOK and hides the window.
        const std::function<void(FrmRtvWin &)> routes[] = {
            [](FrmRtvWin &w) { w.CmdChooseClick(); },
            [](FrmRtvWin &w) { emit w.Grid->cellDoubleClicked(w.Grid->currentRow(), 1); },
            [](FrmRtvWin &w) {
                w.Grid->setFocus();
                QTest::keyClick(w.Grid, Qt::Key_Return);
            },
        };
        for (const auto &route : routes) {
            auto w = lookupWindow();
            QVERIFY(w->start());
            w->show();
            w->Grid->setCurrentCell(2, 1);
            route(*w);
            QVERIFY(w->poCmdOK);
            QCOMPARE(w->poRtnValue, QStringLiteral("C003"));
            QCOMPARE(w->poDspValue, QStringLiteral("名前3"));
            QVERIFY(!w->isVisible());
        }
        // The copy menu puts the cell's text on the clipboard.
        auto w = lookupWindow();
        QVERIFY(w->start());
        w->show();
        // The menu is shown modally from the signal, so the timer triggers its first entry while
        // the emit below is still running.
        QTimer::singleShot(50, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            menu->actions().first()->trigger();
            menu->close();
        });
        // Cell (1, 2) is the second customer's name, 名前2.
        const QRect cell = w->Grid->visualItemRect(w->Grid->item(1, 2));
        emit w->Grid->customContextMenuRequested(cell.center());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("名前2"));
        // No row at all: the message.
        MessageCapture capture;
        // A search with no match leaves no rows, so choosing is refused and poCmdOK stays false.
        search(*w, QStringLiteral("コード"), QStringLiteral("＝"), QStringLiteral("none"));
        w->CmdChooseClick();
        QVERIFY(!w->poCmdOK);
        QCOMPARE(capture.messages.last().text, QStringLiteral("行を選択してください。"));
    }

    void returnsTheRawValueOfAFormattedColumn()
    {
        // Date and number columns with formats: the condition gets values
        // that match the data, the display box the formatted text.
        auto w = lookupWindow(QStringLiteral("since"), QStringLiteral("credit"));
        QVERIFY(w->start());
        // Row 1 is i=2. The return value is the date 2024-03-02 in slash form, and the display is
        // the formatted credit 3000, shown as 3,000.
        w->Grid->setCurrentCell(1, 1);
        w->CmdChooseClick();
        QCOMPARE(w->poRtnValue, QStringLiteral("2024/03/02"));
        QCOMPARE(w->poDspValue, QStringLiteral("3,000"));
    }

    void reportsMissingFileAndBinding()
    {
        MessageCapture capture;
        auto w = lookupWindow();
        // A definition name with no file makes start() fail with a warning that ends in the
        // expected path.
        w->piRtvWinFileName = QStringLiteral("Nothing");
        QVERIFY(!w->start());
        QCOMPARE(capture.messages.last().icon, QMessageBox::Warning);
        QVERIFY(capture.messages.last().text.startsWith(
            QStringLiteral("レポート定義ファイルが見つかりません。\n")));
        QVERIFY(capture.messages.last().text.endsWith(QStringLiteral("Nothing.AZW")));
        // A display field that is not among the lookup's columns also makes start() fail, with the
        // field named in the message.
        auto bad = lookupWindow(QStringLiteral("code"), QStringLiteral("gone"));
        QVERIFY(!bad->start());
        QVERIFY(capture.messages.last().text.contains(QStringLiteral("表示項目 customers.gone")));
    }

    void conditionPanelLookups()
    {
        QWidget owner;
        // The handler takes the owner widget, a getter for the connection and a getter for the
        // message title.
        auto handler = MakeConditionLookup(
            &owner, [this]() -> DbConnection & { return *m_cn; }, [] { return QStringLiteral("レポート"); });
        ClsDatAnzSel sel;
        sel.RtvWinFileNm = QStringLiteral("Cust");
        sel.RtvWinRtnTbl = QStringLiteral("customers");
        sel.RtvWinRtnFld = QStringLiteral("code");
        sel.RtvWinDspTbl = QStringLiteral("customers");
        sel.RtvWinDspFld = QStringLiteral("name");
        QString value, display;
        // Silent: found and not found, no window.
        QVERIFY(handler(sel, {1, 1, true, QStringLiteral("C012"), {}}, &value, &display));
        QCOMPARE(display, QStringLiteral("名前12"));
        display.clear();
        // When nothing matches, the handler returns false and puts the no-data message into the
        // display text.
        QVERIFY(!handler(sel, {1, 1, true, QStringLiteral("C999"), {}}, &value, &display));
        QCOMPARE(display, QStringLiteral("該当するデータがありません。"));
        // Visible: the window opens, a row is chosen.
        answerModal<FrmRtvWin>([](FrmRtvWin *w) {
            w->Grid->setCurrentCell(4, 1);
            w->CmdChooseClick();
        });
        QVERIFY(handler(sel, {1, 1, false, QString(), {}}, &value, &display));
        QCOMPARE(value, QStringLiteral("C005"));
        QCOMPARE(display, QStringLiteral("名前5"));
        // The calendar for a calendar-bound condition.
        sel.RtvWinFileNm = QStringLiteral("@CALENDER");
        answerModal<FrmRtvWinCln>([](FrmRtvWinCln *c) { c->CmdChooseClick(); });
        QVERIFY(handler(sel, {1, 1, false, QStringLiteral("2004/02/29"), {}}, &value, &display));
        QCOMPARE(value, QStringLiteral("2004/02/29"));
        QVERIFY(display.isEmpty());
        // Without a connection: the message, no window.
        DbConnection closed;
        auto offline = MakeConditionLookup(
            &owner, [&closed]() -> DbConnection & { return closed; },
            [] { return QStringLiteral("レポート"); });
        sel.RtvWinFileNm = QStringLiteral("Cust");
        MessageCapture capture;
        QVERIFY(!offline(sel, {1, 1, false, QString(), {}}, &value, &display));
        QCOMPARE(capture.messages.size(), 1);
        QCOMPARE(capture.messages.at(0).text, QStringLiteral("まずデータベースに接続してください。"));
        QCOMPARE(capture.messages.at(0).title, QStringLiteral("レポート"));
    }

    void bindingDialogSteps()
    {
        const QString folder = m_home.filePath(QStringLiteral("bind"));
        QDir().mkpath(folder);
        // Sales.azw and Items.AZW are listed while Report.azd is not, so the upper- and lower-case
        // lookup extensions are both accepted and names appear without their extension.
        QFile::copy(LookupDefinitionPath(QStringLiteral("Cust")), folder + QStringLiteral("/Sales.azw"));
        QFile::copy(LookupDefinitionPath(QStringLiteral("Cust")), folder + QStringLiteral("/Items.AZW"));
        QFile::copy(LookupDefinitionPath(QStringLiteral("Cust")), folder + QStringLiteral("/Report.azd"));

        FrmSltRtvWin d(folder, m_cn.get());
        d.piSltFileNm = QStringLiteral("Items");
        d.piSltRtnTbl = QStringLiteral("customers");
        d.piSltRtnFld = QStringLiteral("code");
        d.PiSrcDspNam = QStringLiteral("得意先");
        d.PiSrcFldTyp = QStringLiteral("STRING");
        d.prepare();
        QCOMPARE(d.windowTitle(), QStringLiteral("検索ウィンドウの設定 -得意先-"));
        QStringList files;
        for (int i = 0; i < d.LstFiles->count(); ++i)
            files << d.LstFiles->item(i)->text();
        files.sort();
        QCOMPARE(files, (QStringList{QStringLiteral("Items"), QStringLiteral("Sales")}));
        QCOMPARE(d.LstFiles->currentItem()->text(), QStringLiteral("Items"));
        QCOMPARE(d.LblStep->text(), QStringLiteral("1/2"));
        // On step 1 Back is disabled and Finish hidden. Clear is enabled because a current file
        // (Items) is set.
        QVERIFY(!d.CmdBack->isEnabled() && d.CmdFinish->isHidden() && d.CmdClear->isEnabled());

        MessageCapture capture;
        d.CmdNextClick();
        QCOMPARE(d.TabSteps->currentIndex(), 1);
        QCOMPARE(d.LblStep->text(), QStringLiteral("2/2"));
        QCOMPARE(d.GrdCols->rowCount(), 4);
        // Row 0 is the code column, which matches piSltRtnFld.
        QCOMPARE(d.GrdCols->item(0, FrmSltRtvWin::ColReturn)->checkState(),
                 Qt::Checked); // the current binding
        // Ticks are exclusive per column.
        d.GrdCols->item(2, FrmSltRtvWin::ColReturn)->setCheckState(Qt::Checked);
        QCOMPARE(d.GrdCols->item(0, FrmSltRtvWin::ColReturn)->checkState(), Qt::Unchecked);
        d.GrdCols->item(1, FrmSltRtvWin::ColDisplay)->setCheckState(Qt::Checked);
        d.GrdCols->item(3, FrmSltRtvWin::ColDisplay)->setCheckState(Qt::Checked);
        QCOMPARE(d.GrdCols->item(1, FrmSltRtvWin::ColDisplay)->checkState(), Qt::Unchecked);

        // Back, another file: its columns, ticked only where they match the binding.
        d.CmdBackClick();
        QCOMPARE(d.TabSteps->currentIndex(), 0);
        d.LstFiles->setCurrentItem(d.LstFiles->findItems(QStringLiteral("Sales"), Qt::MatchExactly).first());
        d.CmdNextClick();
        // Sales holds the same definition as Items, so its code row is ticked again from the
        // binding.
        QCOMPARE(d.GrdCols->item(0, FrmSltRtvWin::ColReturn)->checkState(), Qt::Checked);
        d.GrdCols->item(0, FrmSltRtvWin::ColReturn)->setCheckState(Qt::Unchecked);
        // Finish is refused while no return column is ticked.
        d.CmdFinishClick();
        QCOMPARE(capture.messages.last().text, QStringLiteral("戻り値の項目を選択してください。"));
        QVERIFY(!d.poCmdOK);
        d.GrdCols->item(1, FrmSltRtvWin::ColReturn)->setCheckState(Qt::Checked);
        d.GrdCols->item(2, FrmSltRtvWin::ColDisplay)->setCheckState(Qt::Checked);
        d.CmdFinishClick();
        QVERIFY(d.poCmdOK);
        // Row 1 is name and row 2 is since, matching the order in which writeLookup added the
        // columns.
        QCOMPARE((QStringList{d.poSltFileNm, d.poSltRtnTbl, d.poSltRtnFld, d.poDspRtnTbl, d.poDspRtnFld}),
                 (QStringList{QStringLiteral("Sales"), QStringLiteral("customers"), QStringLiteral("name"),
                              QStringLiteral("customers"), QStringLiteral("since")}));

        // Step 1 without a choice; clear and calendar ask first.
        FrmSltRtvWin e(folder, m_cn.get());
        e.PiSrcFldTyp = QStringLiteral("NUMBER");
        e.prepare();
        QVERIFY(!e.CmdClear->isEnabled());
        QVERIFY2(!e.CmdCalendar->isEnabled(), "a number condition cannot take the calendar");
        e.CmdNextClick();
        QCOMPARE(capture.messages.last().text, QStringLiteral("まず検索ウィンドウを選択してください。"));
        QCOMPARE(e.TabSteps->currentIndex(), 0);

        FrmSltRtvWin f(folder, m_cn.get());
        f.piSltFileNm = QStringLiteral("Items");
        f.PiSrcFldTyp = QStringLiteral("DATE");
        f.prepare();
        QVERIFY(f.CmdCalendar->isEnabled());
        // Cancel answers both the calendar and the clear questions, so neither poCmdOK nor
        // poCmdClr is set.
        capture.answer = QMessageBox::Cancel;
        f.CmdCalendarClick();
        f.CmdClearClick();
        QVERIFY(!f.poCmdOK && !f.poCmdClr);
        capture.answer = QMessageBox::Ok;
        f.CmdClearClick();
        QVERIFY(f.poCmdClr);
        QCOMPARE(capture.messages.last().text, QStringLiteral("現在の設定:Items をクリアしますか？"));
        // Confirming the calendar sets poCmdOK, the file name @CALENDER and an empty return field.
        f.CmdCalendarClick();
        QVERIFY(f.poCmdOK);
        QCOMPARE(f.poSltFileNm, QStringLiteral("@CALENDER"));
        QVERIFY(f.poSltRtnFld.isEmpty());
        QCOMPARE(capture.messages.last().text,
                 QStringLiteral("カレンダーを表示し選択できるようにしますか？"));
    }

    void calendarStartDayAndChoosing()
    {
        // Invalid, empty and impossible dates start on today; 2023/02/29 is impossible because
        // 2023 is not a leap year. The month and year shown follow the selected date.
        const struct {
            const char *text;
            QDate day;
        } cases[] = {
            {"2004/02/29", QDate(2004, 2, 29)},
            {"1949/12/31", QDate(1949, 12, 31)}, // any valid date, also before 1950
            {"", Today()},
            {"not a date", Today()},
            {"2023/02/29", Today()},
        };
        for (const auto &c : cases) {
            FrmRtvWinCln cal;
            cal.setDate(QString::fromUtf8(c.text));
            QCOMPARE(cal.Calendar->selectedDate(), c.day);
            QCOMPARE(cal.Calendar->monthShown(), c.day.month());
            QCOMPARE(cal.Calendar->yearShown(), c.day.year());
        }
        FrmRtvWinCln cal;
        cal.setDate(QStringLiteral("2004/02/10"));
        cal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cal));
        // A click moves the focus to 選択; a double click chooses.
        auto *view = cal.Calendar->findChild<QTableView *>();
        QVERIFY(view);
        QModelIndex target;
        for (int r = 0; r < view->model()->rowCount() && !target.isValid(); ++r)
            for (int k = 0; k < view->model()->columnCount(); ++k) {
                const QModelIndex i = view->model()->index(r, k);
                if (i.data().toString() == QStringLiteral("20")) {
                    target = i;
                    break;
                }
            }
        QVERIFY(target.isValid());
        const QPoint at = view->visualRect(target).center();
        // A single click selects the day and moves the focus to the choose button. The double
        // click then chooses, and poDate is set in slash form.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(cal.Calendar->selectedDate(), QDate(2004, 2, 20));
        QTRY_VERIFY(cal.CmdChoose->hasFocus());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(cal.poCmdOK);
        QCOMPARE(cal.poDate, QStringLiteral("2004/02/20"));
    }
};

QTEST_MAIN(LookupWindowsTest)
#include "test_lookup_windows.moc"
