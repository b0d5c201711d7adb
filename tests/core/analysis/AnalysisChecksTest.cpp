#include "AnalysisTestSupport.h"

#include "analysis/AnalysisChecks.h"
#include "analysis/CrossTable.h"
#include "analysis/RankingTable.h"
#include "definition/ClsCross.h"
#include "definition/ClsRanking.h"
#include "definition/DefTable.h"

#include <functional>

using namespace orvalis;
using namespace orvalis::test;

namespace
{
const QString T = QStringLiteral("T");

ClsCross branchByMonth()
{
    ClsCross c;
    c.GrpNam(0) = QStringLiteral("支店");
    c.GrpTbl(0) = T;
    c.GrpNam(1) = QStringLiteral("月");
    c.GrpTbl(1) = T;
    c.ValNam = QStringLiteral("金額");
    c.ValTbl = T;
    return c;
}

// 支店 by the sum of 金額, best 2.
ClsRanking bestBranches()
{
    ClsRanking r;
    r.GrpCntMax = 1;
    r.DspCntMax = 2;
    r.ValCntMax = 3;
    r.Inz();
    r.GrpNam(1) = QStringLiteral("支店");
    r.GrpNamTbl(1) = T;
    r.ValNam(1) = QStringLiteral("金額");
    r.ValNamTbl(1) = T;
    r.RankFldNam = QStringLiteral("金額");
    r.RankFldNamTbl = T;
    r.RankValTyp = 0;
    r.RankCnt = 2;
    return r;
}

GridTable threeBranches(const ClsDatAnz &def)
{
    return reportGrid(def, {{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("佐藤"), 5.0, 1.0},
                            {QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("鈴木"), 30.0, 2.0},
                            {QStringLiteral("C"), QStringLiteral("2"), QStringLiteral("高橋"), 20.0, 3.0}});
}
} // namespace

// Settings from a file or an older definition that name what the report no
// longer has, or cannot sum, are refused with the thing named; the table
// build gives the same message instead of a plausible wrong table (an
// unranked "best 2", a text column summed to 0, a missing axis).
TEST(AnalysisChecks, UnusableCrossSettingsAreRefusedByName)
{
    struct Case {
        const char *what;
        std::function<void(ClsCross &)> change;
        const char *message;
    };
    const Case cases[] = {
        {"gone vertical", [](ClsCross &c) { c.GrpNam(0) = QStringLiteral("旧支店"); },
         "縦軸の集計する項目「旧支店」がレポートにありません。"},
        {"empty horizontal", [](ClsCross &c) { c.GrpNam(1).clear(); },
         "横軸の集計する項目が設定されていません。"},
        {"gone display-with",
         [](ClsCross &c) {
             c.DspNam(1) = QStringLiteral("旧担当");
             c.DspTbl(1) = T;
         },
         "横軸の一緒に表示する項目「旧担当」がレポートにありません。"},
        {"gone value", [](ClsCross &c) { c.ValNam = QStringLiteral("旧金額"); },
         "集計する値「旧金額」がレポートにありません。"},
        {"text value", [](ClsCross &c) { c.ValNam = QStringLiteral("担当"); },
         "集計する値「担当」は数値の項目ではないため合計できません。"},
    };
    const ClsDatAnz def = salesDefinition();
    const GridTable grid = threeBranches(def);
    EXPECT_EQ(crossSettingProblem(def, branchByMonth()), QString());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClsCross setting = branchByMonth();
        c.change(setting);
        EXPECT_EQ(crossSettingProblem(def, setting), QString::fromUtf8(c.message));
        CrossTable cross;
        EXPECT_FALSE(cross.build(grid, def, setting));
        EXPECT_EQ(cross.error, QString::fromUtf8(c.message));
    }
}

TEST(AnalysisChecks, UnusableRankingSettingsAreRefusedByName)
{
    struct Case {
        const char *what;
        std::function<void(ClsRanking &)> change;
        const char *message;
    };
    const Case cases[] = {
        {"gone rank column", [](ClsRanking &r) { r.RankFldNam = QStringLiteral("旧金額"); },
         "並び替えの項目「旧金額」がレポートにありません。"},
        {"rank column not in the setting", [](ClsRanking &r) { r.RankFldNam = QStringLiteral("数量"); },
         "並び替えの項目「数量」は集計グループ、一緒に表示する項目、集計する項目のどれでもありません。"},
        {"text summed",
         [](ClsRanking &r) {
             r.ValNam(2) = QStringLiteral("担当");
             r.ValNamTbl(2) = T;
         },
         "集計する項目「担当」は数値の項目ではないため合計できません。"},
        {"gone value",
         [](ClsRanking &r) {
             r.ValNam(3) = QStringLiteral("旧数量");
             r.ValNamTbl(3) = T;
         },
         "集計する項目「旧数量」がレポートにありません。"},
        {"gone group", [](ClsRanking &r) { r.GrpNam(1) = QStringLiteral("旧支店"); },
         "集計グループの項目「旧支店」がレポートにありません。"},
        {"gone display-with",
         [](ClsRanking &r) {
             r.DspNam(2) = QStringLiteral("旧担当");
             r.DspNamTbl(2) = T;
         },
         "一緒に表示する項目「旧担当」がレポートにありません。"},
        {"negative count", [](ClsRanking &r) { r.RankCnt = -3; },
         "出力件数「-3」は 0 以上の整数で指定してください。"},
        {"average", [](ClsRanking &r) { r.ValTyp(1) = 10; },
         "「金額」の集計方法はまだ使えません。合計または件数を選んでください。"},
    };
    const ClsDatAnz def = salesDefinition();
    const GridTable grid = threeBranches(def);
    EXPECT_EQ(rankingSettingProblem(def, bestBranches()), QString());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClsRanking setting = bestBranches();
        c.change(setting);
        EXPECT_EQ(rankingSettingProblem(def, setting), QString::fromUtf8(c.message));
        RankingTable rank;
        EXPECT_FALSE(rank.build(grid, def, setting));
        EXPECT_EQ(rank.error, QString::fromUtf8(c.message));
    }
    // A count (not a sum) of a text column is fine.
    ClsRanking count = bestBranches();
    count.ValNam(2) = QStringLiteral("担当");
    count.ValNamTbl(2) = T;
    count.ValTyp(2) = 21;
    EXPECT_EQ(rankingSettingProblem(def, count), QString());
}

