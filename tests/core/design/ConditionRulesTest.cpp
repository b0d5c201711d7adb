// Condition settings rules: every condition kept, shown and hidden lists,
// conditions whose column is gone, and list values read from the database.
#include "TestEnvironment.h"

#include "db/DbConnection.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "design/ConditionSheet.h"
#include "design/ListValues.h"
#include "query/ReportSql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
// Table name shared by every column and condition built here, so the sheet can match each
// condition to a column by table and field.
const QString T = QStringLiteral("T");

// Builds a definition with two columns on T, NAME as STRING and DAY as DATE. Each has a display
// name that differs from its field name, so a test can tell whether a row took the column's
// display name or the condition's own DspName.
ClsDatAnz twoColumns()
{
    ClsDatAnz def;
    def.TableName = T;
    addFieldColumn(def, T, QStringLiteral("NAME"), QStringLiteral("STRING"), QStringLiteral("名前"));
    addFieldColumn(def, T, QStringLiteral("DAY"), QStringLiteral("DATE"), QStringLiteral("日付"));
    return def;
}

// Makes a bare condition on table T whose display name is just the field name and whose first
// default value is v1. FldType is left unset, so any type a row shows later has come from the
// matching column.
ClsDatAnzSel cond(const QString &field, const QString &v1)
{
    ClsDatAnzSel s;
    s.TblName = T;
    s.SrcName = field;
    s.DspName = field;
    s.SelKind = 3;
    s.DftValue1 = v1;
    return s;
}
} // namespace

// Sixty shown conditions and one hidden one must all survive the sheet, which holds them in one
// list with the shown ones first and the hidden ones last.
TEST(ConditionRules, EveryConditionIsKeptInOrderShownThenHidden)
{
    ClsDatAnz def = twoColumns();
    // Each of the sixty gets a distinct value, "1" to "60", so its position can be traced after
    // rows are hidden and moved.
    for (int i = 1; i <= 60; ++i)
        def.AddSelInfo(0, cond(QStringLiteral("NAME"), QString::number(i)));
    def.AddSelInfo2(0, cond(QStringLiteral("DAY"), QStringLiteral("@本日")));
    ConditionSheet sheet(def);
    // 60 shown plus 1 hidden gives 61 rows, so no condition is dropped.
    ASSERT_EQ(sheet.rows.size(), 61);
    EXPECT_TRUE(sheet.rows.last().hidden);
    EXPECT_EQ(sheet.rows.at(0).dspName, QStringLiteral("名前")); // the column's display name

    sheet.rows[59].hidden = true; // the 60th moves to the hidden list
    // Trace: the row with "1" goes from index 0 to 58, so "2".."59" shift down to 0..57. That
    // leaves "60" (now hidden) at 59 and the DAY condition at 60. The shown list is then 59 rows,
    // "2".."59" followed by "1", and the hidden list is "60" then DAY.
    sheet.moveRow(0, 58);
    // applyTo writes the rows back into def, split by their hidden flag. SelInfo and SelInfo2 are
    // then read from 1, not 0.
    sheet.applyTo(def);
    ASSERT_EQ(def.SelCount(), 59);
    ASSERT_EQ(def.SelCount2(), 2);
    EXPECT_EQ(def.SelInfo(1)->DftValue1, QStringLiteral("2"));
    EXPECT_EQ(def.SelInfo(59)->DftValue1, QStringLiteral("1"));
    EXPECT_EQ(def.SelInfo2(1)->DftValue1, QStringLiteral("60"));
    EXPECT_EQ(def.SelInfo2(1)->CurValue1, QStringLiteral("60")); // current = initial
    // The DAY condition was built without a type and ends up DATE, taken from its column.
    EXPECT_EQ(def.SelInfo2(2)->FldType, QStringLiteral("DATE"));
}

