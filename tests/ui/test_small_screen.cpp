// The print preview, the new-report wizard (each step), the join designer of
// external views and the connection wizard (each page) on a 1024x768
// screen: each opens no larger than the screen, can be made that small, and
// then shows every button and input inside the window (none cut off or out
// of reach). With ORVALIS_SHOT_DIR set (scripts/small-screen-screenshots.sh
// under Xvfb at 1024x768) each is also saved as a picture.
#include "../core/print/PrintFixture.h"
#include "TestEnvironment.h"
#include "db/DbConnection.h"
#include "db/DemoDatabase.h"
#include "db/ui/frmCnnDB.h"
#include "definition/DefFolder.h"
#include "design/ui/FrmTables.h"
#include "design/ui/FrmTblLinks.h"
#include "print/ui/frmXlsRpt.h"
#include "shell/AppObjects.h"
#include "shell/ui/MessageSink.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvalis;

namespace
{
// The screen less a window title bar.
const QSize kScreen(1024, 768 - 30);

// Buttons and inputs shown outside the window's rectangle. Children of a
// scrolling area are left out: the area scrolls to them.
QStringList cutOff(QWidget &window)
{
    QStringList out;
    const QRect inside = window.rect();
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&window) || !(qobject_cast<QAbstractButton *>(w) ||
                                          qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)))
            continue;
        bool scrolled = false;
        for (QWidget *p = w->parentWidget(); p && p != &window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(p) && p != w)
                scrolled = true;
        if (scrolled || qobject_cast<QAbstractScrollArea *>(w->parentWidget()))
            continue;
        const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (!inside.contains(r) || r.isEmpty())
            out << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
                       .arg(w->objectName(), qobject_cast<QAbstractButton *>(w)
                                                 ? qobject_cast<QAbstractButton *>(w)->text()
                                                 : QString())
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
    }
    return out;
}

// The window as it opens, then at most the screen's size.
void checkFits(QWidget &window, const QString &name, bool picture = true)
{
    QVERIFY2(
        window.width() <= kScreen.width() && window.height() <= kScreen.height(),
        qPrintable(QStringLiteral("%1 opens at %2x%3").arg(name).arg(window.width()).arg(window.height())));
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    QVERIFY2(least.width() <= kScreen.width() && least.height() <= kScreen.height(),
             qPrintable(
                 QStringLiteral("%1 needs at least %2x%3").arg(name).arg(least.width()).arg(least.height())));
    window.resize(window.size().boundedTo(kScreen));
    QTest::qWait(50);
    const QStringList outside = cutOff(window);
    QVERIFY2(outside.isEmpty(), qPrintable(name + QStringLiteral(": ") + outside.join(QStringLiteral("; "))));
    const QString shots = qEnvironmentVariable("ORVALIS_SHOT_DIR");
    if (picture && !shots.isEmpty()) {
        window.raise();
        window.activateWindow();
        QTest::qWait(300);
        QVERIFY(window.grab().save(QDir(shots).filePath(QStringLiteral("small-%1.png").arg(name))));
    }
}
} // namespace

class SmallScreenTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_demo;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("ORVALIS_HOME", m_home.path().toUtf8());
        m_demo = m_home.filePath(QStringLiteral("Demo"));
        QString error;
        QVERIFY2(MakeDemoDatabase(m_demo, &error), qPrintable(error));
    }

    void printPreview()
    {
        MessageCapture messages;
        test::PrintFixture fixture;
        frmXlsRpt preview;
        preview.piPrnTitle = fixture.def.Title;
        preview.piDatAnz = &fixture.def;
        preview.piGrid = &fixture.grid;
        QVERIFY(preview.BuildSheet());
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        checkFits(preview, QStringLiteral("print-preview"));
    }

    void newReportWizardAndJoinDesigner()
    {
        MessageCapture messages;
        DbConnection c(QStringLiteral("Provider=SQLite;Data Source=") + m_demo +
                       QStringLiteral("/OrvalisDemo.db"));
        QVERIFY(c.open());
        FrmTables wizard(c, definitionFolder(), m_home.path(), 137.0, 0);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QVERIFY(wizard.selectSource(QStringLiteral("TABLE"), QStringLiteral("得意先")));
        checkFits(wizard, QStringLiteral("newreport-step1"));
        wizard.CmdNextClick();
        checkFits(wizard, QStringLiteral("newreport-step2"));
        wizard.CmdNextClick();
        checkFits(wizard, QStringLiteral("newreport-step3"));

        FrmTblLinks links(wizard, QString(), c.kind(), definitionFolder());
        links.pickTables = [](QList<ClsTblListItem> &) { return QStringList(); };
        links.show();
        QVERIFY(QTest::qWaitForWindowExposed(&links));
        links.addTables({QStringLiteral("売上伝票"), QStringLiteral("得意先"), QStringLiteral("支店")});
        checkFits(links, QStringLiteral("external-view"));
    }

    // Each kind's page reached as a user does (start, kind, Next), and the
    // summary after a CSV folder (pictures of the start, PostgreSQL and the
    // summary).
    void connectionWizardEveryPage()
    {
        MessageCapture messages;
        AppObjects app;
        app.settings.Load(false);
        frmCnnDB wizard(app, nullptr);
        wizard.setDataLinkHook([](QWidget *, const QString &) { return std::optional<QString>(); });
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        checkFits(wizard, QStringLiteral("connection-start"));
        QSet<int> seen{frmCnnDB::PgStart};
        for (QRadioButton *kind : wizard.findChildren<QRadioButton *>()) {
            if (!kind->objectName().startsWith(QStringLiteral("OptKind_")))
                continue;
            kind->setChecked(true);
            wizard.cmdNext();
            if (wizard.currentPage() == frmCnnDB::PgStart)
                continue; // "その他" asks the data-link dialog instead
            seen << wizard.currentPage();
            const QString code = kind->property("kindCode").toString();
            checkFits(wizard, QStringLiteral("connection-") + code.toLower(),
                      code == QStringLiteral("POSTGRES"));
            if (code == QStringLiteral("CSV")) {
                wizard.findChild<QLineEdit *>(QStringLiteral("TxtFolder7"))->setText(m_home.path());
                wizard.cmdNext();
                QCOMPARE(wizard.currentPage(), int(frmCnnDB::PgFinish));
                seen << wizard.currentPage();
                checkFits(wizard, QStringLiteral("connection-finish"));
                wizard.cmdBack();
            }
            wizard.cmdBack();
            QCOMPARE(wizard.currentPage(), int(frmCnnDB::PgStart));
        }
        QCOMPARE(seen.size(), int(frmCnnDB::PgFinish) + 1);
    }
};

QTEST_MAIN(SmallScreenTest)
#include "test_small_screen.moc"
