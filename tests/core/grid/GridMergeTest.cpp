// Merged runs: equal neighbours merge only where the columns to the left do.
#include "report/GridTable.h"

#include <gtest/gtest.h>

using orvalis::GridTable;

namespace
{

GridTable mergeGrid()
{
    const QStringList rows = {"A x p", "A x p", "A y p", "B y p", "B y q", "B y q"};
    GridTable g;
    g.setCols(4);
    g.setRows(static_cast<int>(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList cells = rows[i].split(QLatin1Char(' '));
        for (int c = 0; c < 3; ++c)
            g.setTextMatrix(i + 1, c + 1, cells[c]);
    }
    for (int c = 1; c <= 3; ++c)
        g.setMergeCol(c, true);
    return g;
}

using Runs = QList<std::pair<int, int>>;

Runs runsOf(const GridTable &g, int col)
{
    Runs runs;
    for (int r = 1; r < g.Rows();) {
        const auto run = g.mergedRun(r, col);
        EXPECT_LE(run.first, r);
        runs << run;
        r = run.second + 1;
    }
    return runs;
}

} // namespace

TEST(GridMerge, AMergeCountsOnlyWhereTheColumnsToItsLeftMerge)
{
    GridTable g = mergeGrid();
    EXPECT_EQ(runsOf(g, 1), Runs({{1, 3}, {4, 6}}));
    // "y" in rows 3 and 4 does not merge: column 1 changes between them.
    EXPECT_EQ(runsOf(g, 2), Runs({{1, 2}, {3, 3}, {4, 6}}));
    EXPECT_EQ(runsOf(g, 3), Runs({{1, 2}, {3, 3}, {4, 4}, {5, 6}}));
    // Asked from inside a run, the whole run comes back.
    EXPECT_EQ(g.mergedRun(5, 1), std::make_pair(4, 6));

    // A column to the left that does not merge stops every merge after it.
    g.setMergeCol(2, false);
    EXPECT_EQ(runsOf(g, 2), Runs({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
    EXPECT_EQ(runsOf(g, 3), Runs({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
    EXPECT_EQ(runsOf(g, 1), Runs({{1, 3}, {4, 6}}));
    // A hidden column is not drawn and does not stop the merge.
    g.setColHidden(2, true);
    EXPECT_EQ(runsOf(g, 3), Runs({{1, 3}, {4, 4}, {5, 6}}));
}

TEST(GridMerge, TotalRowsAndTheHeaderNeverMerge)
{
    GridTable g = mergeGrid();
    g.setTextMatrix(0, 1, u"A");
    g.Subtotal(GridTable::Sum, 2, 3, {}, 0, 0, QStringLiteral("%s"));
    // Rows: 1-2 (x), total, 3 (y), 4-6 (y), total... column 2 groups x | y.
    EXPECT_EQ(g.mergedRun(0, 1), std::make_pair(0, 0));
    EXPECT_EQ(g.mergedRun(1, 1), std::make_pair(1, 2));
    EXPECT_TRUE(g.isTotalRow(3));
    EXPECT_EQ(g.mergedRun(3, 2), std::make_pair(3, 3));
    EXPECT_EQ(g.mergedRun(4, 1), std::make_pair(4, 4));
    // Merging is per column: a column without the flag never merges.
    g.setMergeCol(1, false);
    EXPECT_EQ(g.mergedRun(1, 1), std::make_pair(1, 1));
}
