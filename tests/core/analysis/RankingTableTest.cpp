#include "AnalysisTestSupport.h"

#include "TestEnvironment.h"
#include "analysis/RankingTable.h"
#include "definition/ClsRanking.h"

#include <atomic>

using namespace orvalis;
using namespace orvalis::test;

namespace
{
ClsRanking rankingOf(const QString &group, const QStringList &values, const QString &rankBy, int count,
                     bool others, bool descending = true)
{
    ClsRanking r;
    r.GrpCntMax = 1;
    r.DspCntMax = 2;
    r.ValCntMax = 3;
    r.Inz();
    const QString t = QStringLiteral("T");
    r.GrpNam(1) = group;
    r.GrpNamTbl(1) = t;
    for (int i = 0; i < values.size(); ++i) {
        r.ValNam(i + 1) = values[i];
        r.ValNamTbl(i + 1) = t;
    }
    if (!rankBy.isEmpty()) {
        r.RankFldNam = rankBy;
        r.RankFldNamTbl = t;
        r.RankValTyp = values.contains(rankBy) ? 0 : -1;
    }
    r.RankCnt = count;
    r.RankOthers = others;
    r.RankDescending = descending;
    return r;
}

// Five branches with amounts 50, 40, 30, 20, 10 (given out of order and
// split over rows), plus a subtotal row that must not count.
GridTable fiveBranches(const ClsDatAnz &def)
{
    GridTable grid = reportGrid(def, {
                                         {QStringLiteral("C"), QStringLiteral("1"), QString(), 30.0, 1.0},
                                         {QStringLiteral("A"), QStringLiteral("1"), QString(), 20.0, 1.0},
                                         {QStringLiteral("E"), QStringLiteral("1"), QString(), 10.0, 1.0},
                                         {QStringLiteral("B"), QStringLiteral("1"), QString(), 40.0, 1.0},
                                         {QStringLiteral("A"), QStringLiteral("1"), QString(), 30.0, 1.0},
                                         {QStringLiteral("D"), QStringLiteral("1"), QString(), 20.0, 1.0},
                                     });
    grid.Subtotal(GridTable::Sum, -1, 4, QStringLiteral("#,###"));
    return grid;
}
} // namespace

// Output count, "その他" and the grand total, as a table of cases: with a
// count the top N show whether or not "その他" is ticked; an empty count
// hides nothing; shares are of the grand total of every row.
TEST(RankingTable, OutputCountOthersAndTotals)
{
    struct Case {
        int count;
        bool others;
        QStringList shown;
        int drawn;
    };
    const Case cases[] = {
        {3,
         true,
         {"No|支店|金額の合計|構成比％", "1|A|50|33.3", "2|B|40|26.6", "3|C|30|20", "4|その他|30|20",
          "|【総計】|150|"},
         4},
        {3,
         false,
         {"No|支店|金額の合計|構成比％", "1|A|50|33.3", "2|B|40|26.6", "3|C|30|20", "|【総計】|150|"},
         3},
        {0,
         true,
         {"No|支店|金額の合計|構成比％", "1|A|50|33.3", "2|B|40|26.6", "3|C|30|20", "4|D|20|13.3",
          "5|E|10|6.6", "|【総計】|150|"},
         5},
        {9,
         true,
         {"No|支店|金額の合計|構成比％", "1|A|50|33.3", "2|B|40|26.6", "3|C|30|20", "4|D|20|13.3",
          "5|E|10|6.6", "|【総計】|150|"},
         5},
    };
    ClsDatAnz def = salesDefinition();
    const GridTable grid = fiveBranches(def);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " others " << c.others);
        RankingTable rank;
        ASSERT_TRUE(rank.build(grid, def,
                               rankingOf(QStringLiteral("支店"), {QStringLiteral("金額")},
                                         QStringLiteral("金額"), c.count, c.others)));
        EXPECT_EQ(rank.dataRows, 6);
        EXPECT_EQ(rank.groups, 5);
        EXPECT_EQ(shownRows(rank.table), c.shown);
        EXPECT_EQ(int(rank.drawnRows().size()), c.drawn);
        EXPECT_EQ(rank.table.rowBackColor(rank.totalRow), RankingTable::kTotalBack);
    }
}

