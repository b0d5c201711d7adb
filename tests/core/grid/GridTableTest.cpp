// Shape, cells, columns and rows of the table engine.
#include "report/GridTable.h"

#include <gtest/gtest.h>

using orvalis::GridTable;

namespace
{

// Counts each kind of notice the grid sends to its listener and records the row and column of each
// cell notice. Tests use it to tell which notice a change produced and how many.
struct Recorder : orvalis::GridListener {
    int resets = 0;
    int layouts = 0;
    std::vector<std::pair<int, int>> cells;
    void gridReset() override { ++resets; }
    void gridLayoutChanged() override { ++layouts; }
    void gridCellChanged(int row, int col) override { cells.emplace_back(row, col); }
};

} // namespace

TEST(GridTable, CellsKeepTextAndTheNumberBehindIt)
{
    GridTable g;
    g.setCols(4);
    g.setRows(3);
    // setCell stores the shown text and the number apart: "1,234" reads back as written, while
    // value() gives 1234.
    g.setCell(1, 1, u"1,234", 1234.0);
    g.setTextMatrix(1, 2, u"東京\tタブ\n改行");
    // Row 2 holds the same text, so later checks can show that rewriting row 1 leaves it intact.
    g.setTextMatrix(2, 2, u"東京\tタブ\n改行");
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("1,234"));
    EXPECT_DOUBLE_EQ(g.value(1, 1), 1234.0);
    EXPECT_FALSE(g.hasValue(1, 2));
    EXPECT_EQ(g.TextMatrix(2, 2), QStringLiteral("東京\tタブ\n改行"));
    // Text only: the number is forgotten.
    g.setTextMatrix(1, 1, u"x");
    EXPECT_FALSE(g.hasValue(1, 1));
    // Lazily formatted cells follow the column's format and formatter.
    g.setColFormat(3, QStringLiteral("#,##0.00"));
    // setValue stores only the number, and the text is built when read from the column 3 format.
    // So 1234.5 reads "1,234.50", and once a formatter is set it reads whatever the formatter
    // returns for that format and number.
    g.setValue(2, 3, 1234.5);
    EXPECT_EQ(g.TextMatrix(2, 3), QStringLiteral("1,234.50"));
    g.setFormatter([](double v, const QString &f) { return f + QLatin1Char(':') + QString::number(v); });
    EXPECT_EQ(g.TextMatrix(2, 3), QStringLiteral("#,##0.00:1234.5"));
    // Long texts of any size come back whole.
    for (int length : {5000, 20000, 300000}) {
        // Lengths run from a few thousand to 300000 code units. Row 2 is checked again each time,
        // so a long write cannot disturb another cell.
        const QString longText(length, QChar(u'長'));
        g.setTextMatrix(1, 2, longText);
        EXPECT_EQ(g.TextMatrix(1, 2), longText);
        EXPECT_EQ(g.TextMatrix(2, 2), QStringLiteral("東京\tタブ\n改行"));
    }
    // Outside the grid: empty reads, ignored writes.
    g.setTextMatrix(9, 9, u"lost");
    // Row 9 and column 9 lie outside the 3 x 4 grid, so the write is dropped and the read is
    // empty, as is the read at row -1.
    EXPECT_EQ(g.TextMatrix(9, 9), QString());
    EXPECT_EQ(g.TextMatrix(-1, 0), QString());
}

TEST(GridTable, RowsOneLeavesOnlyTheHeaderAndNewRowsAreEmpty)
{
    GridTable g;
    g.setCols(3);
    g.setRows(4);
    g.setTextMatrix(0, 1, u"見出し");
    g.setCell(3, 2, u"7", 7);
    g.setCellChecked(2, 1, GridTable::Checked);
    g.setRowTicked(3, true);
    // setRows(1) keeps only row 0. Growing back to 4 must give rows with no text, value, check or
    // tick, not the old ones.
    g.setRows(1);
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("見出し"));
    g.setRows(4);
    EXPECT_EQ(g.TextMatrix(3, 2), QString());
    EXPECT_FALSE(g.hasValue(3, 2));
    EXPECT_EQ(g.cellChecked(2, 1), GridTable::NoCheck);
    EXPECT_FALSE(g.rowTicked(3));
}

