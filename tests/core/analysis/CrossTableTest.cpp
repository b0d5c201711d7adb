#include "AnalysisTestSupport.h"

#include "analysis/CrossTable.h"
#include "definition/ClsCross.h"

#include <atomic>

using namespace orvalis;
using namespace orvalis::test;

namespace
{
ClsCross crossOf(const QString &rows, const QString &cols, const QString &value, const QString &rowDsp = {},
                 const QString &colDsp = {})
{
    ClsCross c;
    const QString t = QStringLiteral("T");
    c.GrpNam(0) = rows;
    c.GrpTbl(0) = t;
    c.GrpNam(1) = cols;
    c.GrpTbl(1) = t;
    c.ValNam = value;
    c.ValTbl = t;
    if (!rowDsp.isEmpty()) {
        c.DspNam(0) = rowDsp;
        c.DspTbl(0) = t;
    }
    if (!colDsp.isEmpty()) {
        c.DspNam(1) = colDsp;
        c.DspTbl(1) = t;
    }
    return c;
}
} // namespace

// Subtotal rows of a grouped report are left out, the last grid row is
// counted, numeric keys sort by value (9 before 10) and the totals add up.
TEST(CrossTable, SumsDataRowsOnlyWithTotalsAndNumericKeyOrder)
{
    ClsDatAnz def = salesDefinition();
    GridTable grid =
        reportGrid(def, {
                            {QStringLiteral("札幌"), QStringLiteral("10"), QStringLiteral("a"), 100.0, 1.0},
                            {QStringLiteral("札幌"), QStringLiteral("9"), QStringLiteral("a"), 50.0, 1.0},
                            {QStringLiteral("東京"), QStringLiteral("10"), QStringLiteral("b"), 7.0, 1.0},
                            {QStringLiteral("東京"), QStringLiteral("9"), QStringLiteral("b"), 3.0, 1.0},
                        });
    // Per-branch subtotals and a grand total, as analysis mode adds them.
    grid.Subtotal(GridTable::Sum, -1, 4, QStringLiteral("#,###"));
    grid.Subtotal(GridTable::Sum, 1, 4, QStringLiteral("#,###"));
    ASSERT_GT(grid.Rows(), 5);
    ASSERT_TRUE(grid.isTotalRow(grid.Rows() - 1) || grid.isTotalRow(1));

    CrossTable cross;
    ASSERT_TRUE(cross.build(grid, def,
                            crossOf(QStringLiteral("支店"), QStringLiteral("月"), QStringLiteral("金額"))));
    EXPECT_EQ(cross.dataRows, 4);
    EXPECT_EQ(shownRows(cross.table), (QStringList{
                                          QStringLiteral("支店|9|10|計"),
                                          QStringLiteral("札幌|50|100|150"),
                                          QStringLiteral("東京|3|7|10"),
                                          QStringLiteral("計|53|107|160"),
                                      }));
    EXPECT_EQ(cross.title, QStringLiteral("月 支店別 金額集計表"));
    EXPECT_EQ(cross.table.ColKey(3), QStringLiteral("9"));
    EXPECT_EQ(cross.table.rowData(2).toString(), QStringLiteral("東京"));
    EXPECT_EQ(cross.table.rowBackColor(3), CrossTable::kTotalBack);
    // The "計" column is coloured as the "計" row is; value cells are not.
    for (int row = 1; row <= 2; ++row) {
        EXPECT_EQ(cross.table.cellBackColor(row, 5), CrossTable::kTotalBack) << row;
        EXPECT_EQ(cross.table.cellBackColor(row, 4), GridTable::kDefaultColor) << row;
        EXPECT_EQ(cross.table.rowBackColor(row), GridTable::kDefaultColor) << row;
    }

    // The last row of a grid without total rows counts as well.
    GridTable plain = reportGrid(def, {{QStringLiteral("A"), QStringLiteral("1"), QString(), 5.0, 1.0},
                                       {QStringLiteral("B"), QStringLiteral("1"), QString(), 6.0, 1.0}});
    ASSERT_TRUE(cross.build(plain, def,
                            crossOf(QStringLiteral("支店"), QStringLiteral("月"), QStringLiteral("金額"))));
    EXPECT_EQ(cross.grandTotal().toPlainText(), QStringLiteral("11"));
}