// The rank column is matched by its whole key; without one the groups keep
// their first-occurrence order; a value column ranks by its sum compared as
// numbers (1,200 above 980); a text column ranks numeric texts by value.
TEST(RankingTable, OrderByWholeKey)
{
    ClsDatAnz def = salesDefinition();
    addFieldColumn(def, QStringLiteral("T"), QStringLiteral("支店名"), QStringLiteral("STRING"));
    GridTable grid = reportGrid(
        def, {
                 {QStringLiteral("9"), QStringLiteral("1"), QString(), 980.0, 1.0, QStringLiteral("x")},
                 {QStringLiteral("10"), QStringLiteral("1"), QString(), 1200.0, 1.0, QStringLiteral("y")},
                 {QStringLiteral("8"), QStringLiteral("1"), QString(), 5.0, 1.0, QStringLiteral("z")},
             });
    const auto groupsInOrder = [&](const ClsRanking &r) {
        RankingTable rank;
        EXPECT_TRUE(rank.build(grid, def, r));
        QStringList keys;
        for (int row : rank.drawnRows())
            keys << rank.table.TextMatrix(row, RankingTable::ColGroup);
        return keys;
    };
    const QStringList amount{QStringLiteral("金額")};
    EXPECT_EQ(groupsInOrder(rankingOf(QStringLiteral("支店"), amount, {}, 0, false)),
              (QStringList{"9", "10", "8"}));
    EXPECT_EQ(groupsInOrder(rankingOf(QStringLiteral("支店"), amount, QStringLiteral("金額"), 0, false)),
              (QStringList{"10", "9", "8"}));
    EXPECT_EQ(
        groupsInOrder(rankingOf(QStringLiteral("支店"), amount, QStringLiteral("支店"), 0, false, false)),
        (QStringList{"8", "9", "10"}));
    // "T.支店" must not pick the column "T.支店名" (nor the other way round):
    // ranking by a name that only a longer key of the setting contains
    // matches no column of the setting and is refused, naming it.
    ClsRanking partial = rankingOf(QStringLiteral("支店名"), amount, QStringLiteral("支店"), 0, false, false);
    RankingTable refused;
    EXPECT_FALSE(refused.build(grid, def, partial));
    EXPECT_EQ(
        refused.error,
        QStringLiteral(
            "並び替えの項目「支店」は集計グループ、一緒に表示する項目、集計する項目のどれでもありません。"));
}

// A value beyond what an exact sum holds is left out and said so: its
// group's sum, "その他" holding it and "【総計】" show "範囲外", and no share
// is computed from a grand total that lacks it.
TEST(RankingTable, ValuesOutOfRangeShowNoNumber)
{
    ClsDatAnz def = salesDefinition();
    GridTable grid = reportGrid(def, {
                                         {QStringLiteral("A"), QStringLiteral("1"), QString(), 30.0, 1.0},
                                         {QStringLiteral("B"), QStringLiteral("1"), QString(), 20.0, 1.0},
                                         {QStringLiteral("C"), QStringLiteral("1"), QString(), 10.0, 1.0},
                                         {QStringLiteral("C"), QStringLiteral("1"), QString(), 1e40, 1.0},
                                     });
    RankingTable rank;
    ASSERT_TRUE(rank.build(grid, def,
                           rankingOf(QStringLiteral("支店"), {QStringLiteral("金額"), QStringLiteral("数量")},
                                     QStringLiteral("数量"), 2, true)));
    EXPECT_EQ(rank.outOfRange, 1);
    EXPECT_FALSE(rank.notice().isEmpty());
    // Ranked by 数量: C (2), A, B; C's amount and what holds it show no number.
    EXPECT_EQ(shownRows(rank.table), (QStringList{
                                         QStringLiteral("No|支店|金額の合計|数量の合計|構成比％"),
                                         QStringLiteral("1|C|範囲外|2|"),
                                         QStringLiteral("2|A|30|1|"),
                                         QStringLiteral("3|その他|20|1|"),
                                         QStringLiteral("|【総計】|範囲外|4|"),
                                     }));
}

