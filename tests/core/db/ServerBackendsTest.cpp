// PostgreSQL (native and through ODBC) and MariaDB servers started by
// test.sh: Japanese names, listings with type texts, paging, and cancelling
// a running statement on the server.
#include "DbTestSupport.h"
#include "TestPrinters.h"

#include "TestEnvironment.h"
#include "db/DbKind.h"
#include "db/DbSchema.h"
#include "db/DbSession.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
// One scenario per server and access path. `label` names it in `SCOPED_TRACE` and picks out the
// ODBC money case. `setup` runs in order on the main connection. `columns` holds the expected
// listing as space-separated "name:type[:size]" entries. `prepare`, when set, is opened first to
// run only the first setup statement.
struct ServerCase {
    const char *label;
    QString connectionString;
    QString kind;
    QString sleepSql;
    QStringList setup;
    QString columns;
    QString prepare{}; // a connection string whose setup makes the database first
};

// With `socket` set, the socket path replaces the host in Data Source, and the port is still
// appended. The two-string `arg` fills %3 and %4 in a single pass, so a "%" followed by digits
// inside the user or password is not substituted again.
QString pgString(const test::ServerInfo &s, bool socket)
{
    return QStringLiteral(
               "Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=postgres;User ID=%3;Password=%4")
        .arg(socket ? s.socket : s.host)
        .arg(s.port)
        .arg(s.user, s.password);
}

// The view is dropped before the table it reads from, because PostgreSQL refuses to drop a table
// that a view still depends on. 連番 gets 1000 rows from `generate_series` for the paging check:
// with 300 rows a page that makes 4 pages, and the last one holds 100 rows.
QStringList pgSetup()
{
    return {
        QStringLiteral("DROP VIEW IF EXISTS 得意先一覧"),
        QStringLiteral("DROP TABLE IF EXISTS 得意先"),
        QStringLiteral("DROP TABLE IF EXISTS 連番"),
        QStringLiteral("CREATE TABLE 得意先 (得意先コード varchar(6) PRIMARY KEY, 得意先名 text NOT NULL, "
                       "与信限度額 money, 単価 numeric(12,2), 件数 integer, 累計 bigint, 取引開始日 date, "
                       "更新日時 timestamp, 有効 boolean, 印影 bytea, 比率 double precision)"),
        QStringLiteral("INSERT INTO 得意先 VALUES ('T00001', '山田商事', 1000000, 12.5, 3, 99, '2024-01-02', "
                       "'2024-01-02 10:00', true, NULL, 0.5)"),
        QStringLiteral("CREATE VIEW 得意先一覧 AS SELECT 得意先コード, 得意先名 FROM 得意先"),
        QStringLiteral(
            "CREATE TABLE 連番 AS SELECT g AS 番号, 'No.' || g AS 名前 FROM generate_series(1, 1000) g")};
}

// Expected listing of 得意先 in column order. A size is given where the case wants one checked: 6 and
// 12 from varchar(6) and numeric(12,2), and 4 and 8 for integer and bigint.
const char *kPgColumns =
    "得意先コード:文字:6 得意先名:文字 与信限度額:通貨 単価:数値:12 件数:整数:4 累計:整数:8 "
    "取引開始日:日付 更新日時:日付 有効:真偽 印影:BIN 比率:数値";

