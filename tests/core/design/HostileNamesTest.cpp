// One table of hostile table and field names through every writer of
// statements: the new-report wizard's statement, orvalis-cli make-report
// and run, an external view that joins a table to itself (saved, read back
// and run), list values and a lookup statement. Each name is a table
// holding a key column with the same name, a parent column and a value
// column; every road must read exactly that table's rows, on SQLite,
// PostgreSQL (native and ODBC) and MariaDB. The servers are the ones
// test.sh starts; without them those cases skip.
#include "TestEnvironment.h"
#include "db/DbConnection.h"
#include "db/DbSchema.h"
#include "db/SqlDialect.h"
#include "design/ExternalView.h"
#include "design/ListValues.h"
#include "design/NewReport.h"
#include "lookup/LookupQuery.h"
#include "query/ReportSql.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvalis;

namespace
{
// Names that ended a statement early, split it, changed its case or read
// another table when written raw.
const char *const kNames[] = {
    "売上 明細",                     // a blank, Japanese
    "金額(税込)",                    // parentheses
    "o'k",                           // a single quote
    "say \"hi\"",                    // double quotes
    "Sales",                         // capitals (PostgreSQL folds bare names)
    "a.b",                           // a dot
    "x;y",                           // a semicolon
    "br]ck[et",                      // brackets
    "rolpassword FROM pg_authid --", // a name shaped like an injection
};

// Decodes entry i of kNames from UTF-8 so the Japanese names survive. The index must lie within
// the table's nine entries, and name(8) is the injection-shaped one used again further down.
QString name(int i)
{
    return QString::fromUtf8(kNames[i]);
}
// Wraps the table name in 親( ), so every parent column carries parentheses of its own. For
// example, "Sales" becomes "親(Sales)". The read-back check of the self-join relies on those
// parentheses surviving.
QString parentColumn(const QString &n)
{
    return QStringLiteral("親(") + n + QLatin1Char(')');
}
// Short: the view's aliases (table_2_field) must stay within PostgreSQL's
// 63 bytes.
QString valueColumn(const QString &)
{
    return QStringLiteral("値");
}

// Selects the quote character in engineQuoted. Only MariaDB quotes with backquotes; SQLite and
// PostgreSQL both take double quotes.
enum class Engine { Sqlite, Postgres, MariaDb };

// Quotes by hand, independently of SqlDialect, so the tables exist before any code under test
// writes a name. Each quote character inside the name is doubled before the name is wrapped. For
// example, say "hi" on PostgreSQL becomes "say ""hi""".
QString engineQuoted(Engine engine, const QString &n)
{
    const QChar q = engine == Engine::MariaDb ? QLatin1Char('`') : QLatin1Char('"');
    return q + QString(n).replace(q, QString(2, q)) + q;
}

// Creates every table of the name list with rows (1, NULL, a), (2, 1, b),
// (3, 1, c) through the driver itself, names quoted by hand.
void createTables(QSqlDatabase &db, Engine engine)
{
    QSqlQuery q(db);
    for (int i = 0; i < int(std::size(kNames)); ++i) {
        const QString n = name(i);
        const QString t = engineQuoted(engine, n);
        // The result is not checked: on a fresh database there is nothing to drop. On a reused
        // one, the drop lets each run start from the same three rows.
        q.exec(QStringLiteral("DROP TABLE IF EXISTS ") + t);
        // An ASSERT inside this void helper returns only from createTables, so the test goes on
        // and its later checks fail instead.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE %1 (%2 INTEGER, %3 INTEGER, %4 VARCHAR(10))")
                               .arg(t, engineQuoted(engine, n), engineQuoted(engine, parentColumn(n)),
                                    engineQuoted(engine, valueColumn(n)))))
            << n.toStdString() << ": " << q.lastError().text().toStdString();
        // Row 1 has a NULL parent and rows 2 and 3 point to row 1. The self-join and list-value
        // checks below depend on exactly this shape.
        ASSERT_TRUE(
            q.exec(QStringLiteral("INSERT INTO %1 VALUES (1, NULL, 'a'), (2, 1, 'b'), (3, 1, 'c')").arg(t)))
            << q.lastError().text().toStdString();
    }
}