// Sums keep every decimal of their values and rank by the exact sums:
// 10,000 rows of 0.00004 (0.4) rank above 3 rows of 0.12345 (0.37035),
// which four-place rounding would have made 0 and 0.3702; shares of the
// exact grand total 0.77028.
TEST(RankingTable, SumsKeepEveryDecimal)
{
    ClsDatAnz def = salesDefinition();
    def.ColInfo(QStringLiteral("T.金額"))->FormatString = QStringLiteral("#,##0.00000");
    GridTable grid;
    ASSERT_TRUE(SetupGridColumns(grid, def));
    grid.setFormatter(ReportCellFormat);
    const auto add = [&grid](const char *branch, double value, int times) {
        for (int i = 0; i < times; ++i) {
            const int r = grid.addRow();
            grid.setTextMatrix(r, 1, QString::fromUtf8(branch));
            grid.setValue(r, 4, value);
        }
    };
    add("A", 0.12345, 3);
    add("B", 0.00004, 10000);
    add("C", -0.00001, 7);
    RankingTable rank;
    ASSERT_TRUE(rank.build(
        grid, def,
        rankingOf(QStringLiteral("支店"), {QStringLiteral("金額")}, QStringLiteral("金額"), 0, false)));
    EXPECT_EQ(shownRows(rank.table), (QStringList{
                                         QStringLiteral("No|支店|金額の合計|構成比％"),
                                         QStringLiteral("1|B|0.40000|51.9"),
                                         QStringLiteral("2|A|0.37035|48"),
                                         QStringLiteral("3|C|-0.00007|0"),
                                         QStringLiteral("|【総計】|0.77028|"),
                                     }));
    EXPECT_EQ(rank.grand[0].toPlainText(), QStringLiteral("0.77028"));
}

// Equal sums are ordered by the group value (numbers by value), in both
// directions and whatever the order of the rows, so that the groups a
// database returns in an order of its own rank the same.
TEST(RankingTable, EqualSumsOrderedByGroupValue)
{
    ClsDatAnz def = salesDefinition();
    const QList<QList<Cell>> rows = {
        {QStringLiteral("C"), QStringLiteral("1"), QString(), 5.0, 1.0},
        {QStringLiteral("10"), QStringLiteral("1"), QString(), 5.0, 1.0},
        {QStringLiteral("B"), QStringLiteral("1"), QString(), 9.0, 1.0},
        {QStringLiteral("A"), QStringLiteral("1"), QString(), 5.0, 1.0},
        {QStringLiteral("9"), QStringLiteral("1"), QString(), 5.0, 1.0},
    };
    QList<QList<Cell>> reversed(rows.rbegin(), rows.rend());
    const QStringList amount{QStringLiteral("金額")};
    for (const bool descending : {true, false}) {
        const QStringList expected =
            descending ? QStringList{"B", "9", "10", "A", "C"} : QStringList{"9", "10", "A", "C", "B"};
        for (const auto &input : {rows, reversed}) {
            GridTable grid = reportGrid(def, input);
            RankingTable rank;
            ASSERT_TRUE(rank.build(
                grid, def,
                rankingOf(QStringLiteral("支店"), amount, QStringLiteral("金額"), 0, false, descending)));
            QStringList keys;
            for (int row : rank.drawnRows())
                keys << rank.table.TextMatrix(row, RankingTable::ColGroup);
            EXPECT_EQ(keys, expected) << (descending ? "descending" : "ascending");
        }
    }
}

