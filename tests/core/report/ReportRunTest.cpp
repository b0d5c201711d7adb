// Report runs against SQLite files made here: search-mode paging, analysis
// with sorting and totals, formula columns and their conditions, the read
// limit, cancelling, and errors.
#include "ReportTestSupport.h"

#include "formula/MdlCalc.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>

using namespace orvalis;
using test::columnTexts;
using test::runReport;

namespace
{

// Table "sales" with n rows: id 1..n, branch, staff, qty, amount, day.
QString salesDb(const QString &name, int n)
{
    // Row i gets branch branches[i % 3], staff by odd or even i, qty i % 7 + 1, amount i × 100.5
    // and day i % 28 + 1 in January. For i = 1 that is 大阪, 佐藤, 2, 100.5 and 2024-01-02, the values
    // the search test reads back from row 1.
    return test::makeSqlite(name, [n](QSqlQuery &q) {
        test::exec(q, QStringLiteral("CREATE TABLE sales (id INTEGER, branch TEXT, staff TEXT, qty INTEGER, "
                                     "amount REAL, day TEXT)"));
        // One prepared insert, bound again with six values in placeholder order for each row.
        q.prepare(QStringLiteral("INSERT INTO sales VALUES (?, ?, ?, ?, ?, ?)"));
        const QStringList branches = {QStringLiteral("東京"), QStringLiteral("大阪"),
                                      QStringLiteral("名古屋")};
        for (int i = 1; i <= n; ++i) {
            q.addBindValue(i);
            q.addBindValue(branches.at(i % 3));
            q.addBindValue(i % 2 ? QStringLiteral("佐藤") : QStringLiteral("鈴木"));
            q.addBindValue(i % 7 + 1);
            q.addBindValue(i * 100.5);
            q.addBindValue(QStringLiteral("2024-01-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0')));
            EXPECT_TRUE(q.exec());
        }
    });
}

// Six field columns, which land in grid columns 1 to 6 in this order, and one sort key on id with
// the default direction; tests set SortTyp 2 on SrtInfo(1) to sort descending. Mode 1 is the paged
// search mode and 2 the analysis mode in the tests below.
ClsDatAnz salesDef(int mode, int perPage)
{
    ClsDatAnz def;
    def.Title = QStringLiteral("売上");
    def.TableName = QStringLiteral("sales");
    def.Mode = qint16(mode);
    def.RecsPerPage = perPage;
    def.MaxRecs = 0;
    addFieldColumn(def, QStringLiteral("sales"), QStringLiteral("id"), QStringLiteral("INTEGER"));
    addFieldColumn(def, QStringLiteral("sales"), QStringLiteral("branch"), QStringLiteral("STRING"));
    addFieldColumn(def, QStringLiteral("sales"), QStringLiteral("staff"), QStringLiteral("STRING"));
    addFieldColumn(def, QStringLiteral("sales"), QStringLiteral("qty"), QStringLiteral("INTEGER"));
    addFieldColumn(def, QStringLiteral("sales"), QStringLiteral("amount"), QStringLiteral("CURRENCY"));
    addFieldColumn(def, QStringLiteral("sales"), QStringLiteral("day"), QStringLiteral("DATE"));
    ClsDatAnzSrt byId;
    byId.TblName = QStringLiteral("sales");
    byId.SrcName = QStringLiteral("id");
    def.AddSrtInfo(0, byId);
    return def;
}

// Inclusive and ascending; from > to gives an empty list, so callers reverse the list to get
// descending ids.
QStringList ids(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

// The file is built once per suite. gtest makes a new fixture for each test, so each test gets a
// fresh connection, grid and run.
class ReportRunSqlite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_sales45 = salesDb(QStringLiteral("sales45"), 45); }
    void SetUp() override
    {
        m_conn.setConnectionString(s_sales45);
        ASSERT_TRUE(m_conn.open()) << m_conn.lastError().description.toStdString();
    }
    static QString s_sales45;
    DbConnection m_conn;
    GridTable m_grid;
    ReportRun m_run;
};
QString ReportRunSqlite::s_sales45;

TEST_F(ReportRunSqlite, SearchModePagesThroughFortyFiveRowsTwentyAtATime)
{
    ClsDatAnz def = salesDef(1, 20);
    ASSERT_TRUE(SetupGridColumns(m_grid, def));
    // -2 tells a firstRowsReady that never came from one that did.
    qint64 firstTotal = -2;
    int firstPages = -2;
    QObject::connect(&m_run, &ReportRun::firstRowsReady, [&](qint64 t, int p) {
        firstTotal = t;
        firstPages = p;
    });
    ASSERT_TRUE(runReport(m_run, m_conn, def, m_grid));
    // Page 1 is full, so it comes before the count.
    EXPECT_EQ(firstTotal, -1);
    EXPECT_EQ(firstPages, 0);
    // 45 rows at 20 per page make ceil(45 / 20) = 3 pages, the last holding ids 41 to 45.
    EXPECT_EQ(m_run.totalCount(), 45);
    EXPECT_EQ(m_run.pageCount(), 3);
    EXPECT_EQ(columnTexts(m_grid, 1), ids(1, 20));
    EXPECT_EQ(m_run.pageRows().size(), 20) << "only one page is fetched";
    ReportCounts c = m_run.counts();
    EXPECT_EQ(c.countLabel, QStringLiteral("該当件数: 45"));
    EXPECT_EQ(c.pageLabel, QStringLiteral("1/3 ページを表示"));
    EXPECT_EQ(c.prevCaption, QStringLiteral("<前の20件"));
    EXPECT_EQ(c.nextCaption, QStringLiteral("次の20件>"));
    // On page 1 only the forward buttons are enabled.
    EXPECT_FALSE(c.prevEnabled || c.firstEnabled);
    EXPECT_TRUE(c.nextEnabled && c.lastEnabled);
    EXPECT_TRUE(m_run.isOpen()) << "search mode keeps the record set for paging";

    // movePage starts the fetch, and waitForDone waits until the page is in the grid.
    ASSERT_TRUE(m_run.movePage(ReportRun::PageMove::Last));
    ASSERT_TRUE(m_run.waitForDone());
    EXPECT_EQ(columnTexts(m_grid, 1), ids(41, 45));
    c = m_run.counts();
    EXPECT_EQ(c.pageLabel, QStringLiteral("3/3 ページを表示"));
    EXPECT_TRUE(c.prevEnabled && c.firstEnabled);
    EXPECT_FALSE(c.nextEnabled || c.lastEnabled);
    // Refused at once, since the last page has no page after it.
    EXPECT_FALSE(m_run.movePage(ReportRun::PageMove::Next)) << "no page after the last";

    ASSERT_TRUE(m_run.movePage(ReportRun::PageMove::Previous));
    ASSERT_TRUE(m_run.waitForDone());
    EXPECT_EQ(columnTexts(m_grid, 1), ids(21, 40));
    ASSERT_TRUE(m_run.movePage(ReportRun::PageMove::First));
    ASSERT_TRUE(m_run.waitForDone());
    EXPECT_EQ(columnTexts(m_grid, 1), ids(1, 20));
    // Row 1 is id 1. Its day 2024-01-02 is shown with slashes, and its amount 100.5 shows as 101
    // under "#,###" while value() keeps 100.5.
    EXPECT_EQ(m_grid.TextMatrix(1, 6), QStringLiteral("2024/01/02")) << "dates through FormatValue";
    EXPECT_EQ(m_grid.TextMatrix(1, 5), QStringLiteral("101")) << "currency through \"#,###\"";
    EXPECT_DOUBLE_EQ(m_grid.value(1, 5), 100.5) << "the exact value stays behind the cell";

    // After close, paging has no record set to read from.
    m_run.close();
    EXPECT_FALSE(m_run.isOpen());
    EXPECT_FALSE(m_run.movePage(ReportRun::PageMove::Next)) << "paging needs an open record set";
}

TEST_F(ReportRunSqlite, NoRowsShowsEmptyCounters)
{
    // The same empty result, checked in search mode and in analysis mode.
    for (int mode : {1, 2}) {
        ClsDatAnz def = salesDef(mode, 20);
        ClsDatAnzSel sel;
        sel.TblName = QStringLiteral("sales");
        sel.SrcName = QStringLiteral("id");
        sel.FldType = QStringLiteral("INTEGER");
        // A condition on id with value 1000, which the test expects to leave none of the 45 rows.
        sel.SelKind = 1;
        sel.CurValue1 = QStringLiteral("1000");
        def.AddSelInfo(0, sel);
        ASSERT_TRUE(SetupGridColumns(m_grid, def));
        ASSERT_TRUE(runReport(m_run, m_conn, def, m_grid)) << m_run.lastError().description.toStdString();
        // Only row 0 remains: no data rows and, in analysis mode, no grand total either.
        EXPECT_EQ(m_grid.Rows(), 1);
        const ReportCounts c = m_run.counts();
        EXPECT_EQ(c.countLabel, QStringLiteral("該当件数: 0")) << "no rows is a count, not a blank";
        EXPECT_EQ(c.pageLabel, QString());
        EXPECT_FALSE(c.prevEnabled || c.nextEnabled || c.firstEnabled || c.lastEnabled);
        // Zero pages, not one empty page.
        EXPECT_EQ(m_run.pageCount(), 0);
    }
}

TEST_F(ReportRunSqlite, ReadLimitKeepsTheFirstRowsInTheReportsOrderAndSaysSo)
{
    // Sorted by id descending: the first rows in the report's order are the
    // newest ids, in every mode, whatever order the table stores them in.
    const struct {
        // Each case holds the mode, the rows per page (0 puts every row on one page, as the 1/0/46
        // case shows with 45 rows), the limit, whether the limit cut rows off, and the ids
        // expected. A limit of 45 on 45 rows is not capped, so only rows beyond the limit count as
        // capped.
        int mode, perPage;
        qint64 limit;
        bool capped;
        int from, to; // ids on the first page, descending
    } cases[] = {
        {2, 20, 10, true, 45, 36}, {1, 0, 10, true, 45, 36}, {1, 20, 30, true, 45, 26},
        {2, 20, 45, false, 45, 1}, {1, 0, 46, false, 45, 1}, {1, 20, 45, false, 45, 26},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " per page " << c.perPage << " limit " << c.limit);
        ClsDatAnz def = salesDef(c.mode, c.perPage);
        // SrtInfo(1) is the id key from salesDef; 2 turns it descending, so the first rows are 45,
        // 44 and so on.
        def.SrtInfo(1)->SortTyp = 2;
        // A sum on amount (column 5) gives analysis mode a grand-total row.
        def.ColInfo(5)->ToTalFlg = 1;
        def.MaxRecs = qint32(c.limit);
        ASSERT_TRUE(SetupGridColumns(m_grid, def));
        ASSERT_TRUE(runReport(m_run, m_conn, def, m_grid)) << m_run.lastError().description.toStdString();
        // For the search case with limit 30 and 20 per page this is ids 26 to 45 reversed, i.e. 45
        // down to 26.
        QStringList expected = ids(c.to, c.from);
        std::reverse(expected.begin(), expected.end());
        QStringList shown = columnTexts(m_grid, 1);
        // Analysis mode ignores the page size: the case with limit 45 shows all 45 rows and then
        // the total.
        if (c.mode == 2)
            shown.removeLast(); // the grand-total row
        EXPECT_EQ(shown, expected);
        // limitReached, runEnd and the 上限 marker in the count label must all agree with the case.
        EXPECT_EQ(m_run.limitReached(), c.capped);
        EXPECT_EQ(m_run.runEnd(), c.capped ? RunEnd::Capped : RunEnd::Complete);
        EXPECT_EQ(m_run.counts().countLabel.contains(QStringLiteral("上限")), c.capped)
            << m_run.counts().countLabel.toStdString();
        if (c.mode == 2) {
            // The grand-total label itself differs between a capped run and a complete one.
            EXPECT_EQ(m_grid.TextMatrix(m_grid.Rows() - 1, 1),
                      c.capped ? QStringLiteral("【上限までの総計】") : QStringLiteral("【総計】"))
                << "the total of a capped run never passes for the total of every row";
        }
    }
}

TEST_F(ReportRunSqlite, PagesFollowTheDefinitionAsItIsNow)
{
    ClsDatAnz def = salesDef(1, 20);
    // A formula column holding qty times two.
    addFormulaColumn(def, QStringLiteral("二倍"), SplitFormula(QStringLiteral("{qty}*2")));
    ASSERT_TRUE(SetupGridColumns(m_grid, def));
    ASSERT_TRUE(runReport(m_run, m_conn, def, m_grid));
    EXPECT_EQ(columnTexts(m_grid, 1), ids(1, 20));

    // A heading drag moves "id" to the third place: the next page puts ids
    // under the id heading, not under the one that took its old place.
    def.ColMove(1, 3);
    ASSERT_TRUE(SetupGridColumns(m_grid, def));
    // followDefinition hands the changed definition to the open run; the grid columns are set up
    // again first so they match it.
    m_run.followDefinition(def);
    ASSERT_TRUE(m_run.movePage(ReportRun::PageMove::Next));
    ASSERT_TRUE(m_run.waitForDone());
    EXPECT_EQ(columnTexts(m_grid, 3), ids(21, 40));
    // For id 21, 21 % 3 = 0, which gives branches[0].
    EXPECT_EQ(columnTexts(m_grid, 1).first(), QStringLiteral("東京")) << "branch of id 21";

    // The sort turns to descending: the database orders the pages anew.
    def.SrtInfo(1)->SortTyp = 2;
    m_run.followDefinition(def);
    ASSERT_TRUE(m_run.movePage(ReportRun::PageMove::First));
    ASSERT_TRUE(m_run.waitForDone());
    // The first page of the descending order: ids 45 down to 26.
    QStringList newest = ids(26, 45);
    std::reverse(newest.begin(), newest.end());
    EXPECT_EQ(columnTexts(m_grid, 3), newest);
    // Turning the sort around leaves the count at 45.
    EXPECT_EQ(m_run.totalCount(), 45);

    // A condition on the formula column filters the next page.
    ClsDatAnzSel cond;
    cond.SrcName = QStringLiteral("二倍");
    cond.FldType = QStringLiteral("NUMBER");
    cond.SelKind = 2; // >=
    cond.CurValue1 = QStringLiteral("10");
    // The condition uses the formula column's own name; the next page is the second descending
    // page, ids 25 down to 6.
    def.AddSelInfo(0, cond);
    m_run.followDefinition(def);
    ASSERT_TRUE(m_run.movePage(ReportRun::PageMove::Next));
    ASSERT_TRUE(m_run.waitForDone());
    // Only ids whose qty times two reaches 10, i.e. id % 7 ≥ 4, are shown. For example, 25 (qty 5,
    // giving 10) stays and 24 (qty 4, giving 8) goes, so the page covers the same 20 ids and shows
    // fewer of them.
    QStringList kept;
    for (int id = 25; id >= 6; --id)
        if ((id % 7 + 1) * 2 >= 10)
            kept << QString::number(id);
    EXPECT_EQ(columnTexts(m_grid, 3), kept);
}

TEST_F(ReportRunSqlite, ReadLimitCapsRowsInBothModes)
{
    // Analysis with MaxRecs 10 and no total column gives 11 rows: row 0 plus ten data rows, with
    // no grand total.
    ClsDatAnz def = salesDef(2, 20);
    def.MaxRecs = 10;
    ASSERT_TRUE(SetupGridColumns(m_grid, def));
    ASSERT_TRUE(runReport(m_run, m_conn, def, m_grid));
    EXPECT_EQ(m_grid.Rows(), 11);
    EXPECT_EQ(m_run.totalCount(), 10);
    EXPECT_FALSE(m_run.isOpen()) << "analysis mode releases the record set";

    ClsDatAnz search = salesDef(1, 20);
    // setReadLimit caps the search run at 30 even though its definition says MaxRecs 0. 30 rows at
    // 20 per page make 2 pages, the second holding ids 21 to 30.
    m_run.setReadLimit(30);
    ASSERT_TRUE(runReport(m_run, m_conn, search, m_grid));
    EXPECT_EQ(m_run.totalCount(), 30);
    EXPECT_EQ(m_run.pageCount(), 2);
    ASSERT_TRUE(m_run.gotoPage(2));
    ASSERT_TRUE(m_run.waitForDone());
    EXPECT_EQ(columnTexts(m_grid, 1), ids(21, 30));
}

// Five rows in two branches and two staff: two subtotal levels and the grand total.
class ReportTotals : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Built once and shared by every test of the suite.
        s_db = test::makeSqlite(QStringLiteral("totals"), [](QSqlQuery &q) {
            test::exec(q,
                       QStringLiteral("CREATE TABLE t (branch TEXT, staff TEXT, qty INTEGER, amount REAL)"));
            test::exec(
                q, QStringLiteral("INSERT INTO t VALUES ('東京','佐藤',1,1000), ('大阪','鈴木',2,2000), "
                                  "('東京','鈴木',3,3000), ('大阪','佐藤',4,4000), ('東京','佐藤',6,5000)"));
        });
    }
    static ClsDatAnz def(int mode)
    {
        ClsDatAnz d;
        d.Title = QStringLiteral("集計");
        d.TableName = QStringLiteral("t");
        d.Mode = qint16(mode);
        d.RecsPerPage = 20;
        d.MaxRecs = 0; // no read limit: rows come in the table's order
        addFieldColumn(d, QStringLiteral("t"), QStringLiteral("branch"), QStringLiteral("STRING"));
        addFieldColumn(d, QStringLiteral("t"), QStringLiteral("staff"), QStringLiteral("STRING"));
        auto qty = addFieldColumn(d, QStringLiteral("t"), QStringLiteral("qty"), QStringLiteral("INTEGER"));
        qty->FormatString = QStringLiteral("#,###");
        qty->ToTalFlg = 4; // 平均
        auto amount =
            addFieldColumn(d, QStringLiteral("t"), QStringLiteral("amount"), QStringLiteral("CURRENCY"));
        amount->ToTalFlg = 1; // 合計
        for (const char *name : {"branch", "staff"}) {
            ClsDatAnzSrt s;
            s.TblName = QStringLiteral("t");
            s.SrcName = QString::fromLatin1(name);
            // Only branch groups (its column is merged). Both keys total, so staff subtotals sit
            // inside branch subtotals.
            s.Grouping = s.SrcName == QLatin1String("branch");
            s.Total = true;
            d.AddSrtInfo(0, s);
        }
        return d;
    }
    static QString s_db;
};
QString ReportTotals::s_db;

