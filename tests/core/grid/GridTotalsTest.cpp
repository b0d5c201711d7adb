// Total rows: functions, two grouping levels, captions, colours, outline.
#include "report/GridTable.h"

#include <gtest/gtest.h>

#include <cmath>

using orvalis::GridTable;

namespace
{

// These are the row colours for each total level; the tests compare rowBackColor and rowForeColor
// against them.
const QRgb kYellow = qRgb(255, 255, 0), kBlue = qRgb(0, 0, 255), kLightGreen = qRgb(192, 255, 192),
           kBlack = qRgb(0, 0, 0), kTooltip = qRgb(255, 255, 225);

// 地域 | 店 | 売上 (number; empty where nan)
GridTable salesGrid()
{
    // The five sales rows are sorted by region, then shop. The NaN marks the 大阪 C row, whose sales
    // cell gets neither text nor value.
    const QList<std::tuple<const char *, const char *, double>> rows = {
        {"東京", "A", 100}, {"東京", "A", 200}, {"東京", "B", 50}, {"大阪", "A", 10}, {"大阪", "C", NAN}};
    GridTable g;
    g.setCols(4);
    g.setRows(static_cast<int>(rows.size()) + 1);
    g.setTextMatrix(0, 1, u"地域");
    g.setTextMatrix(0, 2, u"店");
    g.setTextMatrix(0, 3, u"売上");
    for (int i = 0; i < rows.size(); ++i) {
        g.setTextMatrix(i + 1, 1, QString::fromUtf8(std::get<0>(rows[i])));
        g.setTextMatrix(i + 1, 2, QString::fromUtf8(std::get<1>(rows[i])));
        const double v = std::get<2>(rows[i]);
        if (!std::isnan(v))
            g.setCell(i + 1, 3, QString::number(v), v);
    }
    return g;
}

// The report window's order: the grand total, then one level per sort key.
void totalsAsTheReportDoes(GridTable &g)
{
    // Each Subtotal call adds one level. -1 adds a single grand total at the end, 1 a row after
    // each run of equal column 1 texts, and 2 a row after each run in column 2. The caption "%s"
    // takes the group's own text.
    g.Subtotal(GridTable::Sum, -1, 3, QStringLiteral("#,##0"), kYellow, kBlue, QStringLiteral("【総計】"));
    g.Subtotal(GridTable::Sum, 1, 3, QStringLiteral("#,##0"), kLightGreen, kBlue, QStringLiteral("%s"));
    g.Subtotal(GridTable::Sum, 2, 3, QStringLiteral("#,##0"), kTooltip, kBlack, QStringLiteral("%s"));
}

} // namespace

TEST(GridTotals, TwoLevelsWithCaptionsColoursAndAGrandTotal)
{
    GridTable g = salesGrid();
    totalsAsTheReportDoes(g);
    struct Row {
        int level; // -1 data
        const char *c1, *c2, *c3;
    };
    // Each level-2 row follows its shop run, each level-1 row follows its region after the level-2
    // rows, and the grand total comes last. A total row leaves the other grouping column empty.
    const QList<Row> expected = {
        {-1, "東京", "A", "100"}, {-1, "東京", "A", "200"}, {2, "", "A", "300"},
        {-1, "東京", "B", "50"},  {2, "", "B", "50"},       {1, "東京", "", "350"},
        {-1, "大阪", "A", "10"},  {2, "", "A", "10"},       {-1, "大阪", "C", ""},
        {2, "", "C", ""},         {1, "大阪", "", "10"},    {0, "【総計】", "", "360"},
    };
    ASSERT_EQ(g.Rows(), expected.size() + 1);
    for (int i = 0; i < expected.size(); ++i) {
        const int r = i + 1;
        const Row &e = expected[i];
        EXPECT_EQ(g.rowLevel(r), e.level) << r;
        EXPECT_EQ(g.isTotalRow(r), e.level >= 0) << r;
        EXPECT_EQ(g.TextMatrix(r, 1), QString::fromUtf8(e.c1)) << r;
        EXPECT_EQ(g.TextMatrix(r, 2), QString::fromUtf8(e.c2)) << r;
        EXPECT_EQ(g.TextMatrix(r, 3), QString::fromUtf8(e.c3)) << r;
        // Data rows are expected to have row colours of 0.
        const QRgb back = e.level == 0 ? kYellow : e.level == 1 ? kLightGreen : e.level == 2 ? kTooltip : 0;
        const QRgb fore = e.level == 0 || e.level == 1 ? kBlue : e.level == 2 ? kBlack : 0;
        EXPECT_EQ(g.rowBackColor(r), back) << r;
        EXPECT_EQ(g.rowForeColor(r), fore) << r;
    }
    // A group without numbers has an empty total, not 0, and no number.
    EXPECT_FALSE(g.hasValue(10, 3));
    EXPECT_DOUBLE_EQ(g.value(12, 3), 360);
    // maxTotalLevel is the deepest level present: 2 here, and -1 once no totals remain.
    EXPECT_EQ(g.maxTotalLevel(), 2);

    // Function 1 removes every total row and leaves the data as it was.
    g.Subtotal(GridTable::ClearTotals);
    // Six rows remain: the header plus the five data rows.
    EXPECT_EQ(g.Rows(), 6);
    EXPECT_EQ(g.maxTotalLevel(), -1);
    EXPECT_EQ(g.TextMatrix(5, 2), QStringLiteral("C"));
    EXPECT_EQ(g.TextMatrix(0, 3), QStringLiteral("売上"));
}