// The sum is kept exactly and formatted once: 1.4 three times is 4.2, shown
// as the format rounds 4.2; a text that is no number adds 0; numbers written
// as text (with grouping) are read.
TEST(CrossTable, ExactSumsFormattedOnce)
{
    struct Case {
        const char *format;
        const char *cell;
        const char *total;
    };
    const Case cases[] = {
        {"#,###", "4", "1,004"},
        {"#,##0.0", "4.2", "1,004.2"},
        {"", "4.2", "1004.2"},
    };
    for (const Case &c : cases) {
        ClsDatAnz def = salesDefinition();
        def.ColInfo(QStringLiteral("T.金額"))->FormatString = QString::fromUtf8(c.format);
        GridTable grid = reportGrid(
            def, {
                     {QStringLiteral("A"), QStringLiteral("1"), QString(), 1.4, 0.0},
                     {QStringLiteral("A"), QStringLiteral("1"), QString(), 1.4, 0.0},
                     {QStringLiteral("A"), QStringLiteral("1"), QString(), 1.4, 0.0},
                     {QStringLiteral("A"), QStringLiteral("2"), QString(), QStringLiteral("なし"), 0.0},
                     {QStringLiteral("A"), QStringLiteral("2"), QString(), QStringLiteral("1,000"), 0.0},
                 });
        CrossTable cross;
        ASSERT_TRUE(cross.build(
            grid, def, crossOf(QStringLiteral("支店"), QStringLiteral("月"), QStringLiteral("金額"))));
        SCOPED_TRACE(c.format);
        EXPECT_EQ(cross.cell(0, 0).toPlainText(), QStringLiteral("4.2"));
        EXPECT_EQ(cross.table.TextMatrix(1, 3), QString::fromUtf8(c.cell));
        EXPECT_EQ(cross.table.TextMatrix(2, 5), QString::fromUtf8(c.total));
        EXPECT_DOUBLE_EQ(cross.table.value(2, 5), 1004.2);
        EXPECT_TRUE(cross.notice().isEmpty());
    }
}

// Every value adds with every decimal it has and the sum is formatted once:
// 10,000 rows of 0.12345 are 1,234.5 (not 1,234 from values rounded to four
// places first), 10,000 of 0.00004 are 0.4 (not 0), mixed signs cancel to
// the last decimal; a sum too wide for 128 bits (10^30 and 10^-10 in one
// cell) shows "範囲外".
TEST(CrossTable, SumsKeepEveryDecimal)
{
    ClsDatAnz def = salesDefinition();
    def.ColInfo(QStringLiteral("T.金額"))->FormatString = QStringLiteral("#,##0.000000");
    GridTable grid;
    ASSERT_TRUE(SetupGridColumns(grid, def));
    grid.setFormatter(ReportCellFormat);
    const auto add = [&grid](const char *branch, const char *month, double value, int times) {
        for (int i = 0; i < times; ++i) {
            const int r = grid.addRow();
            grid.setTextMatrix(r, 1, QString::fromUtf8(branch));
            grid.setTextMatrix(r, 2, QString::fromUtf8(month));
            grid.setValue(r, 4, value);
        }
    };
    add("A", "1", 0.12345, 10000);
    add("A", "2", 0.00004, 10000);
    add("B", "1", 0.000001, 1);
    add("B", "1", 123456.789012, 1);
    add("B", "1", -0.000001, 1);
    add("B", "2", -0.12345, 3);
    CrossTable cross;
    ASSERT_TRUE(cross.build(grid, def,
                            crossOf(QStringLiteral("支店"), QStringLiteral("月"), QStringLiteral("金額"))));
    EXPECT_EQ(shownRows(cross.table), (QStringList{
                                          QStringLiteral("支店|1|2|計"),
                                          QStringLiteral("A|1,234.500000|0.400000|1,234.900000"),
                                          QStringLiteral("B|123,456.789012|-0.370350|123,456.418662"),
                                          QStringLiteral("計|124,691.289012|0.029650|124,691.318662"),
                                      }));
    EXPECT_EQ(cross.grandTotal().toPlainText(), QStringLiteral("124691.318662"));
    EXPECT_TRUE(cross.notice().isEmpty());

    add("C", "1", 1e30, 1);
    add("C", "1", 1e-10, 1);
    ASSERT_TRUE(cross.build(grid, def,
                            crossOf(QStringLiteral("支店"), QStringLiteral("月"), QStringLiteral("金額"))));
    EXPECT_EQ(cross.table.TextMatrix(3, 3), QStringLiteral("範囲外"));
    EXPECT_EQ(cross.table.TextMatrix(4, 5), QStringLiteral("範囲外"));
    EXPECT_EQ(cross.outOfRange, 1);
}