// Adds cases only for servers the environment reports as available, so the list is empty when none
// run. PostgreSQL yields three cases over the same setup: native TCP, native socket, and the ODBC
// driver.
std::vector<ServerCase> serverCases()
{
    std::vector<ServerCase> cases;
    const test::ServerInfo pg = test::postgresServer();
    if (pg.available()) {
        cases.push_back({"PostgreSQL", pgString(pg, false), DbKindCode::Postgres,
                         QStringLiteral("SELECT pg_sleep(10)"), pgSetup(), QString::fromUtf8(kPgColumns)});
        cases.push_back({"PostgreSQL-socket", pgString(pg, true), DbKindCode::Postgres,
                         QStringLiteral("SELECT pg_sleep(10)"), pgSetup(), QString::fromUtf8(kPgColumns)});
        cases.push_back(
            {"ODBC-PostgreSQL",
             QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=postgres;Uid=%3;"
                            "Pwd=%4;")
                 .arg(pg.host)
                 .arg(pg.port)
                 .arg(pg.user, pg.password),
             DbKindCode::Postgres, QStringLiteral("SELECT pg_sleep(10)"), pgSetup(),
             QString::fromUtf8(kPgColumns)});
    }
    // MariaDB gets a TCP case and a socket case through ODBC drivers, both aimed at the database
    // 試験.
    const test::ServerInfo my = test::mariadbServer();
    if (my.available()) {
        // Every name is qualified with 試験, and the first statement creates that database.
        // `seq_1_to_1000` is a MariaDB sequence-engine table, so 連番 gets 1000 rows, as on
        // PostgreSQL.
        const QStringList setup = {
            QStringLiteral("CREATE DATABASE IF NOT EXISTS 試験 CHARACTER SET utf8mb4"),
            QStringLiteral("DROP VIEW IF EXISTS 試験.得意先一覧"),
            QStringLiteral("DROP TABLE IF EXISTS 試験.得意先"),
            QStringLiteral("DROP TABLE IF EXISTS 試験.連番"),
            QStringLiteral(
                "CREATE TABLE 試験.得意先 (得意先コード varchar(6) PRIMARY KEY, 得意先名 text NOT NULL, "
                "単価 decimal(12,2), 件数 int, 累計 bigint, 取引開始日 date, 更新日時 datetime, "
                "有効 tinyint(1), 印影 blob, 比率 double)"),
            QStringLiteral("INSERT INTO 試験.得意先 VALUES ('T00001', '山田商事', 12.5, 3, 99, '2024-01-02', "
                           "'2024-01-02 10:00', 1, NULL, 0.5)"),
            QStringLiteral("CREATE VIEW 試験.得意先一覧 AS SELECT 得意先コード, 得意先名 FROM 試験.得意先"),
            QStringLiteral("CREATE TABLE 試験.連番 AS SELECT seq AS 番号, CONCAT('No.', seq) AS 名前 FROM "
                           "seq_1_to_1000")};
        // The MariaDB table has no money column, so 与信限度額 is absent here, and tinyint(1) is
        // expected to list as 真偽.
        const QString columns =
            QStringLiteral("得意先コード:文字:6 得意先名:文字 単価:数値:12 件数:整数:4 "
                           "累計:整数:8 取引開始日:日付 更新日時:日付 有効:真偽 印影:BIN 比率:数値");
        // %1 and %2 each appear twice, and `arg` replaces every occurrence of a marker. The
        // three-string call fills %1 to %3 in one pass, and the last `arg` fills %4 with the port.
        const QString tcp =
            QStringLiteral("Provider=MSDASQL.1;User ID=%1;Persist Security Info=True;Password=%2;"
                           "Driver={MySQL ODBC 3.51 Driver};Server=%3;Port=%4;Database=試験;"
                           "Uid=%1;Pwd=%2")
                .arg(my.user, my.password, my.host)
                .arg(my.port);
        // The TCP string already names 試験, which cannot be connected to before it exists.
        // `prepare` points the same login at the mysql database instead, so the CREATE DATABASE
        // can run first.
        QString prepare = tcp;
        prepare.replace(QStringLiteral("Database=試験"), QStringLiteral("Database=mysql"));
        cases.push_back(
            {"MariaDB", tcp, DbKindCode::MySql, QStringLiteral("SELECT SLEEP(10)"), setup, columns, prepare});
        // The socket case has no `prepare`. It relies on the TCP case, which is pushed earlier,
        // having created 試験 already, so the order of these two cases matters.
        const QString socket =
            QStringLiteral("Provider=MSDASQL.1;User ID=%1;Persist Security Info=True;Password=%2;"
                           "Driver={MariaDB ODBC 3.1 Driver};Server=%3;Database=試験;Uid=%1;Pwd=%2")
                .arg(my.user, my.password, my.socket);
        cases.push_back({"MariaDB-socket", socket, DbKindCode::MySql, QStringLiteral("SELECT SLEEP(10)"),
                         setup, columns});
    }
    return cases;
}

