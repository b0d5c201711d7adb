/*
 * Tests the rules behind the sort and condition panels and the panel lists on a small six-column
 * definition. Sort row changes, grouping moves and dropped headings edit the definition in place,
 * and the tests read it back through the order and keys helpers. Condition tests cover how typed
 * text becomes a search condition and how a dropped column becomes a condition. A last test checks
 * that a column index carried in drag data comes back out.
 */
#include "definition/ClsDatAnz.h"
#include "query/MdlDate.h"
#include "report/ColumnDrag.h"
#include "report/CondPanelRules.h"
#include "report/PanelLists.h"
#include "report/SortPanelRules.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

using namespace orvalis;

namespace
{
// Converts a UTF-8 literal, which keeps the Japanese literals readable.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Columns A..F of table T at grid positions 1..6; C is text, the others numbers.
std::unique_ptr<ClsDatAnz> sixColumns()
{
    // Each column differs in width (1200 + i) and alignment (i % 3), so a copied column can be
    // told apart: E gets width 1204 and alignment 1.
    auto def = std::make_unique<ClsDatAnz>();
    const char *names[] = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < 6; ++i) {
        ClsDatAnzCol col;
        col.TblName = S("T");
        col.SrcName = S(names[i]);
        col.DspName = S(names[i]) + S("欄");
        col.FldType = i == 2 ? S("STRING") : S("INTEGER");
        col.FormatString = i == 2 ? QString() : S("#,###");
        col.Width = 1200 + i;
        col.Align = qint16(i % 3);
        col.Visible = 1;
        col.Position = qint16(i + 1);
        def->AddColInfo(col);
    }
    return def;
}

// A sort record on table T; sortTyp 1 is ascending by SortTypFromLabel.
ClsDatAnzSrt key(const char *src, int sortTyp = 1, bool grouping = false, bool total = false)
{
    ClsDatAnzSrt r;
    r.TblName = S("T");
    r.SrcName = S(src);
    r.SortTyp = qint16(sortTyp);
    r.Grouping = grouping;
    r.Total = total;
    return r;
}

QString order(const ClsDatAnz &def)
{
    QString text;
    for (int p = 1; p <= def.ColCount(); ++p) {
        for (int i = 1; i <= def.ColCount(); ++i) {
            if (def.ColInfo(i)->Position == p)
                text += def.ColInfo(i)->SrcName;
        }
    }
    return text;
}

// Each key is written as source name plus SortTyp, for example "A1,D2".
QString keys(const ClsDatAnz &def)
{
    QStringList list;
    for (int i = 1; i <= def.SrtCount(); ++i)
        list << def.SrtInfo(i)->SrcName + QString::number(def.SrtInfo(i)->SortTyp);
    return list.join(QLatin1Char(','));
}
} // namespace

TEST(SortPanelRules, RowChangeRemovesAppendsAndOverwrites)
{
    auto def = sixColumns();
    def->AddSrtInfo(0, key("A"));
    def->AddSrtInfo(0, key("B"));

    // Row numbers are 1-based: an existing row is overwritten, a row past the end is appended, and
    // a record with SortTyp 0 deletes the row it names.
    ApplySortRowChange(*def, 2, key("D", 2)); // overwrite
    EXPECT_EQ(keys(*def), S("A1,D2"));
    ApplySortRowChange(*def, 7, key("E", 3)); // beyond the last: appended
    EXPECT_EQ(keys(*def), S("A1,D2,E3"));
    ClsDatAnzSrt empty;
    empty.SortTyp = 0;
    ApplySortRowChange(*def, 1, empty); // no column: the row's record goes
    EXPECT_EQ(keys(*def), S("D2,E3"));
    ApplySortRowChange(*def, 9, empty); // nothing there to remove
    EXPECT_EQ(keys(*def), S("D2,E3"));
    EXPECT_EQ(order(*def), S("ABCDEF")) << "no grouping, no column moves";
}

TEST(SortPanelRules, GroupingOnTheSecondKeyMovesGroupedColumnsToTheLeftInSortOrder)
{
    auto def = sixColumns();
    def->AddSrtInfo(0, key("E", 1, true)); // first key, already grouped
    def->AddSrtInfo(0, key("C"));

    // Moves are 1-based grid positions applied in order. {5,1} puts E first, giving EABCDF; C is
    // then at position 4, and {4,2} moves it after E, giving ECABDF.
    const QList<ColumnMove> moves = ApplySortRowChange(*def, 2, key("C", 1, true));
    EXPECT_EQ(order(*def), S("ECABDF"));
    // The grid repeats the moves in order and ends in the same order.
    QStringList grid{S("A"), S("B"), S("C"), S("D"), S("E"), S("F")};
    for (const ColumnMove &m : moves)
        grid.move(m.from - 1, m.to - 1);
    EXPECT_EQ(grid.join(QString()), S("ECABDF"));
    EXPECT_EQ(moves, (QList<ColumnMove>{{5, 1}, {4, 2}}));

    // Applied again nothing moves: every grouped column is at its place.
    EXPECT_TRUE(ApplySortRowChange(*def, 2, key("C", 2, true)).isEmpty());
    // A grouped key whose column is gone takes no place.
    def->AddSrtInfo(1, key("ZZ", 1, true));
    // The ZZ key has no column, so it causes no move and the grid order stays the same.
    EXPECT_TRUE(MoveGroupedColumnsLeft(*def).isEmpty());
    EXPECT_EQ(order(*def), S("ECABDF"));
}

