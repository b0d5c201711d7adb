// Column settings rules: widths in characters, reordering, names, formula
// columns added, edited, renamed and deleted, and OK writing the definition.
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "design/ColumnSheet.h"
#include "design/DefinitionEdit.h"
#include "formula/FormulaCell.h"
#include "formula/MdlCalc.h"

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
const QString T = QStringLiteral("T");
constexpr double kCw = 180; // a round character unit keeps the arithmetic readable

// Five data columns A..E of table T, positions 1..5, and the formula column
// 合計 = {A}+{B}.
ClsDatAnz fiveColumns()
{
    ClsDatAnz def;
    def.TableName = T;
    for (const char *name : {"A", "B", "C", "D", "E"})
        addFieldColumn(def, T, QLatin1String(name), QStringLiteral("INTEGER"), QLatin1String(name), 1440);
    addFormulaColumn(def, QStringLiteral("合計"), SplitFormula(QStringLiteral("{A}+{B}")));
    return def;
}

QStringList order(const ColumnSheet &sheet)
{
    QStringList names;
    for (const ColumnRow &r : sheet.rows)
        names << r.dspName + QLatin1Char(':') + QString::number(r.position);
    return names;
}
} // namespace

TEST(ColumnRules, DigitsAndWidthFollowTheCharacterUnit)
{
    struct Case {
        qint32 width;
        int digits;
        qint32 back;
    } cases[] = {
        {0, 0, 0},       // no width stays no width
        {180, 0, 0},     // one unit: x = 0
        {1440, 7, 1440}, // 8 units: 7 characters, and back
        {1460, 8, 1620}, // a little more rounds up (x + 0.9)
        {1260, 6, 1260}, {-50, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DigitsFromWidth(c.width, kCw), c.digits) << c.width;
        EXPECT_EQ(WidthFromDigits(c.digits, kCw), c.back) << c.width;
    }
    // A unit with a fraction rounds the width to the nearest whole number.
    EXPECT_EQ(WidthFromDigits(9, 181.3), 1813);
}

TEST(ColumnRules, DraggingMovesPositionsBetweenSourceAndTarget)
{
    ClsDatAnz def = fiveColumns();
    ColumnSheet sheet(def, kCw);
    sheet.movePosition(5, 2); // the fifth onto the second
    EXPECT_EQ(order(sheet), (QStringList{"A:1", "E:2", "B:3", "C:4", "D:5", "合計:6"}));
    sheet.movePosition(2, 5); // and back down
    EXPECT_EQ(order(sheet), (QStringList{"A:1", "B:2", "C:3", "D:4", "E:5", "合計:6"}));
    sheet.movePosition(1, 9); // outside: nothing
    EXPECT_EQ(order(sheet).first(), QStringLiteral("A:1"));

    // OK writes the new positions; the report grid reads them.
    sheet.movePosition(6, 1);
    sheet.applyTo(def, kCw);
    EXPECT_EQ(def.ColInfo(QStringLiteral(".合計"))->Position, 1);
    EXPECT_EQ(def.ColInfo(QStringLiteral("T.E"))->Position, 6);
}

TEST(ColumnRules, EmptyDuplicateAndReservedNamesAreRefused)
{
    ClsDatAnz def = fiveColumns();
    ColumnSheet sheet(def, kCw);
    EXPECT_FALSE(sheet.nameRefusal(0, QStringLiteral("  ")).isEmpty());
    EXPECT_FALSE(sheet.nameRefusal(0, QStringLiteral("b")).isEmpty()); // any letter case
    EXPECT_FALSE(sheet.nameRefusal(0, QStringLiteral("合計")).isEmpty());
    for (const char *bad : {"x{y", "x}y", "a~b"})
        EXPECT_FALSE(sheet.nameRefusal(0, QLatin1String(bad)).isEmpty()) << bad;
    EXPECT_TRUE(sheet.nameRefusal(0, QStringLiteral("a")).isEmpty()); // its own name in another case
    EXPECT_TRUE(sheet.nameRefusal(0, QStringLiteral("数量")).isEmpty());
    // A deleted column keeps its name in the definition: formulas would still find it.
    sheet.rows[1].deleted = true;
    EXPECT_FALSE(sheet.nameRefusal(0, QStringLiteral("B")).isEmpty());
}