TEST_F(ReportTotals, AnalysisModeAddsTwoSubtotalLevelsAndTheGrandTotal)
{
    DbConnection c(s_db);
    ASSERT_TRUE(c.open());
    GridTable grid;
    ReportRun run;
    ClsDatAnz d = def(2);
    ASSERT_TRUE(SetupGridColumns(grid, d));
    ASSERT_TRUE(runReport(run, c, d, grid));

    // 大阪 has one row per staff, so each staff subtotal repeats its row (qty 4 averages to 4.00).
    // 東京 佐藤 averages (1 + 6) / 2 = 3.50 and sums to 6,000; 東京 averages 10 / 3 = 3.33; the grand
    // total averages 16 / 5 = 3.20 and sums to 15,000. Averages show two decimals even under
    // "#,###".
    const QStringList expected = {
        // branch | staff | qty | amount ; 大阪 sorts before 東京 by code point
        "大阪|佐藤|4|4,000", "|佐藤|4.00|4,000",  "大阪|鈴木|2|2,000", "|鈴木|2.00|2,000",
        "大阪||3.00|6,000",  "東京|佐藤|1|1,000", "東京|佐藤|6|5,000", "|佐藤|3.50|6,000",
        "東京|鈴木|3|3,000", "|鈴木|3.00|3,000",  "東京||3.33|9,000",  "【総計】||3.20|15,000",
    };
    QStringList rows;
    for (int r = 1; r < grid.Rows(); ++r) {
        QStringList cells;
        for (int col = 1; col <= 4; ++col)
            cells << grid.TextMatrix(r, col);
        rows << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(rows, expected);

    // Row indexes follow the list above with row 0 not counted in it: row 2 is the first staff
    // subtotal and row 5 the 大阪 subtotal.
    const int grand = grid.Rows() - 1, branchTotal = 5, staffTotal = 2;
    EXPECT_EQ(grid.rowBackColor(grand), qRgb(255, 255, 0));
    EXPECT_EQ(grid.rowForeColor(grand), qRgb(0, 0, 255));
    EXPECT_EQ(grid.rowForeColor(branchTotal), qRgb(0, 0, 255)) << "first level: blue on light green";
    EXPECT_EQ(grid.rowBackColor(branchTotal), qRgb(192, 255, 192));
    EXPECT_EQ(grid.rowForeColor(staffTotal), qRgb(0, 0, 0)) << "second level: black on the tooltip colour";
    EXPECT_EQ(grid.rowBackColor(staffTotal), TotalColors().level1Back);
    // The grand total's value is the unrounded sum.
    EXPECT_DOUBLE_EQ(grid.value(grand, 4), 15000.0);
    EXPECT_TRUE(grid.mergeCol(1)) << "grouping merges the branch column";
    EXPECT_FALSE(grid.mergeCol(2));
    EXPECT_EQ(run.totalCount(), 5) << "total rows are not counted";
    EXPECT_EQ(run.counts().pageLabel, QString());
    EXPECT_EQ(run.counts().prevCaption, QString());

    // "再表示(&R)" after the sort keys changed: staff first, no subtotals.
    d.SrtInfo(1)->Total = false;
    d.RmvSrtInfo(1);
    // reformat applies the new keys to the rows this run already holds.
    run.reformat(d);
    // The three 佐藤 rows come first.
    EXPECT_EQ(columnTexts(grid, 2).mid(0, 3), (QStringList{"佐藤", "佐藤", "佐藤"}));
    EXPECT_EQ(grid.Rows(), 1 + 5 + 2 + 1) << "five rows, two staff totals, the grand total";
}

TEST_F(ReportTotals, RefillFromTheFetchedRowsAfterTheColumnsChanged)
{
    DbConnection c(s_db);
    ASSERT_TRUE(c.open());
    GridTable grid;
    ReportRun run;
    ClsDatAnz d = def(2);
    ASSERT_TRUE(SetupGridColumns(grid, d));
    ASSERT_TRUE(runReport(run, c, d, grid));
    c.close(); // the refill reads no database
    // amount gets one decimal, qty loses its average, and every sort key goes, so no subtotals
    // remain.
    d.ColInfo(4)->FormatString = QStringLiteral("#,##0.0");
    d.ColInfo(3)->ToTalFlg = 0;
    // Removes key 1 until SrtCount() reaches 0.
    while (d.SrtCount() > 0)
        d.RmvSrtInfo(1);
    ASSERT_TRUE(SetupGridColumns(grid, d));
    run.refill(d);
    ASSERT_EQ(grid.Rows(), 1 + 5 + 1) << "five rows and the grand total";
    EXPECT_EQ(columnTexts(grid, 4),
              (QStringList{"1,000.0", "2,000.0", "3,000.0", "4,000.0", "5,000.0", "15,000.0"}))
        << "rows in fetched order, the new format, the sum only";
    // qty has no total flag now, so the grand-total row leaves its cell blank.
    EXPECT_EQ(grid.TextMatrix(6, 3), QString());
    EXPECT_EQ(run.totalCount(), 5);
}

TEST_F(ReportTotals, SearchModeSortsThePageButNeverAddsTotals)
{
    DbConnection c(s_db);
    ASSERT_TRUE(c.open());
    GridTable grid;
    ReportRun run;
    ClsDatAnz d = def(1);
    ASSERT_TRUE(SetupGridColumns(grid, d));
    ASSERT_TRUE(runReport(run, c, d, grid));
    // Row 0 plus five rows: search mode adds no total rows even with Total set on both keys.
    EXPECT_EQ(grid.Rows(), 6);
    for (int r = 1; r < grid.Rows(); ++r)
        EXPECT_FALSE(grid.isTotalRow(r));
    // Sorted by branch, then by staff.
    EXPECT_EQ(columnTexts(grid, 1), (QStringList{"大阪", "大阪", "東京", "東京", "東京"}));
    EXPECT_EQ(columnTexts(grid, 2), (QStringList{"佐藤", "鈴木", "佐藤", "佐藤", "鈴木"}));
}

TEST_F(ReportTotals, FormulaColumnsFollowTheCallingRuleAndTheirConditionsLowerTheCount)
{
    DbConnection c(s_db);
    ASSERT_TRUE(c.open());
    for (int mode : {1, 2}) {
        GridTable grid;
        ReportRun run;
        ClsDatAnz d = def(mode);
        // Keeps only the branch key, and without subtotals.
        while (d.SrtCount() > 1)
            d.RmvSrtInfo(2);
        d.SrtInfo(1)->Total = false;
        auto twice = addFormulaColumn(d, QStringLiteral("二倍"), SplitFormula(QStringLiteral("{qty}*2")));
        twice->FormatString = QStringLiteral("#,##0.0");
        auto label =
            addFormulaColumn(d, QStringLiteral("表示"), SplitFormula(QStringLiteral("{branch}_{staff}")),
                             QStringLiteral("STRING"));
        ClsDatAnzSel cond;
        cond.SrcName = QStringLiteral("二倍");
        cond.FldType = QStringLiteral("NUMBER");
        cond.SelKind = 2; // >=
        // >= 6 on qty × 2 keeps qty 3, 4 and 6: three of the five rows.
        cond.CurValue1 = QStringLiteral("6");
        d.AddSelInfo(0, cond);
        ASSERT_TRUE(SetupGridColumns(grid, d));
        ASSERT_TRUE(runReport(run, c, d, grid)) << run.lastError().description.toStdString();
        EXPECT_EQ(run.totalCount(), 3) << "mode " << mode;
        EXPECT_EQ(run.counts().countLabel, QStringLiteral("該当件数: 3"));
        // Row 0, three rows, and in analysis mode the grand total that qty's average and amount's
        // sum produce.
        ASSERT_EQ(grid.Rows(), mode == 2 ? 5 : 4) << "analysis mode adds the grand total";
        // 大阪 4, 東京 3, 東京 6 after the sort by branch (stable).
        EXPECT_EQ(columnTexts(grid, 5).mid(0, 3), (QStringList{"8.0", "6.0", "12.0"}));
        // Row 3 is 東京 with qty 6, so 12 is the value behind the "12.0" text.
        EXPECT_DOUBLE_EQ(grid.value(3, 5), 12.0);
        // The "_" comes out as a CR LF line break between the two fields.
        EXPECT_EQ(grid.TextMatrix(1, 6), QStringLiteral("大阪\r\n佐藤"))
            << "a formula with \"_\" is shown as it comes";
    }
}

// Nulls, binary values and pictures.
TEST(ReportCells, NullsBinaryAndPictures)
{
    QByteArray png;
    {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(qRgb(10, 20, 30));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    const QString db = test::makeSqlite(QStringLiteral("cells"), [&](QSqlQuery &q) {
        test::exec(q, QStringLiteral("CREATE TABLE c (id INTEGER, note TEXT, price REAL, pic BLOB)"));
        q.prepare(QStringLiteral("INSERT INTO c VALUES (?, ?, ?, ?)"));
        q.addBindValue(1);
        // Typed null QVariants bind SQL NULL for note and price.
        q.addBindValue(QVariant(QMetaType(QMetaType::QString)));
        q.addBindValue(QVariant(QMetaType(QMetaType::Double)));
        q.addBindValue(png);
        ASSERT_TRUE(q.exec());
        q.addBindValue(2);
        q.addBindValue(QStringLiteral("x"));
        q.addBindValue(0.0);
        q.addBindValue(QByteArray("abc"));
        ASSERT_TRUE(q.exec());
    });
    DbConnection c(db);
    ASSERT_TRUE(c.open());
    ClsDatAnz d;
    d.TableName = QStringLiteral("c");
    addFieldColumn(d, QStringLiteral("c"), QStringLiteral("id"), QStringLiteral("INTEGER"));
    addFieldColumn(d, QStringLiteral("c"), QStringLiteral("note"), QStringLiteral("STRING"));
    addFieldColumn(d, QStringLiteral("c"), QStringLiteral("price"), QStringLiteral("CURRENCY"));
    addFieldColumn(d, QStringLiteral("c"), QStringLiteral("pic"), QStringLiteral("BIN"));
    // Mode is left at the definition's default.
    d.MaxRecs = 0;
    GridTable grid;
    ReportRun run;
    ASSERT_TRUE(SetupGridColumns(grid, d));
    ASSERT_TRUE(runReport(run, c, d, grid));
    // Row 0 plus the two inserted rows.
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral(" ")) << "empty results are one blank";
    EXPECT_EQ(grid.TextMatrix(1, 3), QStringLiteral(" "));
    EXPECT_EQ(grid.TextMatrix(2, 3), QStringLiteral(" ")) << "0 under \"#,###\" shows nothing";
    // A BIN column holding an image becomes a picture column. Row 2's bytes are not an image, so
    // that cell gets no picture and shows the byte count instead.
    EXPECT_EQ(grid.colKind(4), GridTable::ColKind::Picture);
    EXPECT_EQ(grid.cellPicture(1, 4).size(), QSize(3, 2));
    EXPECT_TRUE(grid.cellPicture(2, 4).isNull());
    EXPECT_EQ(grid.TextMatrix(2, 4), QStringLiteral("(BIN 3 bytes)"));
}

// A statement that works for minutes unless cancelled.
class ReportCancel : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = test::makeSqlite(QStringLiteral("cancel"), [](QSqlQuery &q) {
            // The view yields one row, but SUM walks up to four billion values first, so the run
            // stays busy long before any row arrives.
            test::exec(q,
                       QStringLiteral("CREATE VIEW slow AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                                      "SELECT x + 1 FROM n WHERE x < 4000000000) SELECT SUM(x) AS s FROM n"));
            // many holds 20000 rows; it later shows the connection still works.
            test::exec(q, QStringLiteral("CREATE TABLE many (id INTEGER)"));
            test::exec(q,
                       QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE "
                                      "x < 20000) INSERT INTO many SELECT x FROM n"));
        });
    }
    static QString s_db;
};
QString ReportCancel::s_db;

