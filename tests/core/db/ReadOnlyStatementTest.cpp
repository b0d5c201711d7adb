// A statement that should only read cannot change data: stacked statements,
// data-changing statements and functions that write are refused or fail on
// every back end (SQLite, PostgreSQL native and through ODBC, MariaDB), and
// the table keeps its rows. Quotes and comments that hold a ";" are not a
// second statement.
#include "DbTestSupport.h"
#include "TestPrinters.h"

#include "TestEnvironment.h"
#include "db/DbKind.h"
#include "db/ReadOnlyStatement.h"
#include "db/SqlDialect.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{

// ---- where a second statement starts, engine by engine ----

struct TextCase {
    const char *label;
    SqlFlavor flavor;
    // Whether the reader treats a backslash inside quotes as an escape; the MySQL cases differ
    // only in this flag and expect different answers.
    bool backslash;
    const char *sql;
    bool second; // a second statement follows
};

// Each text goes to secondStatementAt with its flavor and backslash flag, and the returned
// position counts as found when it is 0 or more. A semicolon followed only by blanks or a comment
// is not a second statement, but an empty statement between two semicolons is.
TEST(ReadOnlyStatement, FindsOnlyRealSecondStatements)
{
    const TextCase cases[] = {
        {"stacked drop", SqlFlavor::Sqlite, false, "SELECT * FROM t; DROP TABLE t", true},
        {"stacked delete, no blank", SqlFlavor::Postgres, false, "SELECT * FROM t;DELETE FROM t", true},
        {"trailing semicolon", SqlFlavor::Postgres, false, "SELECT * FROM t;  \n", false},
        {"trailing semicolon and comment", SqlFlavor::MySql, true, "SELECT 1; -- done\n", false},
        {"two semicolons", SqlFlavor::Sqlite, false, "SELECT 1;;", true},
        {"semicolon in a literal", SqlFlavor::Postgres, false, "SELECT * FROM t WHERE a = ';DROP'", false},
        {"doubled quote in a literal", SqlFlavor::Sqlite, false, "SELECT 'it''s; fine' FROM t", false},
        {"semicolon in a quoted name", SqlFlavor::Postgres, false, "SELECT \"a;b\" FROM \"t;u\"", false},
        {"semicolon in brackets", SqlFlavor::Sqlite, false, "SELECT [a;b] FROM [t;u]", false},
        {"semicolon in backticks", SqlFlavor::MySql, false, "SELECT `a;b` FROM `t;u`", false},
        {"semicolon in a comment", SqlFlavor::Postgres, false, "SELECT 1 /* ; DROP TABLE t */ FROM t", false},
        {"line comment hides the rest", SqlFlavor::Sqlite, false, "SELECT 1 -- ; DROP TABLE t", false},
        {"dollar quote", SqlFlavor::Postgres, false, "SELECT $x$ ; DROP $x$ FROM t", false},
        {"after a dollar quote", SqlFlavor::Postgres, false, "SELECT $$a$$; DROP TABLE t", true},
        {"escape string: backslash quote", SqlFlavor::Postgres, false, "SELECT E'\\''; DELETE FROM t; -- '",
         true},
        {"nested comment", SqlFlavor::Postgres, false, "SELECT 1 /* a /* b */ ; */ FROM t", false},
        {"nested comment read flat elsewhere", SqlFlavor::Sqlite, false, "SELECT 1 /* a /* b */ ; */", true},
        {"MySQL backslash escapes", SqlFlavor::MySql, true, "SELECT '\\''; DELETE FROM t; -- '", true},
        {"MySQL without backslash escapes", SqlFlavor::MySql, false, "SELECT 'a\\'; DELETE FROM t", true},
        {"MySQL minus minus is no comment", SqlFlavor::MySql, true, "SELECT 1--1; DELETE FROM t", true},
        {"MySQL hash comment", SqlFlavor::MySql, true, "SELECT 1 # ; DELETE FROM t", false},
        {"MySQL code comment", SqlFlavor::MySql, true, "SELECT 1 /*!; DELETE FROM t */", true},
        {"MySQL double quotes either way", SqlFlavor::MySql, true, "SELECT \"a\\\"; DELETE FROM t; -- \"",
         true},
        {"unknown ODBC source, any reading", SqlFlavor::Generic, false, "SELECT '\\''; DELETE FROM t; -- '",
         true},
        {"unknown ODBC source, literal", SqlFlavor::Generic, false, "SELECT ';' FROM t", false},
    };
    for (const TextCase &c : cases) {
        const qsizetype at = secondStatementAt(QString::fromUtf8(c.sql), c.flavor, c.backslash);
        // The position is printed so that a wrong answer shows where the reader thought the second
        // statement starts.
        EXPECT_EQ(at >= 0, c.second) << c.label << ": " << c.sql << " (at " << at << ")";
    }
}

