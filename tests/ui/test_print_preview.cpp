// The print preview offscreen: the first page at page width, the zoom rules,
// paper and fit changes written into the definition and the pages rebuilt,
// the page buttons, the page box and Home/End over many pages (the page
// drawn holds that page's rows), "保存" on a worker thread with "中止", and
// the report window's "nothing to print" message.
#include "../core/print/PrintFixture.h"
#include "db/DbConnection.h"
#include "db/DemoDatabase.h"
#include "print/ui/PrintPreview.h"
#include "print/ui/SheetPageView.h"
#include "print/ui/frmXlsRpt.h"
#include "report/ReportFill.h"
#include "report/ReportRun.h"
#include "report/ui/RptDataDialogs.h"
#include "shell/AppObjects.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/frmRunning.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace orvalis;

namespace
{

// A paint device that keeps the texts drawn on it, so a test can read
// which rows a page shows.
class TextRecorder : public QPaintDevice
{
public:
    QStringList texts;

    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 1200;
        case PdmHeight:
            return 1600;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(QStringList &texts) : QPaintEngine(AllFeatures), m_texts(texts) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override { m_texts << item.text(); }
        Type type() const override { return User; }

    private:
        QStringList &m_texts;
    };
    mutable Engine m_engine{texts};
};

QStringList textsShown(SheetPageView *view)
{
    TextRecorder recorder;
    view->viewport()->render(&recorder);
    return recorder.texts;
}