// Each row becomes its cells joined by '|', with NULL written as <null>. A stream that will not
// open records a failure and yields an empty list, so the caller's comparison fails too.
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
    // Sorted because the statements under test have no ORDER BY, so the comparisons do not depend
    // on the engine's row order.
    std::sort(out.begin(), out.end());
    return out;
}

// The wizard's definition of the whole table, as the window builds it.
ClsDatAnz wizardDefinition(DbConnection &c, const QString &n)
{
    QList<DbColumnListItem> columns;
    DbError error;
    EXPECT_TRUE(ListColumns(c, n, ColumnListPurpose::NewReport, columns, &error))
        << error.description.toStdString();
    const QList<WizardField> fields = FieldsFromColumns(n, columns);
    EXPECT_EQ(CheckSourceNames(n, fields), QString());
    return BuildNewDefinition(fields, SourceFromText(n), QStringLiteral("t"), 8);
}

// Runs the wizard's report statement and then the lookup statement, both on the same definition.
void wizardAndLookup(DbConnection &c, const QString &n)
{
    SCOPED_TRACE("wizard");
    const ClsDatAnz def = wizardDefinition(c, n);
    // Three columns are expected: the key, the parent and the value. Stopping here keeps the row
    // checks from comparing a wrong shape.
    ASSERT_EQ(def.ColCount(), 3);
    const QStringList all{QStringLiteral("1|<null>|a"), QStringLiteral("2|1|b"), QStringLiteral("3|1|c")};
    // With no extra condition, the report must return all three rows, with row 1's NULL parent
    // shown as <null>.
    EXPECT_EQ(rows(c, BuildReportSql(def, {}, c.dialect())), all);

    SCOPED_TRACE("lookup");
    const LookupStatement st = BuildLookupStatement(def, c.dialect());
    // Asks for the condition that picks value "b". Only row 2 holds that value, so exactly one row
    // must come back.
    const QString condition = LookupCondition(def, 3, 3, QStringLiteral("b"), c.dialect());
    ASSERT_FALSE(condition.isEmpty());
    EXPECT_EQ(rows(c, st.sql(condition)), QStringList{QStringLiteral("2|1|b")});
    // Without a condition, the same lookup statement returns every row.
    EXPECT_EQ(rows(c, st.sql()), all);
}

