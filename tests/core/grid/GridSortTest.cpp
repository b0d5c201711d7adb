// Stable sorting of rows 1..last by one column.
#include "report/GridTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using orvalis::GridTable;
using Order = GridTable::SortOrder;

namespace
{

// Column 1: the texts given, column 2: the original position (1-based).
GridTable gridOf(const QStringList &texts, bool withValues = false)
{
    // Row 0 is the header and column 0 stays empty, so the texts go into rows 1..n of column 1.
    // With withValues set, a text that parses as a double also gets that number behind the cell,
    // so "-1.5" stores -1.5.
    GridTable g;
    g.setCols(3);
    g.setRows(static_cast<int>(texts.size()) + 1);
    for (int i = 0; i < texts.size(); ++i) {
        bool ok = false;
        const double v = texts[i].toDouble(&ok);
        if (withValues && ok)
            g.setCell(i + 1, 1, texts[i], v);
        else
            g.setTextMatrix(i + 1, 1, texts[i]);
        // The original position is kept as text in column 2, so stability checks can see where
        // each row came from after sorting.
        g.setTextMatrix(i + 1, 2, QString::number(i + 1));
    }
    return g;
}

QStringList column(const GridTable &g, int col)
{
    QStringList out;
    // The loop starts at 1, so the header row is never part of the compared list.
    for (int r = 1; r < g.Rows(); ++r)
        out << g.TextMatrix(r, col);
    return out;
}

} // namespace

TEST(GridSort, OrdersByKind)
{
    struct Case {
        const char *name;
        QStringList input;
        Order order;
        bool values;
        QStringList expected;
    };
    // The string orders compare by code unit and by case: "A" (0x41) sorts before "a" (0x61), and
    // "10" before "9" because '1' comes before '9'.
    const QList<Case> cases = {
        {"numbers by value, not as text",
         {"10", "9", "100", "-1.5"},
         Order::GenericAscending,
         true,
         {"-1.5", "9", "10", "100"}},
        {"number texts without values still by value",
         {"1,000", "20", "3"},
         Order::GenericAscending,
         false,
         {"3", "20", "1,000"}},
        {"empty first, numbers, then texts",
         {"b", "2", "", "A", "1"},
         Order::GenericAscending,
         true,
         {"", "1", "2", "A", "b"}},
        {"generic descending",
         {"b", "2", "", "A", "1"},
         Order::GenericDescending,
         true,
         {"b", "A", "2", "1", ""}},
        {"case-sensitive text: upper before lower",
         {"b", "a", "B", "A"},
         Order::StringAscending,
         false,
         {"A", "B", "a", "b"}},
        {"text order puts 10 before 9", {"9", "10", "8"}, Order::StringAscending, true, {"10", "8", "9"}},
        {"text descending", {"あ", "い", "ア"}, Order::StringDescending, false, {"ア", "い", "あ"}},
    };
    for (const Case &c : cases) {
        // Each case builds a fresh grid, so one sort never changes the next case's input.
        GridTable g = gridOf(c.input, c.values);
        g.sortRows(1, c.order);
        EXPECT_EQ(column(g, 1), c.expected) << c.name;
    }
}

TEST(GridSort, EqualKeysKeepTheirOrderInBothDirections)
{
    for (Order order : {Order::GenericAscending, Order::GenericDescending, Order::StringAscending,
                        Order::StringDescending}) {
        // Three of the six rows are exactly "x", at positions 1, 3 and 6. Every order must leave
        // them in input order, which a descending sort made by reversing a stable ascending one
        // would not do (it gives 6, 3, 1).
        GridTable g = gridOf({"x", "Y", "x", "X", "y", "x"});
        g.sortRows(1, order);
        QStringList xs;
        for (int r = 1; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 1) == QLatin1String("x"))
                xs << g.TextMatrix(r, 2);
        EXPECT_EQ(xs, QStringList({"1", "3", "6"})) << int(order);
    }
    // Generic text order ignores case: "x" and "X" are equal keys.
    GridTable g = gridOf({"x", "Y", "X", "x"});
    // With "x" and "X" equal, rows 1, 3 and 4 (x, X, x) come first in input order, then row 2
    // ("Y").
    g.sortRows(1, Order::GenericAscending);
    EXPECT_EQ(column(g, 2), QStringList({"1", "3", "4", "2"}));
}

TEST(GridSort, TwoKeysByLastKeyFirst)
{
    // Key A ascending, key B descending: sort by B, then by A.
    GridTable g;
    g.setCols(4);
    const QList<std::tuple<const char *, int, int>> rows = {{"東京", 1, 1}, {"大阪", 5, 2}, {"東京", 3, 3},
                                                            {"大阪", 5, 4}, {"東京", 1, 5}, {"名古屋", 2, 6}};
    g.setRows(static_cast<int>(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        g.setTextMatrix(i + 1, 1, QString::fromUtf8(std::get<0>(rows[i])));
        g.setCell(i + 1, 2, QString::number(std::get<1>(rows[i])), std::get<1>(rows[i]));
        g.setTextMatrix(i + 1, 3, QString::number(std::get<2>(rows[i])));
    }
    g.setTextMatrix(0, 1, u"A");
    // sortRows is stable, so sorting by the secondary key first and by the primary key second
    // gives a two-key order. Rows tied on column 1 keep the column 2 descending order from the
    // first pass.
    g.sortRows(2, Order::GenericDescending);
    g.sortRows(1, Order::StringAscending);
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("A")) << "the header row stays";
    // "名古屋" < "大阪" < "東京" in code-unit order; B descending within; ties in input order.
    EXPECT_EQ(column(g, 1), QStringList({"名古屋", "大阪", "大阪", "東京", "東京", "東京"}));
    EXPECT_EQ(column(g, 2), QStringList({"2", "5", "5", "3", "1", "1"}));
    // The 大阪 rows both have B = 5 and stay in the order 2, 4. Among the 東京 rows, row 3 (B = 3)
    // leads, and rows 1 and 5 (both B = 1) keep their order.
    EXPECT_EQ(column(g, 3), QStringList({"6", "2", "4", "3", "1", "5"}));
}

