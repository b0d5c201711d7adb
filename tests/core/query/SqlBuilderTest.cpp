/*
 * Checks the SQL that a report's conditions, sorts and names become in each database kind, plus
 * how typed condition values are read, checked and listed. Small helpers build columns and
 * conditions, and fillOrders builds one shared report definition; each test then changes parts of
 * it or calls BuildReportSql, MakeCondSql or ConvertSqlForDb straight from a table of expected
 * outputs. MakeCondSql writes names in the neutral Table.[Field] form, and ConvertSqlForDb is the
 * step that quotes them for each engine. Tests that depend on today's date pin it with
 * TodayOverride for their scope.
 */
#include "db/SqlDialect.h"
#include "definition/ClsDatAnz.h"
#include "query/MdlDate.h"
#include "query/MdlSql.h"
#include "query/ReportSql.h"
#include "query/SelKind.h"

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
// Turns UTF-8 literals into QString so that Japanese labels, keywords and messages compare
// correctly.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The display name is copied from the source name, and the format defaults to empty, which the
// date and number cases treat as no format.
ClsDatAnzCol column(const char *table, const char *field, const char *type, const char *format = "")
{
    ClsDatAnzCol c;
    c.TblName = S(table);
    c.SrcName = S(field);
    c.DspName = S(field);
    c.FldType = S(type);
    c.FormatString = S(format);
    return c;
}

// The two values become the condition's default values (DftValue1/2), not its current values;
// tests that need current values set CurValue1/2 afterwards.
ClsDatAnzSel condition(const char *table, const char *field, const char *type, int kind, const char *v1 = "",
                       const char *v2 = "")
{
    ClsDatAnzSel s;
    s.TblName = S(table);
    s.SrcName = S(field);
    s.DspName = S(field);
    s.FldType = S(type);
    s.SelKind = qint16(kind);
    s.DftValue1 = S(v1);
    s.DftValue2 = S(v2);
    return s;
}

// The worked example: hidden Kind = 'A', a panel range on Date with only
// the first value, search mode sorted by Qty descending.
void fillOrders(ClsDatAnz &def)
{
    def.SqlCmd = S("Orders.[No],Orders.[Date],Orders.[Qty]");
    def.TableName = S("Orders");
    def.Mode = 1;
    def.RecsPerPage = 20;
    def.AddColInfo(column("Orders", "No", "INTEGER"));
    def.AddColInfo(column("Orders", "Date", "DATE", "yyyy/mm/dd"));
    def.AddColInfo(column("Orders", "Qty", "INTEGER", "#,##0"));
    def.AddColInfo(column("Orders", "Kind", "STRING"));
    // The hidden condition, added with AddSelInfo2, uses its default 'A' with no panel row, so
    // ([Orders].[Kind]='A') appears in every expected WHERE below.
    def.AddSelInfo2(0, condition("Orders", "Kind", "STRING", 3, "A"));
    // The panel's Date condition has no default, so its values come only from the CondPanelRow
    // list passed to BuildReportSql.
    def.AddSelInfo(0, condition("Orders", "Date", "DATE", 0));
    ClsDatAnzSrt srt;
    srt.TblName = S("Orders");
    srt.SrcName = S("Qty");
    // Sort type 2 gives " DESC" in each expected ORDER BY.
    srt.SortTyp = 2;
    def.AddSrtInfo(0, srt);
}
} // namespace