// Runs the statements in order and stops at the first failure. `ASSERT_TRUE` in a void helper only
// leaves the helper, so callers must check for a fatal failure themselves.
void runSetup(DbConnection &c, const QStringList &statements)
{
    QSqlQuery q(c.database());
    for (const QString &sql : statements)
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

// Column list as "name:text[:size]" (sizes only where the case names one).
QString columnsText(DbConnection &c, const QString &table, const QString &expected)
{
    QList<DbColumnListItem> cols;
    DbError error;
    // `EXPECT` is used because the helper returns a value. On failure `cols` stays empty, the
    // returned text is empty, and the caller's comparison reports the mismatch.
    EXPECT_TRUE(ListColumns(c, table, ColumnListPurpose::NewReport, cols, &error))
        << error.description.toStdString();
    const QStringList want = expected.split(QLatin1Char(' '));
    QStringList parts;
    for (qsizetype i = 0; i < cols.size(); ++i) {
        QString part = cols[i].name + QLatin1Char(':') + cols[i].typeText;
        // A size is appended only where the expected entry at the same index has two colons. For
        // example, "得意先コード:文字:6" gets ":6" added, while "得意先名:文字" gets none. Columns beyond the
        // expected list never get a size.
        if (i < want.size() && want[i].count(QLatin1Char(':')) == 2)
            part += QLatin1Char(':') + QString::number(cols[i].definedSize);
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}
} // namespace

// Each case connects, rebuilds the schema, then checks the catalog, table and column listings,
// paging, server-side cancel, and record set field types.
TEST(Servers, ListTablesColumnsPagesAndCancelOnEveryServer)
{
    const auto cases = serverCases();
    if (cases.empty())
        GTEST_SKIP() << "no test database servers (run through ./test.sh)";
    for (const ServerCase &sc : cases) {
        SCOPED_TRACE(sc.label);
        // Runs only `setup[0]`, the CREATE DATABASE, on the connection that does not need the
        // database to exist.
        if (!sc.prepare.isEmpty()) {
            DbConnection first(sc.prepare);
            ASSERT_TRUE(first.open()) << first.lastError().description.toStdString();
            runSetup(first, sc.setup.mid(0, 1));
        }
        DbConnection c(sc.connectionString);
        ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
        EXPECT_EQ(c.kind(), sc.kind);
        runSetup(c, sc.setup);
        // Any `ASSERT` that failed inside `runSetup` only returned from the helper. Returning here
        // ends this case and all later cases, instead of running checks against a half-built
        // schema.
        if (::testing::Test::HasFatalFailure())
            return;

        QStringList catalogs;
        ASSERT_TRUE(c.listCatalogs(catalogs)) << c.lastError().description.toStdString();
        // MySQL-kind connections list 試験 among their catalogs, and PostgreSQL lists the postgres
        // database.
        EXPECT_TRUE(catalogs.contains(sc.kind == DbKindCode::MySql ? QStringLiteral("試験")
                                                                   : QStringLiteral("postgres")))
            << catalogs.join(QLatin1Char(' ')).toStdString();

        QStringList tables;
        for (const auto &t : ListTables(c))
            tables << t.TblName + QLatin1Char(':') + t.TblType;
        EXPECT_TRUE(tables.contains(QStringLiteral("得意先:TABLE")))
            << tables.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(tables.contains(QStringLiteral("得意先一覧:VIEW")));
        // Tables are expected before views in the listing, so the view's index must be the larger
        // one.
        EXPECT_GT(tables.indexOf(QStringLiteral("得意先一覧:VIEW")),
                  tables.indexOf(QStringLiteral("得意先:TABLE")));
        EXPECT_EQ(columnsText(c, QStringLiteral("得意先"), sc.columns), sc.columns);

        // Paging in the server's own dialect: page 1 and the last page.
        auto set = c.openPaged(QStringLiteral("SELECT 番号, 名前 FROM 連番 ORDER BY 番号"), 300);
        ASSERT_TRUE(set) << c.lastError().description.toStdString();
        EXPECT_EQ(set->recordCount(), 1000);
        EXPECT_EQ(set->pageCount(), 4);
        QList<DbRow> rows;
        ASSERT_TRUE(set->readPage(1, rows));
        EXPECT_EQ(rows.size(), 300);
        EXPECT_EQ(rows.first().value(1).toString(), QStringLiteral("No.1"));
        // `rows` is reused for the next page, and `rowsFetched` reports only the most recent read,
        // 100 rather than 400.
        ASSERT_TRUE(set->readPage(4, rows));
        EXPECT_EQ(set->rowsFetched(), 100);
        EXPECT_EQ(rows.first().value(0).toInt(), 901);

        // A ten-second statement stops on the server within a second, and
        // the worker's connection answers again.
        DbAsyncQuery query(c);
        test::AsyncRecorder rec(query);
        // `cancelLongQuery` returns the milliseconds until the statement stopped, or a negative
        // value when it did not stop. The statement sleeps 10 s, so stopping in under 1000 ms
        // shows the server itself cancelled it.
        const qint64 ms = test::cancelLongQuery(query, rec, sc.sleepSql);
        ASSERT_GE(ms, 0) << "the statement did not stop";
        EXPECT_LT(ms, 1000);
        EXPECT_TRUE(rec.error.isCancelled()) << rec.error.description.toStdString();
        // A fresh recorder is attached so that its `finished` and `error` reflect only the
        // follow-up statement, not the cancelled one.
        test::AsyncRecorder after(query);
        query.startStream(QStringLiteral("SELECT 得意先名 FROM 得意先"));
        ASSERT_TRUE(test::waitFor([&] { return after.finished; }, 5000));
        EXPECT_FALSE(after.error.isError()) << after.error.description.toStdString();
        EXPECT_EQ(after.firstRows.value(0).value(0).toString(), QStringLiteral("山田商事"));

        // The fields of a record set have the listing's type texts (money
        // reaches ODBC as a plain number).
        auto rs = c.openStream(QStringLiteral("SELECT * FROM 得意先"));
        ASSERT_TRUE(rs) << c.lastError().description.toStdString();
        QStringList fieldTexts;
        for (const DbField &f : rs->fields())
            fieldTexts << f.name + QLatin1Char(':') + FieldTypeText(f.type);
        QStringList listed;
        for (const QString &part : sc.columns.split(QLatin1Char(' ')))
            listed << part.section(QLatin1Char(':'), 0, 1);
        if (QString::fromLatin1(sc.label).startsWith(QLatin1String("ODBC")))
            listed.replaceInStrings(QStringLiteral("与信限度額:通貨"), QStringLiteral("与信限度額:数値"));
        EXPECT_EQ(fieldTexts, listed);
    }
}

// The test deliberately logs in with a wrong password. The error description must be non-empty and
// must not contain that password.
TEST(Servers, AFailedLogInNeverShowsThePassword)
{
    const test::ServerInfo my = test::mariadbServer();
    if (!my.available())
        GTEST_SKIP() << "no MariaDB test server (run through ./test.sh)";
    const QString secret = QStringLiteral("Geheim-XYZ-123");
    DbConnection c(QStringLiteral("Provider=MSDASQL.1;Driver={MySQL ODBC 3.51 Driver};Server=%1;Port=%2;"
                                  "Database=mysql;Uid=%3;Pwd=%4")
                       .arg(my.host)
                       .arg(my.port)
                       .arg(my.user, secret));
    EXPECT_FALSE(c.open());
    EXPECT_TRUE(c.lastError().isError());
    EXPECT_FALSE(c.lastError().description.isEmpty());
    EXPECT_FALSE(c.lastError().description.contains(secret)) << c.lastError().description.toStdString();
}

// A short or common password must not garble a server's error text
// ("synta**** error") nor point at itself in it: messages mask whole
// password values only.
TEST(Servers, AShortOrCommonPasswordLeavesServerErrorsIntact)
{
    const test::ServerInfo pg = test::postgresServer();
    if (!pg.available())
        GTEST_SKIP() << "no PostgreSQL test server (run through ./test.sh)";
    {
        DbConnection admin(pgString(pg, false));
        ASSERT_TRUE(admin.open()) << admin.lastError().description.toStdString();
        QSqlQuery q(admin.database());
        // Creates login roles whose passwords are "x" and "error". A single letter and a word that
        // the server's own syntax error text contains would both be garbled by substring masking.
        // The DROP result is not checked because IF EXISTS makes it harmless.
        for (const char *role : {"x", "error"}) {
            q.exec(QStringLiteral("DROP ROLE IF EXISTS \"ro_%1\"").arg(QLatin1String(role)));
            ASSERT_TRUE(
                q.exec(QStringLiteral("CREATE ROLE \"ro_%1\" LOGIN PASSWORD '%1'").arg(QLatin1String(role))))
                << q.lastError().text().toStdString();
        }
    }
    // Each password is tried over both the native and the ODBC connection string, with `ro_` plus
    // the password as the user name.
    for (const char *password : {"x", "error"}) {
        const QString pw = QLatin1String(password);
        for (const bool odbc : {false, true}) {
            SCOPED_TRACE(std::string(password) + (odbc ? " ODBC" : " native"));
            const QString text =
                odbc ? QStringLiteral(
                           "Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=postgres;Uid=ro_%3;"
                           "Pwd=%3;")
                           .arg(pg.host)
                           .arg(pg.port)
                           .arg(pw)
                     : QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=postgres;User "
                                      "ID=ro_%3;Password=%3")
                           .arg(pg.host)
                           .arg(pg.port)
                           .arg(pw);
            DbConnection c(text);
            ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
            // The misspelled SELECT makes the server reply with a syntax error. Its text must
            // survive unmasked and must contain no "****".
            EXPECT_FALSE(c.openStream(QStringLiteral("SELEC 1 FROM nothing_here")));
            const QString message = c.lastError().description;
            EXPECT_TRUE(message.contains(QStringLiteral("syntax error"))) << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("****"))) << message.toStdString();
        }
    }
}

// An ODBC string need not name its database (a data source name or the
// server's default does): the status bar asks the open connection for it.
TEST(Servers, OdbcConnectionShowsTheDatabaseOfTheConnection)
{
    const test::ServerInfo pg = test::postgresServer();
    if (!pg.available())
        GTEST_SKIP() << "no PostgreSQL test server (run through ./test.sh)";
    // Without "Database=", PostgreSQL connects to the database named like
    // the user.
    {
        DbConnection admin(pgString(pg, false));
        ASSERT_TRUE(admin.open()) << admin.lastError().description.toStdString();
        QSqlQuery q(admin.database());
        // Creates a database named after the user only when `pg_database` has no such row, because
        // an ODBC string without "Database=" connects there.
        q.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(pg.user));
        if (!q.next()) {
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(pg.user)))
                << q.lastError().text().toStdString();
        }
    }
    // No "Database=" is given, so the first text from `dbInfoTexts` must come from asking the open
    // connection, and it is expected to equal the user name.
    DbConnection c(QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Uid=%3;Pwd=%4;")
                       .arg(pg.host)
                       .arg(pg.port)
                       .arg(pg.user, pg.password));
    ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
    EXPECT_EQ(DbSession::dbInfoTexts(c).first, pg.user);
}
