// Typed condition values run against real databases and file sources:
// whatever the value holds, and whatever the server's rule for backslashes
// in literals, the statement finds exactly the rows a literal match finds.
#include "QuerySources.h"
#include "TestEnvironment.h"
#include "db/DbAsyncQuery.h"
#include "definition/ClsDatAnz.h"
#include "query/ReportSql.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace orvalis;

namespace
{

// Lower-case names and values without case variants, so that the servers'
// case-insensitive collations do not blur the comparison.
const QStringList kNames = {
    QStringLiteral("o'brien"), QStringLiteral("x' or '1'='1"),
    QStringLiteral("abc\\"),   QStringLiteral("100%"),
    QStringLiteral("1000"),    QStringLiteral("a_b"),
    QStringLiteral("axb"),     QStringLiteral("]"),
    QStringLiteral("a]b"),     QStringLiteral("|"),
    QStringLiteral("a|b"),     QStringLiteral("["),
    QStringLiteral("[x]"),     QStringLiteral("x"),
    QStringLiteral("\\"),      QStringLiteral("a!b"),
    QStringLiteral("ab"),      QStringLiteral("it''s"),
    QStringLiteral("abc"),     QStringLiteral("a\\b"),
};

// Values carrying quotes, backslashes, LIKE wildcards, bracket and bar characters, and a statement
// break; several of them also appear as stored names, so each equality test has a row to find.
const QStringList kHostile = {
    QStringLiteral("o'brien"), QStringLiteral("x' or '1'='1"),
    QStringLiteral("abc\\"),   QStringLiteral("100%"),
    QStringLiteral("a_b"),     QStringLiteral("]"),
    QStringLiteral("|"),       QStringLiteral("["),
    QStringLiteral("'"),       QStringLiteral("\\"),
    QStringLiteral("!"),       QStringLiteral("%"),
    QStringLiteral("_"),       QStringLiteral("''"),
    QStringLiteral("\\'"),     QStringLiteral("x'); drop table names; --"),
};

// The id and name columns, a condition on the name and one on the id.
void fillDefinition(ClsDatAnz &def, const QString &table)
{
    // The name column comes first, then a copy of its condition turned onto id, so that in every
    // condition list below the first entry is the name and the second is the id.
    test::addIdAndValue(def, table, QStringLiteral("name"), QStringLiteral("STRING"));
    ClsDatAnzSel byId = *def.SelInfo(1);
    byId.SrcName = QStringLiteral("id");
    byId.FldType = QStringLiteral("INTEGER");
    def.AddSelInfo(0, byId);
}

using IdsOf = std::function<std::set<int>(const QString &sql)>;

void checkHostileValues(const IdsOf &ids, const QString &table, const SqlDialect &dialect,
                        const std::string &label)
{
    ClsDatAnz def;
    fillDefinition(def, table);
    for (const QString &value : kHostile) {
        std::set<int> equal, contains;
        for (int i = 0; i < kNames.size(); ++i) {
            if (kNames.at(i) == value)
                equal.insert(i + 1);
            if (kNames.at(i).contains(value))
                contains.insert(i + 1);
        }
        // Op 3 with the value is an equality on the name; op 3 with empty values places no
        // condition on the id.
        const QString eqSql = BuildReportSql(def, {{3, value, {}}, {3, {}, {}}}, dialect);
        EXPECT_EQ(ids(eqSql), equal) << label << " = " << value.toStdString() << "\n" << eqSql.toStdString();
        // Op 7 is a containment test whose expected rows come from QString::contains, so wildcards
        // must stay literal: "%" finds only row 4 ("100%"), never all 20 rows, and "a_b" finds row
        // 6 but not "axb".
        const QString likeSql = BuildReportSql(def, {{7, value, {}}, {3, {}, {}}}, dialect);
        EXPECT_EQ(ids(likeSql), contains) << label << " contains " << value.toStdString() << "\n"
                                          << likeSql.toStdString();
        // A range running from the value to the same value has to find exactly the equal rows.
        const QString rangeSql = BuildReportSql(def, {{0, value, value}, {3, {}, {}}}, dialect);
        EXPECT_EQ(ids(rangeSql), equal) << label << " range " << value.toStdString();
        // A number condition reads anything else as 0: no row has id 0.
        const QString numberSql = BuildReportSql(def, {{3, {}, {}}, {3, value, {}}}, dialect);
        EXPECT_TRUE(ids(numberSql).empty()) << label << " " << numberSql.toStdString();
    }
    // After the statement-break value and every other case, the table must still hold all 20
    // names.
    EXPECT_EQ(ids(QStringLiteral("SELECT id FROM ") + table).size(), size_t(kNames.size()))
        << label << ": the table is untouched";
}

// The ids a statement returns when it runs as a report runs it: on a worker
// thread with a connection of its own. An error fails the test.
std::set<int> workerIds(const DbConnection &c, const QString &sql, DbError *failure = nullptr)
{
    // Each call uses its own query object, so no earlier statement's rows or error carry into this
    // one.
    DbAsyncQuery query(c);
    std::set<int> found;
    bool done = false;
    DbError error;
    // Rows arrive in batches, and each batch adds its first column to the id set.
    QObject::connect(&query, &DbAsyncQuery::rowsReady, [&](const QList<QVariantList> &rows) {
        for (const QVariantList &r : rows)
            found.insert(r.value(0).toInt());
    });
    QObject::connect(&query, &DbAsyncQuery::finished, [&](const DbError &e) {
        done = true;
        error = e;
    });
    query.startStream(sql);
    QElapsedTimer timer;
    timer.start();
    // The event loop is polled in 10 ms slices for up to a minute, so the signals get delivered
    // while the statement runs on the worker.
    while (!done && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(done) << "the statement did not end: " << sql.toStdString();
    // When the caller asks for the error, it is handed back and not checked here, which lets a
    // test expect a refusal.
    if (failure)
        *failure = error;
    else
        EXPECT_FALSE(error.isError()) << sql.toStdString() << "\n" << error.description.toStdString();
    return found;
}

void createNamesTable(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // The drop lets the table be built again on a rerun; its result goes unchecked because the
    // table may not be there yet.
    q.exec(QStringLiteral("DROP TABLE IF EXISTS names"));
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE names (id INTEGER, name VARCHAR(100))")))
        << q.lastError().text().toStdString();
    // Names are bound, not written into the statement text, so they are stored exactly as listed
    // and without depending on the quoting under test.
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO names (id, name) VALUES (?, ?)")));
    for (int i = 0; i < kNames.size(); ++i) {
        q.bindValue(0, i + 1);
        q.bindValue(1, kNames.at(i));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
}

// A fresh database "orvalis_query_hostile" on the server with the names
// table, made through an administrative connection that stays open.
QSqlDatabase serverWithNames(const QString &driver, const test::ServerInfo &server, const QString &prefix)
{
    QSqlDatabase admin = QSqlDatabase::addDatabase(driver, prefix + QStringLiteral("-admin"));
    admin.setHostName(server.host);
    admin.setPort(server.port);
    admin.setUserName(server.user);
    admin.setPassword(server.password);
    // PostgreSQL needs some existing database to connect to, so the admin connection opens
    // postgres; MariaDB connects without one.
    if (driver == QLatin1String("QPSQL"))
        admin.setDatabaseName(QStringLiteral("postgres"));
    EXPECT_TRUE(admin.open()) << admin.lastError().text().toStdString();
    QSqlQuery q(admin);
    // Dropping first gives every run an empty database, whatever an earlier run left behind.
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS orvalis_query_hostile"));
    EXPECT_TRUE(q.exec(driver == QLatin1String("QPSQL")
                           ? QStringLiteral("CREATE DATABASE orvalis_query_hostile ENCODING 'UTF8'")
                           : QStringLiteral("CREATE DATABASE orvalis_query_hostile CHARACTER SET utf8mb4")))
        << q.lastError().text().toStdString();
    {
        // A separate connection opens the new database to fill it, and it is closed and removed by
        // name before returning, while the admin connection stays open for the caller to remove
        // later.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, prefix + QStringLiteral("-fill"));
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        db.setDatabaseName(QStringLiteral("orvalis_query_hostile"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        createNamesTable(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(prefix + QStringLiteral("-fill"));
    return admin;
}

} // namespace

TEST(HostileValues, EveryFileSource)
{
    for (const test::FileSource &source :
         test::fileSources(QStringLiteral("hostile"),
                           test::numberedTable(QStringLiteral("names"), QStringLiteral("name"), kNames))) {
        DbConnection c(source.connectionString);
        ASSERT_TRUE(c.open()) << source.label << ": " << c.lastError().description.toStdString();
        // File sources are queried on the test's own connection.
        checkHostileValues([&](const QString &sql) { return test::idsOf(c, sql); }, source.table, c.dialect(),
                           source.label);
    }
}

TEST(HostileValues, PostgreSqlWithBothStringSettings)
{
    const test::ServerInfo server = test::postgresServer();
    if (!server.available())
        GTEST_SKIP() << "no PostgreSQL test server (ORVALIS_TEST_PG_* unset)";
    // An unavailable server was already skipped, so a failure to create the database is a real
    // failure.
    QSqlDatabase admin = serverWithNames(QStringLiteral("QPSQL"), server, QStringLiteral("hostile-pg"));
    ASSERT_TRUE(admin.isOpen());
    const QString cs =
        QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=orvalis_query_hostile;"
                       "User ID=%3;Password=%4")
            .arg(server.host)
            .arg(server.port)
            .arg(server.user, server.password);
    QSqlQuery q(admin);
    // Each pass sets the database default first and only then opens the connection, so the dialect
    // it reports follows the setting: standard strings mean backslashes do not escape.
    for (const bool standard : {true, false}) {
        // New sessions of the database take the setting; the worker
        // connections of a run open such sessions too.
        ASSERT_TRUE(
            q.exec(QStringLiteral("ALTER DATABASE orvalis_query_hostile SET standard_conforming_strings = ") +
                   (standard ? QStringLiteral("on") : QStringLiteral("off"))))
            << q.lastError().text().toStdString();
        DbConnection c(cs);
        ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
        EXPECT_EQ(c.dialect().backslashEscapes(), !standard);
        // Worker queries open new sessions, which pick up the same database default.
        checkHostileValues([&](const QString &sql) { return workerIds(c, sql); }, QStringLiteral("names"),
                           c.dialect(),
                           standard ? "PostgreSQL, standard strings" : "PostgreSQL, backslash escapes");

        // A worker whose session follows the other rule is refused, never
        // run with literals written for the first one.
        ASSERT_TRUE(
            q.exec(QStringLiteral("ALTER DATABASE orvalis_query_hostile SET standard_conforming_strings = ") +
                   (standard ? QStringLiteral("off") : QStringLiteral("on"))));
        DbError error;
        // The refused worker returns no rows, and its error names the setting that differs.
        EXPECT_TRUE(workerIds(c, QStringLiteral("SELECT id FROM names"), &error).empty());
        EXPECT_TRUE(error.isError());
        EXPECT_TRUE(error.description.contains(QStringLiteral("standard_conforming_strings")))
            << error.description.toStdString();
    }
    // The default is reset so that later users of the server see its normal rule.
    q.exec(QStringLiteral("ALTER DATABASE orvalis_query_hostile RESET standard_conforming_strings"));
    admin.close();
    // Releasing the handle before removeDatabase leaves no copy of the connection in use when it
    // is removed.
    admin = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("hostile-pg-admin"));
}

TEST(HostileValues, MariaDbWithAndWithoutBackslashEscapes)
{
    const test::ServerInfo server = test::mariadbServer();
    if (!server.available())
        GTEST_SKIP() << "no MariaDB test server (ORVALIS_TEST_MY_* unset)";
    QSqlDatabase admin = serverWithNames(QStringLiteral("QMYSQL"), server, QStringLiteral("hostile-my"));
    ASSERT_TRUE(admin.isOpen());
    // %1 and %2 fill both the user and password pairs, %3 the host, and the separate arg the port
    // as %4.
    const QString cs =
        QStringLiteral("Provider=MSDASQL.1;User ID=%1;Password=%2;Driver={MariaDB ODBC 3.1 Driver};"
                       "Server=%3;Port=%4;Database=orvalis_query_hostile;Uid=%1;Pwd=%2")
            .arg(server.user, server.password, server.host)
            .arg(server.port);

    // The server's own default: backslashes escape.
    {
        DbConnection c(cs);
        ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
        // With the server's default mode, the connection has to report backslash escapes.
        EXPECT_TRUE(c.dialect().backslashEscapes());
        checkHostileValues([&](const QString &sql) { return workerIds(c, sql); }, QStringLiteral("names"),
                           c.dialect(), "MariaDB, backslash escapes");
    }

    // NO_BACKSLASH_ESCAPES can only be given to new sessions globally, so it
    // is on just while the connection opens (other tests share the server);
    // the statements then run on that connection's own session.
    QSqlQuery q(admin);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT @@GLOBAL.sql_mode")) && q.next());
    const QString globalMode = q.value(0).toString();
    // The mode is appended to whatever global mode is set now, and the old value is saved above so
    // it can be put back word for word.
    ASSERT_TRUE(
        q.exec(QStringLiteral("SET GLOBAL sql_mode = CONCAT(@@GLOBAL.sql_mode, ',NO_BACKSLASH_ESCAPES')")))
        << q.lastError().text().toStdString();
    DbConnection c(cs);
    const bool opened = c.open();
    // The global mode goes back before checking that the open worked, so a failed open cannot end
    // the test with the server still altered.
    q.prepare(QStringLiteral("SET GLOBAL sql_mode = ?"));
    q.addBindValue(globalMode);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(opened) << c.lastError().description.toStdString();
    EXPECT_FALSE(c.dialect().backslashEscapes());
    // These statements run on the connection's own session, which keeps the mode it opened with; a
    // worker would open a new session under the restored mode.
    checkHostileValues([&](const QString &sql) { return test::idsOf(c, sql); }, QStringLiteral("names"),
                       c.dialect(), "MariaDB, NO_BACKSLASH_ESCAPES");

    // A worker session opened after the setting changed back is refused.
    DbError error;
    // A worker session opened under the restored mode differs from the connection's dialect, so it
    // has to be refused with an error that names NO_BACKSLASH_ESCAPES.
    EXPECT_TRUE(workerIds(c, QStringLiteral("SELECT id FROM names"), &error).empty());
    EXPECT_TRUE(error.isError());
    EXPECT_TRUE(error.description.contains(QStringLiteral("NO_BACKSLASH_ESCAPES")))
        << error.description.toStdString();
    c.close();
    admin.close();
    // The handle is dropped before the admin connection is removed, as in the PostgreSQL test.
    admin = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("hostile-my-admin"));
}