// A number of a saved ranking that is no whole number ("RANKCNT abc") is
// named when the setting is used, not read as 0 ("every group").
TEST(AnalysisChecks, NumbersOfTheFileThatAreNoNumbersAreNamed)
{
    ClsDatAnz def = salesDefinition();
    ClsRanking saved = bestBranches();
    saved.RankLstNam = QStringLiteral("ベスト");
    def.AddRnkInfo(0, saved);
    struct Case {
        const char *key;
        const char *text;
        const char *message; // empty: accepted
    };
    const Case cases[] = {
        {"RANKCNT", "abc", "ランキングの設定 RANKCNT の値「abc」は整数ではありません。"},
        {"RANKCNT", "10件", "ランキングの設定 RANKCNT の値「10件」は整数ではありません。"},
        {"VALTYP01", "sum", "ランキングの設定 VALTYP01 の値「sum」は整数ではありません。"},
        {"RANKCNT", " 7 ", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        DefTable table;
        def.PutToTable(table, QStringLiteral("2025/01/01"));
        VsFPutIni(QStringLiteral("RNK01"), QString::fromUtf8(c.key), QString::fromUtf8(c.text), table);
        ClsDatAnz read;
        QString error;
        ASSERT_TRUE(read.Load(table, true, &error)) << error.toStdString();
        ASSERT_EQ(read.RnkCount(), 1);
        EXPECT_EQ(rankingSettingProblem(read, *read.RnkInfo(1)), QString::fromUtf8(c.message));
    }
}

// A cross table is laid out only up to CrossTable::kMaxCells cells: 2,001
// rows over 2,001 x 2,000 keys are refused with the size before the grid
// is allocated; the cells of a sparse table that fits hold only what they
// received.
TEST(CrossTable, BeyondTheCellLimitIsRefusedBeforeLayout)
{
    ClsDatAnz def = salesDefinition();
    GridTable grid;
    ASSERT_TRUE(SetupGridColumns(grid, def));
    grid.setFormatter(ReportCellFormat);
    for (int i = 0; i < 2001; ++i) {
        const int r = grid.addRow();
        grid.setTextMatrix(r, 1, QStringLiteral("R%1").arg(i));
        grid.setTextMatrix(r, 2, QStringLiteral("C%1").arg(i % 2000));
        grid.setValue(r, 4, 1.0);
    }
    CrossTable cross;
    EXPECT_FALSE(cross.build(grid, def, branchByMonth()));
    EXPECT_EQ(cross.error, crossTooLargeText(2001, 2000));
    EXPECT_EQ(cross.error, QStringLiteral("クロス集計表が大きすぎます（縦 2,001 × 横 2,000 = 4,002,000 "
                                          "マス）。集計できるのは 4,000,000 マスまでです。"
                                          "集計する項目か検索条件を見直してください。"));
    EXPECT_EQ(cross.table.Rows(), GridTable().Rows()); // nothing laid out
    EXPECT_EQ(cross.table.Cols(), GridTable().Cols());

    // One row fewer fits: 2,000 x 2,000 cells, 2,000 of them filled.
    grid.removeRows(grid.Rows() - 1, 1);
    ASSERT_TRUE(cross.build(grid, def, branchByMonth())) << cross.error.toStdString();
    EXPECT_EQ(cross.rows(), 2000);
    EXPECT_EQ(cross.cols(), 2000);
    EXPECT_TRUE(cross.cellFilled(0, 0));
    EXPECT_FALSE(cross.cellFilled(0, 1));
    EXPECT_EQ(cross.grandTotal().toPlainText(), QStringLiteral("2000"));
}

// A run cut at the read limit: the totals say they are totals up to the
// limit, as the report's grand total of such a run does.
TEST(AnalysisChecks, CappedRunsCaptionTheirTotals)
{
    const ClsDatAnz def = salesDefinition();
    const GridTable grid = threeBranches(def);
    CrossTable cross;
    cross.capped = true;
    ASSERT_TRUE(cross.build(grid, def, branchByMonth()));
    EXPECT_EQ(shownRows(cross.table), (QStringList{
                                          QStringLiteral("支店|1|2|上限までの計"),
                                          QStringLiteral("A|5||5"),
                                          QStringLiteral("B|30||30"),
                                          QStringLiteral("C||20|20"),
                                          QStringLiteral("上限までの計|35|20|55"),
                                      }));
    RankingTable rank;
    rank.capped = true;
    ASSERT_TRUE(rank.build(grid, def, bestBranches()));
    EXPECT_EQ(rank.table.TextMatrix(rank.totalRow, RankingTable::ColGroup),
              QStringLiteral("【上限までの総計】"));
    rank.capped = false;
    ASSERT_TRUE(rank.build(grid, def, bestBranches()));
    EXPECT_EQ(rank.table.TextMatrix(rank.totalRow, RankingTable::ColGroup), QStringLiteral("【総計】"));
}