TEST(ColumnRules, RenameRewritesFormulasThatStillEvaluate)
{
    ClsDatAnz def = fiveColumns();
    ColumnSheet sheet(def, kCw);
    sheet.rename(0, QStringLiteral("売上"));
    EXPECT_EQ(sheet.rows.at(5).formula, QStringLiteral("{売上}~+~{B}"));
    sheet.applyTo(def, kCw);
    const auto formula = def.ColInfo(QStringLiteral(".合計"));
    EXPECT_EQ(def.ColInfo(QStringLiteral("T.A"))->DspName, QStringLiteral("売上"));
    const QVariantList row{2, 3, 0, 0, 0, QVariant()};
    EXPECT_EQ(EvalFormula(formula->FldType, formula->FormulaString, FormulaColumnsOf(def), row, {}),
              QStringLiteral("5"));
}

TEST(ColumnRules, FormulaNamesFindExistingColumnsOrAreRefused)
{
    ClsDatAnz def = fiveColumns();
    ColumnSheet sheet(def, kCw);
    EXPECT_EQ(sheet.lookUpFormulaName(QStringLiteral("c")).kind, ColumnSheet::FormulaName::Refused);
    EXPECT_EQ(sheet.lookUpFormulaName(QStringLiteral("srcname")).kind, ColumnSheet::FormulaName::Refused);
    const auto existing = sheet.lookUpFormulaName(QStringLiteral("合計"));
    EXPECT_EQ(existing.kind, ColumnSheet::FormulaName::Existing);
    EXPECT_EQ(existing.row, 5);
    EXPECT_EQ(sheet.lookUpFormulaName(QStringLiteral("差")).kind, ColumnSheet::FormulaName::New);
}

TEST(ColumnRules, OkWritesAddedFormulaAndDeletesWithConditionsAndSorts)
{
    ClsDatAnz def = fiveColumns();
    ClsDatAnzSel sel;
    sel.TblName = T;
    sel.SrcName = QStringLiteral("c"); // keys compare without regard to case
    sel.DspName = QStringLiteral("C");
    def.AddSelInfo(0, sel);
    def.AddSelInfo2(0, sel);
    ClsDatAnzSrt srt;
    srt.TblName = T;
    srt.SrcName = QStringLiteral("C");
    def.AddSrtInfo(0, srt);
    ClsDatAnzSrt other;
    other.TblName = T;
    other.SrcName = QStringLiteral("D");
    def.AddSrtInfo(0, other);

    ColumnSheet sheet(def, kCw);
    const int added = sheet.writeFormula(-1, QStringLiteral("差"), QStringLiteral("NUMBER"),
                                         QStringLiteral("#,###"), SplitFormula(QStringLiteral("{A}-{B}")));
    EXPECT_EQ(sheet.rows.at(added).position, 7);
    EXPECT_EQ(sheet.rows.at(added).digits, 10);
    EXPECT_EQ(sheet.rows.at(added).align, 2);

    // Saved analyses that use C are named too (by source and table name).
    ClsCross cross;
    cross.CrsLstNam = QStringLiteral("区分別");
    cross.GrpNam(1) = QStringLiteral("C");
    cross.GrpTbl(1) = T;
    def.AddCrsInfo(0, cross);
    ClsRanking rank;
    rank.RankLstNam = QStringLiteral("上位");
    rank.ValCntMax = 2;
    rank.Inz();
    rank.ValNam(2) = QStringLiteral("C");
    rank.ValNamTbl(2) = T;
    def.AddRnkInfo(0, rank);
    ClsRanking unrelated;
    unrelated.RankLstNam = QStringLiteral("別");
    unrelated.RankFldNam = QStringLiteral("D");
    unrelated.RankFldNamTbl = T;
    def.AddRnkInfo(0, unrelated);

    const QStringList users = sheet.usersOf(2, def);
    EXPECT_EQ(users, (QStringList{"検索条件: C（OKで削除されます）", "非表示の検索条件: C",
                                  "並び替え（OKで削除されます）", "クロス集計: 区分別", "ランキング: 上位"}));
    EXPECT_EQ(sheet.usersOf(0, def), (QStringList{"式項目: 合計", "式項目: 差"}));
    sheet.rows[2].deleted = true; // C
    sheet.rows[3].digits = 0;     // D: width 0
    sheet.rows[4].shown = false;  // E

    EXPECT_TRUE(sheet.applyTo(def, kCw));
    EXPECT_EQ(def.ColCount(), 7);
    const auto diff = def.ColInfo(QStringLiteral(".差"));
    ASSERT_TRUE(diff);
    EXPECT_EQ(diff->Position, 7);
    EXPECT_EQ(diff->Width, 1980);
    EXPECT_EQ(diff->FldType, QStringLiteral("NUMBER"));
    EXPECT_EQ(diff->Visible, 1);
    EXPECT_EQ(def.ColInfo(QStringLiteral("T.C"))->Visible, 2);
    EXPECT_EQ(def.ColInfo(QStringLiteral("T.D"))->Width, 0);
    EXPECT_EQ(def.ColInfo(QStringLiteral("T.E"))->Visible, 0);
    // The shown condition and the sort record of C go; the hidden condition stays.
    EXPECT_EQ(def.SelCount(), 0);
    EXPECT_EQ(def.SelCount2(), 1);
    ASSERT_EQ(def.SrtCount(), 1);
    EXPECT_EQ(def.SrtInfo(1)->SrcName, QStringLiteral("D"));
}