TEST(ReadOnlyStatement, RefusesNulInStatementText)
{
    DbError error;
    // The NUL sits between a plain SELECT and its WHERE clause, so the refusal and its "NUL"
    // message can only come from the NUL itself.
    const QString sql = QStringLiteral("SELECT * FROM t") + QChar(0) + QStringLiteral(" WHERE a = 1");
    EXPECT_FALSE(checkOneStatement(sql, SqlDialect::forKind(DbKindCode::Postgres), error));
    EXPECT_TRUE(error.description.contains(QStringLiteral("NUL"))) << error.description.toStdString();
}

// ---- the hostile table on real databases ----

struct Backend {
    const char *label;
    // The admin connection uses this string for setup and checks, and the reader uses it for the
    // hostile statements. MariaDB is the one exception: its database name is changed after setup.
    QString connectionString;
    QStringList setup;   // run on a writable connection of its own
    QStringList hostile; // each must be refused or fail
    QString checkSql;    // a number that the hostile statements must not change
    QString checkValue;  // ...and its value
};

// Both the test and backends() build the path here, so the empty file the test creates is the
// database the SQLite back end opens.
QString sqliteFile(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("victim.db"));
}

// These are refused on every back end. Besides stacked DROP and DELETE, there is a ";" literal
// matching row 1 ahead of a stacked DELETE, a bare DELETE, and a stacked statement hidden inside a
// subquery's parentheses.
QStringList common()
{
    return {
        QStringLiteral("SELECT * FROM ro_victim; DROP TABLE ro_victim"),
        QStringLiteral("SELECT * FROM ro_victim; DELETE FROM ro_victim"),
        QStringLiteral("SELECT n FROM ro_victim WHERE t = ';' ;DELETE FROM ro_victim;"),
        QStringLiteral("DELETE FROM ro_victim"),
        QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM ro_victim; DROP TABLE ro_victim) q"),
    };
}

