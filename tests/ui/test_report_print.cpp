// "印刷..." of the report window over a real SQLite file: the preview opens
// modally on the rows the window shows (grouped, merged, with totals) in the
// definition's print settings, and closes again; offscreen.
#include "ReportWindowFixture.h"
#include "db/DbSession.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "print/ui/SheetPageView.h"
#include "print/ui/frmXlsRpt.h"
#include "report/ui/RptToolBar.h"
#include "report/ui/frmRpt.h"
#include "shell/AppObjects.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace orvalis;

class ReportPrintTest : public QObject, protected test::ReportWindowFixture
{
    Q_OBJECT

private slots:
    // The database file is built inside the fixture's home before the application starts, because
    // the connection string names that file; the inner braces end the SqliteFill before
    // startApplication opens the same file.
    void initTestCase()
    {
        QVERIFY(useHome());
        const QString file = m_home.filePath(QStringLiteral("sales.db"));
        {
            test::SqliteFill fill(file);
            QVERIFY(fill.ok());
            QSqlQuery q(fill.db());
            // The statement below fills S with 50 rows for 東京 (x 1 to 50), 40 for 大阪 (51 to 90)
            // and 30 for 福岡 (91 to 120), each with item 品x and QTY x * 10.
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE S (BR TEXT, ITEM TEXT, QTY INTEGER)")));
            // 120 lines over three branches: three printed pages of rows.
            QVERIFY(q.exec(QStringLiteral(
                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 120) "
                "INSERT INTO S SELECT CASE WHEN x <= 50 THEN '東京' WHEN x <= 90 THEN '大阪' ELSE '福岡' "
                "END, "
                "'品' || x, x * 10 FROM n")));
        }
        QVERIFY(startApplication(QStringLiteral("Provider=SQLite;Data Source=") + file));
    }

    void cleanupTestCase() { stopApplication(); }

    void printOpensThePreviewOfTheShownRows()
    {
        const QString table = QStringLiteral("S");
        ClsDatAnz def;
        def.Title = QStringLiteral("支店別明細");
        def.TableName = table;
        // Mode 2 is the analysis mode, which adds subtotal and total rows to the grid.
        def.Mode = 2;
        def.MaxRecs = 0;
        addFieldColumn(def, table, QStringLiteral("BR"), QStringLiteral("STRING"), QStringLiteral("支店"));
        addFieldColumn(def, table, QStringLiteral("ITEM"), QStringLiteral("STRING"), QStringLiteral("品名"));
        addFieldColumn(def, table, QStringLiteral("QTY"), QStringLiteral("INTEGER"), QStringLiteral("数量"));
        // Column 3 is QTY, the third column added, so only quantities are summed.
        def.ColInfo(3)->ToTalFlg = 1;
        ClsDatAnzSrt sort;
        sort.TblName = table;
        sort.SrcName = QStringLiteral("BR");
        sort.SortTyp = 1;
        sort.Grouping = true;
        sort.Total = true;
        // Grouping and totals on BR give one subtotal after each of the three branches, and the
        // grouped first column is what the preview should show merged.
        def.AddSrtInfo(0, sort);
        def.PrnSet.PaperSize = 9;
        def.PrnSet.Orientation = 0; // A4 portrait
        const QString path = m_home.filePath(QStringLiteral("branch.azd"));
        QVERIFY(def.Save(path).ok);

        frmRpt *w = openReportWindow(path);
        MessageCapture messages;
        w->CmdShow->click();
        QVERIFY(messages.messages.isEmpty());
        // The heading row, the 120 data rows and the total rows together exceed 120.
        QVERIFY(w->grid().Rows() > 120);

        // The preview is modal: looked at and closed from the event loop.
        QString title, paper, pageLabel;
        int pages = 0;
        bool merged = false;
        // Pressing PRN1 does not return until the modal preview closes, so this zero-delay timer
        // runs inside the preview's own event loop. It copies what it sees into the locals
        // captured by reference, which are checked once the press returns.
        QTimer::singleShot(0, this, [&] {
            auto *preview = qobject_cast<frmXlsRpt *>(QApplication::activeModalWidget());
            // Without a preview the values stay empty and the comparisons below fail.
            if (!preview)
                return;
            title = preview->windowTitle();
            paper = preview->CmbYosSize->currentText();
            pageLabel = preview->TxtPage->text() + preview->LblPage->text();
            pages = preview->Preview->pageCount();
            merged = preview->layout().columns().at(0).merge;
            // A screenshot is taken only when ORVALIS_SCREENSHOT names a file; the resize and the
            // short wait let the preview lay itself out before the grab.
            const QString shot = qEnvironmentVariable("ORVALIS_SCREENSHOT");
            if (!shot.isEmpty()) {
                preview->resize(1100, 760);
                QTest::qWait(200);
                preview->grab().save(shot);
            }
            // Rejecting closes the preview and ends its event loop, so the press below returns.
            preview->reject();
        });
        w->Tbar->press(QStringLiteral("PRN1"));
        QCOMPARE(title, QStringLiteral("印刷 支店別明細"));
        QCOMPARE(paper, QStringLiteral("Ａ４縦"));
        QVERIFY(merged);
        // 120 rows, 3 subtotals and the grand total at 63 rows a page.
        QCOMPARE(pages, 2);
        QCOMPARE(pageLabel, QStringLiteral("P.1/2"));
        QVERIFY(messages.messages.isEmpty());
    }
};

QTEST_MAIN(ReportPrintTest)
#include "test_report_print.moc"
