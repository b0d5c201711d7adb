// Pictures of the lookup windows over the demo for looking at by eye
// (scripts/lookup-screenshots.sh runs this under Xvfb): the sales search
// with the customer lookup open from its condition row, the calendar, and
// the binding dialog's second step. Written only when ORVALIS_SHOT_DIR
// names a folder.
#include "db/DbSession.h"
#include "db/DemoDatabase.h"
#include "definition/DefFolder.h"
#include "lookup/ui/FrmRtvWin.h"
#include "lookup/ui/FrmRtvWinCln.h"
#include "lookup/ui/FrmSltRtvWin.h"
#include "report/ui/UJkn.h"
#include "report/ui/frmRpt.h"
#include "shell/AppObjects.h"
#include "shell/ui/MDIMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace orvalis;

// Produces screenshots for checking by eye, and skips itself unless ORVALIS_SHOT_DIR is set. It
// builds the demo database, copies the demo's .AZW lookups into the definition folder, and opens
// the main window with a frmRpt on 売上明細の検索.azd. The lookup and calendar windows open modally from
// the condition panel and block the click that opens them. whenModal therefore schedules, before
// the click, the action that finds the window, shoots the screen and closes it. The binding dialog
// is shown without blocking and is shot on both of its steps.
class LookupShotsTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

    // The wait lets the window paint before the whole screen (window id 0) is grabbed. A failed
    // save fails the test.
    static void shoot(const QString &file)
    {
        QTest::qWait(400);
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(file));
    }

    // Retries every 20 ms, up to 400 times (about 8 seconds), then gives up without failing. It
    // must be armed before the click that opens the modal window, because that click blocks until
    // the window closes.
    template <typename W> static void whenModal(std::function<void(W *)> act, int tries = 400)
    {
        QTimer::singleShot(20, [act, tries] {
            if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget())) {
                act(w);
                return;
            }
            if (tries > 0)
                whenModal<W>(act, tries - 1);
        });
    }

private slots:
    void screenshots()
    {
        const QString shots = qEnvironmentVariable("ORVALIS_SHOT_DIR");
        if (shots.isEmpty())
            QSKIP("ORVALIS_SHOT_DIR is not set");
        qputenv("ORVALIS_HOME", m_home.path().toUtf8());
        const QString demo = m_home.filePath(QStringLiteral("Demo"));
        QString error;
        QVERIFY2(MakeDemoDatabase(demo, &error), qPrintable(error));
        // The lookups are found in the definitions folder of a plain connection.
        QDir().mkpath(definitionFolder());
        for (const QString &f : QDir(demo).entryList({QStringLiteral("*.AZW")}))
            QVERIFY(QFile::copy(QDir(demo).filePath(f), QDir(definitionFolder()).filePath(f)));

        AppObjects app;
        app.settings.Load(false);
        MDIMain main(app);
        main.resize(1180, 800);
        main.move(0, 0);
        main.show();
        DbSession session;
        session.replaceConnection(QStringLiteral("Provider=SQLite;Data Source=") + demo +
                                  QStringLiteral("/OrvalisDemo.db"));
        QVERIFY(session.DBLogIn(false));
        auto *w = new frmRpt(main, session);
        w->piFileName = QDir(demo).filePath(QStringLiteral("売上明細の検索.azd"));
        main.mdiArea()->addSubWindow(w);
        w->showMaximized();
        QTest::qWait(300);

        UJkn *panel = w->CondPanel;
        int customerRow = 0, dayRow = 0;
        // Condition rows are numbered from 1 to RowCount; the captions identify the customer-code
        // row and the sales-day row.
        for (int r = 1; r <= panel->RowCount(); ++r) {
            if (panel->LblCap(r)->text() == QStringLiteral("得意先コード"))
                customerRow = r;
            if (panel->LblCap(r)->text() == QStringLiteral("売上日"))
                dayRow = r;
        }
        QVERIFY(customerRow > 0 && dayRow > 0);
        const QString lookupShot = QDir(shots).filePath(QStringLiteral("lookup-window.png"));
        whenModal<FrmRtvWin>([lookupShot](FrmRtvWin *l) {
            l->move(330, 230);
            l->CmbFld->setCurrentIndex(l->CmbFld->findText(QStringLiteral("都道府県")));
            l->TxtValue->setText(QStringLiteral("東京"));
            l->CmdSearchClick();
            l->Grid->setCurrentCell(2, 1);
            shoot(lookupShot);
            l->CmdChooseClick();
        });
        // The click blocks until the scheduled action chooses a row; the display box must then
        // hold the chosen customer.
        panel->CmdRtv1(customerRow)->click();
        QVERIFY(!panel->TxtDsp1(customerRow)->text().isEmpty());

        const QString calendarShot = QDir(shots).filePath(QStringLiteral("lookup-calendar.png"));
        whenModal<FrmRtvWinCln>([calendarShot](FrmRtvWinCln *c) {
            c->move(420, 260);
            shoot(calendarShot);
            c->reject();
        });
        // The day is set before the click so that the calendar opens on it.
        panel->Text1(dayRow)->setText(QStringLiteral("2025/04/10"));
        panel->CmdRtv1(dayRow)->click();

        // The binding fields are set before prepare(), which builds step 1 from them.
        FrmSltRtvWin binding(definitionFolder(), &session.connection(), &main);
        binding.piSltFileNm = QStringLiteral("得意先");
        binding.piSltRtnTbl = QStringLiteral("得意先");
        binding.piSltRtnFld = QStringLiteral("得意先コード");
        binding.piDspRtnTbl = QStringLiteral("得意先");
        binding.piDspRtnFld = QStringLiteral("得意先名");
        binding.PiSrcDspNam = QStringLiteral("得意先コード");
        binding.PiSrcFldTyp = QStringLiteral("STRING");
        binding.prepare();
        binding.show();
        binding.move(300, 200);
        // Moving to step 2 and back to step 1 gives one picture of each step.
        binding.CmdNextClick();
        shoot(QDir(shots).filePath(QStringLiteral("lookup-binding.png")));
        binding.CmdBackClick();
        shoot(QDir(shots).filePath(QStringLiteral("lookup-binding-step1.png")));
    }
};

QTEST_MAIN(LookupShotsTest)
#include "test_lookup_shots.moc"
