// The analysis windows over a report window that ran against a SQLite file
// made by the test: settings saved, replaced and deleted by name; the cross
// table and the ranking built from the grid (subtotal rows left out); the
// graph's bar and pie forms; clipboard texts; and the report window
// replacing its definition and rows while the windows are open.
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
#include "definition/DefBuilder.h"
#include "report/ColumnDrag.h"
#include "report/GridTable.h"
#include "report/ui/GridView.h"
#include "report/ui/RptToolBar.h"
#include "report/ui/frmRpt.h"
#include "shell/AppObjects.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"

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
ClsDatAnz salesDefinition()
{
    ClsDatAnz def;
    def.Title = QStringLiteral("売上分析");
    def.TableName = S;
    def.Mode = 2;
    def.MaxRecs = 0;
    addFieldColumn(def, S, QStringLiteral("BR"), QStringLiteral("STRING"), QStringLiteral("支店"));
    addFieldColumn(def, S, QStringLiteral("MON"), QStringLiteral("STRING"), QStringLiteral("月"));
    addFieldColumn(def, S, QStringLiteral("REP"), QStringLiteral("STRING"), QStringLiteral("担当"));
    addFieldColumn(def, S, QStringLiteral("AMT"), QStringLiteral("DOUBLE"), QStringLiteral("金額"));
    addFieldColumn(def, S, QStringLiteral("QTY"), QStringLiteral("INTEGER"), QStringLiteral("数量"));
    def.ColInfo(QStringLiteral("S.AMT"))->FormatString = QStringLiteral("#,##0.0");
    def.ColInfo(QStringLiteral("S.AMT"))->ToTalFlg = 1;
    ClsDatAnzSrt srt;
    srt.TblName = S;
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

class AnalysisWindowsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QString m_db;
    std::unique_ptr<AppObjects> m_app;
    std::unique_ptr<MDIMain> m_main;
    std::unique_ptr<DbSession> m_session;

    frmRpt *openAndRun(ClsDatAnz def, const QString &name)
    {
        const QString path = m_home.filePath(name + QStringLiteral(".azd"));
        if (!def.Save(path))
            qWarning() << "cannot save" << path;
        auto *w = new frmRpt(*m_main, *m_session);
        w->piFileName = path;
        m_main->mdiArea()->addSubWindow(w);
        w->showMaximized();
        QTest::qWait(20);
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
        QVERIFY(m_home.isValid());
        qputenv("ORVALIS_HOME", m_home.path().toUtf8());
        m_db = m_home.filePath(QStringLiteral("data.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(m_db);
            QVERIFY(db.open());
            QSqlQuery q(db);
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
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        m_app = std::make_unique<AppObjects>();
        m_app->settings.Load(false);
        m_main = std::make_unique<MDIMain>(*m_app);
        m_main->show();
        m_session = std::make_unique<DbSession>();
        m_session->replaceConnection(QStringLiteral("Provider=SQLite;Data Source=") + m_db);
        QVERIFY(m_session->DBLogIn(false));
    }

    void cleanupTestCase()
    {
        m_main->mdiArea()->closeAllSubWindows();
        m_main.reset();
        m_session.reset();
    }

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

        // A value column the report does not have: the first numeric one.
        ClsCross stale = *def.CrsInfo(1);
        stale.CrsLstNam = QStringLiteral("古い");
        stale.ValNam = QStringLiteral("GONE");
        def.AddCrsInfo(0, stale);
        dialog->fill(false);
        dialog->loadSetting(2);
        QCOMPARE(dialog->CmbVal->currentText(), QStringLiteral("金額"));
        QCOMPARE(dialog->CmbDsp[0]->currentText(), QStringLiteral("担当"));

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
        dialog.TxtName->setText(QStringLiteral("新しい名前 "));
        QVERIFY(dialog.CmdOK->isEnabled());
        dialog.CmdOK->click();
        QCOMPARE(dialog.poCmdOK, -1);
        QCOMPARE(dialog.poRankLstNam, QStringLiteral("新しい名前 "));
    }
};

QTEST_MAIN(AnalysisWindowsTest)
#include "test_analysis_windows.moc"