TEST(GridTotals, FunctionsOverTheNumbersOfEachGroup)
{
    // Group x: 2 4 4 4 5 5 7 9 (sum 40, sample sd sqrt(32/7)); group y: one 10;
    // group z: no numbers at all.
    GridTable g;
    g.setCols(3);
    const QList<std::pair<const char *, double>> rows = {{"x", 2}, {"x", 4}, {"x", 4}, {"x", 4},  {"x", 5},
                                                         {"x", 5}, {"x", 7}, {"x", 9}, {"y", 10}, {"z", NAN}};
    g.setRows(static_cast<int>(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        g.setTextMatrix(i + 1, 1, QString::fromUtf8(rows[i].first));
        if (!std::isnan(rows[i].second))
            g.setCell(i + 1, 2, QStringLiteral("shown %1").arg(rows[i].second), rows[i].second);
        else
            g.setTextMatrix(i + 1, 2, u"999"); // a text that is not a number behind the cell
    }
    struct Case {
        int fn;
        double x, y; // NaN = empty cell
    };
    // For x the mean is 5 and the squared deviations are 9+1+1+1+0+0+4+16 = 32, giving sqrt(32 /
    // 7). Percent is the group's share of all numbers in the column: 40 of 50 is 80 and 10 of 50
    // is 20.
    const QList<Case> cases = {
        {GridTable::Sum, 40, 10},
        {GridTable::Percent, 80, 20},
        {GridTable::Average, 5, 10},
        {GridTable::Max, 9, 10},
        {GridTable::Min, 2, 10},
        {GridTable::StdDev, std::sqrt(32.0 / 7.0), NAN}, // one number: no sample deviation
    };
    for (const Case &c : cases) {
        // Totals are cleared first, so each case starts from the ten data rows and the total rows
        // land at the same row numbers.
        g.Subtotal(GridTable::ClearTotals);
        g.Subtotal(c.fn, 1, 2, QStringLiteral("#,##0.00"), 0, 0, QStringLiteral("%s計"));
        // Rows: 8 x, total, y, total, z, total.
        ASSERT_EQ(g.Rows(), 14) << c.fn;
        EXPECT_EQ(g.TextMatrix(9, 1), QStringLiteral("x計"));
        // The shown text "shown n" plays no part: the total comes from the numbers behind the
        // cells.
        EXPECT_NEAR(g.value(9, 2), c.x, 1e-12) << c.fn;
        if (std::isnan(c.y)) {
            EXPECT_FALSE(g.hasValue(11, 2)) << c.fn;
            EXPECT_EQ(g.TextMatrix(11, 2), QString()) << c.fn;
        } else {
            EXPECT_NEAR(g.value(11, 2), c.y, 1e-12) << c.fn;
        }
        // Group z has only the text "999" and no number, so its total is empty for every function.
        EXPECT_EQ(g.TextMatrix(13, 1), QStringLiteral("z計"));
        EXPECT_EQ(g.TextMatrix(13, 2), QString()) << c.fn;
        EXPECT_FALSE(g.hasValue(13, 2)) << c.fn;
    }
    // The total's text comes from the formatter with the format given.
    g.Subtotal(GridTable::ClearTotals);
    g.Subtotal(GridTable::Average, 1, 2, QStringLiteral("#,##0.00"), 0, 0, QStringLiteral("%s"));
    // With no formatter set, "#,##0.00" renders the average 5 as "5.00".
    EXPECT_EQ(g.TextMatrix(9, 2), QStringLiteral("5.00"));
    g.Subtotal(GridTable::ClearTotals);
    g.setFormatter([](double v, const QString &f) { return QStringLiteral("[%1|%2]").arg(v).arg(f); });
    // The formatter receives the grand total 50 (40 + 10) and the format string as given.
    g.Subtotal(GridTable::Sum, -1, 2, QStringLiteral("#,###"), 0, 0, QStringLiteral("total"));
    EXPECT_EQ(g.TextMatrix(g.Rows() - 1, 2), QStringLiteral("[50|#,###]"));
}

TEST(GridTotals, MoreTotalColumnsShareTheTotalRowsOfTheirLevel)
{
    GridTable g = salesGrid();
    // A fifth column is added, and column 4 holds each row's number, 1..5.
    g.setCols(5);
    for (int r = 1; r < g.Rows(); ++r)
        g.setCell(r, 4, QString::number(r), r);
    g.Subtotal(GridTable::Sum, -1, 3, {}, kYellow, kBlue, QStringLiteral("【総計】"));
    // A second total column at a level already present fills the existing total rows rather than
    // adding new ones.
    g.Subtotal(GridTable::Max, -1, 4, {}, kYellow, kBlue, QStringLiteral("【総計】"));
    g.Subtotal(GridTable::Sum, 1, 3, {}, kLightGreen, kBlue, QStringLiteral("%s"));
    g.Subtotal(GridTable::Max, 1, 4, {}, kLightGreen, kBlue, QStringLiteral("%s"));
    // 5 data rows, 2 group totals, 1 grand total.
    ASSERT_EQ(g.Rows(), 9);
    EXPECT_EQ(g.TextMatrix(4, 1), QStringLiteral("東京"));
    EXPECT_EQ(g.TextMatrix(4, 3), QStringLiteral("350"));
    // 東京 spans rows 1..3, so Max over column 4 is 3. 大阪's data keeps its values 4 and 5, giving 5
    // in its total at row 7 and in the grand total.
    EXPECT_EQ(g.TextMatrix(4, 4), QStringLiteral("3"));
    EXPECT_EQ(g.TextMatrix(7, 4), QStringLiteral("5"));
    EXPECT_EQ(g.TextMatrix(8, 1), QStringLiteral("【総計】"));
    EXPECT_EQ(g.TextMatrix(8, 4), QStringLiteral("5"));
}

TEST(GridTotals, SeveralColumnsAtOnceAsOneCallPerColumn)
{
    // Two grouping levels over enough rows that the total rows are inserted
    // between whole groups; every function, one column each, some numbers
    // missing and a group without any.
    const int rows = 70000;
    // Subtotals with a list of columns must give the same grid as one Subtotal call per column at
    // each level.
    const std::vector<GridTable::TotalColumn> columns = {{GridTable::Sum, 3, QStringLiteral("#,##0")},
                                                         {GridTable::Percent, 4, QStringLiteral("#,##0.00")},
                                                         {GridTable::Average, 5, {}},
                                                         {GridTable::Max, 6, {}},
                                                         {GridTable::Min, 7, {}},
                                                         {GridTable::StdDev, 8, QStringLiteral("#,##0.00")}};
    auto make = [&] {
        GridTable g;
        g.setCols(9);
        g.setRows(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            // Outer groups have 1400 rows and inner groups 70, making 50 outer and 1000 inner
            // groups. Zero padding keeps text order equal to number order.
            const int group = (r - 1) / 1400, inner = (r - 1) / 70;
            g.setTextMatrix(r, 1, QStringLiteral("G%1").arg(group, 3, 10, QLatin1Char('0')));
            g.setTextMatrix(r, 2, QStringLiteral("I%1").arg(inner, 4, 10, QLatin1Char('0')));
            for (int c = 3; c <= 8; ++c) {
                // Values fall in -300..712. Rows with r divisible by 11, and all of inner group 5,
                // get no number.
                const double v = double((r * (c + 7)) % 1013) - 300;
                if (r % 11 != 0 && inner != 5)
                    g.setCell(r, c, QString::number(v), v);
            }
        }
        return g;
    };
    GridTable once = make(), apart = make();
    const QStringList captions = {QStringLiteral("【総計】"), QStringLiteral("%s"), QStringLiteral("%s")};
    const QList<QRgb> backs = {kYellow, kLightGreen, kTooltip};
    for (int level = 0; level < 3; ++level) {
        const int group = level == 0 ? -1 : level;
        // Both grids get the same levels in the same order: the grand total, then column 1, then
        // column 2.
        once.Subtotals(group, columns, backs[level], kBlue, captions[level]);
        for (const auto &t : columns)
            apart.Subtotal(t.fn, group, t.col, t.format, backs[level], kBlue, captions[level]);
    }
    // 70 data rows per inner group, 20 inner groups per outer one: 1000
    // inner totals, 50 outer, 1 grand.
    ASSERT_EQ(once.Rows(), rows + 1000 + 50 + 1 + 1);
    ASSERT_EQ(once.Rows(), apart.Rows());
    for (int r = 1; r < once.Rows(); ++r) {
        ASSERT_EQ(once.rowLevel(r), apart.rowLevel(r)) << r;
        ASSERT_EQ(once.rowBackColor(r), apart.rowBackColor(r)) << r;
        for (int c = 1; c <= 8; ++c) {
            ASSERT_EQ(once.TextMatrix(r, c), apart.TextMatrix(r, c)) << r << ", " << c;
            ASSERT_EQ(once.hasValue(r, c), apart.hasValue(r, c)) << r << ", " << c;
        }
    }
    // The first inner group, checked by hand: rows 1..70, r % 11 == 0 missing.
    double sum = 0;
    // Inner group 0 is rows 1..70, and column 3 uses r * (3 + 7), as in the setup.
    for (int r = 1; r <= 70; ++r)
        if (r % 11 != 0)
            sum += double((r * 10) % 1013) - 300;
    EXPECT_TRUE(once.isTotalRow(71));
    EXPECT_EQ(once.TextMatrix(71, 2), QStringLiteral("I0000"));
    EXPECT_DOUBLE_EQ(once.value(71, 3), sum);
    // The inner group without numbers has empty totals.
    const int empty = 5 * 71 + 71;
    // Each inner group takes 71 rows with its total, so group 5's total is at 6 * 71 = 426. No
    // outer total falls before it, since an outer group spans 20 inner groups.
    EXPECT_EQ(once.TextMatrix(empty, 2), QStringLiteral("I0005"));
    EXPECT_FALSE(once.hasValue(empty, 3));
    EXPECT_EQ(once.TextMatrix(once.Rows() - 1, 1), QStringLiteral("【総計】"));
}

TEST(GridTotals, OutlineCollapsesToALevel)
{
    GridTable g = salesGrid();
    totalsAsTheReportDoes(g);
    auto visible = [&] {
        QList<int> rows;
        for (int r = 1; r < g.Rows(); ++r)
            if (g.rowVisible(r))
                rows << r;
        return rows;
    };
    const QList<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(visible(), all);
    // Level 0 shows only the grand total, level 1 adds the region totals at rows 6 and 11, and
    // level 2 adds the shop totals. Level 3, beyond maxTotalLevel 2, shows every row, as does -1.
    g.setOutlineLevel(0);
    EXPECT_EQ(visible(), QList<int>({12}));
    g.setOutlineLevel(1);
    EXPECT_EQ(visible(), QList<int>({6, 11, 12}));
    g.setOutlineLevel(2);
    EXPECT_EQ(visible(), QList<int>({3, 5, 6, 8, 10, 11, 12}));
    g.setOutlineLevel(3);
    EXPECT_EQ(visible(), all);
    g.setOutlineLevel(1);
    g.setOutlineLevel(-1);
    EXPECT_EQ(visible(), all);
    // The outline does not touch rows the user hid.
    g.setRowHidden(1, true);
    g.setOutlineLevel(1);
    g.setOutlineLevel(-1);
    EXPECT_TRUE(g.rowHidden(1));
    EXPECT_FALSE(g.rowVisible(1));
}
