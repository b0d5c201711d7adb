// The join text of an external view on each database: a view over three
// tables (sales → customers → branches, the second link LEFT) returns the
// same rows as the hand-written join. PostgreSQL and MariaDB are the
// servers test.sh starts; without them those cases skip.
#include "TestEnvironment.h"
#include "db/DbConnection.h"
#include "design/ExternalView.h"
#include "query/MdlSql.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
// Holds one database to test. The prepare connection and its statements run first only when they
// are given; MariaDB uses them to create the database the main connection names.
struct Server {
    QString connection;
    QString prepare; // where the database is made first, when it differs
    QStringList prepareSql;
};

// The data gives every kind of join case. Customer C2 has unknown branch B9, C3 has no branch, C4
// has no sales, and sale 5 names the unknown customer C9.
QStringList tables()
{
    return {
        QStringLiteral("DROP TABLE IF EXISTS 結合売上"),
        QStringLiteral("DROP TABLE IF EXISTS 結合得意先"),
        QStringLiteral("DROP TABLE IF EXISTS 結合支店"),
        QStringLiteral("CREATE TABLE 結合支店 (支店 VARCHAR(4), 支店名 VARCHAR(20))"),
        QStringLiteral("CREATE TABLE 結合得意先 (得意先 VARCHAR(6), 名前 VARCHAR(20), 支店 VARCHAR(4))"),
        QStringLiteral("CREATE TABLE 結合売上 (番号 INTEGER, 得意先 VARCHAR(6), 金額 INTEGER)"),
        QStringLiteral("INSERT INTO 結合支店 VALUES ('B1', '東京'), ('B2', '大阪')"),
        QStringLiteral("INSERT INTO 結合得意先 VALUES ('C1', '山田商事', 'B1'), ('C2', '川上物産', 'B9'), "
                       "('C3', '森工業', NULL), ('C4', '売上なし', 'B2')"),
        QStringLiteral("INSERT INTO 結合売上 VALUES (1, 'C1', 100), (2, 'C2', 200), (3, 'C3', 300), "
                       "(4, 'C1', 400), (5, 'C9', 500)")};
}