TEST_F(ReportCancel, CancelBeforeTheFirstRowReturnsPromptlyAndTheConnectionStaysUsable)
{
    DbConnection c(s_db);
    ASSERT_TRUE(c.open());
    ClsDatAnz d;
    d.TableName = QStringLiteral("slow");
    addFieldColumn(d, QStringLiteral("slow"), QStringLiteral("s"), QStringLiteral("INTEGER"));
    d.MaxRecs = 0;
    GridTable grid;
    ReportRun run;
    ASSERT_TRUE(SetupGridColumns(grid, d));
    bool finished = false, cancelled = false;
    QObject::connect(&run, &ReportRun::finished, [&](bool wasCancelled) {
        finished = true;
        cancelled = wasCancelled;
    });
    ASSERT_TRUE(run.start(c, d, grid));
    QElapsedTimer wait;
    wait.start();
    // Events are pumped for 300 ms so the run is well into the statement when the cancel comes.
    while (wait.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(run.isBusy());
    QElapsedTimer timer;
    timer.start();
    run.cancel();
    run.waitForDone();
    // Timed from the cancel, not from the start.
    EXPECT_LT(timer.elapsed(), 3000) << "the statement runs for minutes unless cancelled";
    EXPECT_TRUE(finished && cancelled);
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_TRUE(grid.redraw()) << "drawing is restored after a cancel";

    // Same run, same connection: a full 20000-row read must now succeed, giving 20001 rows with
    // row 0.
    ClsDatAnz many;
    many.TableName = QStringLiteral("many");
    many.MaxRecs = 0;
    addFieldColumn(many, QStringLiteral("many"), QStringLiteral("id"), QStringLiteral("INTEGER"));
    ASSERT_TRUE(SetupGridColumns(grid, many));
    ASSERT_TRUE(runReport(run, c, many, grid)) << run.lastError().description.toStdString();
    EXPECT_EQ(grid.Rows(), 20001);
}

TEST_F(ReportCancel, CancelDuringTheFillKeepsTheRowsFilledSoFar)
{
    DbConnection c(s_db);
    ASSERT_TRUE(c.open());
    ClsDatAnz d;
    d.TableName = QStringLiteral("many");
    // With MaxRecs 0, rows come in the table's order (see the totals fixture), so the descending
    // sort is only applied after a complete fill.
    d.MaxRecs = 0;
    addFieldColumn(d, QStringLiteral("many"), QStringLiteral("id"), QStringLiteral("INTEGER"));
    ClsDatAnzSrt down;
    down.TblName = QStringLiteral("many");
    down.SrcName = QStringLiteral("id");
    down.SortTyp = 2;
    d.AddSrtInfo(0, down);
    GridTable grid;
    ReportRun run;
    ASSERT_TRUE(SetupGridColumns(grid, d));
    // Cancels on the first progress report that carries rows.
    QObject::connect(&run, &ReportRun::progress, [&](qint64 row, qint64) {
        if (row > 0)
            run.cancel();
    });
    ASSERT_TRUE(run.start(c, d, grid));
    run.waitForDone();
    EXPECT_TRUE(run.wasCancelled());
    // Interrupted, neither Complete nor Capped, and the count label marks it.
    EXPECT_EQ(run.runEnd(), RunEnd::Interrupted);
    EXPECT_TRUE(run.counts().countLabel.contains(QStringLiteral("中止")))
        << "partial rows never pass for a result";
    EXPECT_GT(grid.Rows(), 1);
    EXPECT_LT(grid.Rows(), 20001);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("1")) << "an interrupted fill is not sorted";
}