TEST(SortPanelRules, DroppedHeadingInsertsAtTheRowOrIsRefused)
{
    auto def = sixColumns();
    def->AddSrtInfo(0, key("A", 2));
    def->AddSrtInfo(0, key("B", 2));

    // Column 4 is D. Row 2 inserts before B, and the new key is ascending with no grouping or
    // total.
    EXPECT_EQ(AddSortKeyByDrop(*def, 4, 2), SortDropResult::Added); // D between A and B
    EXPECT_EQ(keys(*def), S("A2,D1,B2"));
    EXPECT_FALSE(def->SrtInfo(2)->Grouping || def->SrtInfo(2)->Total);
    EXPECT_EQ(AddSortKeyByDrop(*def, 5, 12), SortDropResult::Added); // beyond the last: appended
    EXPECT_EQ(keys(*def), S("A2,D1,B2,E1"));
    // Results are checked in this order: NoColumn for an unknown column, AlreadyListed before any
    // row check, and Outside for other rows.
    EXPECT_EQ(AddSortKeyByDrop(*def, 2, 1), SortDropResult::AlreadyListed);
    EXPECT_EQ(AddSortKeyByDrop(*def, 2, 0), SortDropResult::AlreadyListed) << "listed wins over outside";
    EXPECT_EQ(AddSortKeyByDrop(*def, 6, 0), SortDropResult::Outside);
    EXPECT_EQ(AddSortKeyByDrop(*def, 6, 17), SortDropResult::Outside);
    EXPECT_EQ(AddSortKeyByDrop(*def, 99, 1), SortDropResult::NoColumn);
    EXPECT_EQ(keys(*def), S("A2,D1,B2,E1"));
}

TEST(SortPanelRules, MessagesAndOrderLabels)
{
    EXPECT_EQ(SortDuplicateRowMessage(2), S("2行目と重複しています。"));
    EXPECT_EQ(SortDuplicateRowTitle(), S("重複ｴﾗｰ"));
    EXPECT_EQ(
        SortKeyListedMessage(S("得意先")),
        S("得意先は、既にリストされていますので、追加できません。\nリストから重複項目を削除後、再追加してく"
          "ださい。"));
    EXPECT_EQ(SortTypFromLabel(S("昇順")), 1);
    EXPECT_EQ(SortTypFromLabel(S("降順")), 2);
    EXPECT_EQ(SortTypFromLabel(S("無し")), 3);
    // An empty label maps to 3, the same as 無し.
    EXPECT_EQ(SortTypFromLabel(QString()), 3);
}

TEST(PanelLists, CodeListsAndOperatorLists)
{
    const QList<CodeItem> methods = ParseCodeList(TotalMethodList());
    ASSERT_EQ(methods.size(), 7);
    EXPECT_EQ(methods.at(0), (CodeItem{0, S(" ")}));
    EXPECT_EQ(methods.at(3), (CodeItem{4, S("平均")}));
    EXPECT_EQ(methods.at(6), (CodeItem{7, S("標準偏差")}));
    EXPECT_EQ(TotalMethodLabel(2), S("比率"));
    // Entries are split at '|'. "#5;y" gives code 5 and label y, while a bare "x" gets code 0.
    EXPECT_EQ(ParseCodeList(S("x|#5;y")), (QList<CodeItem>{{0, S("x")}, {5, S("y")}}));

    // Text columns get eight operators with 含む (7) first; number columns get seven, starting with
    // 範囲 (0).
    const QList<CodeItem> text = CondOperatorItems(S("STRING"));
    const QList<CodeItem> number = CondOperatorItems(S("INTEGER"));
    ASSERT_EQ(text.size(), 8);
    ASSERT_EQ(number.size(), 7);
    EXPECT_EQ(text.at(0), (CodeItem{7, S("含む")}));
    EXPECT_EQ(number.at(0), (CodeItem{0, S("範囲")}));
    EXPECT_EQ(number.at(2), (CodeItem{2, S("以上  (≧)")}));
    EXPECT_EQ(number.at(6), (CodeItem{6, S("以外  (≠)")}));

    // The stored operator is always in the list: one missing from the type's
    // list is added as itself, never replaced by another.
    const struct {
        const char *type;
        int code;
        int size;
        const char *last;
    } stored[] = {{"STRING", 3, 8, "以外  (≠)"},
                  {"INTEGER", 7, 8, "含む"},
                  {"DATE", 9, 8, "9"},
                  {"STRING", -1, 9, "-1"}};
    // A stored code that is not in the type's list is added at the end under its own label, or as
    // its number when it has no label. A code that is already listed, like 3 for STRING, adds
    // nothing, and either way each code appears once.
    for (const auto &c : stored) {
        const QList<CodeItem> items = CondOperatorItems(S(c.type), c.code);
        ASSERT_EQ(items.size(), c.size) << c.type << " " << c.code;
        EXPECT_EQ(items.last().label, S(c.last)) << c.code;
        EXPECT_EQ(
            std::count_if(items.begin(), items.end(), [&](const CodeItem &i) { return i.code == c.code; }),
            1);
    }

    for (const char *type : {"INTEGER", "DOUBLE", "CURRENCY", "NUMBER"})
        EXPECT_TRUE(IsTotalableType(S(type))) << type;
    for (const char *type : {"STRING", "DATE", "BIN", "YESNO", ""})
        EXPECT_FALSE(IsTotalableType(S(type))) << type;
}