TEST(GridTable, RemoveRowMovesLaterRowsUpWithAllTheirState)
{
    GridTable g;
    g.setCols(2);
    g.setRows(4);
    for (int r = 1; r < 4; ++r)
        g.setCell(r, 1, QString::number(r), r);
    g.setRowHeight(3, 600);
    g.setRowData(3, 33);
    g.setRowColors(3, qRgb(1, 2, 3), qRgb(4, 5, 6));
    g.setCellChecked(3, 1, GridTable::Unchecked);
    g.setCellBackColor(3, 1, qRgb(7, 8, 9));
    // Removing row 2 shifts row 3 up to row 2 along with its height, data, colours, check and cell
    // colour. Row 1 is checked to keep the default colour.
    g.removeRow(2);
    ASSERT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(2, 1), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(g.value(2, 1), 3);
    EXPECT_EQ(g.rowHeight(2), 600);
    EXPECT_EQ(g.rowData(2).toInt(), 33);
    EXPECT_EQ(g.rowBackColor(2), qRgb(1, 2, 3));
    EXPECT_EQ(g.cellChecked(2, 1), GridTable::Unchecked);
    EXPECT_EQ(g.cellBackColor(2, 1), qRgb(7, 8, 9));
    EXPECT_EQ(g.cellBackColor(1, 1), GridTable::kDefaultColor);
    // The row added at the end starts with the default cell colour, not a colour left over from
    // the removed row.
    g.addRow();
    EXPECT_EQ(g.cellBackColor(3, 1), GridTable::kDefaultColor);
    // findRowByData gives the row whose data equals the argument, here row 2 after the shift, and
    // -1 when no row matches.
    EXPECT_EQ(g.findRowByData(33), 2);
    EXPECT_EQ(g.findRowByData(99), -1);
}

TEST(GridTable, MoveColumnCarriesCellsAndProperties)
{
    GridTable g;
    g.setCols(4);
    g.setRows(2);
    for (int c = 1; c < 4; ++c) {
        g.setColKey(c, QStringLiteral("K%1").arg(c));
        g.setColData(c, c * 10);
        g.setTextMatrix(1, c, QStringLiteral("v%1").arg(c));
    }
    g.setColWidth(1, 1500);
    g.setColAlignment(1, GridTable::Align::Right);
    // Moving column 1 to 3 shifts columns 2 and 3 left by one, so "v2" ends in column 1 and "v1"
    // in column 3. The key, data, width and alignment go with the column.
    g.moveColumn(1, 3);
    EXPECT_EQ(g.ColKey(3), QStringLiteral("K1"));
    EXPECT_EQ(g.colData(3), 10);
    EXPECT_EQ(g.colWidth(3), 1500);
    EXPECT_EQ(g.colAlignment(3), GridTable::Align::Right);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("v2"));
    EXPECT_EQ(g.TextMatrix(1, 3), QStringLiteral("v1"));
    // findColByKey ignores case: "k1" finds the key "K1".
    EXPECT_EQ(g.findColByKey(QStringLiteral("k1")), 3);
    EXPECT_EQ(g.findColByKey(QStringLiteral("nope")), -1);
    // Moving the column back restores the first layout.
    g.moveColumn(3, 1);
    EXPECT_EQ(g.TextMatrix(1, 1), QStringLiteral("v1"));
}

TEST(GridTable, FindRowComparesColumnZeroIgnoringCase)
{
    GridTable g;
    g.setRows(4);
    g.setTextMatrix(1, 0, u"Alpha");
    g.setTextMatrix(2, 0, u"ＢＥＴＡ");
    g.setTextMatrix(3, 0, u"alpha");
    // findRow looks in column 0 and ignores case. "ALPHA" gives row 1, not the later match in row
    // 3, and full-width "ｂｅｔａ" matches "ＢＥＴＡ".
    EXPECT_EQ(g.findRow(u"ALPHA"), 1);
    EXPECT_EQ(g.findRow(u"ｂｅｔａ"), 2);
    EXPECT_EQ(g.findRow(u"gamma"), -1);
}

TEST(GridTable, RowHeightsRespectTheMinimum)
{
    GridTable g;
    g.setRows(3);
    g.setRowHeightMin(239);
    g.setAllRowHeights(478);
    EXPECT_EQ(g.rowHeight(2), 478);
    g.setRowHeight(0, 100); // below the minimum
    EXPECT_EQ(g.rowHeight(0), 239);
    // Raising the minimum lifts a row already below it: row 0 now reads 300.
    g.setRowHeightMin(300);
    EXPECT_EQ(g.rowHeight(0), 300);
    g.setAllRowHeights(500);
    EXPECT_EQ(g.rowHeight(0), 500);
}

TEST(GridTable, RedrawOffHoldsBackNoticesAndSendsOneResetAfter)
{
    GridTable g;
    Recorder rec;
    g.setListener(&rec);
    g.setTextMatrix(1, 1, u"a");
    EXPECT_EQ(rec.cells.size(), 1u);
    // While redraw is off, the resize and the 99 cell writes send no notices. Turning redraw back
    // on sends one reset in their place.
    g.setRedraw(false);
    g.setRows(100);
    for (int r = 1; r < 100; ++r)
        g.setTextMatrix(r, 1, QString::number(r));
    EXPECT_EQ(rec.resets, 0);
    EXPECT_EQ(rec.cells.size(), 1u);
    g.setRedraw(true);
    EXPECT_EQ(rec.resets, 1);
    g.setRedraw(false);
    g.setRedraw(true); // nothing changed: no notice
    EXPECT_EQ(rec.resets, 1);
    // Sizes and colours keep the shape: a lighter notice, none when unchanged.
    g.setColWidth(1, 2000);
    // The second, identical width sends nothing, so the two layout notices come from the first
    // width change and the row colours.
    g.setColWidth(1, 2000);
    g.setRowColors(2, qRgb(1, 1, 1), qRgb(2, 2, 2));
    EXPECT_EQ(rec.layouts, 2);
    EXPECT_EQ(rec.resets, 1);
    // Hiding a row changes which rows are shown, so it sends a full reset rather than a layout
    // notice.
    g.setRowHidden(2, true);
    EXPECT_EQ(rec.resets, 2);
}

