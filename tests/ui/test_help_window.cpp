// The built-in help: the guide's headings as contents, jumping to a heading,
// searching the text, and the PDF button when no viewer answers.
#include "shell/ui/HelpWindow.h"
#include "shell/ui/MessageSink.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFormat>
#include <QtTest>

using namespace orvalis;

class HelpWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void contentsAreTheGuidesHeadings()
    {
        // The PDF path points nowhere, so the headings and text checked here come from the
        // window's own help text rather than from a file on disk.
        HelpWindow window(QStringLiteral("/nonexistent/Orvalis.pdf"));
        const QStringList headings = window.headings();
        // If the check fails, its message lists every heading found, joined with '|'.
        QVERIFY2(headings.contains(QStringLiteral("1. データベースへの接続")),
                 qPrintable(headings.join('|')));
        QVERIFY(headings.contains(QStringLiteral("2. レポートの実行")));
        QVERIFY(!window.browser()->toPlainText().isEmpty());
    }

    void headingMovesTheText()
    {
        HelpWindow window(QStringLiteral("/nonexistent/Orvalis.pdf"));
        window.show();
        // showHeading puts the browser's cursor on the heading's block. An unknown heading returns
        // false and leaves no match.
        QVERIFY(window.showHeading(QStringLiteral("2. レポートの実行")));
        QCOMPARE(window.browser()->textCursor().block().text(), QStringLiteral("2. レポートの実行"));
        QVERIFY(!window.showHeading(QStringLiteral("ない見出し")));
    }

    // The walkthrough's pictures come with the program: each one the guide
    // names is there (a missing one would show as an empty box).
    void walkthroughPicturesAreBuiltIn()
    {
        HelpWindow window(QStringLiteral("/nonexistent/Orvalis.pdf"));
        const QTextDocument *document = window.browser()->document();
        QStringList pictures;
        // Walks every fragment of every block. A fragment with an image format names its picture,
        // and the picture is loaded through the browser's own resource lookup.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
                if (!image.isValid())
                    continue;
                pictures << image.name();
                const QImage loaded =
                    QImage::fromData(window.browser()
                                         ->loadResource(QTextDocument::ImageResource, QUrl(image.name()))
                                         .toByteArray());
                // Each picture has to decode and be at most 700 pixels wide. The failure message
                // names the picture.
                QVERIFY2(!loaded.isNull() && loaded.width() <= 700, qPrintable(image.name()));
            }
        // The guide contains exactly four pictures.
        QCOMPARE(pictures.size(), 4);
    }

    // Never larger than the screen it opens on (the offscreen screen is
    // 800x600): every part stays reachable.
    void opensInsideTheScreen()
    {
        HelpWindow window(QStringLiteral("/nonexistent/Orvalis.pdf"));
        window.show();
        // Waits until the window is exposed, so the size measured is the one it really opens with.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect screen = window.screen()->availableGeometry();
        QVERIFY2(window.width() <= screen.width() && window.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(window.width())
                                .arg(window.height())
                                .arg(screen.width())
                                .arg(screen.height())));
        // The minimum size hint has to fit as well, so the layout never demands more width than
        // the screen has.
        QVERIFY(window.minimumSizeHint().width() <= screen.width());
    }

    void searchFindsAndSaysWhenNot()
    {
        HelpWindow window(QStringLiteral("/nonexistent/Orvalis.pdf"));
        QVERIFY(window.findNext(QStringLiteral("分析モード")));
        QCOMPARE(window.browser()->textCursor().selectedText(), QStringLiteral("分析モード"));
        // The next search goes on from the place found, then wraps to the top.
        const int first = window.browser()->textCursor().position();
        QVERIFY(window.findNext(QStringLiteral("分析モード")));
        QVERIFY(window.browser()->textCursor().position() != first);
        auto *result = window.findChild<QLabel *>(QStringLiteral("LblHelpResult"));
        // The result label stays empty while matches are found. A failed search fills it with a
        // not-found note.
        QVERIFY(result->text().isEmpty());
        QVERIFY(!window.findNext(QStringLiteral("存在しない語句ＸＹＺ")));
        QVERIFY(result->text().contains(QStringLiteral("見つかりません")));
    }

    void pdfWithoutViewerShowsThePath()
    {
        // The capture is created before the window, so the PDF button's warning goes to it instead
        // of a real box.
        MessageCapture capture;
        HelpWindow window(QStringLiteral("/nonexistent/Orvalis.pdf"));
        // With no viewer able to open this path, the button shows a warning that names the path.
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("CmdHelpPdf")), Qt::LeftButton);
        QCOMPARE(capture.messages.size(), 1);
        QVERIFY(capture.messages[0].text.contains(QStringLiteral("/nonexistent/Orvalis.pdf")));
        QCOMPARE(capture.messages[0].icon, QMessageBox::Warning);
    }
};

QTEST_MAIN(HelpWindowTest)
#include "test_help_window.moc"