// Builds an external view that joins the table to itself. It then writes the view, reads it back,
// builds a report on it, and reads list values through its FROM text.
void selfJoinView(DbConnection &c, const QString &n, const QString &folder)
{
    SCOPED_TRACE("external view");
    // Adapts ListColumns to the ColumnLister signature, copying the error description into the
    // string. The same lister serves both building and reparsing the view.
    const ColumnLister lister = [&c](const QString &t, QList<DbColumnListItem> &out, QString *error) {
        DbError e;
        const bool ok = ListColumns(c, t, ColumnListPurpose::ExternalView, out, &e);
        *error = e.description;
        return ok;
    };
    ClsTbls view;
    // The same table is added twice. The assertion that follows expects the second copy to be
    // named with "_2" appended.
    for (int k = 0; k < 2; ++k) {
        QList<DbColumnListItem> columns;
        QString error;
        ASSERT_TRUE(lister(n, columns, &error)) << error.toStdString();
        view.AddTbl(n, columns);
    }
    const QString second = n + QStringLiteral("_2");
    ASSERT_TRUE(view.Tbl(second));
    // Ticks the value column in both copies, so the select list has exactly two columns: first the
    // row's value, then its parent's value.
    for (const QString &t : {n, second})
        view.Tbl(t)->Fields[view.Tbl(t)->fieldIndex(valueColumn(n))].FldFlag = -1;
    ASSERT_EQ(LinkRefusal(view, n, parentColumn(n), second, n), QString());
    // The link is LEFT, so row 1, whose parent is NULL, still appears. That is why the expected
    // rows are a|<null>, then b|a and c|a, since rows 2 and 3 both point to row 1.
    view.AddLnk({n, parentColumn(n), second, n, n, QStringLiteral("LEFT")});
    // Every name of the loop writes to the same file in the shared folder, so the previous name's
    // view is removed first.
    const QString path = QDir(folder).filePath(QStringLiteral("self.AZV"));
    QFile::remove(path);
    QString error;
    ASSERT_TRUE(WriteExternalView(path, view, c.kind(), &error)) << error.toStdString();

    // Read back: the link keeps the parentheses of its field.
    const ExternalViewFile file = ReadExternalViewFile(path);
    ASSERT_EQ(file.error, QString());
    ClsTbls back;
    QStringList missing, unknown;
    // Rebuilds the view from the file with the same lister. Names the file mentions but the
    // database lacks go into missing, and names it cannot place go into unknown. Both must stay
    // empty.
    ParseExternalView(file, lister, back, &missing, &unknown);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(QLatin1Char(',')).toStdString();
    ASSERT_EQ(back.links.size(), 1);
    EXPECT_EQ(back.links.at(0).iLnkFldName, parentColumn(n));
    EXPECT_EQ(back.links.at(0).TblName, second);
    // The select list rebuilt from the file must match the one written, so quoting survives a
    // write and a read.
    EXPECT_EQ(ExternalViewSelectList(back), ExternalViewSelectList(view));

    QList<WizardField> fields;
    // Reads the wizard fields from the file's select list and FROM text. There are two fields, and
    // the second must belong to the aliased copy.
    ASSERT_TRUE(FieldsFromExternalView(c, file.selectList, file.fromText, fields, &error))
        << error.toStdString();
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields.at(1).table, second);
    EXPECT_EQ(fields.at(1).field, valueColumn(n));
    // The report is built on the view's FROM text rather than a plain table, so the aliases must
    // resolve in the generated statement.
    const ClsDatAnz def = BuildNewDefinition(fields, file.fromText, QStringLiteral("v"), 8);
    EXPECT_EQ(rows(c, BuildReportSql(def, {}, c.dialect())),
              (QStringList{QStringLiteral("a|<null>"), QStringLiteral("b|a"), QStringLiteral("c|a")}));

    SCOPED_TRACE("list values");
    // Without FROM text, the values are read straight from the table, so all three appear.
    const ListValueRead plain = ReadListValues(c, n, valueColumn(n));
    EXPECT_FALSE(plain.failed) << plain.error.toStdString();
    EXPECT_EQ(plain.values, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // The alias of the second copy exists only in the view's FROM text.
    const ListValueRead aliased = ReadListValues(c, second, valueColumn(n), kMaxListValues, file.fromText);
    EXPECT_FALSE(aliased.failed) << aliased.error.toStdString();
    EXPECT_EQ(aliased.values, QStringList{QStringLiteral("a")});
}

// The program's standard output; its exit code and error output beside.
QString runCli(const QStringList &args, int *exitCode, QString *errors)
{
    QProcess p;
    p.setProgram(test::binDir() + QStringLiteral("/orvalis-cli"));
    p.setArguments(args);
    p.start();
    p.waitForFinished(120000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    *errors = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

void makeReportAndRun(const QString &connection, const QString &n, int index, const QString &folder)
{
    SCOPED_TRACE("make-report");
    int code = 0;
    QString errors;
    // The title uses the index, not the name: titles such as "a.b" or "売上 明細" would fail the title
    // check. The report file is named after the title.
    const QString title = QStringLiteral("名前%1").arg(index);
    runCli({QStringLiteral("make-report"), connection, n, QStringLiteral("--title"), title,
            QStringLiteral("--folder"), folder, QStringLiteral("--force")},
           &code, &errors);
    ASSERT_EQ(code, 0) << errors.toStdString();
    // Runs the .AZD file that make-report wrote into the folder, against the same connection
    // string.
    const QString out = runCli({QStringLiteral("run"), QDir(folder).filePath(title + QStringLiteral(".AZD")),
                                QStringLiteral("--db"), connection},
                               &code, &errors);
    ASSERT_EQ(code, 0) << errors.toStdString();
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The first line of output is the header: the three column names joined by tabs, in table
    // order.
    EXPECT_EQ(lines.takeFirst(), QStringList({n, parentColumn(n), valueColumn(n)}).join(QLatin1Char('\t')));
    std::sort(lines.begin(), lines.end());
    // Row 1's NULL parent is printed as a single blank between the tabs.
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("1\t \ta"), QStringLiteral("2\t1\tb"), QStringLiteral("3\t1\tc")}))
        << out.toStdString();
    // The injection-shaped name must not have read pg_authid. Stored PostgreSQL password hashes
    // begin with these markers, so they must not appear in the output.
    EXPECT_FALSE(out.contains(QLatin1String("SCRAM-SHA-256")) || out.contains(QLatin1String("md5")));
}