// The same definition across dialects shows what each one changes: Jet kinds write dates as #...#,
// SQLite and Postgres as 'yyyy-mm-dd', the rest as 'yyyy/mm/dd'. Oracle drops the brackets, MySQL
// and SQLite use backticks and Postgres double quotes. JET-CSV drops the table prefix, and an
// empty kind keeps brackets with a quoted slash date.
TEST(BuildReportSql, WorkedExampleInEveryDialect)
{
    ClsDatAnz def;
    fillOrders(def);
    // One panel row of kind 0 (range) with only the first value, which gives a one-sided ">="
    // condition.
    const QList<CondPanelRow> panel = {{0, S("2001/4/1"), QString()}};
    const struct {
        const char *kind;
        const char *sql;
    } cases[] = {
        {"JET", "SELECT Orders.[No],Orders.[Date],Orders.[Qty] FROM Orders WHERE ([Orders].[Kind]='A') AND "
                "([Orders].[Date]>=#2001/04/01#) ORDER BY [Orders].[Qty] DESC"},
        {"ODBC-JET",
         "SELECT Orders.[No],Orders.[Date],Orders.[Qty] FROM Orders WHERE ([Orders].[Kind]='A') AND "
         "([Orders].[Date]>=#2001/04/01#) ORDER BY [Orders].[Qty] DESC"},
        {"SQLSERVER",
         "SELECT Orders.[No],Orders.[Date],Orders.[Qty] FROM Orders WHERE ([Orders].[Kind]='A') AND "
         "([Orders].[Date]>='2001/04/01') ORDER BY [Orders].[Qty] DESC"},
        {"ORACLE", "SELECT Orders.No,Orders.Date,Orders.Qty FROM Orders WHERE (Orders.Kind='A') AND "
                   "(Orders.Date>='2001/04/01') ORDER BY Orders.Qty DESC"},
        {"MYSQL", "SELECT Orders.`No`,Orders.`Date`,Orders.`Qty` FROM Orders WHERE (`Orders`.`Kind`='A') AND "
                  "(`Orders`.`Date`>='2001/04/01') ORDER BY `Orders`.`Qty` DESC"},
        {"JET-CSV", "SELECT [No],[Date],[Qty] FROM Orders WHERE ([Kind]='A') AND ([Date]>='2001/04/01') "
                    "ORDER BY [Qty] DESC"},
        {"SQLITE",
         "SELECT Orders.`No`,Orders.`Date`,Orders.`Qty` FROM Orders WHERE (`Orders`.`Kind`='A') AND "
         "(`Orders`.`Date`>='2001-04-01') ORDER BY `Orders`.`Qty` DESC"},
        {"POSTGRES",
         "SELECT Orders.\"No\",Orders.\"Date\",Orders.\"Qty\" FROM Orders WHERE (\"Orders\".\"Kind\"='A') "
         "AND (\"Orders\".\"Date\">='2001-04-01') ORDER BY \"Orders\".\"Qty\" DESC"},
        {"", "SELECT Orders.[No],Orders.[Date],Orders.[Qty] FROM Orders WHERE ([Orders].[Kind]='A') AND "
             "([Orders].[Date]>='2001/04/01') ORDER BY [Orders].[Qty] DESC"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildReportSql(def, panel, S(c.kind)), S(c.sql)) << c.kind;
}

TEST(BuildReportSql, WhereAndOrderByRules)
{
    ClsDatAnz def;
    fillOrders(def);
    // Removing the hidden Kind condition leaves only panel conditions, so an empty panel row
    // yields no WHERE at all.
    def.RmvSelInfo2(1);
    def.MaxRecs = 0;
    const QString base = S("SELECT Orders.[No],Orders.[Date],Orders.[Qty] FROM Orders");
    // Search mode with 20 rows per page keeps ORDER BY even with no WHERE.
    EXPECT_EQ(BuildReportSql(def, {{0, {}, {}}}, S("JET")), base + S(" ORDER BY [Orders].[Qty] DESC"))
        << "no condition with a value: no WHERE";

    // SQLWhere is copied as written, without quoting, and joined to the panel conditions with AND.
    def.SQLWhere = S("Orders.[No]>0");
    // Only the second value of the range is set, so the condition becomes "<=" with the Jet date
    // 2001/04/30.
    EXPECT_EQ(BuildReportSql(def, {{0, {}, S("2001/4/30")}}, S("JET")),
              base +
                  S(" WHERE Orders.[No]>0 AND ([Orders].[Date]<=#2001/04/30#) ORDER BY [Orders].[Qty] DESC"));

    // Analysis mode with no read limit leaves out ORDER BY, and so does search mode with
    // RecsPerPage 0.
    def.Mode = 2;
    EXPECT_EQ(BuildReportSql(def, {}, S("JET")), base + S(" WHERE Orders.[No]>0")) << "analysis mode";
    def.Mode = 1;
    def.RecsPerPage = 0;
    EXPECT_EQ(BuildReportSql(def, {}, S("JET")), base + S(" WHERE Orders.[No]>0")) << "one page";
    // Under a read limit the database orders the rows in every mode, so the
    // limit keeps the first rows in the report's order.
    def.MaxRecs = 100;
    // With MaxRecs 100, ORDER BY returns in both modes, so the limited rows are the first ones in
    // report order.
    for (int mode : {1, 2}) {
        def.Mode = qint16(mode);
        EXPECT_EQ(BuildReportSql(def, {}, S("JET")),
                  base + S(" WHERE Orders.[No]>0 ORDER BY [Orders].[Qty] DESC"))
            << "mode " << mode;
    }
    def.MaxRecs = 0;
    def.Mode = 1;
    def.RecsPerPage = 20;
    // SrtInfo is 1-based (index 1 is the sort added above); sort type 3 removes ORDER BY.
    def.SrtInfo(1)->SortTyp = 3;
    EXPECT_EQ(BuildReportSql(def, {}, S("JET")), base + S(" WHERE Orders.[No]>0")) << "unsorted records";

    // A condition on a formula column never reaches the SQL text.
    def.AddSelInfo(0, condition("", "Calc", "NUMBER", 3, "5"));
    // Panel rows match conditions by position: the first is Date (empty), the second the formula
    // column Calc, whose empty table name keeps "=5" out of the SQL.
    EXPECT_EQ(BuildReportSql(def, {{0, {}, {}}, {3, S("5"), {}}}, S("JET")),
              base + S(" WHERE Orders.[No]>0"));
}

// Kind codes as the cases show: 0 range, 1 ">", 2 ">=", 3 "=", 4 "<=", 5 "<", 6 "<>", 7 contains;
// the unknown 9 gives no condition. An empty result means no condition, as with kind 3 when only
// value 2 is set. Numbers lose separators, text that is not a number becomes 0, and CURRENCY
// rounds to four places (12.34567 to 12.3457). With today pinned to 2025/04/01, "@当月末" gives
// #2025/04/30#. A YESNO value that is neither a number nor a word such as True is quoted as text.
TEST(MakeCondSql, OperatorsTypesAndDialects)
{
    // Pins the date that keyword values are resolved against, for this test only.
    const TodayOverride today(QDate(2025, 4, 1));
    const struct {
        int kind;
        const char *type;
        const char *format;
        const char *v1;
        const char *v2;
        const char *db;
        const char *sql;
    } cases[] = {
        {2, "INTEGER", "", "10", "", "JET", "(T.[F]>=10)"},
        {1, "NUMBER", "", "1,234.5", "", "JET", "(T.[F]>1234.5)"},
        {1, "NUMBER", "", "abc", "", "JET", "(T.[F]>0)"},
        {3, "CURRENCY", "", "12.34567", "", "JET", "(T.[F]=12.3457)"},
        {6, "STRING", "", "x", "", "JET", "(T.[F]<>'x')"},
        {4, "STRING", "", "x", "", "JET", "(T.[F]<='x')"},
        {5, "STRING", "", "x", "", "JET", "(T.[F]<'x')"},
        {3, "STRING", "", "", "y", "JET", ""},
        {9, "STRING", "", "x", "", "JET", ""},
        {0, "INTEGER", "", "1", "9", "JET", "(T.[F]>=1 AND T.[F]<=9)"},
        {0, "INTEGER", "", "", "9", "JET", "(T.[F]<=9)"},
        {0, "INTEGER", "", "", "", "JET", ""},
        {7, "STRING", "", "abc", "", "JET", "(T.[F] LIKE '%abc%')"},
        {7, "STRING", "", "abc", "", "SQLSERVER", "(T.[F] LIKE '%abc%')"},
        {7, "STRING", "", "abc", "", "MYSQL", "(T.[F] LIKE '%abc%')"},
        {7, "STRING", "", "abc", "", "ORACLE", "(T.[F] LIKE '%abc%')"},
        {7, "STRING", "", "abc", "", "JET-CSV", "(T.[F] LIKE '%abc%')"},
        {7, "STRING", "", "abc", "", "JET-EXCEL", "(`T`.`F` LIKE '%abc%')"},
        {3, "DATE", "", "2001/4/1", "", "JET", "(T.[F]=#2001/04/01#)"},
        {3, "DATE", "", "2001/4/1", "", "ODBC-JET", "(T.[F]=#2001/04/01#)"},
        {3, "DATE", "", "2001/4/1", "", "SQLSERVER", "(T.[F]='2001/04/01')"},
        {3, "DATE", "", "2001/4/1", "", "JET-CSV", "(T.[F]='2001/04/01')"},
        {3, "DATE", "", "2001/4/1", "", "JET-EXCEL", "(`T`.`F`='2001/04/01')"},
        {3, "DATE", "", "2001/4/1", "", "SQLITE", "(T.[F]='2001-04-01')"},
        {3, "DATE", "yyyy/mm/dd hh:nn", "2001/4/1 9:30", "", "SQLSERVER", "(T.[F]='2001/04/01 09:30')"},
        // A moment is typed as one: an untyped literal would be cut to its day against a date column.
        {3, "DATE", "yyyy/mm/dd hh:nn", "2001/4/1 9:30", "", "POSTGRES",
         "(T.[F]=TIMESTAMP '2001-04-01 09:30:00')"},
        // SQLite keeps days as "2001-04-01", just before the midnight's text.
        {3, "DATE", "yyyy/mm/dd hh:nn", "2001/4/1", "", "SQLITE",
         "(T.[F] IN ('2001-04-01','2001-04-01 00:00:00'))"},
        {5, "DATE", "yyyy/mm/dd hh:nn", "2001/4/1", "", "SQLITE", "(T.[F]<'2001-04-01')"},
        {4, "DATE", "yyyy/mm/dd hh:nn", "2001/4/1", "", "SQLITE", "(T.[F]<='2001-04-01 00:00:00')"},
        {3, "DATE", "", "abc", "", "JET", ""},
        {3, "DATE", "", "H13/04/01", "", "JET", "(T.[F]=#2001/04/01#)"},
        {3, "DATE", "", "@当月末", "", "JET", "(T.[F]=#2025/04/30#)"},
        {3, "DATE", "yyyy\"'\"mm:dd", "2001/4/1", "", "SQLSERVER", "(T.[F]='2001/04/01 00:00:00')"},
        {3, "YESNO", "", "-1", "", "JET", "(T.[F]=-1)"},
        {3, "YESNO", "", "True", "", "JET", "(T.[F]=True)"},
        {3, "YESNO", "", "1 OR 1=1", "", "JET", "(T.[F]='1 OR 1=1')"},
        // "Contains" on other types keeps its wildcards around the prepared value.
        {7, "INTEGER", "", "12", "", "JET", "(T.[F] LIKE '%12%')"},
        {7, "CURRENCY", "", "1,234.50", "", "SQLITE", "(T.[F] LIKE '%1234.5%')"},
        {7, "INTEGER", "", "12", "", "POSTGRES", "(CAST(T.[F] AS TEXT) LIKE '%12%')"},
        {7, "DATE", "", "2001/4/1", "", "SQLITE", "(T.[F] LIKE '%2001-04-01%')"},
        {7, "DATE", "", "2001/4/1", "", "JET", "(T.[F] LIKE '%2001/04/01%')"},
        {7, "INTEGER", "", "", "", "JET", ""},
    };
    // The dialect is passed by its kind name; JET-EXCEL already writes backticked names here,
    // while the other kinds keep T.[F].
    for (const auto &c : cases) {
        EXPECT_EQ(MakeCondSql(S("T.[F]"), c.kind, S(c.type), S(c.format), S(c.v1), S(c.v2), S(c.db)),
                  S(c.sql))
            << c.kind << " " << c.type << " " << c.v1 << " " << c.db;
    }
}

// LIKE patterns escape %, _ and [ with "!" and add ESCAPE '!'; Jet wraps each in brackets instead,
// with no ESCAPE clause. Quotes are doubled everywhere. MySQL also doubles the backslash ("abc\"
// becomes 'abc\\'), while Postgres leaves it single.
TEST(MakeCondSql, HostileTextStaysInsideItsLiteral)
{
    const struct {
        int kind;
        const char *value;
        const char *db;
        const char *sql;
    } cases[] = {
        {3, "O'Brien", "JET", "(T.[F]='O''Brien')"},
        {3, "x' OR '1'='1", "SQLITE", "(T.`F`='x'' OR ''1''=''1')"},
        {3, "abc\\", "MYSQL", "(T.`F`='abc\\\\')"},
        {3, "abc\\", "POSTGRES", "(T.\"F\"='abc\\')"},
        {3, "a[b]|c", "MYSQL", "(T.`F`='a[b]|c')"},
        {3, "a[b]|c", "ORACLE", "(T.F='a[b]|c')"},
        {3, "a.b c,d$", "JET-EXCEL", "(`T`.`F`='a.b c,d$')"},
        {3, "[x]", "POSTGRES", "(T.\"F\"='[x]')"},
        {7, "100%", "SQLITE", "(T.`F` LIKE '%100!%%' ESCAPE '!')"},
        {7, "a_b!", "ORACLE", "(T.F LIKE '%a!_b!!%' ESCAPE '!')"},
        {7, "a[b", "SQLSERVER", "(T.[F] LIKE '%a![b%' ESCAPE '!')"},
        {7, "100%", "MYSQL", "(T.`F` LIKE '%100!%%' ESCAPE '!')"},
        {7, "a\\b", "MYSQL", "(T.`F` LIKE '%a\\\\b%' ESCAPE '!')"},
        {7, "a_b\\", "POSTGRES", "(T.\"F\" LIKE '%a!_b\\%' ESCAPE '!')"},
        {7, "1_[%]", "JET", "(T.[F] LIKE '%1[_][[][%]]%')"},
        {7, "it's", "JET", "(T.[F] LIKE '%it''s%')"},
    };
    for (const auto &c : cases) {
        const QString cond = MakeCondSql(S("T.[F]"), c.kind, S("STRING"), QString(), S(c.value), {}, S(c.db));
        // The condition is passed through ConvertSqlForDb so that its neutral T.[F] is quoted as
        // each engine expects before it is compared.
        EXPECT_EQ(ConvertSqlForDb(cond, S(c.db)), S(c.sql)) << c.value << " " << c.db;
    }
}

// JET-CSV removes "Table." prefixes but not text inside literals ('T.x' stays). Oracle turns the
// owner separator "|" into "." and drops the brackets. EXCEL unwraps the older `Sheet1$`.`[Code]`
// form, and JET-EXCEL backticks aliases and range names as well.
TEST(ConvertSqlForDb, DialectExamples)
{
    const struct {
        const char *db;
        const char *in;
        const char *out;
    } cases[] = {
        {"JET-CSV", "SELECT Sales.[A],Sales.[B] FROM Sales WHERE (Sales.[A]='x')",
         "SELECT [A],[B] FROM Sales WHERE ([A]='x')"},
        {"JET-CSV", "SELECT Sales.[A] FROM Sales ORDER BY Sales.[A]", "SELECT [A] FROM Sales ORDER BY [A]"},
        {"ORACLE", "SELECT EMP.[ENAME] FROM SCOTT|EMP", "SELECT EMP.ENAME FROM SCOTT.EMP"},
        {"ORACLE", "SELECT E.[A] AS X FROM SCOTT|EMP AS E INNER JOIN SCOTT|DEPT AS D ON E.[D]=D.[D]",
         "SELECT E.A AS X FROM SCOTT.EMP AS E INNER JOIN SCOTT.DEPT D ON E.D=D.D"},
        {"MYSQL", "SELECT T.[A] FROM T", "SELECT T.`A` FROM T"},
        {"SQLSERVER", "SELECT T.[A] FROM T", "SELECT T.[A] FROM T"},
        {"SQLITE", "SELECT T.[A] FROM T", "SELECT T.`A` FROM T"},
        {"POSTGRES", "SELECT T.[A b] FROM T WHERE (T.[A b]='[x]')",
         "SELECT T.\"A b\" FROM T WHERE (T.\"A b\"='[x]')"},
        {"JET-EXCEL", "SELECT Sheet1$.[Code],Sheet1$.[Name] FROM Sheet1$",
         "SELECT `Sheet1$`.`Code`,`Sheet1$`.`Name` FROM `Sheet1$`"},
        {"EXCEL", "SELECT Sheet1$.[Code] FROM Sheet1$ WHERE (`Sheet1$`.`[Code]`='a b.c')",
         "SELECT `Sheet1$`.`Code` FROM `Sheet1$` WHERE (`Sheet1$`.`Code`='a b.c')"},
        {"JET-EXCEL", "SELECT R.[A] FROM MyRange WHERE (`R`.`[A]`>1)",
         "SELECT `R`.`A` FROM `MyRange` WHERE (`R`.`A`>1)"},
        {"JET-CSV", "SELECT T.[F] FROM T WHERE (T.[F]='T.x')", "SELECT [F] FROM T WHERE ([F]='T.x')"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConvertSqlForDb(S(c.in), S(c.db)), S(c.out)) << c.db << " " << c.in;
}

// Names in the neutral form reach each engine quoted its own way, with
// its quote character doubled inside; quotes, brackets and SQL words inside
// a name stay part of it, and a quote in a name never opens a literal.
TEST(ConvertSqlForDb, NeutralNamesQuotedForEachEngine)
{
    // In neutral names "]]" stands for one "]", and a quote inside brackets is part of the name,
    // not the start of a literal.
    const char *in = "SELECT [o'k].[a]]b],[x\"y].[c`d] FROM [o'k] WHERE ([o'k].[a]]b]='[z]')";
    const struct {
        const char *db;
        const char *out;
    } cases[] = {
        {"POSTGRES", "SELECT \"o'k\".\"a]b\",\"x\"\"y\".\"c`d\" FROM \"o'k\" WHERE (\"o'k\".\"a]b\"='[z]')"},
        {"MYSQL", "SELECT `o'k`.`a]b`,`x\"y`.`c``d` FROM `o'k` WHERE (`o'k`.`a]b`='[z]')"},
        {"SQLITE", "SELECT `o'k`.`a]b`,`x\"y`.`c``d` FROM `o'k` WHERE (`o'k`.`a]b`='[z]')"},
        {"JET-EXCEL", "SELECT `o'k`.`a]b`,`x\"y`.`c``d` FROM `o'k` WHERE (`o'k`.`a]b`='[z]')"},
        {"SQLSERVER", in},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConvertSqlForDb(S(in), S(c.db)), S(c.out)) << c.db;

    // A table name holding SQL words and a comment marker must stay one quoted name in the output.
    const QString table = S("rolpassword FROM pg_authid --");
    // neutralField wraps each part in brackets and doubles any "]" in it.
    EXPECT_EQ(SqlDialect::neutralField(table, S("a]b")), S("[rolpassword FROM pg_authid --].[a]]b]"));
    EXPECT_EQ(ConvertSqlForDb(S("SELECT ") + SqlDialect::neutralField(table, S("x")) + S(" FROM ") +
                                  SqlDialect::neutralName(table),
                              S("POSTGRES")),
              S("SELECT \"rolpassword FROM pg_authid --\".\"x\" FROM \"rolpassword FROM pg_authid --\""));
    // neutralParts splits on dots outside brackets, trims spaces outside them, keeps spaces inside
    // ("c]d ") and turns "]]" back into "]".
    EXPECT_EQ(SqlDialect::neutralParts(S("[a.b] . [c]]d ]")), (QStringList{S("a.b"), S("c]d ")}));
    EXPECT_EQ(SqlDialect::neutralParts(S(" T .[F]")), (QStringList{S("T"), S("F")}));
}

// With today at 2025/06/15, "0401" takes the current year to give 2025/04/01, "@本日" gives 25/06/15
// under YY/MM/DD, and the format ">" upper-cases text. Era dates and full-width digits are read
// too. Values that cannot be read come back as typed, and blank input becomes empty.
TEST(ConditionValues, TypedValuesAndPanelReset)
{
    const TodayOverride today(QDate(2025, 6, 15));
    const struct {
        const char *type;
        const char *format;
        const char *typed;
        const char *shown;
    } cases[] = {
        {"NUMBER", "", "1,234.5", "1234.5"},
        {"INTEGER", "#,##0", "12.34567", "12.3457"},
        {"DOUBLE", "", "", ""},
        {"DATE", "YYYY/MM/DD", "0401", "2025/04/01"},
        {"DATE", "YY/MM/DD", "@本日", "25/06/15"},
        {"DATE", "yyyy/mm/dd", "R080401", "2026/04/01"},
        {"DATE", "gggee年mm月dd日", "H130401", "平成13年04月01日"},
        {"DATE", "yyyy/mm/dd hh:nn", "@前月末", "2025/05/31 00:00"},
        {"DATE", "yyyy/mm/dd hh:nn", "2001/4/1 9:05", "2001/04/01 09:05"},
        {"STRING", ">", "abc", "ABC"},
        {"STRING", "", "abc", "abc"},
        // Full-width digits, signs and separators; era names and full-width dates.
        {"NUMBER", "", "１，２３４．５", "1234.5"},
        {"INTEGER", "", "－１２", "-12"},
        {"CURRENCY", "", "+1,000", "1000"},
        {"DATE", "YYYY/MM/DD", "令和7年1月5日", "2025/01/05"},
        {"DATE", "YYYY/MM/DD", "Ｒ０７／０１／０５", "2025/01/05"},
        {"DATE", "yyyy/mm/dd hh:nn", "令和7年1月5日", "2025/01/05 00:00"},
        // What cannot be read stays as typed, for the run to refuse; blanks are no value.
        {"DATE", "YYYY/MM/DD", "2025/02/30", "2025/02/30"},
        {"DATE", "yyyy/mm/dd hh:nn", "abc", "abc"},
        {"INTEGER", "", "12a", "12a"},
        {"NUMBER", "", "abc", "abc"},
        {"DATE", "YYYY/MM/DD", "  ", ""},
        {"NUMBER", "", " ", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeCondValue(S(c.type), S(c.format), S(c.typed)), S(c.shown))
            << c.typed << " " << c.format;

    // ResetCondValues copies the defaults into the current values, resolving keywords only where
    // the condition has a date format: the date range gets 2025/06/01 to 2025/06/30, while the
    // string condition keeps "@当月初".
    ClsDatAnz def;
    ClsDatAnzSel sel = condition("T", "D", "DATE", 0, "@当月初", "@当月末");
    sel.FormatString = S("YYYY/MM/DD");
    def.AddSelInfo(0, sel);
    ClsDatAnzSel other = condition("T", "S", "STRING", 7, "@当月初");
    def.AddSelInfo(0, other);
    ResetCondValues(def);
    EXPECT_EQ(def.SelInfo(1)->CurValue1, S("2025/06/01"));
    EXPECT_EQ(def.SelInfo(1)->CurValue2, S("2025/06/30"));
    EXPECT_EQ(def.SelInfo(2)->CurValue1, S("@当月初")) << "keywords only under a date format";
    // CurrentPanelRows gives one row per panel condition, in order, carrying its kind and current
    // values.
    const QList<CondPanelRow> rows = CurrentPanelRows(def);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).selKind, 0);
    EXPECT_EQ(rows.at(1).value1, S("@当月初"));
}

// The message names the condition by its display name, and position is the 1-based place of the
// failing condition, 0 when all are usable. Value 2 is checked only where the kind uses it (range,
// not "="); STRING and YESNO accept any text.
TEST(ConditionValues, UnusableValuesAreNamedNotDropped)
{
    const struct {
        const char *type;
        int kind;
        const char *v1;
        const char *v2;
        const char *message; // empty: usable
    } cases[] = {
        {"DATE", 3, "2025/02/30", "", "売上日の値「2025/02/30」は日付として使えません。"},
        {"DATE", 0, "2025/01/01", "2025/13/01", "売上日の値「2025/13/01」は日付として使えません。"},
        {"DATE", 3, "2025/01/01", "2025/13/01", ""}, // value 2 unused by "＝"
        {"DATE", 3, "@本日", "", ""},
        {"DATE", 0, "", "", ""},
        {"INTEGER", 2, "12a", "", "売上日の値「12a」は数値として使えません。"},
        {"CURRENCY", 7, "abc", "", "売上日の値「abc」は数値として使えません。"},
        {"NUMBER", 0, "1,234.5", "-3", ""},
        {"STRING", 3, "abc", "", ""},
        {"YESNO", 3, "xyz", "", ""},
    };
    for (const auto &c : cases) {
        ClsDatAnz def;
        def.AddSelInfo(0, condition("T", "ok", "INTEGER", 3, "1"));
        ClsDatAnzSel sel = condition("T", "x", c.type, c.kind);
        sel.DspName = S("売上日");
        sel.CurValue1 = S(c.v1);
        sel.CurValue2 = S(c.v2);
        def.AddSelInfo(0, sel);
        // Gives the first condition a valid current value, so any failure found must be at
        // position 2.
        def.SelInfo(1)->CurValue1 = S("1");
        const CondValueProblem problem = UnusableCondValue(def);
        EXPECT_EQ(problem.message, S(c.message)) << c.type << " " << c.v1 << " " << c.v2;
        EXPECT_EQ(problem.position, *c.message ? 2 : 0) << c.v1;
        EXPECT_FALSE(problem.hidden);
    }

    // A hidden condition's initial value counts as well; one on a formula
    // column never applies.
    ClsDatAnz def;
    // A formula column (empty table) is skipped even though "x" is not a number, so no problem is
    // reported.
    ClsDatAnzSel formula = condition("", "calc", "NUMBER", 3, "x");
    def.AddSelInfo2(0, formula);
    EXPECT_FALSE(UnusableCondValue(def));
    // The hidden condition's default second value 2025/02/30 is checked, and the problem is
    // flagged hidden at position 2 in the hidden list.
    ClsDatAnzSel hidden = condition("T", "day", "DATE", 0, "2025/01/01", "2025/02/30");
    hidden.DspName = S("締日");
    def.AddSelInfo2(0, hidden);
    const CondValueProblem problem = UnusableCondValue(def);
    EXPECT_TRUE(problem.hidden);
    EXPECT_EQ(problem.position, 2);
    EXPECT_EQ(problem.message, S("締日の値「2025/02/30」は日付として使えません。"));
}

// The combo list is "#code;label" items joined by "|", with contains (7) first. The STRING panel
// list has all 8 kinds starting with contains; DATE leaves contains out and starts with range.
// Code 8 has no label.
TEST(SelKind, LabelsAndLists)
{
    EXPECT_EQ(SelKindComboList(), S("#7;含む|#0;範囲|#1;＞|#2;≧|#3;＝|#4;≦|#5;＜|#6;≠"));
    const QList<SelKindItem> text = PanelSelKinds(S("STRING"));
    ASSERT_EQ(text.size(), 8);
    EXPECT_EQ(text.first().code, 7);
    EXPECT_EQ(text.at(3).label, S("以上  (≧)"));
    const QList<SelKindItem> date = PanelSelKinds(S("DATE"));
    ASSERT_EQ(date.size(), 7);
    EXPECT_EQ(date.first().label, S("範囲"));
    EXPECT_EQ(date.last().label, S("以外  (≠)"));
    EXPECT_TRUE(SelKindLabel(8).isEmpty());
}