// addColumn takes a column number: 2 is DAY, the second column, and 3 lies past the two columns,
// so it is refused.
TEST(ConditionRules, AddedConditionTakesTheColumnAndLookupNeedsFiveParts)
{
    ClsDatAnz def = twoColumns();
    ConditionSheet sheet(def);
    ASSERT_TRUE(sheet.addColumn(def, 2));
    // Adding the same column twice is allowed and gives a second row on DAY.
    ASSERT_TRUE(sheet.addColumn(def, 2)); // the same column again
    EXPECT_FALSE(sheet.addColumn(def, 3));
    EXPECT_EQ(sheet.rows.at(0).selKind, 3);
    // A row added from a DATE column gets this date format.
    EXPECT_EQ(sheet.rows.at(0).format, QStringLiteral("yyyy/mm/dd"));
    // Five tab-separated parts bind a lookup: the first part becomes RtvWinFileNm and the display
    // field becomes NAME.
    sheet.rows[0].lookup = QStringLiteral("W.azw\tT\tNAME\tT\tNAME");
    sheet.rows[1].lookup = QStringLiteral("W.azw\tT"); // not five parts: no binding
    // The required flag is written back as HisInpFlg, as checked below.
    sheet.rows[1].required = true;
    sheet.applyTo(def);
    ASSERT_EQ(def.SelCount(), 2);
    EXPECT_EQ(def.SelInfo(1)->RtvWinFileNm, QStringLiteral("W.azw"));
    EXPECT_EQ(def.SelInfo(1)->RtvWinDspFld, QStringLiteral("NAME"));
    EXPECT_TRUE(def.SelInfo(2)->RtvWinFileNm.isEmpty());
    EXPECT_TRUE(def.SelInfo(2)->HisInpFlg);
    // The added row carries the DAY column's display name, not its field name.
    EXPECT_EQ(def.SelInfo(2)->DspName, QStringLiteral("日付"));
}

// Conditions whose column is deleted or never existed are marked columnGone, yet keep their own
// type, width and display name, and still reach the SQL.
TEST(ConditionRules, ConditionOnAGoneColumnKeepsItsOwnRecordAndStillFilters)
{
    ClsDatAnz def = twoColumns();
    // The column stays in def but is marked deleted, so the sheet must not take anything from it.
    def.ColInfo(QStringLiteral("T.DAY"))->Visible = 2; // deleted in the column settings
    ClsDatAnzSel day = cond(QStringLiteral("DAY"), QStringLiteral("2024/01/02"));
    day.FldType = QStringLiteral("DATE");
    // DAY goes to the hidden list and CODE to the shown list, so CODE becomes row 0 in the sheet.
    def.AddSelInfo2(0, day);
    ClsDatAnzSel other = cond(QStringLiteral("CODE"), QStringLiteral("7")); // never a column
    other.FldType = QStringLiteral("INTEGER");
    other.DspName = QStringLiteral("コード");
    // An unusual width shows that the stored record is kept through applyTo rather than rebuilt
    // from a column.
    other.Width = 999;
    def.AddSelInfo(0, other);

    ConditionSheet sheet(def);
    ASSERT_EQ(sheet.rows.size(), 2);
    EXPECT_TRUE(sheet.rows.at(0).columnGone);
    EXPECT_TRUE(sheet.rows.at(1).columnGone);
    // With no column to take a name from, the row keeps the condition's own display name.
    EXPECT_EQ(sheet.rows.at(0).dspName, QStringLiteral("コード"));
    sheet.applyTo(def);
    EXPECT_EQ(def.SelInfo(1)->FldType, QStringLiteral("INTEGER"));
    EXPECT_EQ(def.SelInfo(1)->Width, 999);
    EXPECT_EQ(def.SelInfo2(1)->FldType, QStringLiteral("DATE"));
    // Both still reach the statement.
    def.SelInfo(1)->CurValue1 = QStringLiteral("7");
    // The SQL is built from the definition after applyTo, with the current panel rows. The CODE
    // condition has just been given a current value so it filters.
    const QString sql = BuildReportSql(def, CurrentPanelRows(def), QString());
    EXPECT_TRUE(sql.contains(QStringLiteral("[T].[CODE]"))) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("[T].[DAY]"))) << sql.toStdString();
}

