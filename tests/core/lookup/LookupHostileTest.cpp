// Typed search values in a lookup window find exactly their literal matches
// on every database: the value never changes what the statement does.
#include "LookupTestSupport.h"
#include "db/DbConnection.h"
#include "lookup/LookupPager.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <set>

using namespace orvalis;

namespace
{

// Lower-case values without case variants, so that the servers'
// case-insensitive collations do not blur the comparison.
const QStringList kNames = {
    QStringLiteral("o'brien"), QStringLiteral("x' or '1'='1"),
    QStringLiteral("abc\\"),   QStringLiteral("100%"),
    QStringLiteral("1000"),    QStringLiteral("a_b"),
    QStringLiteral("axb"),     QStringLiteral("]"),
    QStringLiteral("a]b"),     QStringLiteral("["),
    QStringLiteral("[x]"),     QStringLiteral("\\"),
    QStringLiteral("a\\b"),    QStringLiteral("it''s"),
    QStringLiteral("ab"),      QStringLiteral("a%b"),
};

// Each value is searched with both 含む and equality. The expected rows come from plain string
// matching against kNames, so quotes, backslashes, % and _, and brackets must match only
// themselves.
const QStringList kHostile = {
    QStringLiteral("'"),
    QStringLiteral("o'brien"),
    QStringLiteral("x' or '1'='1"),
    QStringLiteral("\\"),
    QStringLiteral("abc\\"),
    QStringLiteral("%"),
    QStringLiteral("100%"),
    QStringLiteral("_"),
    QStringLiteral("a_b"),
    QStringLiteral("]"),
    QStringLiteral("[x]"),
    QStringLiteral("''"),
    QStringLiteral("\\'"),
    QStringLiteral("x'); drop table customers; --"),
};

// Every hostile value with "含む" and "＝" against the customers table that
// holds kNames, in the connection's own dialect as the window writes it.
void checkHostile(DbConnection &cn)
{
    const ClsDatAnz def = test::customerLookup(QStringLiteral("Hostile"));
    LookupPager pager(cn, def);
    for (const QString &value : kHostile) {
        for (const int op : {7, 3}) {
            std::set<QString> expected;
            // For example, "%" is contained only in "100%" and "a%b", so a search for it must not
            // find every row.
            for (const QString &name : kNames)
                if (op == 7 ? name.contains(value) : name == value)
                    expected.insert(name);
            // Column 2 is name. The dialect, not the kind, decides how the condition is written.
            const QString cond = LookupCondition(def, 2, op, value, cn.dialect());
            ASSERT_TRUE(pager.run(cond))
                << value.toStdString() << ": " << pager.error().description.toStdString();
            std::set<QString> found;
            // Row index 1 is name here, because row columns are 0-based while LookupCondition's
            // columns are 1-based.
            for (const DbRow &row : pager.rows())
                found.insert(row.at(1).toString());
            EXPECT_EQ(found, expected)
                << cn.kind().toStdString() << " op " << op << " " << value.toStdString();
        }
    }
    // A plain run after every search must still see all 16 names, so none of the searched values
    // changed the table.
    ASSERT_TRUE(pager.run());
    EXPECT_EQ(pager.total(), kNames.size()) << "the table is untouched";
}

// The setup statements run first, then the 16 names are inserted with bound values, so each name
// reaches the table exactly as written. Codes run from C10 to C25, and since is left NULL.
void runHostile(const QString &connectionString, const QStringList &setup)
{
    DbConnection cn(connectionString);
    ASSERT_TRUE(OpenConnection(cn)) << cn.lastError().description.toStdString();
    QSqlQuery q(cn.database());
    for (const QString &sql : setup)
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    ASSERT_TRUE(q.prepare(
        QStringLiteral("INSERT INTO customers (code, name, since, credit) VALUES (?, ?, NULL, ?)")));
    for (int i = 0; i < kNames.size(); ++i) {
        q.bindValue(0, QStringLiteral("C%1").arg(i + 10));
        q.bindValue(1, kNames.at(i));
        q.bindValue(2, i);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    checkHostile(cn);
}

} // namespace

TEST(LookupHostileValues, Sqlite)
{
    const QString path = test::freshFolder(QStringLiteral("hostile")) + QStringLiteral("/h.db");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)); // an empty file is an empty database
    file.close();
    runHostile(QStringLiteral("Provider=SQLite;Data Source=") + path,
               {QStringLiteral("CREATE TABLE customers (code TEXT, name TEXT, since DATE, credit INTEGER)")});
}

// A CSV folder is read into SQLite: the lookup speaks SQLite there, not the
// dialect of the kind the user sees.
TEST(LookupHostileValues, CsvFolder)
{
    const QString folder = test::freshFolder(QStringLiteral("hostile-csv"));
    QFile file(folder + QStringLiteral("/customers.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QStringList lines{QStringLiteral("code,name,since,credit")};
    for (int i = 0; i < kNames.size(); ++i)
        lines << QStringLiteral("C%1,%2,,%3").arg(i + 10).arg(kNames.at(i)).arg(i);
    // Every line, the last one included, ends in CRLF.
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    file.close();
    DbConnection cn(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + folder +
                    QStringLiteral(";Extended Properties=\"text;Hdr=Yes;FMT=Delimited\""));
    ASSERT_TRUE(OpenConnection(cn)) << cn.lastError().description.toStdString();
    checkHostile(cn);
}

TEST(LookupHostileValues, PostgreSql)
{
    const test::ServerInfo s = test::postgresServer();
    // The server tests are skipped rather than failed when no server is configured.
    if (!s.available())
        GTEST_SKIP() << "no PostgreSQL test server (ORVALIS_TEST_PG_* unset)";
    // The table is dropped first so that rows from an earlier run do not add to the 16.
    runHostile(
        QStringLiteral(
            "Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=postgres;User ID=%3;Password=%4")
            .arg(s.host)
            .arg(s.port)
            .arg(s.user, s.password),
        {QStringLiteral("DROP TABLE IF EXISTS customers"),
         QStringLiteral(
             "CREATE TABLE customers (code varchar(10), name varchar(100), since date, credit integer)")});
}

TEST(LookupHostileValues, MariaDb)
{
    const test::ServerInfo s = test::mariadbServer();
    if (!s.available())
        GTEST_SKIP() << "no MariaDB test server (ORVALIS_TEST_MY_* unset)";
    // The setup makes its own database and a table with a binary collation, so names compare
    // exactly on this server too.
    runHostile(QStringLiteral("Provider=MSDASQL.1;User ID=%1;Password=%2;Driver={MySQL ODBC 3.51 Driver};"
                              "Server=%3;Port=%4;Database=mysql;Uid=%1;Pwd=%2")
                   .arg(s.user, s.password, s.host)
                   .arg(s.port),
               {QStringLiteral("CREATE DATABASE IF NOT EXISTS lookup_hostile CHARACTER SET utf8mb4"),
                QStringLiteral("USE lookup_hostile"), QStringLiteral("DROP TABLE IF EXISTS customers"),
                QStringLiteral("CREATE TABLE customers (code varchar(10), name varchar(100), since date, "
                               "credit int) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin")});
}