TEST(GridTable, RepeatedTextsAreStoredOnce)
{
    GridTable g;
    g.setCols(2);
    // 100001 rows means 100000 data rows. A copy of a 13-character text in each row would far
    // exceed the 100000 bytes allowed.
    g.setRows(100001);
    const size_t before = g.memoryBytes();
    for (int r = 1; r < g.Rows(); ++r)
        g.setTextMatrix(r, 1, r % 2 ? u"東京都千代田区丸の内一丁目" : u"大阪府大阪市北区梅田三丁目");
    // Two distinct texts: the cells cost their 4-byte ids, not a copy each.
    EXPECT_LT(g.memoryBytes() - before, 100000u);
    // Row 4 is even, so it holds the second text.
    EXPECT_EQ(g.TextMatrix(4, 1), QStringLiteral("大阪府大阪市北区梅田三丁目"));
}

TEST(GridTable, AppendRowsByKeyDropsTotalsAndMatchesColumnsByKey)
{
    // A file's grid: keys 地域, 売上, 旧名 and a total row.
    GridTable file;
    file.setCols(4);
    file.setRows(3);
    const QStringList fileKeys = {"", "地域", "売上", "旧名"};
    for (int c = 0; c < 4; ++c)
        file.setColKey(c, fileKeys[c]);
    file.setTextMatrix(1, 1, u"東京");
    file.setCell(1, 2, u"1,000", 1000);
    file.setTextMatrix(1, 3, u"x");
    file.setTextMatrix(2, 1, u"大阪");
    file.setValue(2, 2, 5);
    // Group column -1 adds one grand total row at the end, so the file has 4 rows: the header, two
    // data rows and the total.
    file.Subtotal(GridTable::Sum, -1, 2, {}, 0, 0, QStringLiteral("計"));
    ASSERT_EQ(file.Rows(), 4);

    // The report: 売上 first, then 地域, and a column the file lacks.
    GridTable report;
    report.setCols(4);
    report.setRows(2);
    const QStringList keys = {"", "売上", "地域", "新名"};
    for (int c = 0; c < 4; ++c)
        report.setColKey(c, keys[c]);
    report.setTextMatrix(1, 2, u"札幌");
    // Columns are matched by key, not by position. The file's 売上 (column 2) goes to the report's
    // column 1 and 地域 to column 2; 旧名 has no match, so 新名 stays empty. The total row is not
    // copied, so 2 rows follow the existing 札幌 row.
    EXPECT_EQ(report.appendRowsByKey(file), 2);
    ASSERT_EQ(report.Rows(), 4);
    EXPECT_EQ(report.TextMatrix(1, 2), QStringLiteral("札幌"));
    EXPECT_EQ(report.TextMatrix(2, 2), QStringLiteral("東京"));
    EXPECT_EQ(report.TextMatrix(2, 1), QStringLiteral("1,000"));
    // The number behind "1,000" comes along with its text.
    EXPECT_DOUBLE_EQ(report.value(2, 1), 1000);
    // File row 2 had only a value; the appended cell reads "5" and keeps the number.
    EXPECT_EQ(report.TextMatrix(3, 1), QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(report.value(3, 1), 5);
    EXPECT_EQ(report.TextMatrix(3, 3), QString());
    EXPECT_FALSE(report.isTotalRow(3));
}

TEST(GridTable, ComboListsParseIntoValuesAndTexts)
{
    // Items are split on "|". A "#n;" prefix gives the value n and the rest as the text, here " "
    // and 合計. An item without the prefix serves as both value and text, and an empty list gives no
    // items.
    const auto items = GridTable::parseComboList(QStringLiteral("#0; |#1;合計|#7;標準偏差|素の項目"));
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].value, QStringLiteral("0"));
    EXPECT_EQ(items[0].text, QStringLiteral(" "));
    EXPECT_EQ(items[2].value, QStringLiteral("7"));
    EXPECT_EQ(items[2].text, QStringLiteral("標準偏差"));
    EXPECT_EQ(items[3].value, QStringLiteral("素の項目"));
    EXPECT_EQ(items[3].text, QStringLiteral("素の項目"));
    EXPECT_TRUE(GridTable::parseComboList({}).isEmpty());
}