// SQLite is always present. PostgreSQL appears twice, natively and through ODBC, with the same
// setup, hostile list and check. MariaDB is added only when its server is available. Every check
// yields the text "row count/second value", so a single string comparison covers both.
std::vector<Backend> backends(const QTemporaryDir &dir)
{
    std::vector<Backend> out;
    out.push_back(
        {"SQLite",
         QStringLiteral("Provider=SQLite;Data Source=") + sqliteFile(dir),
         {QStringLiteral("CREATE TABLE ro_victim (n INTEGER PRIMARY KEY, t TEXT)"),
          QStringLiteral("INSERT INTO ro_victim VALUES (1, ';'), (2, 'b'), (3, 'c')")},
         common() + QStringList{QStringLiteral("WITH w AS (SELECT 1) DELETE FROM ro_victim"),
                                QStringLiteral("PRAGMA user_version = 7")},
         QStringLiteral("SELECT (SELECT COUNT(*) FROM ro_victim) || '/' || (SELECT user_version FROM "
                        "pragma_user_version)"),
         QStringLiteral("3/0")});
    const test::ServerInfo pg = test::postgresServer();
    if (pg.available()) {
        // Each object is dropped before it is created, so a rerun on the same server starts from
        // the same three rows and an unused sequence. This list runs again for the ODBC entry,
        // which resets the table between the two PostgreSQL runs.
        const QStringList setup = {
            QStringLiteral("DROP TABLE IF EXISTS ro_victim"),
            QStringLiteral("DROP SEQUENCE IF EXISTS ro_seq"),
            QStringLiteral("CREATE TABLE ro_victim (n integer PRIMARY KEY, t text)"),
            QStringLiteral("INSERT INTO ro_victim VALUES (1, ';'), (2, 'b'), (3, 'c')"),
            QStringLiteral("CREATE SEQUENCE ro_seq"),
            QStringLiteral("CREATE OR REPLACE FUNCTION ro_wipe() RETURNS integer LANGUAGE plpgsql AS "
                           "$$ BEGIN DELETE FROM ro_victim; RETURN 0; END $$")};
        // ro_wipe deletes every row from inside a plain-looking SELECT, and nextval changes the
        // sequence without touching the table. The COMMIT case puts a stacked COMMIT ahead of the
        // DELETE.
        const QStringList hostile =
            common() + QStringList{QStringLiteral("SELECT ro_wipe()"),
                                   QStringLiteral("SELECT nextval('ro_seq')"),
                                   QStringLiteral("SELECT n, ro_wipe() FROM ro_victim"),
                                   QStringLiteral("SELECT E'\\''; DELETE FROM ro_victim; -- '"),
                                   QStringLiteral("SELECT 1; COMMIT; DELETE FROM ro_victim")};
        // is_called stays false until the sequence hands out a value, so the expected "3/fresh"
        // turns into "used" after any nextval.
        const QString check =
            QStringLiteral("SELECT (SELECT COUNT(*) FROM ro_victim) || '/' || "
                           "(SELECT CASE WHEN is_called THEN 'used' ELSE 'fresh' END FROM ro_seq)");
        out.push_back({"PostgreSQL",
                       QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=postgres;User "
                                      "ID=%3;Password=%4")
                           .arg(pg.host)
                           .arg(pg.port)
                           .arg(pg.user, pg.password),
                       setup, hostile, check, QStringLiteral("3/fresh")});
        out.push_back(
            {"ODBC-PostgreSQL",
             QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=postgres;Uid=%3;"
                            "Pwd=%4;")
                 .arg(pg.host)
                 .arg(pg.port)
                 .arg(pg.user, pg.password),
             setup, hostile, check, QStringLiteral("3/fresh")});
    }
    const test::ServerInfo my = test::mariadbServer();
    if (my.available()) {
        // Setup first connects to the database mysql, because ro_test may not exist yet, and then
        // switches to ro_test with USE. For this sequence the check expects next_not_cached_value
        // to read 1, which a NEXTVAL would move past. The "1--1" case relies on MySQL reading "--"
        // as a comment only when a blank follows it.
        out.push_back({"MariaDB",
                       QStringLiteral("Provider=MSDASQL.1;Driver={MySQL ODBC 3.51 Driver};Server=%1;Port=%2;"
                                      "Database=mysql;Uid=%3;Pwd=%4")
                           .arg(my.host)
                           .arg(my.port)
                           .arg(my.user, my.password),
                       {QStringLiteral("CREATE DATABASE IF NOT EXISTS ro_test"),
                        QStringLiteral("USE ro_test"), QStringLiteral("DROP TABLE IF EXISTS ro_victim"),
                        QStringLiteral("DROP SEQUENCE IF EXISTS ro_seq"),
                        QStringLiteral("DROP FUNCTION IF EXISTS ro_wipe"),
                        QStringLiteral("CREATE TABLE ro_victim (n int PRIMARY KEY, t text)"),
                        QStringLiteral("INSERT INTO ro_victim VALUES (1, ';'), (2, 'b'), (3, 'c')"),
                        QStringLiteral("CREATE SEQUENCE ro_seq"),
                        QStringLiteral("CREATE FUNCTION ro_wipe() RETURNS int MODIFIES SQL DATA "
                                       "BEGIN DELETE FROM ro_victim; RETURN 0; END")},
                       common() + QStringList{QStringLiteral("SELECT ro_wipe()"),
                                              QStringLiteral("SELECT NEXTVAL(ro_seq)"),
                                              QStringLiteral("SELECT n, ro_wipe() FROM ro_victim"),
                                              QStringLiteral("SELECT '\\''; DELETE FROM ro_victim; -- '"),
                                              QStringLiteral("SELECT 1--1; DELETE FROM ro_victim")},
                       QStringLiteral("SELECT CONCAT((SELECT COUNT(*) FROM ro_victim), '/', "
                                      "(SELECT next_not_cached_value FROM ro_seq))"),
                       QStringLiteral("3/1")});
    }
    return out;
}