QString pageLabel(const frmXlsRpt &preview)
{
    return preview.TxtPage->text() + preview.LblPage->text();
}

} // namespace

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
        QCOMPARE(pageLabel(*m_preview), QStringLiteral("P.1/3"));
        QCOMPARE(m_preview->Preview->pageCount(), 3);
        QCOMPARE(m_preview->Preview->currentPage(), 1);
        QCOMPARE(m_preview->CmbViewZoom->currentText(), QStringLiteral("ページ幅"));
        QCOMPARE(m_preview->Preview->zoomMode(), SheetPageView::ZoomMode::FitWidth);
        // The page fills the view's width, whatever the paper's real size.
        const double fitted = m_preview->Preview->zoomFactor();
        m_preview->resize(m_preview->width() + 200, m_preview->height());
        QVERIFY(m_preview->Preview->zoomFactor() > fitted);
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
            {"19", false, 50, "　５０％"},  {"600", true, 600, "600%"},
            {"abc", false, 600, "600%"},    {"600%", false, 600, "600%"}, // the shown text reads back
            {"-1", true, -1, "ページ高さ"},
        };
        for (const Step &step : steps) {
            const QString typed = QString::fromUtf8(step.typed);
            QCOMPARE(m_preview->applyZoomText(typed), step.accepted);
            QCOMPARE(m_preview->zoom(), step.zoom);
            QCOMPARE(m_preview->CmbViewZoom->currentText(), QString::fromUtf8(step.shown));
        }
        QCOMPARE(m_preview->Preview->zoomMode(), SheetPageView::ZoomMode::FitHeight);
        m_preview->applyZoomText(QStringLiteral("ページ全体"));
        QCOMPARE(m_preview->Preview->zoomMode(), SheetPageView::ZoomMode::FitPage);
        m_preview->applyZoomText(QStringLiteral("100"));
        QCOMPARE(m_preview->Preview->zoomMode(), SheetPageView::ZoomMode::Custom);
        QCOMPARE(m_preview->Preview->zoomFactor(), 1.0);
        m_preview->CmdZoomIn->click();
        QCOMPARE(m_preview->zoom(), 110);
        QCOMPARE(m_preview->CmbViewZoom->currentText(), QStringLiteral("110%"));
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
        QCOMPARE(pageLabel(*m_preview), QStringLiteral("P.1/2"));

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
        QVERIFY(!m_preview->CmdFirst->isEnabled());
        m_preview->CmdNext->click();
        QCOMPARE(pageLabel(*m_preview), QStringLiteral("P.2/3"));
        QCOMPARE(m_preview->Preview->currentPage(), 2);
        m_preview->CmdNext->click();
        QVERIFY(!m_preview->CmdNext->isEnabled());
        QVERIFY(!m_preview->CmdLast->isEnabled());
        m_preview->CmdNext->click(); // no page 4
        QCOMPARE(pageLabel(*m_preview), QStringLiteral("P.3/3"));
        m_preview->CmdPrev->click();
        QCOMPARE(m_preview->Preview->currentPage(), 2);
    }

    // Thousands of pages: End, the last-page button and the page box reach
    // any page at once, and the page drawn holds that page's rows and its
    // header's page number; Home goes back to the first.
    void anyPageAtOnceWithItsRows()
    {
        m_preview.reset();
        m_fixture = std::make_unique<test::PrintFixture>(100000);
        m_preview = std::make_unique<frmXlsRpt>();
        m_preview->piPrnTitle = m_fixture->def.Title;
        m_preview->piDatAnz = &m_fixture->def;
        m_preview->piGrid = &m_fixture->grid;
        QVERIFY(m_preview->BuildSheet());
        m_preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_preview.get()));
        const SheetLayout &layout = m_preview->layout();
        const int pages = m_preview->pageCount();
        QCOMPARE(pages, layout.blockCount());
        QVERIFY(pages > 2000);
        const QString count = QString::number(pages);

        // The rows a page must show: its first and last item, and the last
        // item of the page before (which must not show).
        // The item of a row, or of the nearest row with one in the given
        // direction (total rows have none).
        auto item = [&](int dataRow, int step) {
            QString text;
            for (; text.isEmpty() && dataRow >= 0 && dataRow < layout.dataRowCount(); dataRow += step)
                text = m_fixture->grid.TextMatrix(layout.gridRow(dataRow), 2);
            return text;
        };
        auto expectPage = [&](int page) {
            QCOMPARE(m_preview->currentPage(), page);
            QCOMPARE(m_preview->Preview->currentPage(), page);
            QCOMPARE(pageLabel(*m_preview), QStringLiteral("P.%1/%2").arg(page).arg(pages));
            const auto [first, last] = layout.blockRows(page - 1);
            const QStringList shown = textsShown(m_preview->Preview);
            QVERIFY2(shown.contains(item(first, 1)), qPrintable(item(first, 1)));
            QVERIFY2(shown.contains(item(last, -1)), qPrintable(item(last, -1)));
            if (first > 0)
                QVERIFY(!shown.contains(item(first - 1, -1)));
            QVERIFY(shown.join(u'\n').contains(QStringLiteral("P.%1/%2").arg(page).arg(count)));
        };

        m_preview->Preview->setFocus();
        QTest::keyClick(m_preview->Preview, Qt::Key_End);
        expectPage(pages);

        QTest::keyClick(m_preview->Preview, Qt::Key_Home);
        expectPage(1);

        m_preview->CmdLast->click();
        expectPage(pages);
        m_preview->CmdFirst->click();
        expectPage(1);

        // Typed into the page box and confirmed with Enter.
        m_preview->TxtPage->setFocus();
        m_preview->TxtPage->selectAll();
        QTest::keyClicks(m_preview->TxtPage, QString::number(pages / 2));
        QCOMPARE(m_preview->currentPage(), 1); // not before Enter
        QTest::keyClick(m_preview->TxtPage, Qt::Key_Return);
        expectPage(pages / 2);
        QCOMPARE(m_preview->TxtPage->maximum(), pages); // nothing past the last page is taken
        m_preview->TxtPage->selectAll();
        QTest::keyClicks(m_preview->TxtPage, count);
        QTest::keyClick(m_preview->TxtPage, Qt::Key_Return);
        expectPage(pages);

        // Home and End from a control that does not use them.
        m_preview->CmdSave->setFocus();
        QTest::keyClick(m_preview->CmdSave, Qt::Key_Home);
        expectPage(1);
        QTest::keyClick(m_preview->CmdSave, Qt::Key_End);
        expectPage(pages);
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

    // "中止" while the file is being written (the writer is held on a row of
    // page 2 until the box's button has been pressed): the old file stays
    // byte for byte, nothing else is left in the folder, and the user is
    // told. The window answered all along.
    void cancelMidWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("pdf") << int(ExportKind::Pdf) << QStringLiteral("月次.pdf");
        QTest::newRow("xlsx") << int(ExportKind::Xlsx) << QStringLiteral("月次.xlsx");
    }

    void cancelMidWriteKeepsTheOldFile()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString target = dir.filePath(name);
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old content");
        }
        // Lazily formatted numbers: the extremes are measured when the
        // sheet is laid out, the held one only when its row is written.
        GridTable &grid = m_fixture->grid;
        grid.setValue(1, 3, 1.0);
        grid.setValue(99, 3, 999999.0);
        const int heldRow = 50; // on page 2
        grid.setValue(heldRow, 3, 4242.0);
        std::atomic<bool> pressed{false}, held{false};
        grid.setFormatter([&](double v, const QString &format) {
            if (v == 4242.0 && QThread::currentThread() != qApp->thread()) {
                held = true;
                while (!pressed)
                    QThread::msleep(5);
            }
            return GridTable::defaultFormat(v, format);
        });
        setExportFileChooser(
            [&](const QString &, const QString &, const QString &, const QList<ExportFilter> &) {
                ExportFileChoice choice;
                choice.ok = true;
                choice.path = target;
                choice.kind = ExportKind(kind);
                return choice;
            });
        int progressSeen = -1;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<frmRunning *>(QApplication::activeModalWidget());
            // Pressed once the box shows how far the writer has come.
            if (!box || !held || pressed || box->progressBar()->maximum() == 0)
                return;
            progressSeen = box->progressBar()->value();
            box->findChild<QPushButton *>(QStringLiteral("CmdCancel"))->click();
            pressed = true;
        });
        poll.start(20);
        m_preview->CmdSave->click();
        poll.stop();
        setExportFileChooser({});
        grid.setFormatter({});

        QVERIFY(pressed);
        if (kind == int(ExportKind::Pdf))
            QCOMPARE(progressSeen, 1); // page 1 written, page 2 under way
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old content"));
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{name});
        const MessageRequest &told = m_capture->messages.last();
        QCOMPARE(told.icon, QMessageBox::Information);
        QCOMPARE(told.text, QStringLiteral("保存を中止しました。\nファイルは変更されていません。"));
    }

    // Not a check: with ORVALIS_SCREENSHOT_LAST_PAGE set, saves the preview
    // of the demo report 商品別粗利 over every row at its last page (End).
    void lastPageScreenshot()
    {
        const QString file = qEnvironmentVariable("ORVALIS_SCREENSHOT_LAST_PAGE");
        if (file.isEmpty())
            QSKIP("ORVALIS_SCREENSHOT_LAST_PAGE not set");
        QTemporaryDir dir;
        QString error;
        QVERIFY2(MakeDemoDatabase(dir.path(), &error), qPrintable(error));
        ClsDatAnz def;
        def.FileName = dir.filePath(QStringLiteral("商品別粗利.azd"));
        QVERIFY2(def.Load(&error), qPrintable(error));
        GridTable grid;
        SetupGridColumns(grid, def);
        DbConnection c(QStringLiteral("Provider=SQLite;Data Source=") +
                       dir.filePath(QStringLiteral("OrvalisDemo.db")));
        QVERIFY(c.open());
        ReportRun run;
        QVERIFY(run.start(c, def, grid) && run.waitForDone());
        frmXlsRpt preview;
        preview.piPrnTitle = def.Title;
        preview.piDatAnz = &def;
        preview.piGrid = &grid;
        QVERIFY(preview.BuildSheet());
        preview.resize(1100, 800);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.Preview->setFocus();
        QTest::keyClick(preview.Preview, Qt::Key_End);
        QCOMPARE(preview.currentPage(), preview.pageCount());
        QTest::qWait(200);
        QVERIFY(preview.grab().save(file));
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
