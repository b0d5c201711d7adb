// The analysis windows over a report window that ran against a SQLite file
// made by the test: settings saved, replaced and deleted by name; the cross
// table and the ranking built from the grid (subtotal rows left out); the
// graph's bar and pie forms; clipboard texts; and the report window
// replacing its definition and rows while the windows are open.
#include "ReportWindowFixture.h"
#include "analysis/ui/AnzChooser.h"
#include "analysis/ui/FrmAnzC.h"
#include "analysis/ui/FrmAnzR.h"
#include "analysis/ui/FrmAnzRS1.h"
#include "analysis/ui/FrmCross.h"
#include "analysis/ui/FrmGraph.h"
#include "analysis/ui/RptAnalysisCommands.h"
#include "db/DbSession.h"
#include "definition/ClsCross.h"
#include "definition/ClsDatAnz.h"
#include "definition/ClsRanking.h"
#include "definition/DefBuilder.h"
#include "report/ColumnDrag.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"
#include "report/ui/GridView.h"
#include "report/ui/RptToolBar.h"
#include "report/ui/frmRpt.h"
#include "shell/AppObjects.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/StatusPanels.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPieSeries>
#include <QPieSlice>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace orvalis;

namespace
{
const QString S = QStringLiteral("S");

// 支店 (BR), 月 (MON), 担当 (REP), 金額 (AMT, "#,###"), 数量 (QTY); grouped by
// branch with subtotals, so the grid holds total rows the analyses skip.
ClsDatAnz salesDefinition(const QString &table = S)
{
    ClsDatAnz def;
    def.Title = QStringLiteral("売上分析");
    def.TableName = table;
    def.Mode = 2;
    def.MaxRecs = 0;
    addFieldColumn(def, table, QStringLiteral("BR"), QStringLiteral("STRING"), QStringLiteral("支店"));
    addFieldColumn(def, table, QStringLiteral("MON"), QStringLiteral("STRING"), QStringLiteral("月"));
    addFieldColumn(def, table, QStringLiteral("REP"), QStringLiteral("STRING"), QStringLiteral("担当"));
    addFieldColumn(def, table, QStringLiteral("AMT"), QStringLiteral("DOUBLE"), QStringLiteral("金額"));
    addFieldColumn(def, table, QStringLiteral("QTY"), QStringLiteral("INTEGER"), QStringLiteral("数量"));
    def.ColInfo(table + QStringLiteral(".AMT"))->FormatString = QStringLiteral("#,##0.0");
    def.ColInfo(table + QStringLiteral(".AMT"))->ToTalFlg = 1;
    ClsDatAnzSrt srt;
    srt.TblName = table;
    srt.SrcName = QStringLiteral("BR");
    srt.SortTyp = 1;
    srt.Grouping = true;
    srt.Total = true;
    def.AddSrtInfo(0, srt);
    return def;
}

int itemOf(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    if (i < 0)
        qWarning() << "no item" << text << "in" << box->objectName();
    return i;
}

void choose(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(itemOf(box, text));
}

QStringList names(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}
} // namespace

// Calls back with each widget shown, while it lives.
class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(std::function<void(QObject *)> onShow) : m_onShow(std::move(onShow))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_onShow(watched);
        return false;
    }

private:
    std::function<void(QObject *)> m_onShow;
};

class AnalysisWindowsTest : public QObject, protected test::ReportWindowFixture
{
    Q_OBJECT

private:
    QString m_db;

    frmRpt *openAndRun(ClsDatAnz def, const QString &name)
    {
        const QString path = m_home.filePath(name + QStringLiteral(".azd"));
        if (!def.Save(path))
            qWarning() << "cannot save" << path;
        frmRpt *w = openReportWindow(path);
        MessageCapture messages;
        w->CmdShow->click();
        if (!messages.messages.isEmpty())
            qWarning() << messages.messages.first().text;
        return w;
    }

