// The "選択..." menu's ticks and the clipboard text of both copy modes.
#include "report/RowTicks.h"
#include "ExportTestSupport.h"

using namespace orvalis;
using namespace orvalis::test;

namespace
{

std::vector<int> shownRows(const GridTable &grid)
{
    std::vector<int> rows;
    for (int r = 1; r < grid.Rows(); ++r)
        if (grid.rowVisible(r))
            rows.push_back(r);
    return rows;
}

TEST(RowTicks, MenuItems)
{
    ClsDatAnz def;
    GridTable grid;
    buildSalesReport(def, grid); // rows 1-4 shown, 5 hidden, 6 total

    tickAllRows(grid);
    for (int r = 1; r <= 5; ++r)
        EXPECT_TRUE(grid.rowTicked(r)) << r;
    EXPECT_FALSE(grid.rowTicked(6)); // total rows take no tick
    EXPECT_FALSE(grid.rowTicked(0));

    clearAllTicks(grid);
    EXPECT_EQ(shownRows(grid), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    for (int r = 1; r < grid.Rows(); ++r)
        EXPECT_FALSE(grid.rowTicked(r));

    EXPECT_TRUE(toggleRowTick(grid, 2));
    EXPECT_TRUE(toggleRowTick(grid, 4));
    EXPECT_FALSE(toggleRowTick(grid, 6));
    EXPECT_FALSE(toggleRowTick(grid, 0));
    showTickedRowsOnly(grid);
    EXPECT_EQ(shownRows(grid), (std::vector<int>{2, 4, 6}));

    // Removing a tick shows the row again.
    grid.setRowHidden(4, true);
    EXPECT_TRUE(toggleRowTick(grid, 4));
    EXPECT_FALSE(grid.rowTicked(4));
    EXPECT_TRUE(grid.rowVisible(4));

    showAllRows(grid);
    EXPECT_EQ(shownRows(grid), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(grid.rowTicked(2)); // showing leaves the ticks
    EXPECT_TRUE(grid.redraw());
}

TEST(RowTicks, CopyText)
{
    ClsDatAnz def;
    GridTable grid;
    buildSalesReport(def, grid);
    const QString t = QStringLiteral("\t");
    const QString header = QStringLiteral("品名_コード\t数量\t率\t単価\t点\t\n");
    const QString row2 = QStringLiteral("髙橋～〜①\t \t \t0\t-3.00\t\n");
    const QString row4 = QStringLiteral("€😀x, \"q\"\t123,456,789,012\t1.0\t7\t2.50\t\n");
    const QString all = gridCopyText(grid, false);
    EXPECT_TRUE(all.startsWith(header + QStringLiteral("ab\"c\t1,234\t2.5\t1,001\t0.13\t\n") + row2))
        << all.toStdString();
    EXPECT_TRUE(all.endsWith(row4 + grid.TextMatrix(6, 1) + t + grid.TextMatrix(6, 2) + t +
                             grid.TextMatrix(6, 3) + t + grid.TextMatrix(6, 4) + t + grid.TextMatrix(6, 6) +
                             t + QLatin1Char('\n')))
        << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("hidden row")));
    EXPECT_FALSE(all.contains(QStringLiteral("メモ")));
    // Header, four rows and the total, one line each: a cell's own line
    // breaks become "_" and a tab a blank, so that no cell spills into the
    // next field or line.
    EXPECT_EQ(all.count(QLatin1Char('\n')), 6);
    EXPECT_TRUE(all.contains(QStringLiteral("\nline1_line2_end\t"))) << all.toStdString();
    grid.setTextMatrix(1, 1, u"a\tb");
    EXPECT_TRUE(gridCopyText(grid, false).contains(QStringLiteral("\na b\t1,234\t"))) << all.toStdString();

    EXPECT_EQ(gridCopyText(grid, true), QString()); // nothing ticked
    grid.setRowTicked(2, true);
    grid.setRowTicked(4, true);
    grid.setRowTicked(5, true); // hidden: left out
    EXPECT_EQ(gridCopyText(grid, true), row2 + row4);
}

} // namespace