// Shares are truncated toward zero: 2 of 3 is 66.6; counts (kind 21) count
// rows; the title names the rank column, its kind, "順" and the count.
TEST(RankingTable, SharesCountsAndTitle)
{
    ClsDatAnz def = salesDefinition();
    GridTable grid = reportGrid(def, {{QStringLiteral("A"), QStringLiteral("1"), QString(), 2.0, 1.0},
                                      {QStringLiteral("B"), QStringLiteral("1"), QString(), 0.5, 1.0},
                                      {QStringLiteral("B"), QStringLiteral("1"), QString(), 0.5, 1.0}});
    def.ColInfo(QStringLiteral("T.金額"))->FormatString = QStringLiteral("#,##0.0");
    ClsRanking r = rankingOf(QStringLiteral("支店"), {QStringLiteral("金額"), QStringLiteral("数量")},
                             QStringLiteral("金額"), 10, true);
    r.ValTyp(2) = 21;
    RankingTable rank;
    ASSERT_TRUE(rank.build(grid, def, r));
    EXPECT_EQ(shownRows(rank.table), (QStringList{"No|支店|金額の合計|数量の件数|構成比％", "1|A|2.0|1|66.6",
                                                  "2|B|1.0|2|33.3", "|【総計】|3.0|3|"}));
    EXPECT_EQ(rank.table.TextMatrix(2, RankingTable::ColShare1 + 1), QStringLiteral("66.6"));
    EXPECT_EQ(rank.title, QStringLiteral("支店集計 (金額の合計順10位まで)"));
    EXPECT_DOUBLE_EQ(rank.valueOf(1, 0), 2.0);
}

// Settings from files with too few slots are raised to 1, 2 and 3 slots
// when loaded, keeping what they hold.
TEST(RankingTable, SavedSlotCountsAreNormalisedOnLoad)
{
    ClsDatAnz def = salesDefinition();
    ClsRanking r;
    r.RankLstNam = QStringLiteral("古い設定");
    r.GrpCntMax = 1;
    r.DspCntMax = 0;
    r.ValCntMax = 1;
    r.Inz();
    r.GrpNam(1) = QStringLiteral("支店");
    r.GrpNamTbl(1) = QStringLiteral("T");
    r.ValNam(1) = QStringLiteral("金額");
    r.ValNamTbl(1) = QStringLiteral("T");
    def.AddRnkInfo(0, r);
    ClsRanking none;
    none.RankLstNam = QStringLiteral("空");
    def.AddRnkInfo(0, none);
    const QString path = freshFolder(QStringLiteral("slots")) + QStringLiteral("/r.azd");
    def.FileName = path;
    ASSERT_TRUE(def.Save(path));

    ClsDatAnz loaded;
    loaded.FileName = path;
    QString error;
    ASSERT_TRUE(loaded.Load(&error)) << error.toStdString();
    ASSERT_EQ(loaded.RnkCount(), 2);
    for (int i = 1; i <= 2; ++i) {
        const ClsRanking &l = *loaded.RnkInfo(i);
        EXPECT_EQ(l.GrpCntMax, 1);
        EXPECT_EQ(l.DspCntMax, 2);
        EXPECT_EQ(l.ValCntMax, 3);
        EXPECT_TRUE(l.DspNam(2).isEmpty());
        EXPECT_EQ(l.ValTyp(3), 0);
    }
    EXPECT_EQ(loaded.RnkInfo(1)->ValNam(1), QStringLiteral("金額"));
    GridTable grid = reportGrid(loaded, {{QStringLiteral("A"), QStringLiteral("1"), QString(), 2.0, 1.0}});
    RankingTable rank;
    EXPECT_TRUE(rank.build(grid, loaded, *loaded.RnkInfo(1)));
    EXPECT_FALSE(rank.build(grid, loaded, *loaded.RnkInfo(2)));
}

// A ranking told to stop gives up with the cancel text.
TEST(RankingTable, StoppedBuildGivesUp)
{
    ClsDatAnz def = salesDefinition();
    GridTable grid = reportGrid(def, {{QStringLiteral("A"), QStringLiteral("1"), QString(), 30.0, 1.0}});
    std::atomic<bool> stop{true};
    BuildControl control{{}, &stop};
    RankingTable rank;
    EXPECT_FALSE(rank.build(
        grid, def, rankingOf(QStringLiteral("支店"), {QStringLiteral("金額")}, {}, 0, false), 90, &control));
    EXPECT_EQ(rank.error, analysisCancelledText());
    EXPECT_EQ(rank.dataRows, 0);
}
