// "印刷" of the print preview, offscreen: a PDF-output printer (printing to
// a file) stands in for a printer and goes through the same path as one.
// The pages are drawn on a worker while the window keeps answering, every
// page (or the pages chosen) reaches the output, "中止" mid-print leaves no job (the old file as
// it was, no new or temporary file) and says so, and a job that cannot be
// made is reported as a failure.
#include "../core/print/PrintFixture.h"
#include "print/ui/SheetPrintJob.h"
#include "print/ui/frmXlsRpt.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/frmRunning.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace orvalis;

namespace
{

// The page count of a PDF file as poppler reads it; -1 when unreadable.
int pdfPages(const QString &file)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    if (!info.waitForFinished(60000) || info.exitCode() != 0)
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromLocal8Bit(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class PreviewPrintingTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::PrintFixture> m_fixture;
    std::unique_ptr<frmXlsRpt> m_preview;
    std::unique_ptr<MessageCapture> m_capture;
    QTemporaryDir m_dir;

    void openPreview(int rows)
    {
        m_fixture = std::make_unique<test::PrintFixture>(rows);
        m_preview = std::make_unique<frmXlsRpt>();
        m_preview->piPrnTitle = m_fixture->def.Title;
        m_preview->piDatAnz = &m_fixture->def;
        m_preview->piGrid = &m_fixture->grid;
        m_preview->piPrinterAvailable = true;
        QVERIFY(m_preview->BuildSheet());
        m_preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_preview.get()));
        QVERIFY(m_preview->CmdPrint->isEnabled());
    }

    // The printer dialog answered with a PDF printer writing to target.
    static void printTo(const QString &target)
    {
        setPrinterChooser([target](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(target);
            return true;
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_capture = std::make_unique<MessageCapture>();
    }

    void init() { m_capture->messages.clear(); }

    void cleanup()
    {
        setPrinterChooser({});
        m_preview.reset();
        m_fixture.reset();
        for (const QString &name : folderEntries(m_dir.path()))
            QFile::remove(m_dir.filePath(name));
    }

    // A row of a middle page is held on the worker until the window's timer
    // has ticked three more times: the window turns its event loop while
    // the pages are drawn (held forever if it did not). Then every page is
    // in the file, which replaced the old one, and no message is shown.
    void printsEveryPageWhileTheWindowAnswers()
    {
        openPreview(1000);
        const int pages = m_preview->pageCount();
        QVERIFY(pages > 10);
        const QString target = m_dir.filePath(QStringLiteral("月次.pdf"));
        writeFile(target, "old content");
        printTo(target);

        GridTable &grid = m_fixture->grid;
        grid.setValue(500, 3, 4242.0);
        std::atomic<int> ticks{0};
        std::atomic<bool> heldOnWorker{false}, ticked{false};
        grid.setFormatter([&](double v, const QString &format) {
            if (v == 4242.0 && QThread::currentThread() != qApp->thread()) {
                heldOnWorker = true;
                const int from = ticks;
                for (int i = 0; i < 6000 && ticks < from + 3; ++i) // gives up after a minute
                    QThread::msleep(10);
                ticked = ticks >= from + 3;
            }
            return GridTable::defaultFormat(v, format);
        });
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick.start(10);
        m_preview->CmdPrint->click();
        tick.stop();
        grid.setFormatter({});

        QVERIFY(heldOnWorker);
        QVERIFY(ticked);
        QVERIFY2(m_capture->messages.isEmpty(), qPrintable(m_capture->messages.value(0).text));
        QCOMPARE(pdfPages(target), pages);
        QCOMPARE(folderEntries(m_dir.path()), QStringList{QStringLiteral("月次.pdf")});
    }

    // "中止" while page 2 is being drawn (the worker is held on one of its
    // rows until the box's button has been pressed).
    void cancelMidPrintLeavesNoJob_data()
    {
        QTest::addColumn<bool>("oldFile");
        QTest::newRow("old file kept") << true;
        QTest::newRow("no file made") << false;
    }

    void cancelMidPrintLeavesNoJob()
    {
        QFETCH(bool, oldFile);
        openPreview(100);
        const QString target = m_dir.filePath(QStringLiteral("月次.pdf"));
        if (oldFile)
            writeFile(target, "old content");
        printTo(target);

        GridTable &grid = m_fixture->grid;
        grid.setValue(50, 3, 4242.0); // on page 2
        std::atomic<bool> pressed{false}, held{false};
        grid.setFormatter([&](double v, const QString &format) {
            if (v == 4242.0 && QThread::currentThread() != qApp->thread()) {
                held = true;
                while (!pressed)
                    QThread::msleep(5);
            }
            return GridTable::defaultFormat(v, format);
        });
        int progressSeen = -1;
        QString boxText;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<frmRunning *>(QApplication::activeModalWidget());
            if (!box || !held || pressed || box->progressBar()->maximum() == 0)
                return;
            progressSeen = box->progressBar()->value();
            boxText = box->message();
            box->findChild<QPushButton *>(QStringLiteral("CmdCancel"))->click();
            pressed = true;
        });
        poll.start(20);
        m_preview->CmdPrint->click();
        poll.stop();
        grid.setFormatter({});

        QVERIFY(pressed);
        QCOMPARE(progressSeen, 1); // page 1 drawn, page 2 under way
        QVERIFY2(boxText.startsWith(QStringLiteral("印刷中")), qPrintable(boxText));
        if (oldFile) {
            QFile kept(target);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("old content"));
            QCOMPARE(folderEntries(m_dir.path()), QStringList{QStringLiteral("月次.pdf")});
        } else {
            QCOMPARE(folderEntries(m_dir.path()), QStringList());
        }
        QCOMPARE(m_capture->messages.size(), 1);
        const MessageRequest &told = m_capture->messages.constFirst();
        QCOMPARE(told.icon, QMessageBox::Information);
        QCOMPARE(told.title, m_preview->caption());
        QCOMPARE(told.text, QStringLiteral("印刷を中止しました。\nファイルは変更されていません。"));
    }

    // A job that cannot be made is a failure, never shown as printed.
    void aJobThatCannotBeMadeIsReported()
    {
        openPreview(100);
        const QString target = m_dir.filePath(QStringLiteral("無い/月次.pdf"));
        printTo(target);
        m_preview->CmdPrint->click();
        QCOMPARE(m_capture->messages.size(), 1);
        const MessageRequest &told = m_capture->messages.constFirst();
        QCOMPARE(told.icon, QMessageBox::Warning);
        QVERIFY2(told.text.startsWith(QStringLiteral("以下の原因で印刷することができませんでした。\n\n")),
                 qPrintable(told.text));
        QVERIFY(told.text.size() > QStringLiteral("以下の原因で印刷することができませんでした。\n\n").size());
        QVERIFY(!QFileInfo::exists(target));
    }

    // Pages from-to chosen in the printer dialog: those pages are printed;
    // a range past the last page is refused with the page count.
    void printsThePagesChosen_data()
    {
        QTest::addColumn<int>("fromLast"); // from, counted back from the last page (0 = last)
        QTest::addColumn<int>("span");     // to = from + span
        QTest::addColumn<int>("printed");  // -1: refused
        QTest::newRow("two pages") << 3 << 1 << 2;
        QTest::newRow("past the end cut to the last") << 0 << 5 << 1;
        QTest::newRow("after the last page") << -1 << 1 << -1;
    }

    void printsThePagesChosen()
    {
        QFETCH(int, fromLast);
        QFETCH(int, span);
        QFETCH(int, printed);
        openPreview(300);
        const int from = m_preview->pageCount() - fromLast;
        const QString target = m_dir.filePath(QStringLiteral("範囲.pdf"));
        setPrinterChooser([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(target);
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, from + span);
            return true;
        });
        m_preview->CmdPrint->click();
        if (printed < 0) {
            QCOMPARE(m_capture->messages.size(), 1);
            QCOMPARE(m_capture->messages.constFirst().icon, QMessageBox::Warning);
            QVERIFY2(m_capture->messages.constFirst().text.contains(QString::number(m_preview->pageCount())),
                     qPrintable(m_capture->messages.constFirst().text));
            QVERIFY(!QFileInfo::exists(target));
            return;
        }
        QVERIFY2(m_capture->messages.isEmpty(), qPrintable(m_capture->messages.value(0).text));
        QCOMPARE(pdfPages(target), printed);
    }

    // Closing the printer dialog prints nothing and says nothing.
    void noPrinterChosenPrintsNothing()
    {
        openPreview(100);
        bool asked = false;
        setPrinterChooser([&](QPrinter &printer) {
            asked = true;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(m_dir.filePath(QStringLiteral("x.pdf")));
            return false;
        });
        m_preview->CmdPrint->click();
        QVERIFY(asked);
        QVERIFY(m_capture->messages.isEmpty());
        QCOMPARE(folderEntries(m_dir.path()), QStringList());
    }
};

QTEST_MAIN(PreviewPrintingTest)
#include "test_preview_printing.moc"