TEST(CondPanelRules, SearchTextByType)
{
    // Today is fixed at 2025-06-15 so that date reading does not depend on the clock. Each case
    // traces one rule: a number keeps four decimals (1,234.56789 becomes 1234.5679), text that is
    // not a number becomes 0, "0401" reads as 2000/04/01, a quote is doubled, and empty text gives
    // no condition.
    const TodayOverride today(QDate(2025, 6, 15));
    ClsDatAnzSel sel;
    sel.RtvWinRtnTbl = S("M");
    sel.RtvWinRtnFld = S("Code");
    struct Case {
        const char *type, *typed, *expected;
    } cases[] = {
        {"INTEGER", "1,234.56789", "M.Code=1234.5679"}, {"CURRENCY", "abc", "M.Code=0"},
        {"DATE", "0401", "M.Code='2000/04/01'"},        {"DATE", "2024/2/9", "M.Code='2024/02/09'"},
        {"STRING", "O'Neil", "M.Code='O''Neil'"},       {"STRING", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CondSearchText(S(c.type), sel, S(c.typed)), S(c.expected)) << c.type << " " << c.typed;
}

TEST(CondPanelRules, DroppedColumnBecomesEqualConditionAtThePosition)
{
    auto def = sixColumns();
    ClsDatAnzSel first;
    first.SrcName = S("X");
    def->AddSelInfo(0, first);
    def->AddSelInfo(0, first);

    // Column 5 (E) is inserted at condition row 2, giving X, E, X. The new condition copies the
    // column's table, name, type, format, width and alignment, uses SelKind 3, and starts with no
    // values.
    const auto sel = InsertConditionFromColumn(*def, 5, 2);
    ASSERT_TRUE(sel);
    EXPECT_EQ(def->SelCount(), 3);
    EXPECT_EQ(def->SelInfo(2)->SrcName, S("E"));
    EXPECT_EQ(sel->TblName, S("T"));
    EXPECT_EQ(sel->DspName, S("E欄"));
    EXPECT_EQ(sel->FldType, S("INTEGER"));
    EXPECT_EQ(sel->FormatString, S("#,###"));
    EXPECT_EQ(sel->Width, 1204);
    EXPECT_EQ(sel->Align, 1);
    EXPECT_EQ(sel->SelKind, 3);
    EXPECT_TRUE(sel->CurValue1.isEmpty() && sel->CurValue2.isEmpty() && sel->DftValue1.isEmpty() &&
                sel->DftValue2.isEmpty());

    // Both row 0 and row 40, which lies past the end, append. Column 0 is refused and adds
    // nothing.
    InsertConditionFromColumn(*def, 3, 0);
    InsertConditionFromColumn(*def, 1, 40);
    EXPECT_EQ(def->SelInfo(4)->SrcName, S("C"));
    EXPECT_EQ(def->SelInfo(5)->SrcName, S("A"));
    EXPECT_FALSE(InsertConditionFromColumn(*def, 0, 1));
    EXPECT_EQ(def->SelCount(), 5);

    // The type that reads a typed value is the column's; a condition without
    // its column keeps its own.
    ClsDatAnzSel orphan;
    orphan.TblName = S("T");
    orphan.SrcName = S("C");
    orphan.FldType = S("DATE");
    // When T.C exists, its STRING type wins over the DATE stored on the condition.
    EXPECT_EQ(CondColumnType(*def, orphan), S("STRING"));
    orphan.SrcName = S("gone");
    EXPECT_EQ(CondColumnType(*def, orphan), S("DATE"));
}

TEST(ColumnDrag, CarriesTheColumnIndex)
{
    // Drag data holding 12 gives back 12. Empty, non-numeric, negative or zero data, plain text
    // without the column format, and null all give 0.
    std::unique_ptr<QMimeData> data(MakeColumnMimeData(12));
    EXPECT_EQ(ColumnIndexFromMime(data.get()), 12);
    for (const char *bad : {"", "x", "-3", "0"}) {
        QMimeData other;
        other.setData(ColumnMimeType(), QByteArray(bad));
        EXPECT_EQ(ColumnIndexFromMime(&other), 0) << bad;
    }
    QMimeData text;
    text.setText(S("5"));
    EXPECT_EQ(ColumnIndexFromMime(&text), 0);
    EXPECT_EQ(ColumnIndexFromMime(nullptr), 0);
}