// Display-with columns: the vertical one fills column 2 (text of the first
// row of its key), the horizontal one turns the header of key K into K:D;
// the title names the display-with columns.
TEST(CrossTable, DisplayWithColumnsAndTitle)
{
    ClsDatAnz def = salesDefinition();
    GridTable grid =
        reportGrid(def, {
                            {QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("佐藤"), 1.0, 10.0},
                            {QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("鈴木"), 2.0, 20.0},
                            {QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("高橋"), 4.0, 10.0},
                        });
    CrossTable cross;
    ASSERT_TRUE(cross.build(grid, def,
                            crossOf(QStringLiteral("支店"), QStringLiteral("月"), QStringLiteral("金額"),
                                    QStringLiteral("担当"), QStringLiteral("数量"))));
    EXPECT_EQ(shownRows(cross.table), (QStringList{
                                          QStringLiteral("支店|担当|1:10|2:20|計"),
                                          QStringLiteral("A|佐藤|1|2|3"),
                                          QStringLiteral("B|高橋|4||4"),
                                          QStringLiteral("計||5|2|7"),
                                      }));
    EXPECT_EQ(cross.title, QStringLiteral("数量 担当別 金額集計表"));
    EXPECT_FALSE(cross.cellFilled(1, 1));
}

// An empty report gives the header and the total row and column only; a
// setting whose value column the report no longer has is refused; a value
// beyond what an exact sum holds is left out and reported, and every sum
// that lacks it (the cell, its row and column totals, the grand total)
// shows "範囲外", never a number short of that value.
TEST(CrossTable, EmptyReportMissingColumnAndOutOfRange)
{
    ClsDatAnz def = salesDefinition();
    GridTable empty = reportGrid(def, {});
    CrossTable cross;
    ASSERT_TRUE(cross.build(empty, def,
                            crossOf(QStringLiteral("支店"), QStringLiteral("月"), QStringLiteral("金額"))));
    EXPECT_EQ(shownRows(cross.table), (QStringList{QStringLiteral("支店|計"), QStringLiteral("計|")}));

    EXPECT_FALSE(cross.build(
        empty, def, crossOf(QStringLiteral("支店"), QStringLiteral("月"), QStringLiteral("削除済"))));
    EXPECT_FALSE(cross.error.isEmpty());

    GridTable huge = reportGrid(def, {{QStringLiteral("A"), QStringLiteral("1"), QString(), 1e40, 0.0},
                                      {QStringLiteral("A"), QStringLiteral("1"), QString(), 2.5, 0.0},
                                      {QStringLiteral("B"), QStringLiteral("2"), QString(), 4.0, 0.0},
                                      {QStringLiteral("C"), QStringLiteral("2"), QString(), -1e40, 0.0}});
    ASSERT_TRUE(cross.build(huge, def,
                            crossOf(QStringLiteral("支店"), QStringLiteral("月"), QStringLiteral("金額"))));
    EXPECT_EQ(cross.outOfRange, 2);
    EXPECT_EQ(shownRows(cross.table), (QStringList{
                                          QStringLiteral("支店|1|2|計"),
                                          QStringLiteral("A|範囲外||範囲外"),
                                          QStringLiteral("B||4|4"),
                                          QStringLiteral("C||範囲外|範囲外"),
                                          QStringLiteral("計|範囲外|範囲外|範囲外"),
                                      }));
    EXPECT_TRUE(cross.notice().contains(QStringLiteral("2 件"))) << cross.notice().toStdString();
    EXPECT_TRUE(cross.notice().contains(QStringLiteral("範囲外")));
}

