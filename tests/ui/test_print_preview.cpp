// The print preview offscreen: the first page at page width, the zoom rules,
// paper and fit changes written into the definition and the pages rebuilt,
// the page buttons, and the report window's "nothing to print" message.
#include "../core/print/PrintFixture.h"
#include "print/ui/PrintPreview.h"
#include "print/ui/frmXlsRpt.h"
#include "report/ui/RptDataDialogs.h"
#include "shell/AppObjects.h"
#include "shell/ui/MessageSink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace orvalis;

class PrintPreviewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::PrintFixture> m_fixture;
    std::unique_ptr<frmXlsRpt> m_preview;
    std::unique_ptr<MessageCapture> m_capture;

private slots:
    void initTestCase() { m_capture = std::make_unique<MessageCapture>(); }

    void init()
    {
        m_capture->messages.clear();
        m_fixture = std::make_unique<test::PrintFixture>();
        m_preview = std::make_unique<frmXlsRpt>();
        m_preview->piPrnTitle = m_fixture->def.Title;
        m_preview->piDatAnz = &m_fixture->def;
        m_preview->piGrid = &m_fixture->grid;
        QVERIFY(m_preview->BuildSheet());
        m_preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_preview.get()));
    }

    void cleanup()
    {
        m_preview.reset();
        m_fixture.reset();
    }

    void opensOnTheFirstPageAtPageWidth()
    {
        QCOMPARE(m_preview->windowTitle(), QStringLiteral("印刷 月次売上"));
        QCOMPARE(m_preview->LblPage->text(), QStringLiteral("P.1/3"));
        QCOMPARE(m_preview->Preview->pageCount(), 3);
        QCOMPARE(m_preview->Preview->currentPage(), 1);
        QCOMPARE(m_preview->CmbViewZoom->currentText(), QStringLiteral("ページ幅"));
        QCOMPARE(m_preview->Preview->zoomMode(), QPrintPreviewWidget::FitToWidth);
        QCOMPARE(m_preview->CmbYosSize->currentText(), QStringLiteral("Ａ４横"));
        QVERIFY(m_preview->ChkFit->isChecked());
        QVERIFY(!m_preview->CmdPrint->isEnabled()); // no printer
        QVERIFY(m_capture->messages.isEmpty());
    }

    void zoomRules()
    {
        struct Step {
            const char *typed;
            bool accepted;
            int zoom; // afterwards
            const char *shown;
        } steps[] = {
            {"700", false, -2, "ページ幅"}, {"ページ全体", true, -3, "ページ全体"},
            {"50", true, 50, "　５０％"},   {"50", false, 50, "　５０％"}, // unchanged
            {"19", false, 50, "　５０％"},  {"600", true, 600, "600"},
            {"abc", false, 600, "600"},     {"-1", true, -1, "ページ高さ"},
        };
        for (const Step &step : steps) {
            const QString typed = QString::fromUtf8(step.typed);
            QCOMPARE(m_preview->applyZoomText(typed), step.accepted);
            QCOMPARE(m_preview->zoom(), step.zoom);
            QCOMPARE(m_preview->CmbViewZoom->currentText(), QString::fromUtf8(step.shown));
        }
        m_preview->applyZoomText(QStringLiteral("100"));
        QCOMPARE(m_preview->Preview->zoomMode(), QPrintPreviewWidget::CustomZoom);
        QCOMPARE(m_preview->Preview->zoomFactor(), 1.0);
        m_preview->CmdZoomIn->click();
        QCOMPARE(m_preview->zoom(), 110);
        QCOMPARE(m_preview->CmbViewZoom->currentText(), QStringLiteral("110"));
        m_preview->CmdZoomOut->click();
        m_preview->CmdZoomOut->click();
        QCOMPARE(m_preview->zoom(), 90);
        QCOMPARE(m_preview->Preview->zoomFactor(), 0.9);
    }

    void paperAndFitChangesRebuildThePages()
    {
        m_preview->CmdNext->click();
        m_preview->CmbYosSize->setCurrentIndex(0); // Ａ３縦
        QCOMPARE(m_fixture->def.PrnSet.PaperSize, 8);
        QCOMPARE(m_fixture->def.PrnSet.Orientation, qint16(0));
        QCOMPARE(m_preview->layout().linesPerPage(), 96);
        QCOMPARE(m_preview->Preview->pageCount(), 2);
        QCOMPARE(m_preview->LblPage->text(), QStringLiteral("P.1/2"));

        m_preview->ChkFit->setChecked(false);
        QCOMPARE(m_fixture->def.PrnSet.PageFit, QStringLiteral("0"));
        QVERIFY(!m_preview->layout().fitWidth());
        // The other modes' settings stay as they were.
        QCOMPARE(m_fixture->def.PrnSetCross.PaperSize, 0);
        QCOMPARE(m_fixture->def.PrnSetGraph.PageFit, QStringLiteral("1"));
    }

    void pageButtons()
    {
        QVERIFY(!m_preview->CmdPrev->isEnabled());
        m_preview->CmdNext->click();
        QCOMPARE(m_preview->LblPage->text(), QStringLiteral("P.2/3"));
        QCOMPARE(m_preview->Preview->currentPage(), 2);
        m_preview->CmdNext->click();
        m_preview->CmdNext->click(); // no page 4
        QCOMPARE(m_preview->LblPage->text(), QStringLiteral("P.3/3"));
        m_preview->CmdPrev->click();
        QCOMPARE(m_preview->Preview->currentPage(), 2);
    }

    void nothingToPrint()
    {
        GridTable empty;
        empty.setCols(3);
        empty.setRows(1);
        AppObjects app;
        OpenPrintPreview(nullptr, QStringLiteral("レポート"), m_fixture->def, empty, app);
        QCOMPARE(m_capture->messages.size(), 1);
        QCOMPARE(m_capture->messages[0].text, QStringLiteral("印刷するデータがありません。"));
        QCOMPARE(m_capture->messages[0].icon, QMessageBox::Information);
    }

    // "保存": a name that got its extension from the filter is asked about
    // before an existing file is replaced; the message counts the characters
    // the code page could not hold, as the report window's export does.
    void saveAsksBeforeReplacingAndCountsReplacedCharacters()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("月次.csv"));
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        m_fixture->grid.setTextMatrix(2, 6, QStringLiteral("€ と ©"));
        int asked = 0;
        setExportFileChooser(
            [&](const QString &, const QString &, const QString &, const QList<ExportFilter> &) {
                ++asked;
                ExportFileChoice choice;
                if (asked % 2 == 1) { // typed "月次" with the CSV filter chosen
                    choice.ok = true;
                    choice.path = target;
                    choice.kind = ExportKind::Csv;
                    choice.extensionAdded = true;
                }
                return choice;
            });
        m_capture->answer = QMessageBox::No;
        m_preview->CmdSave->click();
        QCOMPARE(asked, 2); // No: the dialog again (then cancelled)
        QCOMPARE(m_capture->messages.size(), 1);
        QCOMPARE(m_capture->messages[0].icon, QMessageBox::Question);
        QVERIFY(m_capture->messages[0].text.startsWith(QStringLiteral("月次.csv は既に存在します。")));
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));

        m_capture->answer = QMessageBox::Yes;
        m_preview->CmdSave->click();
        setExportFileChooser({});
        m_capture->answer = QMessageBox::Ok;
        QCOMPARE(m_capture->messages.size(), 3);
        QCOMPARE(m_capture->messages[2].icon, QMessageBox::Information);
        QCOMPARE(m_capture->messages[2].text,
                 target +
                     QStringLiteral(
                         "へ保存しました。\n出力の文字コードで表せない文字 2 文字を「?」に置き換えました。"));
    }

    // Not a check: with ORVALIS_SCREENSHOT set, saves the window as a picture.
    void screenshot()
    {
        const QString file = qEnvironmentVariable("ORVALIS_SCREENSHOT");
        if (file.isEmpty())
            QSKIP("ORVALIS_SCREENSHOT not set");
        m_preview->resize(1100, 760);
        QTest::qWait(200);
        QVERIFY(m_preview->grab().save(file));
    }
};

QTEST_MAIN(PrintPreviewTest)
#include "test_print_preview.moc"