// Runs the statements in order. The first failing one stops this helper, but not the caller.
void exec(DbConnection &c, const QStringList &statements)
{
    QSqlQuery q(c.database());
    for (const QString &sql : statements)
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

// The rows are not sorted: both statements end in ORDER BY 1, so the order itself is compared.
QStringList rows(DbConnection &c, const QString &sql)
{
    QStringList out;
    const auto stream = c.openStream(sql);
    EXPECT_TRUE(stream) << sql.toStdString() << ": " << c.lastError().description.toStdString();
    if (!stream)
        return out;
    while (stream->next()) {
        QStringList cells;
        for (const QVariant &v : stream->values())
            cells.append(v.isNull() ? QStringLiteral("<null>") : v.toString());
        out.append(cells.join(QLatin1Char('|')));
    }
    return out;
}

void checkJoin(const Server &server)
{
    // An empty prepare string skips this step; SQLite and PostgreSQL use a database that already
    // exists.
    if (!server.prepare.isEmpty()) {
        DbConnection p(server.prepare);
        ASSERT_TRUE(p.open()) << p.lastError().description.toStdString();
        exec(p, server.prepareSql);
    }
    DbConnection c(server.connection);
    ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
    exec(c, tables());

    // Lists the columns for the external-view purpose and keeps only the error description for the
    // designer.
    const ColumnLister lister = [&c](const QString &t, QList<DbColumnListItem> &out, QString *error) {
        DbError e;
        const bool ok = ListColumns(c, t, ColumnListPurpose::ExternalView, out, &e);
        *error = e.description;
        return ok;
    };
    ClsTbls view;
    for (const char *t : {"結合売上", "結合得意先", "結合支店"}) {
        QList<DbColumnListItem> columns;
        QString error;
        ASSERT_TRUE(lister(QString::fromUtf8(t), columns, &error)) << error.toStdString();
        view.AddTbl(QString::fromUtf8(t), columns);
    }
    // A field ticked with FldFlag -1 enters the view's select list. Four fields over the three
    // tables match the four columns of the hand-written statement.
    auto tick = [&](const char *t, const char *f) {
        ClsTblFlds *table = view.Tbl(QString::fromUtf8(t));
        table->Fields[table->fieldIndex(QString::fromUtf8(f))].FldFlag = -1;
    };
    tick("結合売上", "番号");
    tick("結合売上", "金額");
    tick("結合得意先", "名前");
    tick("結合支店", "支店名");
    // The LEFT link to the branches is drawn first: the walk puts it last.
    auto addLink = [&](const char *ft, const char *ff, const char *tt, const char *tf, const char *kind) {
        // An ASSERT here returns only from the lambda, so a refused link still leaves the later
        // checks to fail.
        ASSERT_EQ(LinkRefusal(view, QString::fromUtf8(ft), QString::fromUtf8(ff), QString::fromUtf8(tt),
                              QString::fromUtf8(tf)),
                  QString());
        view.AddLnk({QString::fromUtf8(ft), QString::fromUtf8(ff), QString::fromUtf8(tt),
                     QString::fromUtf8(tf), QString::fromUtf8(tt), QString::fromUtf8(kind)});
    };
    addLink("結合得意先", "支店", "結合支店", "支店", "LEFT");
    addLink("結合売上", "得意先", "結合得意先", "得意先", "INNER");
    ASSERT_EQ(CheckExternalView(view), QString());
    QString from;
    // Fills from with the join text for this engine kind. The select list and FROM are then
    // converted for the engine as one statement.
    ASSERT_TRUE(ExternalViewJoinText(view, c.kind(), from));

    const QString viewSql =
        ConvertSqlForDb(QStringLiteral("SELECT ") + ExternalViewSelectList(view) + QStringLiteral(" FROM ") +
                            from + QStringLiteral(" ORDER BY 1"),
                        c.kind());
    // In the hand-written statement, sales 1 to 4 survive the INNER join and sale 5 drops. Sales 2
    // and 3 keep a NULL branch name through the LEFT join.
    const QString handSql = QStringLiteral("SELECT s.番号, s.金額, t.名前, b.支店名 FROM 結合売上 s INNER "
                                           "JOIN 結合得意先 t ON s.得意先 = t.得意先 "
                                           "LEFT JOIN 結合支店 b ON t.支店 = b.支店 ORDER BY 1");
    const QStringList expected = rows(c, handSql);
    EXPECT_EQ(expected.size(), 4); // the sale of an unknown customer drops, unknown branches stay
    EXPECT_EQ(rows(c, viewSql), expected) << viewSql.toStdString();
}

TEST(JoinServers, Sqlite)
{
    const QString file = test::freshFolder(QStringLiteral("join")) + QStringLiteral("/j.db");
    // Creating the empty file lets the SQLite connection open.
    QFile(file).open(QIODevice::WriteOnly); // an empty database
    checkJoin({QStringLiteral("Provider=SQLite;Data Source=") + file, {}, {}});
}

TEST(JoinServers, PostgreSQL)
{
    const test::ServerInfo s = test::postgresServer();
    if (!s.available())
        GTEST_SKIP() << "PostgreSQL test server not running (ORVALIS_TEST_PG_* unset)";
    // The tables are created in the server's postgres database itself, so no prepare step is
    // needed.
    checkJoin({QStringLiteral(
                   "Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=postgres;User ID=%3;Password=%4")
                   .arg(s.host)
                   .arg(s.port)
                   .arg(s.user, s.password),
               {},
               {}});
}

TEST(JoinServers, MariaDB)
{
    const test::ServerInfo s = test::mariadbServer();
    if (!s.available())
        GTEST_SKIP() << "MariaDB test server not running (ORVALIS_TEST_MY_* unset)";
    // %1 to %4 are filled here, leaving %5 for the database name. The main connection and the
    // prepare connection each fill %5 differently below.
    const QString base =
        QStringLiteral("Provider=MSDASQL.1;User ID=%1;Password=%2;Driver={MySQL ODBC 3.51 Driver};"
                       "Server=%3;Port=%4;Database=%5;Uid=%1;Pwd=%2")
            .arg(s.user, s.password, s.host)
            .arg(s.port);
    // The prepare connection logs in to the mysql database and creates 結合試験, which the main
    // connection then opens.
    checkJoin({base.arg(QStringLiteral("結合試験")),
               base.arg(QStringLiteral("mysql")),
               {QStringLiteral("CREATE DATABASE IF NOT EXISTS 結合試験 CHARACTER SET utf8mb4")}});
}
} // namespace