TEST(ReportErrors, ClosedConnectionAndBadStatement)
{
    DbConnection closed;
    ClsDatAnz d;
    d.TableName = QStringLiteral("nosuch");
    addFieldColumn(d, QStringLiteral("nosuch"), QStringLiteral("x"), QStringLiteral("STRING"));
    GridTable grid;
    ReportRun run;
    ASSERT_TRUE(SetupGridColumns(grid, d));
    // start fails at once on a connection that was never opened, sets error 3709, and that error
    // is shown as a warning.
    EXPECT_FALSE(run.start(closed, d, grid));
    EXPECT_EQ(run.lastError().number, 3709);
    EXPECT_EQ(RunErrorMessage(run.lastError()).message,
              QStringLiteral("まずデータベースにログインしてください。"));
    EXPECT_TRUE(RunErrorMessage(run.lastError()).warning);

    // A database without the table nosuch.
    DbConnection c(test::makeSqlite(QStringLiteral("empty"), [](QSqlQuery &q) {
        test::exec(q, QStringLiteral("CREATE TABLE a (x TEXT)"));
    }));
    ASSERT_TRUE(c.open());
    bool failed = false;
    // Connected once for both modes; the flag is reset in each pass.
    QObject::connect(&run, &ReportRun::failed, [&](const DbError &) { failed = true; });
    for (int mode : {1, 2}) {
        failed = false;
        d.Mode = qint16(mode);
        // Here start succeeds. The missing table only shows when the statement runs, through
        // waitForDone returning false and the failed signal.
        EXPECT_TRUE(run.start(c, d, grid));
        EXPECT_FALSE(run.waitForDone());
        EXPECT_TRUE(failed);
        const RunErrorText text = RunErrorMessage(run.lastError());
        EXPECT_FALSE(text.warning);
        EXPECT_TRUE(
            text.message.startsWith(QStringLiteral("次のエラーのため処理を続行することができません。\n")));
        EXPECT_TRUE(text.message.contains(QStringLiteral("nosuch"))) << text.message.toStdString();
    }
}

} // namespace

