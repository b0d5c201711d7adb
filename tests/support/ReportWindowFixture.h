#pragma once

// What the window tests around the report window share: a private
// application home, an SQLite file they fill, the application objects with
// the main window shown and a session connected, and report windows opened
// in the main window. Window tests only (it brings widgets).

#include "db/DbSession.h"
#include "report/ui/frmRpt.h"
#include "shell/AppObjects.h"
#include "shell/ui/MDIMain.h"

#include <QMdiArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace orvalis::test
{

// An SQLite file opened for filling under a connection name of its own; the
// connection is closed and released when the guard ends, so queries on it
// must end first (declare them after the guard).
class SqliteFill
{
public:
    explicit SqliteFill(const QString &path)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        m_db.setDatabaseName(path);
        m_ok = m_db.open();
    }
    ~SqliteFill()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name());
    }
    SqliteFill(const SqliteFill &) = delete;
    SqliteFill &operator=(const SqliteFill &) = delete;

    bool ok() const { return m_ok; }
    QSqlDatabase &db() { return m_db; }

private:
    static QString name() { return QStringLiteral("fill"); }
    QSqlDatabase m_db;
    bool m_ok = false;
};

class ReportWindowFixture
{
protected:
    // ORVALIS_HOME set to the private home; false when it could not be made.
    bool useHome()
    {
        if (!m_home.isValid())
            return false;
        qputenv("ORVALIS_HOME", m_home.path().toUtf8());
        return true;
    }

    // The settings of the home loaded, the main window shown and the session
    // connected; false when the connection failed.
    bool startApplication(const QString &connectionString)
    {
        m_app = std::make_unique<AppObjects>();
        m_app->settings.Load(false);
        m_main = std::make_unique<MDIMain>(*m_app);
        m_main->show();
        m_session = std::make_unique<DbSession>();
        m_session->replaceConnection(connectionString);
        return m_session->DBLogIn(false);
    }

    void stopApplication()
    {
        m_main->mdiArea()->closeAllSubWindows();
        m_main.reset();
        m_session.reset();
    }

    // A report window on the definition file (none: empty) in the main
    // window, maximised and laid out as a user would see it; not yet run.
    frmRpt *openReportWindow(const QString &definitionFile = {})
    {
        auto *w = new frmRpt(*m_main, *m_session);
        if (!definitionFile.isEmpty())
            w->piFileName = definitionFile;
        m_main->mdiArea()->addSubWindow(w);
        w->showMaximized();
        QTest::qWait(20);
        return w;
    }

    QTemporaryDir m_home;
    std::unique_ptr<AppObjects> m_app;
    std::unique_ptr<MDIMain> m_main;
    std::unique_ptr<DbSession> m_session;
};

} // namespace orvalis::test
