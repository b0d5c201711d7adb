// Typed condition values run against real databases: whatever the value
// holds, the statement finds exactly the rows a literal match finds.
#include "TestEnvironment.h"
#include "definition/ClsDatAnz.h"
#include "query/ReportSql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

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

void fillDefinition(ClsDatAnz &def)
{
    def.SqlCmd = QStringLiteral("names.[id],names.[name]");
    def.TableName = QStringLiteral("names");
    def.Mode = 2;
    ClsDatAnzCol id;
    id.TblName = QStringLiteral("names");
    id.SrcName = QStringLiteral("id");
    id.FldType = QStringLiteral("INTEGER");
    def.AddColInfo(id);
    ClsDatAnzCol name = id;
    name.SrcName = QStringLiteral("name");
    name.FldType = QStringLiteral("STRING");
    def.AddColInfo(name);
    ClsDatAnzSel byName;
    byName.TblName = QStringLiteral("names");
    byName.SrcName = QStringLiteral("name");
    byName.FldType = QStringLiteral("STRING");
    def.AddSelInfo(0, byName);
    ClsDatAnzSel byId = byName;
    byId.SrcName = QStringLiteral("id");
    byId.FldType = QStringLiteral("INTEGER");
    def.AddSelInfo(0, byId);
}

std::set<int> ids(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
    std::set<int> found;
    while (q.next())
        found.insert(q.value(0).toInt());
    return found;
}

void runHostileValues(QSqlDatabase &db, const QString &kind)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("DROP TABLE IF EXISTS names"));
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE names (id INTEGER, name VARCHAR(100))")))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO names (id, name) VALUES (?, ?)")));
    for (int i = 0; i < kNames.size(); ++i) {
        q.bindValue(0, i + 1);
        q.bindValue(1, kNames.at(i));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    ClsDatAnz def;
    fillDefinition(def);
    for (const QString &value : kHostile) {
        std::set<int> equal, contains;
        for (int i = 0; i < kNames.size(); ++i) {
            if (kNames.at(i) == value)
                equal.insert(i + 1);
            if (kNames.at(i).contains(value))
                contains.insert(i + 1);
        }
        const QString eqSql = BuildReportSql(def, {{3, value, {}}, {3, {}, {}}}, kind);
        EXPECT_EQ(ids(db, eqSql), equal) << kind.toStdString() << " = " << value.toStdString();
        const QString likeSql = BuildReportSql(def, {{7, value, {}}, {3, {}, {}}}, kind);
        EXPECT_EQ(ids(db, likeSql), contains) << kind.toStdString() << " contains " << value.toStdString();
        const QString rangeSql = BuildReportSql(def, {{0, value, value}, {3, {}, {}}}, kind);
        EXPECT_EQ(ids(db, rangeSql), equal) << kind.toStdString() << " range " << value.toStdString();
        // A number condition reads anything else as 0: no row has id 0.
        const QString numberSql = BuildReportSql(def, {{3, {}, {}}, {3, value, {}}}, kind);
        EXPECT_TRUE(ids(db, numberSql).empty()) << numberSql.toStdString();
    }
    EXPECT_EQ(ids(db, QStringLiteral("SELECT id FROM names")).size(), size_t(kNames.size()))
        << "the table is untouched";
}

} // namespace

TEST(HostileValues, Sqlite)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hostile-sqlite"));
    db.setDatabaseName(orvalis::test::freshFolder(QStringLiteral("hostile")) + QStringLiteral("/names.db"));
    ASSERT_TRUE(db.open());
    runHostileValues(db, QStringLiteral("SQLITE"));
    db.close();
}

TEST(HostileValues, PostgreSql)
{
    const orvalis::test::ServerInfo server = orvalis::test::postgresServer();
    if (!server.available())
        GTEST_SKIP() << "no PostgreSQL test server (ORVALIS_TEST_PG_* unset)";
    {
        QSqlDatabase admin =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("hostile-pg-admin"));
        admin.setHostName(server.host);
        admin.setPort(server.port);
        admin.setUserName(server.user);
        admin.setPassword(server.password);
        admin.setDatabaseName(QStringLiteral("postgres"));
        ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
        QSqlQuery q(admin);
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS orvalis_query_hostile"));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE DATABASE orvalis_query_hostile ENCODING 'UTF8'")))
            << q.lastError().text().toStdString();
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hostile-pg-admin"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("hostile-pg"));
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setPassword(server.password);
    db.setDatabaseName(QStringLiteral("orvalis_query_hostile"));
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    runHostileValues(db, QStringLiteral("POSTGRES"));
    db.close();
}

TEST(HostileValues, MariaDb)
{
    const orvalis::test::ServerInfo server = orvalis::test::mariadbServer();
    if (!server.available())
        GTEST_SKIP() << "no MariaDB test server (ORVALIS_TEST_MY_* unset)";
    {
        QSqlDatabase admin =
            QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("hostile-my-admin"));
        admin.setHostName(server.host);
        admin.setPort(server.port);
        admin.setUserName(server.user);
        admin.setPassword(server.password);
        ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
        QSqlQuery q(admin);
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS orvalis_query_hostile"));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE DATABASE orvalis_query_hostile CHARACTER SET utf8mb4")))
            << q.lastError().text().toStdString();
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hostile-my-admin"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("hostile-my"));
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setPassword(server.password);
    db.setDatabaseName(QStringLiteral("orvalis_query_hostile"));
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    runHostileValues(db, QStringLiteral("MYSQL"));
    db.close();
}