// Runs every road for each name on one open connection. The command-line runs get the connection
// string instead, because they open their own connection.
void checkEveryRoad(const QString &connection, const char *label)
{
    const QString folder = test::freshFolder(QStringLiteral("hostile-names-") + QString::fromUtf8(label));
    DbConnection c(connection);
    ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
    for (int i = 0; i < int(std::size(kNames)); ++i) {
        const QString n = name(i);
        // Adds the table name to every failure message raised inside the loop.
        SCOPED_TRACE(n.toStdString());
        // An ASSERT failing inside one helper returns only from that helper, so the remaining
        // roads still run for the same name.
        wizardAndLookup(c, n);
        selfJoinView(c, n, folder);
        makeReportAndRun(connection, n, i, folder);
    }
}

// A fresh database on the server, filled through the driver.
bool prepareServer(const QString &driver, const test::ServerInfo &server, Engine engine)
{
    const QString base = QStringLiteral("orvalis_hostile_names");
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(driver, QStringLiteral("names-admin"));
        admin.setHostName(server.host);
        admin.setPort(server.port);
        admin.setUserName(server.user);
        admin.setPassword(server.password);
        // PostgreSQL needs an existing database to log in to before CREATE DATABASE; MariaDB logs
        // in without one.
        if (engine == Engine::Postgres)
            admin.setDatabaseName(QStringLiteral("postgres"));
        // Failures here are EXPECTs rather than ASSERTs, so the block still reaches the close and
        // removal steps.
        EXPECT_TRUE(admin.open()) << admin.lastError().text().toStdString();
        QSqlQuery q(admin);
        // Dropping the database first means leftovers from an earlier run cannot change the
        // tables.
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + base);
        EXPECT_TRUE(q.exec(engine == Engine::Postgres
                               ? QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8'").arg(base)
                               : QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(base)))
            << q.lastError().text().toStdString();
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, QStringLiteral("names-fill"));
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        db.setDatabaseName(base);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        createTables(db, engine);
        db.close();
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("names-fill"));
    QSqlDatabase::removeDatabase(QStringLiteral("names-admin"));
    // Reports any failure so far in the current test, which lets the caller's ASSERT stop before
    // running the roads on a half-filled database.
    return !::testing::Test::HasFailure();
}

TEST(HostileNames, Sqlite)
{
    const QString file = test::freshFolder(QStringLiteral("hostile-names")) + QStringLiteral("/n.db");
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("names-sqlite"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        createTables(db, Engine::Sqlite);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("names-sqlite"));
    checkEveryRoad(QStringLiteral("Provider=SQLite;Data Source=") + file, "sqlite");
}

TEST(HostileNames, PostgreSqlNative)
{
    const test::ServerInfo s = test::postgresServer();
    if (!s.available())
        GTEST_SKIP() << "PostgreSQL test server not running (ORVALIS_TEST_PG_* unset)";
    ASSERT_TRUE(prepareServer(QStringLiteral("QPSQL"), s, Engine::Postgres));
    // The host and port fill %1 and %2, and the user and password fill %3 and %4.
    checkEveryRoad(
        QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=orvalis_hostile_names;"
                       "User ID=%3;Password=%4")
            .arg(s.host)
            .arg(s.port)
            .arg(s.user, s.password),
        "pg");
}

TEST(HostileNames, PostgreSqlOdbc)
{
    const test::ServerInfo s = test::postgresServer();
    if (!s.available())
        GTEST_SKIP() << "PostgreSQL test server not running (ORVALIS_TEST_PG_* unset)";
    // The database is still prepared through the native driver. Only the roads under test go
    // through the ODBC driver named in the string.
    ASSERT_TRUE(prepareServer(QStringLiteral("QPSQL"), s, Engine::Postgres));
    checkEveryRoad(
        QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=orvalis_hostile_names;"
                       "Uid=%3;Pwd=%4;")
            .arg(s.host)
            .arg(s.port)
            .arg(s.user, s.password),
        "pg-odbc");
}

