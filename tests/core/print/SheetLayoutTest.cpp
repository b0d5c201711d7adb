#include "print/SheetLayout.h"
#include "PrintFixture.h"

#include <gtest/gtest.h>

using namespace orvalis;

TEST(SheetLayout, LinesPerPageAndPaperTable)
{
    struct Case {
        int lines;
        double header, data;
        int expected;
    } cases[] = {
        {40, 13.5, 12, 41},     // A4 landscape
        {61, 11.95, 11.95, 63}, // A4 portrait, default rows
        {24, 30, 100, 2},       // tall rows
        {24, 400, 100, 1},      // never less than one line
    };
    for (const Case &c : cases)
        EXPECT_EQ(SheetLinesPerPage(c.lines, c.header, c.data), c.expected) << c.lines << ' ' << c.data;

    EXPECT_EQ(SheetPapers()[SheetPaperIndex(8, 0)].item, QStringLiteral("Ａ３縦"));
    EXPECT_EQ(SheetPapers()[SheetPaperIndex(13, 1)].lines, 33);
    EXPECT_EQ(SheetPapers()[SheetPaperIndex(0, 1)].item, QStringLiteral("Ａ４横")); // unknown: A4
    EXPECT_EQ(SheetPapers()[SheetPaperIndex(99, 0)].item, QStringLiteral("Ａ４縦"));
}

TEST(SheetLayout, ColumnNames)
{
    const std::pair<int, const char *> cases[] = {{0, "A"},   {25, "Z"},  {26, "AA"},  {51, "AZ"},
                                                  {52, "BA"}, {59, "BH"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto &[index, name] : cases)
        EXPECT_EQ(SheetColumnName(index), QLatin1String(name)) << index;
}

TEST(SheetLayout, ConditionLines)
{
    ClsDatAnz def;
    EXPECT_TRUE(SheetConditionLines(def, {}).isEmpty());
    auto add = [&](const char16_t *name, int kind, const char16_t *v1, const char16_t *v2 = u"") {
        ClsDatAnzSel sel;
        sel.DspName = QString::fromUtf16(name);
        sel.SelKind = qint16(kind);
        sel.CurValue1 = QString::fromUtf16(v1);
        sel.CurValue2 = QString::fromUtf16(v2);
        def.AddSelInfo(0, sel);
    };
    add(u"空", 3, u"");                  // no value: left out
    add(u"日付", 0, u"", u"2024/01/31"); // a range needs one of its values
    add(u"名前", 7, u"山");
    add(u"三番目", 1, u"5"); // only the first two with values
    EXPECT_EQ(SheetConditionLines(def, {}),
              QStringList({QStringLiteral("日付： ～ 2024/01/31"), QStringLiteral("名前含む 山")}));

    EXPECT_EQ(
        SheetConditionLines(def, QStringLiteral("a.orvd, b.orvd, c.orvd, d.orvd")),
        QStringList({QStringLiteral("a.orvd"), QStringLiteral("b.orvd"), QStringLiteral("c.orvd, d.orvd")}));
}

TEST(SheetLayout, ColumnsRowsAndPages)
{
    test::PrintFixture f;
    SheetLayout layout;
    ASSERT_TRUE(layout.build(f.source()));
    // Hidden and zero-width columns are left out; widths in characters.
    ASSERT_EQ(layout.columns().size(), 4u);
    EXPECT_EQ(layout.columns()[3].name, QStringLiteral("D"));
    EXPECT_EQ(layout.columns()[3].gridCol, 6);
    EXPECT_EQ(layout.columns()[0].widthChars, 12); // 1500 / 135 + 0.9
    // 100 rows + 2 totals - 1 hidden; A4 landscape at 11.95 points: 41 a page.
    EXPECT_EQ(layout.dataRowCount(), 101);
    EXPECT_EQ(layout.linesPerPage(), 41);
    EXPECT_EQ(layout.blockCount(), 3);

    // Lines: heavy outer ends and page ends, light line below total rows.
    const auto cell = layout.dataCell(40, 0);
    EXPECT_EQ(cell.left, SheetLayout::Line::Heavy);
    EXPECT_EQ(cell.bottom, SheetLayout::Line::Heavy);
    EXPECT_EQ(layout.dataCell(39, 1).bottom, SheetLayout::Line::None);
    EXPECT_EQ(layout.dataCell(39, 3).right, SheetLayout::Line::Heavy);
    EXPECT_EQ(layout.dataCell(50, 2).bottom, SheetLayout::Line::Light);
    EXPECT_EQ(layout.dataCell(50, 2).fill, 42);
    EXPECT_EQ(layout.dataCell(49, 2).fill, 0);

    // Merged runs end at page ends and, as on screen, at every total row,
    // which keeps its caption in a cell of its own.
    const std::pair<int, int> runs[] = {{0, 40}, {41, 49}, {50, 50}, {51, 81}, {82, 99}, {100, 100}};
    for (const auto &[first, last] : runs)
        EXPECT_EQ(layout.mergeRunEnd(first, 0), last) << first;
    EXPECT_EQ(layout.mergeRunEnd(5, 1), 5); // not a merged column

    // A paper change takes effect at the next build.
    f.def.PrnSet.PaperSize = 8;
    f.def.PrnSet.Orientation = 0;
    ASSERT_TRUE(layout.build(f.source()));
    EXPECT_EQ(layout.linesPerPage(), 96); // (12.5 x 93 - 11.95) / 11.95
    EXPECT_EQ(layout.blockCount(), 2);
}

TEST(SheetLayout, HeaderCodes)
{
    test::PrintFixture f;
    f.def.Title = QStringLiteral("R&D");
    SheetSource source = f.source();
    source.title = f.def.Title;
    SheetLayout layout;
    ASSERT_TRUE(layout.build(source));
    EXPECT_EQ(layout.headerCodes(), QStringLiteral("&L&9支店＝東京&C&12&B  &U  R&&D  &R日付:&D\nP.&P/&N"));
    EXPECT_EQ(layout.chartHeaderCodes(), QStringLiteral("&L&10支店＝東京&C&12&B  &U  R&&D  &R日付:&D\n"));
}
