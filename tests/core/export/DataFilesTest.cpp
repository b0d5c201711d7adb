// Report data files: the whole grid through a file and back, appending a
// second file by column keys, replacing, the loaded-file list, a damaged
// file, and which dropped files the grid takes.
#include "ExportTestSupport.h"
#include "report/ReportDataFiles.h"

#include <cmath>

using namespace orvalis;
using namespace orvalis::test;

namespace
{

// Gathers the text of one column from data rows 1 onward, skipping header row 0; a grid holding
// only the header row gives an empty list.
QStringList column(const GridTable &grid, int col)
{
    QStringList out;
    for (int r = 1; r < grid.Rows(); ++r)
        out << grid.TextMatrix(r, col);
    return out;
}

// A second report: keys "点", "品名_コード", "数量" in another order, plus
// a column the first report does not have; one data row and a total row.
GridTable otherReport()
{
    GridTable g;
    g.setCols(5);
    g.setRows(3);
    // Entry 0 stands for the fixed column and is never used, since the loop starts at column 1;
    // each header text equals its key.
    const char16_t *keys[] = {u"", u"点", u"EXTRA", u"品名_コード", u"数量"};
    for (int c = 1; c < 5; ++c) {
        g.setColKey(c, QString::fromUtf16(keys[c]));
        g.setTextMatrix(0, c, keys[c]);
    }
    g.setCell(1, 1, u"1.50", 1.5);
    g.setTextMatrix(1, 2, u"ignored");
    g.setTextMatrix(1, 3, u"second");
    g.setCell(1, 4, u"3", 3);
    g.setCell(2, 4, u"3", 3);
    // Sums column 4 into a total row, so the saved file carries a total row that readers are
    // expected to drop.
    g.Subtotal(GridTable::Sum, -1, 4);
    g.removeRow(2); // the row made only to be summed
    return g;
}

TEST(ReportDataFile, RoundTripKeepsTheWholeGrid)
{
    ClsDatAnz def;
    GridTable grid;
    buildSalesReport(def, grid);
    // Ticking row 2 makes the round trip check that a tick survives as well as text, values and
    // hidden flags.
    grid.setRowTicked(2, true);
    const QString path = freshFolder(QStringLiteral("orvd-round")) + QStringLiteral("/sales.orvd");
    QString error;
    ASSERT_TRUE(grid.save(path, &error)) << error.toStdString();

    GridTable back;
    ASSERT_TRUE(back.LoadGrid(path, &error)) << error.toStdString();
    ASSERT_EQ(back.Rows(), grid.Rows());
    ASSERT_EQ(back.Cols(), grid.Cols());
    for (int r = 0; r < grid.Rows(); ++r) {
        EXPECT_EQ(back.isTotalRow(r), grid.isTotalRow(r)) << r;
        EXPECT_EQ(back.rowHidden(r), grid.rowHidden(r)) << r;
        EXPECT_EQ(back.rowTicked(r), grid.rowTicked(r)) << r;
        for (int c = 0; c < grid.Cols(); ++c) {
            EXPECT_EQ(back.TextMatrix(r, c), grid.TextMatrix(r, c)) << r << "," << c;
            const double a = back.value(r, c), b = grid.value(r, c);
            // NaN never equals itself, so a cell with no value must count as matching when both
            // sides are NaN.
            EXPECT_TRUE((std::isnan(a) && std::isnan(b)) || a == b) << r << "," << c;
        }
    }
    for (int c = 0; c < grid.Cols(); ++c) {
        EXPECT_EQ(back.ColKey(c), grid.ColKey(c));
        EXPECT_EQ(back.colHidden(c), grid.colHidden(c));
    }
}

TEST(ReportDataFile, AppendMatchesColumnsByKeyAndDropsTotals)
{
    const QString folder = freshFolder(QStringLiteral("orvd-append"));
    ClsDatAnz def;
    GridTable first;
    buildSalesReport(def, first);
    const QString firstPath = folder + QStringLiteral("/first.orvd");
    const QString secondPath = folder + QStringLiteral("/second.ORVD");
    ASSERT_TRUE(first.save(firstPath));
    ASSERT_TRUE(otherReport().save(secondPath));

    // An empty report grid: the first file replaces whatever was listed.
    ClsDatAnz def2;
    GridTable grid;
    buildSalesReport(def2, grid);
    // Cutting the grid to the header row leaves it with no data, which is what makes the first
    // read replace rather than append.
    grid.setRows(1);
    LoadedDataFiles loaded;
    // A stale entry that the replacing read must drop; the label text later lists only the two
    // files read here.
    loaded.add(QStringLiteral("/old/stale.orvd"));
    DataFileReadResult r = readReportDataFiles(grid, {firstPath}, false, loaded);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.replaced);
    EXPECT_EQ(r.rowsAdded, 5); // the hidden row too; the total row not
    // One header row plus the five data rows.
    ASSERT_EQ(grid.Rows(), 6);