namespace
{

TEST(ReportPaging, TwoThousandAndOneRowsAtTwoThousandPerPageMakeTwoPages)
{
    // 2001 rows at 2000 per page make 2 pages, the second holding only id 2001.
    DbConnection c(salesDb(QStringLiteral("sales2001"), 2001));
    ASSERT_TRUE(c.open());
    ClsDatAnz def = salesDef(1, 2000);
    GridTable grid;
    ReportRun run;
    ASSERT_TRUE(SetupGridColumns(grid, def));
    ASSERT_TRUE(runReport(run, c, def, grid));
    EXPECT_EQ(run.pageCount(), 2);
    EXPECT_EQ(grid.Rows(), 2001);
    // The count label groups thousands.
    EXPECT_EQ(run.counts().countLabel, QStringLiteral("該当件数: 2,001"));
    EXPECT_EQ(run.counts().nextCaption, QStringLiteral("次の2000件>"));
    ASSERT_TRUE(run.movePage(ReportRun::PageMove::Next));
    ASSERT_TRUE(run.waitForDone());
    EXPECT_EQ(columnTexts(grid, 1), QStringList{QStringLiteral("2001")});
    EXPECT_EQ(run.counts().pageLabel, QStringLiteral("2/2 ページを表示"));
}

// The same statement, paging and totals against the PostgreSQL test server.
// Under a read limit the servers return the first rows in the report's
// order too: ids stored scrambled, sorted descending, limit 10. And
// "contains" on a number column runs with its wildcards.
TEST(ReportServers, ReadLimitKeepsTheFirstRowsInOrder)
{
    // connection is used by the checks. prepare, when not empty, is opened first to create the
    // database that connection names.
    struct Server {
        QString name, connection, prepare;
    };
    std::vector<Server> servers;
    const test::ServerInfo pg = test::postgresServer();
    // PostgreSQL uses the socket path when no host is given, and needs no prepare step.
    if (pg.available())
        servers.push_back(
            {QStringLiteral("PostgreSQL"),
             QStringLiteral(
                 "Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=postgres;User ID=%3;Password=%4")
                 .arg(pg.host.isEmpty() ? pg.socket : pg.host)
                 .arg(pg.port)
                 .arg(pg.user, pg.password),
             {}});
    const test::ServerInfo my = test::mariadbServer();
    if (my.available()) {
        // Only %1 to %4 are filled here. %5, the database, is filled twice below: orvalis_limit
        // for the checks and mysql for the connection that creates it.
        const QString tcp =
            QStringLiteral("Provider=MSDASQL.1;User ID=%1;Password=%2;Driver={MySQL ODBC 3.51 "
                           "Driver};Server=%3;Port=%4;Database=%5;Uid=%1;Pwd=%2")
                .arg(my.user, my.password, my.host)
                .arg(my.port);
        servers.push_back({QStringLiteral("MariaDB"), tcp.arg(QStringLiteral("orvalis_limit")),
                           tcp.arg(QStringLiteral("mysql"))});
    }
    if (servers.empty())
        GTEST_SKIP() << "no PostgreSQL or MariaDB test server (run through ./test.sh)";
    for (const Server &server : servers) {
        SCOPED_TRACE(server.name.toStdString());
        if (!server.prepare.isEmpty()) {
            DbConnection first(server.prepare);
            ASSERT_TRUE(first.open()) << first.lastError().description.toStdString();
            ASSERT_TRUE(QSqlQuery(first.database())
                            .exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS orvalis_limit")));
        }
        DbConnection c(server.connection);
        ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
        QSqlQuery q(c.database());
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE IF EXISTS limit_rows")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE limit_rows (id integer, amount integer)")));
        // (k × 17) % 45 + 1 for k = 0..44 is a permutation of 1..45, because 17 and 45 share no
        // factor. It starts 1, 18, 35, 7, so the stored order is scrambled.
        for (int k = 0; k < 45; ++k)
            ASSERT_TRUE(
                q.exec(QStringLiteral("INSERT INTO limit_rows VALUES (%1, %1)").arg((k * 17) % 45 + 1)));
        // Analysis with a sum on amount, and search with every row on one page; both under limit
        // 10.
        for (const auto &[mode, perPage] : {std::pair{2, 20}, std::pair{1, 0}}) {
            ClsDatAnz def;
            def.TableName = QStringLiteral("limit_rows");
            def.Mode = qint16(mode);
            def.RecsPerPage = perPage;
            def.MaxRecs = 10;
            addFieldColumn(def, def.TableName, QStringLiteral("id"), QStringLiteral("INTEGER"));
            addFieldColumn(def, def.TableName, QStringLiteral("amount"), QStringLiteral("INTEGER"))
                ->ToTalFlg = 1;
            ClsDatAnzSrt down;
            down.TblName = def.TableName;
            down.SrcName = QStringLiteral("id");
            down.SortTyp = 2;
            def.AddSrtInfo(0, down);
            GridTable grid;
            ReportRun run;
            ASSERT_TRUE(SetupGridColumns(grid, def));
            ASSERT_TRUE(runReport(run, c, def, grid)) << run.lastError().description.toStdString();
            // ids 45 down to 36: the first ten in descending order, not the first ten stored.
            QStringList newest = ids(36, 45);
            std::reverse(newest.begin(), newest.end());
            QStringList shown = columnTexts(grid, 1);
            if (mode == 2) {
                EXPECT_EQ(shown.takeLast(), QStringLiteral("【上限までの総計】"));
            }
            EXPECT_EQ(shown, newest) << "mode " << mode;
            EXPECT_TRUE(run.limitReached());
        }
        // "Contains" on a number column: ids with a 4 in them.
        ClsDatAnz contains;
        contains.TableName = QStringLiteral("limit_rows");
        contains.MaxRecs = 0;
        addFieldColumn(contains, contains.TableName, QStringLiteral("id"), QStringLiteral("INTEGER"));
        ClsDatAnzSel four;
        four.TblName = contains.TableName;
        four.SrcName = QStringLiteral("id");
        four.FldType = QStringLiteral("INTEGER");
        // SelKind 7 with "4": the expected ids are those containing the digit 4, so the number is
        // matched as text with wildcards around it.
        four.SelKind = 7;
        four.CurValue1 = QStringLiteral("4");
        contains.AddSelInfo(0, four);
        GridTable grid;
        ReportRun run;
        ASSERT_TRUE(SetupGridColumns(grid, contains));
        ASSERT_TRUE(runReport(run, c, contains, grid)) << run.lastError().description.toStdString();
        QStringList found = columnTexts(grid, 1);
        // Sorted as strings, so "4" comes after "34".
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, QStringList({"14", "24", "34", "4", "40", "41", "42", "43", "44", "45"}));
        q.exec(QStringLiteral("DROP TABLE limit_rows"));
    }
}

