// Rounding of what the user drags in the report grid, and the font table.
#include "report/RptLayoutRules.h"

#include <gtest/gtest.h>

using namespace orvalis;

TEST(RptLayoutRules, ColumnWidthRoundsToWholeCharacterUnits)
{
    struct Case {
        int width;
        double unit;
        int expected;
    };
    const Case cases[] = {
        {100, 90, 270},   // narrower than three units: three units
        {0, 90, 270},     // a collapsed column comes back
        {450, 90, 450},   // w = 4: int(4.9) + 1 = 5 units
        {460, 90, 540},   // w = 4.11: int(5.01) + 1 = 6 units
        {400, 90, 450},   // w = 3.44: int(4.34) + 1 = 5 units
        {1440, 100, 1500} // w = 13.4: int(14.3) + 1 = 15 units
    };
    for (const Case &c : cases)
        EXPECT_EQ(roundColumnWidth(c.width, c.unit), c.expected) << c.width << " / " << c.unit;
}

TEST(RptLayoutRules, RowHeightRoundsUpToTheMinimum)
{
    EXPECT_EQ(roundRowHeight(300, 239), 478);
    EXPECT_EQ(roundRowHeight(239, 239), 239);
    EXPECT_EQ(roundRowHeight(240, 239), 478);
    EXPECT_EQ(roundRowHeight(1, 216), 216);
    EXPECT_EQ(roundRowHeight(500, 250), 500);
}

TEST(RptLayoutRules, FontSizeTable)
{
    EXPECT_EQ(gridFontSizeFor(0).points, 11);
    EXPECT_EQ(gridFontSizeFor(0).minRowHeight, 250);
    EXPECT_EQ(gridFontSizeFor(1).points, 9);
    EXPECT_EQ(gridFontSizeFor(1).minRowHeight, 239);
    EXPECT_EQ(gridFontSizeFor(2).points, 8);
    EXPECT_EQ(gridFontSizeFor(2).minRowHeight, 216);
    // Any other value is the medium size.
    EXPECT_EQ(gridFontSizeFor(7).points, 9);
    EXPECT_EQ(gridFontSizeFor(-1).minRowHeight, 239);
}