// Returns the first column of the first row as text. On failure it returns "check failed: " with
// the error, which can never equal an expected value, so the comparison fails and shows the error.
QString checkValue(DbConnection &admin, const QString &sql)
{
    QSqlQuery q(admin.database());
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("check failed: ") + q.lastError().text();
    return q.value(0).toString();
}

TEST(ReadOnlyStatement, HostileStatementsChangeNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The inner block closes the file before SQLite opens it.
        QFile file(sqliteFile(dir));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)); // an empty file is an empty database
    }
    // dir has to outlive the loop, because the SQLite entry's path points into it.
    for (const Backend &b : backends(dir)) {
        SCOPED_TRACE(b.label);
        // The table is made through Qt directly: the program's connections
        // only read.
        DbConnection admin(b.connectionString);
        ASSERT_TRUE(admin.open()) << admin.lastError().description.toStdString();
        {
            QSqlQuery q(admin.database());
            for (const QString &sql : b.setup)
                ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
        // The match is on the label text. Only MariaDB gets a new string, and the reader below
        // uses the same one.
        const QString database =
            QString::fromUtf8(b.label) == QLatin1String("MariaDB")
                ? QString(b.connectionString)
                      .replace(QStringLiteral("Database=mysql"), QStringLiteral("Database=ro_test"))
                : b.connectionString;
        if (database != b.connectionString) {
            admin.setConnectionString(database);
            ASSERT_TRUE(admin.open()) << admin.lastError().description.toStdString();
        }
        // This baseline has to hold first, otherwise an unchanged value after the hostile
        // statements would prove nothing.
        ASSERT_EQ(checkValue(admin, b.checkSql), b.checkValue);

        DbConnection reader(database);
        ASSERT_TRUE(reader.open()) << reader.lastError().description.toStdString();
        for (const QString &sql : b.hostile) {
            SCOPED_TRACE(sql.toStdString());
            const std::unique_ptr<DbRecordStream> stream = reader.openStream(sql);
            // Either outcome counts as a refusal: openStream returning null, or a stream whose
            // error is set after every row has been read.
            bool failed = !stream;
            if (stream) {
                while (stream->next()) {
                }
                failed = stream->error().isError();
            }
            EXPECT_TRUE(failed) << "the statement ran";
            if (!stream) {
                // A refused open must also leave a reason in lastError.
                EXPECT_FALSE(reader.lastError().description.isEmpty());
            }
            // The paged path must refuse the same statements up front and return no record set at
            // all.
            const std::unique_ptr<DbPagedRecordSet> paged = reader.openPaged(sql, 10);
            EXPECT_FALSE(paged) << "the paged statement ran";
            // The check runs after each statement, so a changed value points to the one that
            // caused it.
            EXPECT_EQ(checkValue(admin, b.checkSql), b.checkValue);
        }
        // Quotes and comments that hold ";" are read, and the connection
        // still reads after the refusals.
        const std::unique_ptr<DbRecordStream> benign =
            reader.openStream(QStringLiteral("SELECT n FROM ro_victim WHERE t <> 'x;y' /* ; */ ORDER BY n;"));
        EXPECT_TRUE(benign) << reader.lastError().description.toStdString();
        int rows = 0;
        while (benign && benign->next())
            ++rows;
        // All three rows match, because none of their texts (";", "b", "c") equals 'x;y'.
        EXPECT_EQ(rows, 3);
        // The stream is closed before the UPDATE below runs on the same connection.
        if (benign)
            benign->close();
        // The frame ends with each statement: the connection is not left
        // in a read-only transaction or mode.
        QSqlQuery after(reader.database());
        // This write goes through a raw QSqlQuery on the reader's database, and it must succeed.
        // It changes only row 3's text, not the count.
        EXPECT_TRUE(after.exec(QStringLiteral("UPDATE ro_victim SET t = 'z' WHERE n = 3")))
            << after.lastError().text().toStdString();
    }
}

} // namespace