TEST(HostileNames, MariaDb)
{
    const test::ServerInfo s = test::mariadbServer();
    if (!s.available())
        GTEST_SKIP() << "MariaDB test server not running (ORVALIS_TEST_MY_* unset)";
    ASSERT_TRUE(prepareServer(QStringLiteral("QMYSQL"), s, Engine::MariaDb));
    // The three-argument arg fills every %1, %2 and %3, including the repeated user and password.
    // The port then fills %4.
    checkEveryRoad(
        QStringLiteral("Provider=MSDASQL.1;User ID=%1;Password=%2;Driver={MariaDB ODBC 3.1 Driver};"
                       "Server=%3;Port=%4;Database=orvalis_hostile_names;Uid=%1;Pwd=%2")
            .arg(s.user, s.password, s.host)
            .arg(s.port),
        "mariadb");
}

// A name no engine can quote is refused by name before any statement is
// written, by the wizard, the join designer and list values alike.
TEST(HostileNames, ControlCharactersAreRefusedByName)
{
    // A NUL inside the name can be quoted by no engine.
    const QString bad = QStringLiteral("売上") + QChar(0) + QStringLiteral("x");
    const QString message = SqlDialect::nameRefusal(bad);
    // The refusal shows the NUL escaped as \x00, so the offending character is visible in the
    // message.
    EXPECT_TRUE(message.contains(QStringLiteral("売上\\x00x"))) << message.toStdString();
    // The injection-shaped name is quotable, so it draws no refusal.
    EXPECT_EQ(SqlDialect::nameRefusal(name(8)), QString());

    WizardField f;
    f.table = QStringLiteral("T");
    f.field = QStringLiteral("a") + QChar(0x1b);
    EXPECT_FALSE(CheckSourceNames(QStringLiteral("T"), {f}).isEmpty());
    // An unticked field is not checked, since it never reaches the statement.
    f.ticked = false;
    EXPECT_EQ(CheckSourceNames(QStringLiteral("T"), {f}), QString());

    ClsTbls view;
    view.AddTbl(bad, {{QStringLiteral("k"), 3, 4, {}}});
    view.tables[0].Fields[0].FldFlag = -1;
    // The join designer gives the very same message as nameRefusal.
    EXPECT_EQ(CheckExternalView(view), message);

    const QString db = test::freshFolder(QStringLiteral("hostile-refusal")) + QStringLiteral("/r.db");
    // Creates an empty file so SQLite opens an empty database. No table with the bad name exists,
    // so the failure can only come from the name check.
    QFile(db).open(QIODevice::WriteOnly);
    DbConnection c(QStringLiteral("Provider=SQLite;Data Source=") + db);
    ASSERT_TRUE(c.open());
    const ListValueRead read = ReadListValues(c, bad, QStringLiteral("k"));
    EXPECT_TRUE(read.failed);
    EXPECT_EQ(read.error, message);
}
// make-report checks the statement it wrote on the database before it
// says that it made a report.
TEST(HostileNames, NewDefinitionIsProbedOnTheDatabase)
{
    // Probes a definition whose names contain blanks and expects it to succeed. It then points the
    // definition at a table that does not exist and expects it to fail.
    const QString db = test::freshFolder(QStringLiteral("hostile-probe")) + QStringLiteral("/p.db");
    {
        QSqlDatabase raw =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("names-probe"));
        raw.setDatabaseName(db);
        ASSERT_TRUE(raw.open());
        QSqlQuery(raw).exec(QStringLiteral("CREATE TABLE \"売上 明細\" (\"伝票 番号\" INTEGER)"));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("names-probe"));
    DbConnection c(QStringLiteral("Provider=SQLite;Data Source=") + db);
    ASSERT_TRUE(c.open());
    WizardField f;
    f.table = QStringLiteral("売上 明細");
    f.field = QStringLiteral("伝票 番号");
    f.dspName = f.field;
    f.length = 10;
    ClsDatAnz def = BuildNewDefinition({f}, SourceFromText(f.table), QStringLiteral("t"), 8);
    // The wizard writes bracketed names; the probe must run that text on SQLite.
    EXPECT_EQ(def.SqlCmd, QStringLiteral("[売上 明細].[伝票 番号]"));
    EXPECT_EQ(def.TableName, QStringLiteral("[売上 明細]"));
    QString error;
    EXPECT_TRUE(ProbeNewDefinition(c, def, &error)) << error.toStdString();
    // There is no table named 売上, so the probe must fail and set an error text.
    def.TableName = QStringLiteral("[売上]");
    EXPECT_FALSE(ProbeNewDefinition(c, def, &error));
    EXPECT_FALSE(error.isEmpty());
}
} // namespace
