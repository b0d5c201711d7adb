// The report window's results are never cut, filtered or rearranged without
// the user knowing: the read limit above 16 bits and its notice, the first
// rows in the report's order under a limit, condition values that cannot be
// used, cancelled runs, and pages filled by the definition as it is now.
// Against a real SQLite file made here, offscreen.
#include "ReportWindowFixture.h"
#include "db/DbSession.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "query/MdlDate.h"
#include "report/GridTable.h"
#include "report/ReportRun.h"
#include "report/ui/RptGrid.h"
#include "report/ui/RptPageBar.h"
#include "report/ui/RptSettingsTab.h"
#include "report/ui/UJkn.h"
#include "report/ui/frmRpt.h"
#include "shell/AppObjects.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/frmRunning.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace orvalis;

namespace
{

// This is the table name that the helpers below use whenever no table is given.
const QString T = QStringLiteral("T");

// Table T, 45 rows: ID 1..45, AMT = ID, DAY 2025-01-01 + (ID - 1) days
// (MANY: 20,000 rows). Columns ID, AMT, DAY; sorted by ID descending (the
// newest first).
ClsDatAnz definition(qint16 mode, qint32 perPage, const QString &table = T)
{
    ClsDatAnz def;
    def.Title = QStringLiteral("結果");
    def.TableName = table;
    def.Mode = mode;
    // The page size only applies in search mode; a size of 0 keeps all rows on one page.
    def.RecsPerPage = perPage;
    def.MaxRecs = 0;
    addFieldColumn(def, table, QStringLiteral("ID"), QStringLiteral("INTEGER"), QStringLiteral("番号"));
    auto amount =
        addFieldColumn(def, table, QStringLiteral("AMT"), QStringLiteral("INTEGER"), QStringLiteral("金額"));
    // The total flag on AMT gives analysis mode its grand total row.
    amount->ToTalFlg = 1;
    addFieldColumn(def, table, QStringLiteral("DAY"), QStringLiteral("DATE"), QStringLiteral("日付"));
    ClsDatAnzSrt byId;
    byId.TblName = table;
    byId.SrcName = QStringLiteral("ID");
    byId.SortTyp = 2;
    def.AddSrtInfo(0, byId);
    return def;
}

// The helper builds a condition on T of the given kind. A DATE condition gets the YYYY/MM/DD
// format, which is the form the boxes show after a date has been typed.
ClsDatAnzSel condition(const QString &field, const QString &caption, const QString &fldType, qint16 kind)
{
    ClsDatAnzSel s;
    s.TblName = T;
    s.SrcName = field;
    s.DspName = caption;
    s.FldType = fldType;
    s.SelKind = kind;
    if (fldType == QStringLiteral("DATE"))
        s.FormatString = QStringLiteral("YYYY/MM/DD");
    return s;
}

// The helper collects the texts of one column from row 1 onwards, because row 0 is the heading.
// Total rows are skipped unless withTotal is set, so a capped or grouped run can be compared with
// plain ID lists.
QStringList column(const GridTable &grid, int col, bool withTotal = false)
{
    QStringList out;
    for (int r = 1; r < grid.Rows(); ++r)
        if (withTotal || !grid.isTotalRow(r))
            out << grid.TextMatrix(r, col);
    return out;
}

// from, from - 1, ..., to
QStringList downFrom(int from, int to)
{
    QStringList out;
    for (int i = from; i >= to; --i)
        out << QString::number(i);
    return out;
}

} // namespace

class ReportResultsTest : public QObject, protected test::ReportWindowFixture
{
    Q_OBJECT

private:
    // A failed save is only logged, and the window then opens whatever file is at that path.
    frmRpt *open(ClsDatAnz &def, const QString &name)
    {
        const QString path = m_home.filePath(name + QStringLiteral(".azd"));
        if (!def.Save(path))
            qWarning() << "definition not saved";
        frmRpt *w = openReportWindow(path);
        return w;
    }