// The clipboard text keeps one line per table row and one field per cell:
// a key holding a tab or a line break is cleaned as the report's copy
// cleans it.
TEST(CrossTable, CopyTextKeepsEachCellInItsField)
{
    ClsDatAnz def = salesDefinition();
    GridTable grid = reportGrid(def, {{QStringLiteral("A\tB"), QStringLiteral("1"), QString(), 1.0, 0.0},
                                      {QStringLiteral("C\r\nD"), QStringLiteral("1"), QString(), 2.0, 0.0}});
    CrossTable cross;
    ASSERT_TRUE(cross.build(grid, def,
                            crossOf(QStringLiteral("支店"), QStringLiteral("月"), QStringLiteral("金額"))));
    EXPECT_EQ(analysisCopyText(cross.table),
              QStringLiteral("支店\t1\t計\t\r\nA B\t1\t1\t\r\nC_D\t2\t2\t\r\n計\t3\t3\t\r\n"));
}

// Sums beyond the range of one cell stay exact: the sum is 128-bit.
TEST(CrossTable, SumsBeyondTheCellRangeStayExact)
{
    ExactSum s;
    const qint64 max = std::numeric_limits<qint64>::max();
    EXPECT_TRUE(s.add({max, 4}));
    EXPECT_TRUE(s.add({max, 4}));
    EXPECT_TRUE(s.add({1, 4}));
    EXPECT_EQ(s.toPlainText(), QStringLiteral("1844674407370955.1615"));
    EXPECT_EQ(s.formatted(QStringLiteral("#,###")), QStringLiteral("1,844,674,407,370,955"));
    ExactSum n;
    EXPECT_TRUE(n.add({-15, 4}));
    EXPECT_EQ(n.toPlainText(), QStringLiteral("-0.0015"));
    // Scales align: 0.5 + 0.000001 + -2 is -1.499999.
    ExactSum mixed;
    EXPECT_TRUE(mixed.add({5, 1}));
    EXPECT_TRUE(mixed.add({1, 6}));
    EXPECT_TRUE(mixed.add(ExactSum::whole(-2)));
    EXPECT_EQ(mixed.toPlainText(), QStringLiteral("-1.499999"));
}

// A build told to stop gives up with the cancel text; one that goes on
// reports its progress from the first row and counts only the data rows.
TEST(CrossTable, StoppedBuildGivesUpAndARunningOneReportsProgress)
{
    ClsDatAnz def = salesDefinition();
    GridTable grid = reportGrid(def, {
                                         {QStringLiteral("札幌"), QStringLiteral("9"), QString(), 5.0, 1.0},
                                         {QStringLiteral("東京"), QStringLiteral("9"), QString(), 7.0, 1.0},
                                     });
    grid.Subtotal(GridTable::Sum, -1, 4, QStringLiteral("#,###"));
    const ClsCross setting = crossOf(QStringLiteral("支店"), QStringLiteral("月"), QStringLiteral("金額"));
    std::atomic<bool> stop{true};
    QList<int> seen;
    BuildControl control{[&seen](int percent) { seen << percent; }, &stop};

    CrossTable stopped;
    EXPECT_FALSE(stopped.build(grid, def, setting, 90, &control));
    EXPECT_EQ(stopped.error, analysisCancelledText());
    EXPECT_TRUE(seen.isEmpty());

    stop = false;
    CrossTable built;
    ASSERT_TRUE(built.build(grid, def, setting, 90, &control));
    EXPECT_EQ(seen, QList<int>{0});
    EXPECT_EQ(built.dataRows, 2);
}