TEST(GridSort, RowStateTravelsWithTheRow)
{
    GridTable g = gridOf({"c", "a", "b"});
    g.setRowTicked(1, true);
    g.setRowData(1, QStringLiteral("row c"));
    g.setRowHidden(2, true);
    g.setCellBackColor(1, 1, qRgb(128, 255, 255));
    // Sorting ascending moves "c" from row 1 to row 3 and "a" from row 2 to row 1. The tick, row
    // data and cell colour of old row 1 must therefore show at row 3, and the hidden flag of old
    // row 2 at row 1.
    g.sortRows(1, Order::StringAscending);
    EXPECT_TRUE(g.rowTicked(3));
    EXPECT_EQ(g.cellBackColor(3, 1), qRgb(128, 255, 255));
    // Row 1 does not keep the colour: the row that arrives there brings the default.
    EXPECT_EQ(g.cellBackColor(1, 1), GridTable::kDefaultColor);
    EXPECT_EQ(g.rowData(3).toString(), QStringLiteral("row c"));
    EXPECT_TRUE(g.rowHidden(1));
    EXPECT_FALSE(g.rowHidden(3));
}

TEST(GridSort, ManyRowsByTwoTextKeysAsAStableComparisonSort)
{
    // Few distinct texts are ordered by counting ranks, many by comparing;
    // both must give the stable order a plain comparison sort gives, in
    // either direction, with empty cells first and texts equal but for case
    // sharing a rank in the generic order.
    // The large case moves the columns on two threads; the two number
    // columns are moved through the same spare vector one after the other.
    for (const auto &size : {std::pair(7, 3000), std::pair(400, 3000), std::pair(12, 70000)}) {
        const int distinct = size.first, rows = size.second;
        for (const auto &keys : {std::pair(Order::StringAscending, Order::StringDescending),
                                 std::pair(Order::GenericDescending, Order::GenericAscending),
                                 std::pair(Order::StringDescending, Order::GenericDescending)}) {
            const Order first = keys.first, second = keys.second;
            GridTable g;
            g.setCols(5);
            g.setRows(rows + 1);
            uint32_t seed = 12345;
            // A linear congruential generator with a fixed seed gives the same data on every run;
            // the low 8 bits are dropped.
            const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
            const auto textOf = [&](uint32_t n) {
                // k == 0 gives an empty cell. Odd k gives lowercase "k" and even k uppercase "K",
                // each followed by k / 2, so k = 3 gives "k1" and k = 2 gives "K1". These texts
                // are equal but for case, the pair the generic order ranks together.
                const int k = int(n % uint32_t(distinct));
                if (k == 0)
                    return QString();
                return (k % 2 ? QStringLiteral("k") : QStringLiteral("K")) + QString::number(k / 2);
            };
            for (int r = 1; r <= rows; ++r) {
                g.setTextMatrix(r, 1, textOf(next()));
                g.setTextMatrix(r, 2, textOf(next()));
                // Columns 3 and 4 carry the original row number as text and value, once positive
                // and once negated. After sorting, each row shows where it came from, and both
                // number columns can be checked to move with the texts.
                g.setCell(r, 3, QString::number(r), r);
                g.setCell(r, 4, QString::number(-r), -r);
            }
            std::vector<int> expected(rows);
            for (int i = 0; i < rows; ++i)
                expected[size_t(i)] = i + 1;
            // This is the reference comparison for one column. An empty cell is below any
            // non-empty one; otherwise QString::compare decides, ignoring case in the generic
            // orders. The descending orders negate the result, so empty cells come last there.
            const auto compare = [&](int a, int b, int col, Order order) {
                const bool generic = order == Order::GenericAscending || order == Order::GenericDescending;
                const QString x = g.TextMatrix(a, col), y = g.TextMatrix(b, col);
                const int c = x.isEmpty() != y.isEmpty()
                                  ? (x.isEmpty() ? -1 : 1)
                                  : x.compare(y, generic ? Qt::CaseInsensitive : Qt::CaseSensitive);
                return order == Order::StringDescending || order == Order::GenericDescending ? -c : c;
            };
            // In std::stable_sort, column 1 decides and column 2 only breaks ties, which is the
            // order sortRows must match. Rows tied on both keys keep rising row numbers.
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                const int c = compare(a, b, 1, first);
                return c != 0 ? c < 0 : compare(a, b, 2, second) < 0;
            });
            // Both keys go in one call, primary key first.
            g.sortRows({{1, first}, {2, second}});
            for (int r = 1; r <= rows; ++r) {
                ASSERT_EQ(g.TextMatrix(r, 3), QString::number(expected[size_t(r - 1)]))
                    << "row " << r << ", " << distinct << " distinct texts";
                // value() is checked as well as the text, so a number column that moved out of
                // step with its text would fail.
                ASSERT_EQ(g.value(r, 3), expected[size_t(r - 1)]) << "row " << r;
                ASSERT_EQ(g.value(r, 4), -expected[size_t(r - 1)]) << "row " << r;
                ASSERT_EQ(g.TextMatrix(r, 4), QString::number(-expected[size_t(r - 1)])) << "row " << r;
            }
        }
    }
}
