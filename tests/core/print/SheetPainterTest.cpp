#include "print/SheetPainter.h"
#include "PrintFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace orvalis;

// A sheet wider than the paper: shrunk to the paper width it prints one page
// across; otherwise the columns that do not fit go to further pages, each
// piece framed on its own.
TEST(SheetPainter, WideSheetsShrinkOrSpreadAcrossPages)
{
    GridTable grid;
    grid.setCols(61);
    grid.setRows(1);
    for (int c = 1; c <= 60; ++c) {
        grid.setTextMatrix(0, c, QStringLiteral("列%1").arg(c));
        grid.setColWidth(c, 1500);
    }
    for (int i = 0; i < 50; ++i) {
        const int r = grid.addRow();
        for (int c = 1; c <= 60; ++c)
            grid.setTextMatrix(r, c, QString::number(i * c));
    }
    ClsDatAnz def;
    SheetSource source;
    source.def = &def;
    source.grid = &grid;
    SheetLayout layout;
    ASSERT_TRUE(layout.build(source));
    ASSERT_EQ(layout.columns().size(), 60u);
    EXPECT_EQ(layout.columns()[51].name, QStringLiteral("AZ"));
    EXPECT_EQ(layout.columns()[59].name, QStringLiteral("BH"));
    ASSERT_EQ(layout.blockCount(), 2); // 41 rows a page on A4 landscape

    const SheetPainter fitted(layout);
    EXPECT_EQ(fitted.pageCount(), 2);
    EXPECT_LT(fitted.scale(), 0.3);

    def.PrnSet.PageFit = QStringLiteral("0");
    ASSERT_TRUE(layout.build(source));
    const SheetPainter spread(layout);
    EXPECT_DOUBLE_EQ(spread.scale(), 1.0);
    // 12 characters are 89 pixels, 66.75 points; 10 columns fit in the
    // 714 points between the margins: 6 pieces across.
    EXPECT_DOUBLE_EQ(SheetPainter::columnWidthPt(12), 66.75);
    EXPECT_EQ(spread.pageCount(), 2 * 6);

    // The last page holds the last columns' piece of the second block:
    // something is drawn, and nothing beyond the paper.
    QImage page(842, 595, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    spread.paintPage(painter, spread.pageCount() - 1);
    painter.end();
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 300);
}

TEST(SheetPainter, ChartPageInGraphMode)
{
    test::PrintFixture f(10);
    SheetSource source = f.source();
    source.mode = QStringLiteral("GRAPH");
    source.chart = QImage(300, 200, QImage::Format_RGB32);
    source.chart.fill(QColor(255, 0, 0));
    SheetLayout layout;
    ASSERT_TRUE(layout.build(source));
    const SheetPainter painter(layout);
    EXPECT_EQ(painter.sheetPageCount(), 1);
    ASSERT_EQ(painter.pageCount(), 2);

    QImage page(842, 595, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    painter.paintPage(p, 1);
    p.end();
    // The chart is drawn below the first row, within the left margin's edge.
    EXPECT_EQ(page.pixelColor(71 + 20, 42 + 12 + 20), QColor(255, 0, 0));
}
