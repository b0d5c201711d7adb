// The interactive connection keeps the current connection while the user
// chooses another, and until the chosen one has opened; a free string
// starts empty; the permission is asked each time.
#include "TestEnvironment.h"
#include "db/DbSession.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <optional>

using namespace orvalis;

namespace
{
// Creates a new SQLite file under a fresh test folder with one table t in it. It returns a
// Provider=SQLite connection string naming that file, so each test gets its own database that
// opens.
QString sqliteString(const QString &name)
{
    const QString path = test::freshFolder(name) + QStringLiteral("/db.sqlite");
    {
        // The scope ends the QSqlDatabase handle before removeDatabase runs below, because Qt
        // removes a named connection cleanly only when no copy of it is still alive. The name "mk"
        // is then free for the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mk"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery(db).exec(QStringLiteral("create table t(a integer)"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mk"));
    return QStringLiteral("Provider=SQLite;Data Source=") + path;
}

// Records what the main window would show.
struct RecordingView : DbStatusView {
    // Collects only the database info texts and the connect errors, with errors prefixed "error:".
    // A case can then count errors and check whether the status bar was touched at all.
    QStringList events;
    void setMessage(const QString &) override {}
    void setDbInfo(const QString &text, const QString &, const QString &) override { events << text; }
    void clearDbInfoToolTip() override {}
    void showConnectError(const QString &message) override { events << QStringLiteral("error:") + message; }
    void setBusy(bool) override {}
};
} // namespace

TEST(InteractiveConnection, CurrentConnectionStaysUntilTheChosenOneOpens)
{
    const QString first = sqliteString(QStringLiteral("ic-first"));
    const QString second = sqliteString(QStringLiteral("ic-second"));
    RecordingView view;
    DbSession session(&view);
    session.replaceConnection(first);
    ASSERT_TRUE(session.DBLogIn(false));

    std::optional<QString> answer;
    bool connectedWhileAsking = false;
    // The wizard stub notes whether the current connection is still open while the user is being
    // asked. It then returns the answer the current case set, where nullopt stands for a cancelled
    // choice.
    session.setConnectionWizard([&] {
        connectedWhileAsking = session.DbConnected() && session.connection().isOpen();
        return answer;
    });
    struct Case {
        const char *label;
        std::optional<QString> answer;
        QString expected; // the connection string afterwards
        bool errorShown;
    };
    // A cancel and a choice whose file cannot be opened must both leave the first connection in
    // place, and only the failing choice shows an error. A working choice switches to the second
    // file.
    const Case cases[] = {
        {"cancelled", std::nullopt, first, false},
        {"a failing choice", QStringLiteral("Provider=SQLite;Data Source=/nowhere/x.db"), first, true},
        {"a working choice", second, second, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        view.events.clear();
        answer = c.answer;
        session.InteractiveConnection();
        EXPECT_TRUE(connectedWhileAsking);
        EXPECT_TRUE(session.DbConnected());
        EXPECT_TRUE(session.connection().isOpen());
        EXPECT_EQ(session.connection().connectionString(), c.expected);
        EXPECT_EQ(view.events.filter(QStringLiteral("error:")).size(), c.errorShown ? 1 : 0);
        if (!c.answer) { // the status bar is not touched
            EXPECT_TRUE(view.events.isEmpty()) << view.events.join(QLatin1Char('|')).toStdString();
        }
    }
}

TEST(InteractiveConnection, FreeStringStartsEmptyAndPermissionIsAskedEachTime)
{
    // The password on the current string shows that the free string given to the data-link window
    // starts empty and does not carry over the current string or its password.
    const QString withPassword = sqliteString(QStringLiteral("ic-free")) + QStringLiteral(";Password=geheim");
    DbSession session;
    session.replaceConnection(withPassword);
    ASSERT_TRUE(session.DBLogIn(false));
    // An empty answer from the wizard makes InteractiveConnection open the data-link window, which
    // the shown list records.
    session.setConnectionWizard([] { return std::optional<QString>(QString()); }); // " その他"
    QStringList shown;
    session.setDataLinkWindow([&](DbConnection &c) {
        shown << c.connectionString();
        return false; // cancelled
    });
    bool permitted = true;
    // The permission callback is asked on every InteractiveConnection call. Once it answers false,
    // the data-link window is not opened again, so shown keeps its single entry.
    session.setChangePermission([&] { return permitted; });
    session.InteractiveConnection();
    EXPECT_EQ(shown, QStringList{QString()});
    EXPECT_TRUE(session.DbConnected()); // cancelling keeps the connection
    permitted = false;
    session.InteractiveConnection();
    EXPECT_EQ(shown.size(), 1);
}