    RptAnalysisCommands *commands(frmRpt *w) { return w->findChild<RptAnalysisCommands *>(); }

private slots:
    void initTestCase()
    {
        QVERIFY(useHome());
        m_db = m_home.filePath(QStringLiteral("data.db"));
        {
            test::SqliteFill fill(m_db);
            QVERIFY(fill.ok());
            QSqlQuery q(fill.db());
            QVERIFY(q.exec(
                QStringLiteral("CREATE TABLE S (BR TEXT, MON TEXT, REP TEXT, AMT REAL, QTY INTEGER)")));
            const char *rows[] = {
                "'札幌','10','佐藤',1.4,1", "'札幌','10','佐藤',1.4,2", "'札幌','10','佐藤',1.4,3",
                "'札幌','9','佐藤',5,4",    "'東京','9','鈴木',20,5",   "'東京','10','高橋',-3,6",
                "'大阪','9','田中',0,7",
            };
            for (const char *r : rows)
                QVERIFY(q.exec(QStringLiteral("INSERT INTO S VALUES (%1)").arg(QString::fromUtf8(r))));
        }
        QVERIFY(startApplication(QStringLiteral("Provider=SQLite;Data Source=") + m_db));
    }

    void cleanupTestCase() { stopApplication(); }

    void cleanup() { m_main->mdiArea()->closeAllSubWindows(); }

