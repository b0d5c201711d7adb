// The main window's status bar while connecting to the demo database and
// disconnecting again, offscreen.
#include "db/DbSession.h"
#include "db/DemoDatabase.h"
#include "db/ui/MainWindowDbStatus.h"
#include "shell/AppObjects.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/StatusPanels.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvalis;

class DbStatusTest : public QObject
{
    Q_OBJECT

private:
    // Home folder for the run; the demo database is created under its Demo folder.
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("ORVALIS_HOME", m_home.path().toUtf8());
    }

    void demoConnectionShowsTheFileAndDisconnectRestoresTheDefault()
    {
        AppObjects app;
        MDIMain main(app);
        DbSession session;
        MainWindowDbStatus status(&main, &session);
        const QString defaultString = QStringLiteral("Provider=SQLite;Data Source=/srv/sales.db");
        // The default string set before connecting; DBLogOff must put it back.
        session.setDefaultConnectionString(defaultString);
        QCOMPARE(main.statusPanels()->dbInfoText(), QStringLiteral("接続なし"));

        // The demo database is made on first need.
        QVERIFY(!QFile::exists(demoDatabasePath()));
        QVERIFY(session.DemoConnection());
        QVERIFY(QFile::exists(demoDatabasePath()));
        StatusPanels *panels = main.statusPanels();
        QCOMPARE(panels->dbInfoText(), QStringLiteral("OrvalisDemo.db"));
        // The panel text is the file name alone; the tool tip is the full path under the home's
        // Demo folder.
        QCOMPARE(panels->dbInfoToolTip(),
                 QDir(m_home.path()).filePath(QStringLiteral("Demo/OrvalisDemo.db")));
        QCOMPARE(panels->dbInfoPicture(), QStringLiteral("DISCNET"));
        QCOMPARE(panels->message(), QString());
        QVERIFY(session.DemoMode());
        // No busy cursor is left over after connecting.
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // Logging off returns the panels to the no-connection state and restores the default
        // connection string.
        session.DBLogOff();
        QCOMPARE(panels->dbInfoText(), QStringLiteral("接続なし"));
        QCOMPARE(panels->dbInfoPicture(), QStringLiteral("DISCDSC"));
        QCOMPARE(panels->dbInfoToolTip(), QString());
        QCOMPARE(session.connection().connectionString(), defaultString);
        QVERIFY(!session.DemoMode());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(DbStatusTest)
#include "test_db_status.moc"