    // setText alone does not emit editingFinished, so the signal is sent by hand to make the
    // settings tab take the value.
    void setReadLimit(frmRpt *w, const QString &limit)
    {
        w->Settings->TxtMaxRecs->setText(limit);
        emit w->Settings->TxtMaxRecs->editingFinished();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(useHome());
        const QString db = m_home.filePath(QStringLiteral("data.db"));
        {
            test::SqliteFill fill(db);
            QVERIFY(fill.ok());
            QSqlQuery q(fill.db());
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (ID INTEGER, AMT INTEGER, DAY TEXT)")));
            // Stored in an order of its own, so that an unordered read is visible.
            for (int k = 0; k < 45; ++k) {
                // Because 17 and 45 share no factor, k from 0 to 44 yields each ID from 1 to 45
                // exactly once, in the order 1, 18, 35, 7 and so on.
                const int id = (k * 17) % 45 + 1;
                QVERIFY(q.exec(QStringLiteral("INSERT INTO T VALUES (%1, %1, '%2')")
                                   .arg(id)
                                   .arg(QDate(2025, 1, 1).addDays(id - 1).toString(Qt::ISODate))));
            }
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE MANY (ID INTEGER, AMT INTEGER, DAY TEXT)")));
            // MANY has 20,000 rows with ID = AMT = x and no date, which is enough rows for a run
            // to be cancelled during its fill.
            QVERIFY(q.exec(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                          "WHERE x < 20000) INSERT INTO MANY SELECT x, x, NULL FROM n")));
        }
        QVERIFY(startApplication(QStringLiteral("Provider=SQLite;Data Source=") + db));
    }

    void cleanupTestCase() { stopApplication(); }

    // Closing every sub-window after each test keeps windows and their runs from carrying over
    // into the next test.
    void cleanup() { m_main->mdiArea()->closeAllSubWindows(); }

    // 50000 does not fit a 16-bit signed value (at most 32767). The test follows it through a run,
    // a clear, a second run, a save and a reload, checking that it survives each step unchanged.
    void aReadLimitAbove16BitsSurvivesRunClearAndSave()
    {
        ClsDatAnz def = definition(2, 20);
        frmRpt *w = open(def, QStringLiteral("limit50000"));
        MessageCapture messages;
        setReadLimit(w, QStringLiteral("50000"));
        w->CmdShow->click();
        QCOMPARE(w->definition().MaxRecs, 50000);
        QCOMPARE(w->run().readLimit(), qint64(50000));
        // Clearing must leave the limit box as it is; the second run then still reads with 50000.
        w->CmdClrAll->click();
        QCOMPARE(w->Settings->TxtMaxRecs->text(), QStringLiteral("50000"));
        w->CmdShow->click();
        QCOMPARE(w->run().readLimit(), qint64(50000));
        const QString saved = m_home.filePath(QStringLiteral("saved.azd"));
        QVERIFY(w->definition().Save(saved));
        ClsDatAnz reread;
        reread.FileName = saved;
        QVERIFY(reread.Load());
        QCOMPARE(reread.MaxRecs, 50000);
        QVERIFY(messages.messages.isEmpty());
    }

    void aCappedRunShowsTheFirstRowsAndSaysSo_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("perPage");
        // The three cases are analysis mode, search mode with everything on one page, and search
        // mode with 5 rows a page.
        QTest::newRow("analysis") << 2 << 20;
        QTest::newRow("search, one page") << 1 << 0;
        QTest::newRow("search, pages") << 1 << 5;
    }
    void aCappedRunShowsTheFirstRowsAndSaysSo()
    {
        QFETCH(int, mode);
        QFETCH(int, perPage);
        ClsDatAnz def = definition(qint16(mode), perPage);
        frmRpt *w = open(def, QStringLiteral("capped"));
        MessageCapture messages;
        setReadLimit(w, QStringLiteral("10"));
        w->CmdShow->click();
        // The newest ten in the report's order, not ten rows from anywhere.
        QCOMPARE(column(w->grid(), 1), downFrom(45, perPage > 0 && mode == 1 ? 41 : 36));
        QVERIFY2(w->PageBar->LblCount->text().contains(QStringLiteral("上限")),
                 qPrintable(w->PageBar->LblCount->text()));
        QCOMPARE(w->runEnd(), RunEnd::Capped);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).icon, QMessageBox::Information);
        QVERIFY(messages.messages.at(0).text.contains(QStringLiteral("上限")));
        // Analysis mode adds a total row labelled as a total up to the limit; 45 + 44 + ... + 36 =
        // 405.
        if (mode == 2) {
            const int last = w->grid().Rows() - 1;
            QCOMPARE(w->grid().TextMatrix(last, 1), QStringLiteral("【上限までの総計】"));
            QCOMPARE(w->grid().value(last, 2), double(45 + 44 + 43 + 42 + 41 + 40 + 39 + 38 + 37 + 36));
        }

        // A limit the rows do not reach is no cap.
        setReadLimit(w, QStringLiteral("45"));
        w->CmdShow->click();
        QCOMPARE(w->runEnd(), RunEnd::Complete);
        QCOMPARE(w->PageBar->LblCount->text(), QStringLiteral("該当件数: 45"));
        // The count stays at 1, so the uncapped run adds no notice.
        QCOMPARE(messages.messages.size(), 1);
    }

    void unusableConditionValuesStopTheRun_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("impossible date")
            << QStringLiteral("DAY") << QStringLiteral("DATE") << QStringLiteral("2025/02/30")
            << QStringLiteral("条件の値「2025/02/30」は日付として使えません。");
        QTest::newRow("letters") << QStringLiteral("DAY") << QStringLiteral("DATE") << QStringLiteral("abc")
                                 << QStringLiteral("条件の値「abc」は日付として使えません。");
        QTest::newRow("letters in a number")
            << QStringLiteral("AMT") << QStringLiteral("INTEGER") << QStringLiteral("12a")
            << QStringLiteral("条件の値「12a」は数値として使えません。");
    }
    void unusableConditionValuesStopTheRun()
    {
        QFETCH(QString, field);
        QFETCH(QString, type);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        ClsDatAnz def = definition(2, 20);
        // A kind-3 condition is filled through the single box Text1(1); the condition rows count
        // from 1.
        def.AddSelInfo(0, condition(field, QStringLiteral("条件"), type, 3));
        frmRpt *w = open(def, QStringLiteral("refused"));
        MessageCapture messages;
        QLineEdit *box = w->CondPanel->Text1(1);
        box->setText(typed);
        w->CmdShow->click();
        QCOMPARE(box->text(), typed); // never emptied
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).text, message);
        QCOMPARE(messages.messages.at(0).icon, QMessageBox::Warning);
        // The refusal comes before any query, so the grid keeps only its heading row.
        QCOMPARE(w->runEnd(), RunEnd::NotRun);
        QCOMPARE(w->grid().Rows(), 1);
    }

    void typedEraDatesFilterTheRightRows()
    {
        // The override is held in a const object for the whole test.
        const TodayOverride today(QDate(2025, 6, 15));
        ClsDatAnz def = definition(2, 20);
        def.AddSelInfo(0,
                       condition(QStringLiteral("DAY"), QStringLiteral("日付"), QStringLiteral("DATE"), 0));
        frmRpt *w = open(def, QStringLiteral("era"));
        MessageCapture messages;
        QLineEdit *from = w->CondPanel->Text1(1);
        QLineEdit *to = w->CondPanel->Text2(1);
        // The from value is typed key by key, as a user would type it, while the to value is set
        // directly in full-width era form. Both must end up as 2025 dates.
        for (const QChar c : QStringLiteral("R07/01/05"))
            QTest::sendKeyEvent(QTest::KeyAction::Click, from, Qt::Key_unknown, QString(c), Qt::NoModifier);
        to->setText(QStringLiteral("令和７年１月７日"));
        w->CmdShow->click(); // the run takes the values as leaving the boxes shows them
        QCOMPARE(from->text(), QStringLiteral("2025/01/05"));
        QCOMPARE(to->text(), QStringLiteral("2025/01/07"));
        QVERIFY(messages.messages.isEmpty());
        // Days 2025-01-05 to 2025-01-07 are IDs 5 to 7, listed newest first.
        QCOMPARE(column(w->grid(), 1), downFrom(7, 5));
    }

    void noRowsCountsZero()
    {
        ClsDatAnz def = definition(1, 20);
        ClsDatAnzSel none =
            condition(QStringLiteral("ID"), QStringLiteral("番号"), QStringLiteral("INTEGER"), 1);
        // The value 1000 lies above every ID from 1 to 45, so no row is found.
        none.DftValue1 = QStringLiteral("1000");
        def.AddSelInfo(0, none);
        frmRpt *w = open(def, QStringLiteral("none"));
        MessageCapture messages;
        QCOMPARE(w->PageBar->LblCount->text(), QStringLiteral("該当件数: ")); // nothing counted yet
        w->CmdShow->click();
        QCOMPARE(w->grid().Rows(), 1);
        QCOMPARE(w->PageBar->LblCount->text(), QStringLiteral("該当件数: 0"));
    }

    void cancelledRowsAreMarkedAsInterrupted()
    {
        ClsDatAnz def = definition(2, 20, QStringLiteral("MANY"));
        frmRpt *w = open(def, QStringLiteral("cancelled"));
        MessageCapture messages;
        // The first progress report with a row read clicks Cancel on the modal running dialog,
        // which stops the fill part way.
        const auto link = connect(&w->run(), &ReportRun::progress, this, [&](qint64 row, qint64) {
            auto *dialog = qobject_cast<frmRunning *>(QApplication::activeModalWidget());
            if (row > 0 && dialog)
                dialog->findChild<QPushButton *>(QStringLiteral("CmdCancel"))->click();
        });
        w->CmdShow->click();
        // Disconnecting stops the lambda, and its captures by reference, from firing after this
        // test returns.
        disconnect(link);
        QVERIFY(w->run().wasCancelled());
        // The grid holds some rows but not all of them: the heading plus 20,000 rows would make
        // 20,001.
        QVERIFY(w->grid().Rows() > 1 && w->grid().Rows() < 20001);
        QCOMPARE(w->runEnd(), RunEnd::Interrupted);
        QVERIFY2(w->PageBar->LblCount->text().contains(QStringLiteral("中止")),
                 qPrintable(w->PageBar->LblCount->text()));
    }

    void theNextPageFollowsAMovedColumn()
    {
        // Search mode with 20 rows a page and the descending sort puts IDs 45 to 26 on page 1 and
        // 25 to 6 on page 2.
        ClsDatAnz def = definition(1, 20);
        frmRpt *w = open(def, QStringLiteral("moved"));
        MessageCapture messages;
        w->CmdShow->click();
        QCOMPARE(column(w->grid(), 1), downFrom(45, 26));
        // "番号" dragged to the third place.
        QVERIFY(w->FGrid->moveColumn(1, 3));
        QCOMPARE(w->grid().TextMatrix(0, 3), QStringLiteral("番号"));
        // Button 1 is the next-page button; the new page must be filled in the moved order.
        w->PageBar->CmdPage[1]->click();
        QCOMPARE(column(w->grid(), 3), downFrom(25, 6));
        QCOMPARE(column(w->grid(), 1), downFrom(25, 6)); // AMT = ID, now in the first place
        // Row 1 of page 2 is ID 25, whose date 2025-01-25 now shows in column 2.
        QCOMPARE(w->grid().TextMatrix(1, 2), QStringLiteral("2025/01/25"));
        QVERIFY(messages.messages.isEmpty());
    }
};

QTEST_MAIN(ReportResultsTest)
#include "test_report_results.moc"