    // "集計..." offers both analyses once rows are shown; the cross table
    // sums the data rows exactly (1.4 three times is 4.2), 9 before 10; the
    // copy puts the shown table on the clipboard with tabs and CR LF.
    void crossTableFromTheReportGrid()
    {
        frmRpt *w = openAndRun(salesDefinition(), QStringLiteral("cross"));
        QVERIFY(w->grid().Rows() > 8); // data rows, subtotals and the grand total
        QVERIFY(w->Tbar->button(QStringLiteral("GRAPH"))->isEnabled());
        QMenu *menu = commands(w)->menu();
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("ランキング(&R)"));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("クロス集計(&C)"));

        FrmAnzC *dialog = commands(w)->openCross();
        QTest::qWait(10);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("クロス集計"));
        QCOMPARE(names(dialog->CmbName), QStringList{QStringLiteral("(新規)")});
        QCOMPARE(names(dialog->CmbVal), (QStringList{QStringLiteral("金額"), QStringLiteral("数量")}));
        QCOMPARE(names(dialog->CmbDsp[0]).first(), QStringLiteral("(なし)"));
        QVERIFY(!dialog->CmdRun->isEnabled());
        choose(dialog->CmbGrp[0], QStringLiteral("支店"));
        // A heading dropped on a chooser selects its column.
        QMimeData *drag = MakeColumnMimeData(2);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog->CmbGrp[1], &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog->CmbGrp[1], &drop);
        QVERIFY(drop.isAccepted());
        delete drag;
        QCOMPARE(dialog->CmbGrp[1]->currentText(), QStringLiteral("月"));
        choose(dialog->CmbVal, QStringLiteral("金額"));
        QVERIFY(dialog->CmdRun->isEnabled());

        QStringList shown;
        QString title, printTitle;
        dialog->showResult = [&](FrmCross &result) {
            result.show();
            QTest::qWait(10);
            title = result.LblTitle->text();
            printTitle = result.piTitle;
            const GridTable &t = result.cross().table;
            for (int r = 0; r < t.Rows(); ++r) {
                QStringList cells;
                for (int c = 1; c < t.Cols(); ++c)
                    if (!t.colHidden(c))
                        cells << t.TextMatrix(r, c);
                shown << cells.join(QLatin1Char('|'));
            }
            {
                // A value column resized: "Yes" gives every value column its width.
                MessageCapture yes(QMessageBox::Yes);
                emit result.FGrid->columnResized(4, 2345);
                QCOMPARE(yes.messages.size(), 1);
                QCOMPARE(yes.messages.first().text, QStringLiteral("同項目の列幅も変更しますか？"));
                for (int c = 3; c < t.Cols(); ++c)
                    QCOMPARE(t.colWidth(c), 2345);
            }
            MessageCapture messages;
            result.copyTable();
            QCOMPARE(messages.messages.size(), 1);
            QCOMPARE(messages.messages.first().text, QStringLiteral("表をクリップボードへコピーしました。"));
        };
        dialog->CmdRun->click();
        QCOMPARE(shown, (QStringList{
                            QStringLiteral("支店|9|10|計"),
                            QStringLiteral("大阪|0.0||0.0"),
                            QStringLiteral("札幌|5.0|4.2|9.2"),
                            QStringLiteral("東京|20.0|-3.0|17.0"),
                            QStringLiteral("計|25.0|1.2|26.2"),
                        }));
        QCOMPARE(title, QStringLiteral("月 支店別 金額集計表"));
        QCOMPARE(printTitle, QStringLiteral("売上分析"));
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("支店\t9\t10\t計\t\r\n大阪\t0.0\t\t0.0\t\r\n札幌\t5.0\t4.2\t9.2\t\r\n"
                                "東京\t20.0\t-3.0\t17.0\t\r\n計\t25.0\t1.2\t26.2\t\r\n"));
    }

    // Saving asks for a name and appends; saving a chosen setting replaces
    // it in place; deleting asks first. A setting whose value column the
    // report no longer has loads with the first numeric column.
    void crossSettingsSavedReplacedAndDeleted()
    {
        frmRpt *w = openAndRun(salesDefinition(), QStringLiteral("crosssave"));
        FrmAnzC *dialog = commands(w)->openCross();
        QTest::qWait(10);
        QStringList proposed;
        QStringList answers{QStringLiteral("月別"), QStringLiteral("月別2")};
        dialog->askName = [&](QWidget *, const QString &p) -> std::optional<QString> {
            proposed << p;
            return answers.takeFirst();
        };
        choose(dialog->CmbGrp[0], QStringLiteral("支店"));
        choose(dialog->CmbGrp[1], QStringLiteral("月"));
        choose(dialog->CmbVal, QStringLiteral("数量"));
        dialog->CmdSave->click();
        ClsDatAnz &def = w->definition();
        QCOMPARE(def.CrsCount(), qint16(1));
        QCOMPARE(def.CrsInfo(1)->CrsLstNam, QStringLiteral("月別"));
        QCOMPARE(def.CrsInfo(1)->ValNam, QStringLiteral("QTY"));
        QCOMPARE(def.CrsInfo(1)->ValFmtStr, QStringLiteral("####"));
        QCOMPARE(dialog->CmbName->currentText(), QStringLiteral("月別"));
        QVERIFY(dialog->CmdDel->isEnabled());

        // Replaced in place under the name typed.
        choose(dialog->CmbDsp[0], QStringLiteral("担当"));
        dialog->CmdSave->click();
        QCOMPARE(proposed, (QStringList{QString(), QStringLiteral("月別")}));
        QCOMPARE(def.CrsCount(), qint16(1));
        QCOMPARE(def.CrsInfo(1)->CrsLstNam, QStringLiteral("月別2"));
        QCOMPARE(def.CrsInfo(1)->DspNam(0), QStringLiteral("REP"));

        // A value column the report does not have: named, as the table
        // build names it, and never replaced by another column; "集計開始"
        // waits for a choice.
        ClsCross stale = *def.CrsInfo(1);
        stale.CrsLstNam = QStringLiteral("古い");
        stale.ValNam = QStringLiteral("GONE");
        def.AddCrsInfo(0, stale);
        dialog->fill(false);
        {
            MessageCapture warned;
            dialog->loadSetting(2);
            QCOMPARE(warned.messages.size(), 1);
            QCOMPARE(warned.messages.first().text,
                     QStringLiteral("集計する値「GONE」がレポートにありません。"));
        }
        QCOMPARE(dialog->CmbVal->currentIndex(), -1);
        QCOMPARE(dialog->CmbDsp[0]->currentText(), QStringLiteral("担当"));
        QVERIFY(!dialog->CmdRun->isEnabled());
        {
            FrmCross result(dialog);
            result.piDatAnz = &def;
            result.piGrid = &w->grid();
            result.piCross = stale;
            MessageCapture failed;
            QVERIFY(!result.build());
            QCOMPARE(failed.messages.size(), 1);
            QCOMPARE(failed.messages.first().text,
                     QStringLiteral("次のエラーのため処理を続行することができません。\n"
                                    "集計する値「GONE」がレポートにありません。"));
        }

        // Deleting: Cancel keeps it, OK removes it.
        {
            MessageCapture cancel(QMessageBox::Cancel);
            dialog->CmdDel->click();
            QCOMPARE(cancel.messages.size(), 1);
            QCOMPARE(cancel.messages.first().text, QStringLiteral("古い を削除しますか？"));
            QCOMPARE(def.CrsCount(), qint16(2));
        }
        MessageCapture ok(QMessageBox::Ok);
        dialog->CmdDel->click();
        QCOMPARE(def.CrsCount(), qint16(1));
        QCOMPARE(dialog->CmbName->currentText(), QStringLiteral("(新規)"));
        QVERIFY(!dialog->CmdDel->isEnabled());
    }

    // The ranking: settings saved by name, the result window built, bar and
    // pie graphs (slices of 0 or less left out with a notice), a second
    // "集計開始" rebuilding the open window from the current choices, and
    // the two copy texts.
    void rankingWithGraphs()
    {
        frmRpt *w = openAndRun(salesDefinition(), QStringLiteral("rank"));
        FrmAnzR *dialog = commands(w)->openRanking();
        QTest::qWait(10);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("ランキング"));
        choose(dialog->CmbGrp, QStringLiteral("支店"));
        choose(dialog->CmbVal[0], QStringLiteral("金額"));
        choose(dialog->CmbVal[1], QStringLiteral("数量"));
        QCOMPARE(names(dialog->CmbRank), (QStringList{QStringLiteral("支店"), QStringLiteral("金額の合計"),
                                                      QStringLiteral("数量の合計")}));
        choose(dialog->CmbRank, QStringLiteral("金額の合計"));
        QCOMPARE(dialog->CmbOrder->currentText(), QStringLiteral("降順"));
        dialog->TxtCnt->setText(QStringLiteral("2"));
        dialog->ChkOthers->setChecked(true);
        dialog->askName = [](QWidget *, const QString &) -> std::optional<QString> {
            return QStringLiteral("上位");
        };
        dialog->CmdSave->click();
        ClsDatAnz &def = w->definition();
        QCOMPARE(def.RnkCount(), qint16(1));
        QCOMPARE(def.RnkInfo(1)->RankFldNam, QStringLiteral("AMT"));
        QCOMPARE(def.RnkInfo(1)->RankCnt, 2);
        QVERIFY(def.RnkInfo(1)->RankOthers);

        dialog->CmdRun->click();
        FrmGraph *graph = dialog->resultWindow();
        QVERIFY(graph);
        QTest::qWait(10);
        QCOMPARE(graph->windowTitle(), QStringLiteral("ランキング分析"));
        const GridTable &t = graph->ranking().table;
        QCOMPARE(t.TextMatrix(1, 2), QStringLiteral("東京"));
        QCOMPARE(t.TextMatrix(2, 2), QStringLiteral("札幌"));
        QCOMPARE(t.TextMatrix(3, 2), QStringLiteral("大阪"));
        QVERIFY(t.rowHidden(3));
        QCOMPARE(t.TextMatrix(4, 2), QStringLiteral("その他"));
        QCOMPARE(t.TextMatrix(1, 8), QStringLiteral("64.8")); // 17 of 26.2, truncated
        QCOMPARE(graph->chart()->title(), QStringLiteral("支店集計 (金額の合計順2位まで)"));
        auto *bars = qobject_cast<QBarSeries *>(graph->chart()->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->count(), 2);
        QCOMPARE(bars->barSets().at(0)->count(), 3); // two ranks and その他
        QCOMPARE(bars->barSets().at(0)->label(), QStringLiteral("金額の合計"));

        graph->drawPie();
        auto *pie = qobject_cast<QPieSeries *>(graph->chart()->series().value(0));
        QVERIFY(pie);
        // その他 (大阪, 0) cannot be a slice: left out and said so.
        QCOMPARE(pie->count(), 2);
        QCOMPARE(pie->slices().at(0)->label(), QStringLiteral("(64.8%)東京"));
        QVERIFY(graph->LblNotice->isVisibleTo(graph));
        QVERIFY(graph->LblNotice->text().contains(QStringLiteral("円グラフ")));

        graph->copyTable();
        QVERIFY(QApplication::clipboard()->text().startsWith(
            QStringLiteral("No\t支店\t金額の合計\t数量の合計\t構成比％\t\r\n1\t東京\t17.0\t11\t64.8\t\r\n")));
        graph->copyGraph();
        QVERIFY(!QApplication::clipboard()->image().isNull());

        // "集計開始" again with the window open: rebuilt from the choices.
        dialog->TxtCnt->setText(QString());
        dialog->CmdRun->click();
        QCOMPARE(dialog->resultWindow(), graph);
        QCOMPARE(graph->ranking().othersRow, -1);
        QVERIFY(!graph->ranking().table.rowHidden(3));
        QVERIFY(!graph->pieShown());
    }

    // A saved ranking whose rank column the report no longer has: the window
    // names it when the setting loads and the result window refuses it with
    // the same words, never an unranked "best 2".
    void staleRankingSettingIsNamed()
    {
        ClsDatAnz def = salesDefinition();
        ClsRanking stale;
        stale.GrpCntMax = 1;
        stale.DspCntMax = 2;
        stale.ValCntMax = 3;
        stale.Inz();
        stale.RankLstNam = QStringLiteral("上位");
        stale.GrpNam(1) = QStringLiteral("BR");
        stale.GrpNamTbl(1) = S;
        stale.ValNam(1) = QStringLiteral("AMT");
        stale.ValNamTbl(1) = S;
        stale.RankFldNam = QStringLiteral("PROFIT");
        stale.RankFldNamTbl = S;
        stale.RankValTyp = 0;
        stale.RankCnt = 2;
        def.AddRnkInfo(0, stale);
        frmRpt *w = openAndRun(std::move(def), QStringLiteral("rankstale"));
        const QString named = QStringLiteral("並び替えの項目「PROFIT」がレポートにありません。");
        {
            MessageCapture warned;
            FrmAnzR *dialog = commands(w)->openRanking();
            QTest::qWait(10);
            QCOMPARE(dialog->CmbName->currentText(), QStringLiteral("上位"));
            QCOMPARE(warned.messages.size(), 1);
            QCOMPARE(warned.messages.first().text, named);
        }
        FrmGraph graph(w);
        graph.piDatAnz = &w->definition();
        graph.piGrid = &w->grid();
        graph.piRanking = *w->definition().RnkInfo(1);
        MessageCapture failed;
        QVERIFY(!graph.build());
        QCOMPARE(failed.messages.size(), 1);
        QCOMPARE(failed.messages.first().text,
                 QStringLiteral("次のエラーのため処理を続行することができません。\n") + named);
    }

    // Rows that stopped at the read limit: the cross table's and the
    // ranking's totals are captioned as totals up to the limit.
    void cappedRunCaptionsTheTotals()
    {
        ClsDatAnz def = salesDefinition();
        def.MaxRecs = 4;
        frmRpt *w = openAndRun(std::move(def), QStringLiteral("capped"));
        QCOMPARE(w->runEnd(), RunEnd::Capped);
        FrmAnzC *cross = commands(w)->openCross();
        QTest::qWait(10);
        choose(cross->CmbGrp[0], QStringLiteral("支店"));
        choose(cross->CmbGrp[1], QStringLiteral("月"));
        choose(cross->CmbVal, QStringLiteral("金額"));
        QString totalRow, totalCol;
        cross->showResult = [&](FrmCross &result) {
            result.show();
            QTest::qWait(10);
            const GridTable &t = result.cross().table;
            totalRow = t.TextMatrix(t.Rows() - 1, 1);
            totalCol = t.TextMatrix(0, t.Cols() - 1);
        };
        cross->CmdRun->click();
        QCOMPARE(totalRow, QStringLiteral("上限までの計"));
        QCOMPARE(totalCol, QStringLiteral("上限までの計"));

        FrmAnzR *rank = commands(w)->openRanking();
        QTest::qWait(10);
        choose(rank->CmbGrp, QStringLiteral("支店"));
        choose(rank->CmbVal[0], QStringLiteral("金額"));
        rank->CmdRun->click();
        FrmGraph *graph = rank->resultWindow();
        QVERIFY(graph);
        QTest::qWait(10);
        const RankingTable &r = graph->ranking();
        QCOMPARE(r.table.TextMatrix(r.totalRow, RankingTable::ColGroup),
                 QStringLiteral("【上限までの総計】"));
    }

    // A report switch, a run and "クリア" with the analysis windows open:
    // they are closed before the definition or rows go, and nothing crashes.
    void reportReplacingItsDataClosesTheWindows()
    {
        frmRpt *w = openAndRun(salesDefinition(), QStringLiteral("switch"));
        const auto openBoth = [&] {
            FrmAnzR *rank = commands(w)->openRanking();
            FrmAnzC *cross = commands(w)->openCross();
            QTest::qWait(10);
            choose(rank->CmbGrp, QStringLiteral("支店"));
            choose(rank->CmbVal[0], QStringLiteral("金額"));
            rank->CmdRun->click();
            return std::make_tuple(QPointer<FrmAnzR>(rank), QPointer<FrmAnzC>(cross),
                                   QPointer<FrmGraph>(rank->resultWindow()));
        };
        const auto allClosed = [](const auto &windows) {
            return !std::get<0>(windows) && !std::get<1>(windows) && !std::get<2>(windows);
        };

        auto windows = openBoth();
        QVERIFY(std::get<0>(windows) && std::get<1>(windows) && std::get<2>(windows));
        w->CmdShow->click();
        QVERIFY(allClosed(windows));

        windows = openBoth();
        w->CmdClrAll->click();
        QVERIFY(allClosed(windows));

        windows = openBoth();
        ClsDatAnz other = salesDefinition();
        other.Title = QStringLiteral("別のレポート");
        const QString path = m_home.filePath(QStringLiteral("other.azd"));
        QVERIFY(other.Save(path));
        w->SwitchReport(path);
        QVERIFY(allClosed(windows));
        QCOMPARE(w->definition().Title, QStringLiteral("別のレポート"));
        QTest::qWait(20); // events of the closed windows run with nothing freed
    }

    // Enter in a settings window's fields moves on to the next control and
    // never presses a button (here "削除" beside the saved setting's name).
    void enterMovesToTheNextControl()
    {
        frmRpt *w = openAndRun(salesDefinition(), QStringLiteral("enter"));
        ClsDatAnz &def = w->definition();
        FrmAnzR *rank = commands(w)->openRanking();
        choose(rank->CmbGrp, QStringLiteral("支店"));
        choose(rank->CmbVal[0], QStringLiteral("金額"));
        rank->askName = [](QWidget *, const QString &) -> std::optional<QString> {
            return QStringLiteral("上位");
        };
        rank->CmdSave->click();
        FrmAnzC *cross = commands(w)->openCross();
        cross->askName = rank->askName;
        choose(cross->CmbGrp[0], QStringLiteral("支店"));
        choose(cross->CmbGrp[1], QStringLiteral("月"));
        cross->CmdSave->click();
        QCOMPARE(def.RnkCount(), qint16(1));
        QCOMPARE(def.CrsCount(), qint16(1));
        QVERIFY(rank->CmdDel->isEnabled() && cross->CmdDel->isEnabled());

        const QList<std::pair<QDialog *, QWidget *>> fields = {
            {rank, rank->CmbName},   {rank, rank->CmbGrp},      {rank, rank->CmbVal[0]}, {rank, rank->TxtCnt},
            {cross, cross->CmbName}, {cross, cross->CmbGrp[1]}, {cross, cross->CmbVal},
        };
        for (const auto &[window, field] : fields) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            field->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), field);
            MessageCapture messages;
            QTest::keyClick(field, Qt::Key_Return);
            QVERIFY2(QApplication::focusWidget() != field, qPrintable(field->objectName()));
            QVERIFY2(messages.messages.isEmpty(), qPrintable(field->objectName()));
            QVERIFY(window->isVisible());
        }
        rank->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rank));
        rank->TxtCnt->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), rank->TxtCnt);
        QTest::keyClick(rank->TxtCnt, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), rank->ChkOthers);
        QCOMPARE(def.RnkCount(), qint16(1));
        QCOMPARE(def.CrsCount(), qint16(1));
    }

    // A cross table over many rows is built off the window's thread: the
    // progress arrives through the event loop while the hourglass and
    // "データ集計中..." show, and the table is complete afterwards.
    void bigCrossTableBuildsWithTheWindowResponsive()
    {
        ClsDatAnz def = salesDefinition();
        GridTable grid;
        QVERIFY(SetupGridColumns(grid, def));
        grid.setFormatter(ReportCellFormat);
        const int rows = 200000;
        grid.setRows(rows + 1);
        const int br = def.ColInfo(QStringLiteral("S.BR"))->Position;
        const int mon = def.ColInfo(QStringLiteral("S.MON"))->Position;
        const int amt = def.ColInfo(QStringLiteral("S.AMT"))->Position;
        for (int r = 1; r <= rows; ++r) {
            grid.setTextMatrix(r, br, QStringLiteral("支店%1").arg(r % 40));
            grid.setTextMatrix(r, mon, QString::number(r % 12 + 1));
            grid.setValue(r, amt, double(r % 7));
        }
        qint64 expected = 0;
        for (int r = 1; r <= rows; ++r)
            expected += r % 7;

        ClsCross setting;
        setting.GrpNam(0) = QStringLiteral("BR");
        setting.GrpTbl(0) = S;
        setting.GrpNam(1) = QStringLiteral("MON");
        setting.GrpTbl(1) = S;
        setting.ValNam = QStringLiteral("AMT");
        setting.ValTbl = S;
        FrmCross result;
        result.piDatAnz = &def;
        result.piGrid = &grid;
        result.piCross = setting;
        result.piStatus = m_main->statusPanels();
        int updates = 0;
        bool allWhileBuilding = true, onWindowThread = true, hourglass = true, barShown = true;
        QString status;
        connect(result.PrgBuild, &QProgressBar::valueChanged, &result, [&] {
            ++updates;
            allWhileBuilding = allWhileBuilding && result.building();
            onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
            hourglass = hourglass && QApplication::overrideCursor() &&
                        QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            barShown = barShown && result.PrgBuild->isVisible();
            status = m_main->statusPanels()->message();
        });
        result.show();
        QVERIFY(updates >= 2);
        QVERIFY(allWhileBuilding);
        QVERIFY(onWindowThread);
        QVERIFY(hourglass);
        QVERIFY(barShown);
        QCOMPARE(status, QStringLiteral("データ集計中..."));
        QVERIFY(!result.building());
        QVERIFY(!result.PrgBuild->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(m_main->statusPanels()->message(), QString());
        QCOMPARE(result.cross().rows(), 40);
        QCOMPARE(result.cross().cols(), 12);
        QCOMPARE(result.cross().grandTotal().toPlainText(), QString::number(expected));
    }

    // The report replacing or freeing its rows while a ranking is being
    // built ("クリア", or the report window closed): the build stops, the
    // windows close and the grid goes only after the worker let go of it.
    void reportRowsGoWhileARankingIsBuilt()
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("big"));
            db.setDatabaseName(m_db);
            QVERIFY(db.open());
            QSqlQuery q(db);
            q.exec(QStringLiteral("DROP TABLE B"));
            QVERIFY(q.exec(QStringLiteral(
                "CREATE TABLE B AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                "WHERE i < 60000) SELECT 'b' || (i % 300) AS BR, (i % 12) AS MON, 'r' AS REP, "
                "i % 100 AS AMT, 1 AS QTY FROM n")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("big"));
        for (const bool closeReport : {false, true}) {
            frmRpt *w = openAndRun(salesDefinition(QStringLiteral("B")), QStringLiteral("big"));
            QVERIFY(w->grid().Rows() > 60000);
            QPointer<frmRpt> report(w);
            FrmAnzR *dialog = commands(w)->openRanking();
            QTest::qWait(10);
            choose(dialog->CmbGrp, QStringLiteral("支店"));
            choose(dialog->CmbVal[0], QStringLiteral("金額"));
            QPointer<FrmAnzR> settings(dialog);
            QPointer<FrmGraph> graph;
            bool done = false, wasBuilding = false;
            // The result window is shown before its build starts: a call
            // queued then (as a timer or a queued signal could be) runs
            // inside the build's wait, while the worker reads the grid.
            ShowWatcher watcher([&](QObject *shown) {
                auto *g = qobject_cast<FrmGraph *>(shown);
                if (!g || graph)
                    return;
                graph = g;
                QMetaObject::invokeMethod(
                    m_main.get(),
                    [&] {
                        done = true;
                        wasBuilding = graph && graph->building();
                        if (closeReport)
                            delete report->parentWidget(); // the MDI frame and the report window
                        else
                            report->CmdClrAll->click();
                    },
                    Qt::QueuedConnection);
            });
            dialog->CmdRun->click();
            QVERIFY(done);
            QVERIFY(wasBuilding);
            QVERIFY(!graph);
            QVERIFY(!settings);
            if (closeReport)
                QVERIFY(!report);
            else
                QCOMPARE(report->grid().Rows(), 1);
            QTest::qWait(20); // queued events of the closed windows find nothing freed
        }
    }

    // The name dialog: OK only with a name; Enter moves on; the text typed.
    void nameDialog()
    {
        FrmAnzRS1 dialog;
        dialog.piRankLstNam = QStringLiteral("既存");
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("集計名の入力"));
        QCOMPARE(dialog.TxtName->text(), QStringLiteral("既存"));
        QCOMPARE(dialog.TxtName->selectedText(), QStringLiteral("既存"));
        QCOMPARE(dialog.TxtName->maxLength(), 50);
        dialog.TxtName->setText(QStringLiteral("   "));
        QVERIFY(!dialog.CmdOK->isEnabled());
        MessageCapture messages;
        dialog.ok();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.first().text, QStringLiteral("集計名は、必ず入力してください。"));
        // Enter is ignored without a name and moves on to "ＯＫ" with one.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.TxtName->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), dialog.TxtName);
        QTest::keyClick(dialog.TxtName, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dialog.TxtName);
        dialog.TxtName->setText(QStringLiteral("新しい名前 "));
        QVERIFY(dialog.CmdOK->isEnabled());
        QTest::keyClick(dialog.TxtName, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dialog.CmdOK);
        QVERIFY(dialog.isVisible());
        dialog.CmdOK->click();
        QCOMPARE(dialog.poCmdOK, -1);
        QCOMPARE(dialog.poRankLstNam, QStringLiteral("新しい名前 "));
    }
};

QTEST_MAIN(AnalysisWindowsTest)
#include "test_analysis_windows.moc"