    r = readReportDataFiles(grid, {secondPath}, false, loaded);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.replaced);
    EXPECT_EQ(r.rowsAdded, 1);
    ASSERT_EQ(grid.Rows(), 7);
    // Columns are matched by key, not position: the file's column 3 goes to grid column 1, its
    // column 4 to grid column 2 and its column 1 to grid column 6; EXTRA has no key in the grid
    // and is lost.
    EXPECT_EQ(grid.TextMatrix(6, 1), QStringLiteral("second"));
    EXPECT_EQ(grid.TextMatrix(6, 2), QStringLiteral("3"));
    EXPECT_EQ(grid.value(6, 2), 3.0);
    EXPECT_EQ(grid.TextMatrix(6, 6), QStringLiteral("1.50"));
    EXPECT_EQ(grid.value(6, 6), 1.5);
    for (int c : {3, 4, 5})
        EXPECT_TRUE(grid.TextMatrix(6, c).isEmpty()) << c; // missing in the file
    // Row 1 still shows the rounded text "1,234" while its value keeps 1234.4.
    EXPECT_EQ(column(grid, 2).mid(0, 1), QStringList{QStringLiteral("1,234")});
    EXPECT_EQ(grid.value(1, 2), 1234.4);
    for (int row = 1; row < grid.Rows(); ++row)
        EXPECT_FALSE(grid.isTotalRow(row));

    EXPECT_EQ(loaded.files().size(), 2);
    // The name loses its extension, and the extension keeps the case it had in the path.
    EXPECT_EQ(loaded.files().at(1).name, QStringLiteral("second"));
    EXPECT_EQ(loaded.files().at(1).extension, QStringLiteral("ORVD"));
    // The label joins entries with a comma and a space, while the print list below uses a bare
    // comma.
    EXPECT_EQ(loaded.labelText(), QStringLiteral("first.orvd, second.ORVD"));
    EXPECT_EQ(loaded.printList(), QStringLiteral("first.orvd,second.ORVD"));

    // Replace: back to the header row, the list starts again; the grid's
    // own total rows go before anything is counted.
    grid.Subtotal(GridTable::Sum, -1, 2);
    // The same path given twice is read twice, adding one row each and listing it twice, so 3 rows
    // are left: the header and two data rows.
    r = readReportDataFiles(grid, {secondPath, secondPath}, true, loaded);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rowsAdded, 2);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(loaded.labelText(), QStringLiteral("second.ORVD, second.ORVD"));
}

TEST(ReportDataFile, DamagedFileStopsAndKeepsRowsRead)
{
    const QString folder = freshFolder(QStringLiteral("orvd-damaged"));
    const QString good = folder + QStringLiteral("/good.orvd");
    const QString bad = folder + QStringLiteral("/bad.orvd");
    ASSERT_TRUE(otherReport().save(good));
    QByteArray bytes = readAll(good);
    // Flipping bits in the middle byte leaves a file of the right size that can no longer be read.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    GridTable grid = otherReport();
    grid.setRows(1);
    LoadedDataFiles loaded;
    // Reading stops at the damaged file, so the third path is neither read nor listed.
    const DataFileReadResult r = readReportDataFiles(grid, {good, bad, good}, false, loaded);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(r.rowsAdded, 1);
    // The header row plus the single data row from the first good file; the total row in that file
    // is dropped.
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(loaded.files().size(), 2); // the failing file was listed before reading
    // After the read stops early, redraw() is expected to report true again.
    EXPECT_TRUE(grid.redraw());
}

TEST(ReportDataFile, DroppedFiles)
{
    struct Case {
        QStringList dropped;
        QString workbook;
        QStringList dataFiles;
    };
    // A workbook is taken only when an .xls or .xlsx file is dropped alone. With a data file
    // beside it, only the .orvd files are kept, matched without regard to case, and other types
    // are ignored.
    const Case cases[] = {
        {{QStringLiteral("/d/a.XLS")}, QStringLiteral("/d/a.XLS"), {}},
        {{QStringLiteral("/d/a.xlsx")}, QStringLiteral("/d/a.xlsx"), {}},
        {{QStringLiteral("/d/a.xls"), QStringLiteral("/d/b.orvd")}, {}, {QStringLiteral("/d/b.orvd")}},
        {{QStringLiteral("/d/a.txt"), QStringLiteral("/d/b.Orvd"), QStringLiteral("/d/c.orvd")},
         {},
         {QStringLiteral("/d/b.Orvd"), QStringLiteral("/d/c.orvd")}},
        {{QStringLiteral("/d/a.csv")}, {}, {}},
    };
    for (const Case &c : cases) {
        const DroppedFiles d = classifyDroppedFiles(c.dropped);
        EXPECT_EQ(d.workbook, c.workbook) << c.dropped.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(d.dataFiles, c.dataFiles) << c.dropped.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