TEST(ReportPostgres, SearchPagesAndAnalysisTotals)
{
    const test::ServerInfo pg = test::postgresServer();
    if (!pg.available())
        GTEST_SKIP() << "no PostgreSQL test server (run through ./test.sh)";
    DbConnection c(
        QStringLiteral(
            "Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=postgres;User ID=%3;Password=%4")
            .arg(pg.host.isEmpty() ? pg.socket : pg.host)
            .arg(pg.port)
            .arg(pg.user, pg.password));
    ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
    {
        QSqlQuery q(c.database());
        // The same rows as salesDb: branch by i % 3, staff by parity, qty i % 7 + 1, amount i ×
        // 100.5, and day 2024-01-01 plus i % 28 days.
        for (const char *sql :
             {"DROP TABLE IF EXISTS sales",
              "CREATE TABLE sales (id integer, branch text, staff text, qty integer, "
              "amount numeric(12,2), day date)",
              "INSERT INTO sales SELECT i, CASE i % 3 WHEN 0 THEN '東京' WHEN 1 THEN '大阪' ELSE "
              "'名古屋' END, CASE WHEN i % 2 = 1 THEN '佐藤' ELSE '鈴木' END, i % 7 + 1, i * 100.5, "
              "DATE '2024-01-01' + (i % 28) FROM generate_series(1, 45) i"})
            ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
    }
    GridTable grid;
    ReportRun run;
    ClsDatAnz search = salesDef(1, 20);
    ASSERT_TRUE(SetupGridColumns(grid, search));
    ASSERT_TRUE(runReport(run, c, search, grid)) << run.lastError().description.toStdString();
    EXPECT_EQ(run.counts().pageLabel, QStringLiteral("1/3 ページを表示"));
    EXPECT_EQ(columnTexts(grid, 1), ids(1, 20));
    // The server's date type is formatted as in SQLite.
    EXPECT_EQ(grid.TextMatrix(1, 6), QStringLiteral("2024/01/02"));
    ASSERT_TRUE(run.movePage(ReportRun::PageMove::Last));
    ASSERT_TRUE(run.waitForDone());
    EXPECT_EQ(columnTexts(grid, 1), ids(41, 45));

    // The id key becomes a totalled branch key and amount gets a sum, so three branches give 1 +
    // 45 + 3 + 1 rows.
    ClsDatAnz analysis = salesDef(2, 20);
    analysis.ColInfo(5)->ToTalFlg = 1;
    analysis.SrtInfo(1)->SrcName = QStringLiteral("branch");
    analysis.SrtInfo(1)->Total = true;
    ASSERT_TRUE(runReport(run, c, analysis, grid)) << run.lastError().description.toStdString();
    EXPECT_EQ(run.totalCount(), 45);
    ASSERT_EQ(grid.Rows(), 1 + 45 + 3 + 1);
    EXPECT_EQ(grid.TextMatrix(grid.Rows() - 1, 1), QStringLiteral("【総計】"));
    // 100.5 × (1 + … + 45) = 100.5 × 1035 = 104017.5.
    EXPECT_DOUBLE_EQ(grid.value(grid.Rows() - 1, 5), 100.5 * 45 * 46 / 2);
    QSqlQuery(c.database()).exec(QStringLiteral("DROP TABLE sales"));
}

} // namespace