TEST(ColumnRules, FormulaAddedAndDeletedInOneOpeningLeavesNothing)
{
    ClsDatAnz def = fiveColumns();
    ColumnSheet sheet(def, kCw);
    const int added =
        sheet.writeFormula(-1, QStringLiteral("一時"), QStringLiteral("NUMBER"), {}, QStringLiteral("1"));
    sheet.movePosition(7, 1);
    sheet.rows[0].deleted = true;
    ASSERT_EQ(sheet.rows.at(0).srcName, QStringLiteral("一時"));
    (void)added;
    EXPECT_FALSE(sheet.applyTo(def, kCw)); // no column of the definition was deleted
    EXPECT_EQ(def.ColCount(), 6);
    EXPECT_FALSE(def.ColInfo(QStringLiteral(".一時")));
    // Positions stay 1..n without the dropped row.
    QList<int> positions;
    for (int i = 1; i <= def.ColCount(); ++i)
        positions << def.ColInfo(i)->Position;
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (QList<int>{1, 2, 3, 4, 5, 6}));
}

TEST(DefinitionEdit, UndoRedoModifiedAndCommit)
{
    ClsDatAnz def = fiveColumns();
    DefinitionEdit edit(def);
    ColumnSheet sheet(edit.working(), kCw);
    EXPECT_FALSE(edit.isModified());
    edit.change(sheet, QStringLiteral("移動"), [](ColumnSheet &s) { s.movePosition(5, 1); });
    edit.change(sheet, QStringLiteral("名前"), [](ColumnSheet &s) { s.rename(1, QStringLiteral("X")); });
    EXPECT_TRUE(edit.isModified());
    EXPECT_EQ(sheet.rows.at(1).dspName, QStringLiteral("X"));
    EXPECT_EQ(sheet.rows.at(5).formula, QStringLiteral("{X}~+~{B}"));
    edit.undo();
    EXPECT_EQ(sheet.rows.at(1).dspName, QStringLiteral("A"));
    EXPECT_EQ(sheet.rows.at(5).formula, QStringLiteral("{A}~+~{B}"));
    edit.redo();
    EXPECT_EQ(sheet.rows.at(1).dspName, QStringLiteral("X"));
    edit.undo();
    edit.undo();
    EXPECT_FALSE(edit.isModified());
    EXPECT_EQ(order(sheet).first(), QStringLiteral("A:1"));
    // A new edit after undo drops what was undone.
    edit.change(sheet, QStringLiteral("全表示OFF"), [](ColumnSheet &s) { s.setAllShown(false); });
    EXPECT_FALSE(edit.canRedo());

    // Until commit the report's definition is untouched; commit hands it over.
    sheet.applyTo(edit.working(), kCw);
    EXPECT_EQ(def.ColInfo(1)->Visible, 1);
    ClsDatAnz *same = &def;
    edit.commitTo(def);
    EXPECT_EQ(same->ColInfo(1)->Visible, 0);
}