// JoinListRows drops trailing entries that are empty or only spaces, keeps empty inner entries as
// empty tab fields, and keeps surrounding spaces of real values. All-blank input gives an empty
// string.
TEST(ListValues, RowsJoinUpToTheLastNonBlankAndValuesAreCleaned)
{
    EXPECT_EQ(JoinListRows({"a", "", "b", " ", ""}), QStringLiteral("a\t\tb"));
    EXPECT_EQ(JoinListRows({" a ", "  "}), QStringLiteral(" a "));
    EXPECT_EQ(JoinListRows({"", " "}), QString());
    // Tab, CR LF and LF each turn into one space, so "\r\n" becomes a single space.
    EXPECT_EQ(CleanListValue(QStringLiteral("a\tb\r\nc\nd")), QStringLiteral("a b c d"));
    // Per engine kind the distinct-value query differs in quoting. JET uses bracketed names with
    // GROUP BY and ORDER BY on the column.
    EXPECT_EQ(ListValueSql(QStringLiteral("T"), QStringLiteral("N"), QStringLiteral("JET")),
              QStringLiteral("SELECT [T].[N] FROM [T] GROUP BY [T].[N] ORDER BY [T].[N]"));
    // Workbooks group by the back-quoted key.
    const QString excel = ListValueSql(QStringLiteral("S$"), QStringLiteral("N"), QStringLiteral("EXCEL"));
    EXPECT_TRUE(excel.contains(QStringLiteral("GROUP BY `S$`.`N`"))) << excel.toStdString();
}

namespace
{
// 1,200 distinct values V0001..V1200, nulls, and values with a tab and a
// line break, in table 区分表 (column 名称).
QStringList fillStatements()
{
    // Creates the table and adds one NULL row, one row with a tab and one with a line feed. Each
    // engine test then inserts the numbered V values with its own syntax.
    return {QStringLiteral("CREATE TABLE 区分表 (名称 VARCHAR(40))"),
            QStringLiteral("INSERT INTO 区分表 VALUES (NULL)"),
            QStringLiteral("INSERT INTO 区分表 VALUES ('A' || CHR(9) || 'B')"),
            QStringLiteral("INSERT INTO 区分表 VALUES ('A' || CHR(10) || 'C')")};
}

// Expectations shared by every engine. The table holds NULL, "A<tab>B", "A<LF>C" and V0001..V1200,
// all inserted twice, so the reader must drop nulls, list each value once, clean it and cut at the
// limit.
void expectListValues(DbConnection &connection)
{
    // With a limit of 2, only the two cleaned A values come back, and cut reports that more values
    // exist.
    ListValueRead small = ReadListValues(connection, QStringLiteral("区分表"), QStringLiteral("名称"), 2);
    EXPECT_FALSE(small.failed) << small.error.toStdString();
    EXPECT_EQ(small.values, (QStringList{"A B", "A C"})); // in database order, nulls left out, cleaned
    EXPECT_TRUE(small.cut);

    ListValueRead full = ReadListValues(connection, QStringLiteral("区分表"), QStringLiteral("名称"));
    // With the default limit the read stops at kMaxListValues distinct values. Index 2 is V0001
    // after the two A values, and the last is V0998, so the list holds 2 + 998 values.
    EXPECT_EQ(full.values.size(), kMaxListValues);
    EXPECT_TRUE(full.cut);
    EXPECT_EQ(full.values.at(2), QStringLiteral("V0001"));
    EXPECT_EQ(full.values.last(), QStringLiteral("V0998"));

    // Reading a column that does not exist fails and returns no values.
    ListValueRead missing = ReadListValues(connection, QStringLiteral("区分表"), QStringLiteral("無い列"));
    EXPECT_TRUE(missing.failed);
    EXPECT_TRUE(missing.values.isEmpty());
}
} // namespace

// The file is filled through Qt's own SQLite driver under a separate connection name, then read
// through the program's DbConnection.
TEST(ListValues, ReadFromSqlite)
{
    const QString file = test::freshFolder(QStringLiteral("listvalues")) + QStringLiteral("/list.db");
    {
        // The database handle and query live in this block, so both are destroyed before
        // removeDatabase releases the connection name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("listfill"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE 区分表 (名称 TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO 区分表 VALUES (NULL), ('A' || char(9) || 'B'), "
                                          "('A' || char(10) || 'C')")));
        // A recursive query generates V0001..V1200, zero-padded to four digits.
        ASSERT_TRUE(q.exec(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                          "WHERE x < 1200) INSERT INTO 区分表 SELECT printf('V%04d', x) "
                                          "FROM n")));
        // Copies every row, the NULL included, so each value appears twice and the reader's
        // grouping is exercised.
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO 区分表 SELECT 名称 FROM 区分表"))); // duplicates
    }
    QSqlDatabase::removeDatabase(QStringLiteral("listfill"));
    DbConnection connection(QStringLiteral("Provider=SQLite;Data Source=") + file);
    ASSERT_TRUE(OpenConnection(connection)) << connection.lastError().description.toStdString();
    expectListValues(connection);
}

// Runs only when a PostgreSQL test server is configured; otherwise the test is skipped.
TEST(ListValues, ReadFromPostgres)
{
    const test::ServerInfo pg = test::postgresServer();
    if (!pg.available())
        GTEST_SKIP() << "PostgreSQL test server not started (ORVALIS_TEST_PG_* unset)";
    DbConnection connection(
        QStringLiteral(
            "Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=postgres;User ID=%3;Password=%4")
            .arg(pg.host)
            .arg(pg.port)
            .arg(pg.user, pg.password));
    ASSERT_TRUE(OpenConnection(connection)) << connection.lastError().description.toStdString();
    QSqlQuery q(connection.database());
    // Dropping first keeps a table left by an earlier run from breaking the CREATE in
    // fillStatements.
    ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE IF EXISTS 区分表")));
    for (const QString &sql : fillStatements())
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    // lpad and generate_series produce the same V0001..V1200 values as the SQLite test.
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO 区分表 SELECT 'V' || lpad(g::text, 4, '0') FROM "
                                      "generate_series(1, 1200) g")));
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO 区分表 SELECT 名称 FROM 区分表")));
    expectListValues(connection);
    // Cleanup only; its result is not checked.
    q.exec(QStringLiteral("DROP TABLE 区分表"));
}

namespace
{
// Builds an ODBC connection string for the MariaDB server. The first arg call fills user, password
// and host (%1 to %3), and the user and password appear twice, as User ID/Uid and Password/Pwd.
QString myString(const test::ServerInfo &my, const QString &database)
{
    return QStringLiteral("Provider=MSDASQL.1;User ID=%1;Persist Security Info=True;Password=%2;"
                          "Driver={MySQL ODBC 3.51 Driver};Server=%3;Port=%4;Database=%5;Uid=%1;Pwd=%2")
        .arg(my.user, my.password, my.host)
        .arg(my.port)
        .arg(database);
}
} // namespace

// Creates the test database through a connection to the mysql database in its own scope, then
// connects to the new database to fill and read the table.
TEST(ListValues, ReadFromMariaDb)
{
    const test::ServerInfo my = test::mariadbServer();
    if (!my.available())
        GTEST_SKIP() << "MariaDB test server not started (ORVALIS_TEST_MY_* unset)";
    {
        DbConnection admin(myString(my, QStringLiteral("mysql")));
        ASSERT_TRUE(OpenConnection(admin)) << admin.lastError().description.toStdString();
        QSqlQuery q(admin.database());
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS 一覧試験 CHARACTER SET utf8mb4")));
    }
    DbConnection connection(myString(my, QStringLiteral("一覧試験")));
    ASSERT_TRUE(OpenConnection(connection)) << connection.lastError().description.toStdString();
    QSqlQuery q(connection.database());
    // seq_1_to_1200 is a MariaDB sequence-engine table giving 1 to 1200, and the last statement
    // doubles every row as in the other engines.
    for (const char *sql :
         {"DROP TABLE IF EXISTS 区分表", "CREATE TABLE 区分表 (名称 VARCHAR(40))",
          "INSERT INTO 区分表 VALUES (NULL), (CONCAT('A', CHAR(9), 'B')), (CONCAT('A', CHAR(10), 'C'))",
          "INSERT INTO 区分表 SELECT CONCAT('V', LPAD(seq, 4, '0')) FROM seq_1_to_1200",
          "INSERT INTO 区分表 SELECT 名称 FROM 区分表"})
        ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
    expectListValues(connection);
}
