// The report data file: exact round trip, damaged files rejected.
#include "query/MdlFormat.h"
#include "report/GridFileFormat.h"
#include "report/GridFileStream.h"
#include "report/GridTable.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

using orvalis::GridTable;

namespace
{

// A 3 x 2 picture whose pixel (1, 1) is half transparent and differs from the rest, so a round
// trip checks both alpha and pixel position.
QImage smallPicture()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    image.setPixel(1, 1, qRgba(200, 100, 50, 128));
    return image;
}

// A grid that touches each saved feature: a header row, non-ASCII keys and texts, cells holding
// tabs, line breaks and quotes, one missing number cell, check states, row data of three types, a
// hidden row, a picture, and total rows added last.
GridTable richGrid()
{
    GridTable g;
    g.setCols(6);
    g.setRows(7);
    const QStringList heads = {"", "地域", "品名_名称", "売上", "選択", "画像"};
    for (int c = 0; c < 6; ++c) {
        g.setTextMatrix(0, c, heads[c]);
        g.setColKey(c, heads[c].toUpper());
        // Each column gets a distinct colData (-1 for column 0), so columns swapped on load would
        // show.
        g.setColData(c, c * 3 - 1);
        g.setColWidth(c, 500 + 100 * c);
    }
    g.setColAlignment(3, GridTable::Align::Right);
    g.setColAlignment(2, GridTable::Align::Center);
    g.setColFormat(3, QStringLiteral("#,##0"));
    g.setColHidden(2, true);
    g.setMergeCol(1, true);
    g.setColKind(4, GridTable::ColKind::CheckBox);
    g.setColComboList(1, QStringLiteral("#1;昇順|#2;降順|#3;無し"));
    g.setColKind(5, GridTable::ColKind::Picture);
    const QStringList regions = {"東京", "東京", "大阪", "大阪", "札幌", "札幌"};
    for (int r = 1; r < 7; ++r) {
        g.setTextMatrix(r, 0, QString::number(r));
        g.setTextMatrix(r, 1, regions[r - 1]);
        g.setTextMatrix(r, 2, QStringLiteral("品\t%1\n二行目\r\n\"引用\"").arg(r));
        // Row 5 is skipped, so one cell of the number column is never given a value or text.
        if (r != 5)
            g.setCell(r, 3, QStringLiteral("%L1").arg(r * 1000.25, 0, 'f', 2), r * 1000.25);
        g.setCellChecked(r, 4, r % 2 ? GridTable::Checked : GridTable::Unchecked);
        g.setRowTicked(r, r == 2);
    }
    g.setValue(6, 3, -0.1); // a lazily formatted cell
    g.setCellPicture(2, 5, smallPicture());
    g.setRowData(3, 42);
    g.setRowData(4, QStringLiteral("行データ"));
    g.setRowData(5, 2.5);
    g.setRowHidden(4, true);
    g.setRowHeightMin(216);
    g.setAllRowHeights(250);
    g.setRowHeight(0, 600);
    g.setFrozenCols(2);
    // A grand total (group column -1) and per-region averages grouped on column 1 add total rows,
    // so the file must also carry total flags, levels and colours. RoundTripIsExact relies on the
    // last row being a total row.
    g.Subtotal(GridTable::Sum, -1, 3, QStringLiteral("#,##0"), qRgb(255, 255, 0), qRgb(0, 0, 255),
               QStringLiteral("【総計】"));
    g.Subtotal(GridTable::Average, 1, 3, QStringLiteral("#,##0.00"), qRgb(192, 255, 192), qRgb(0, 0, 255),
               QStringLiteral("%s 計"));
    g.setOutlineLevel(3);
    return g;
}

// Compares every saved property of two grids, cell by cell. Two values match when they are equal
// or both are NaN, since NaN never equals itself.
void expectSameGrid(const GridTable &a, const GridTable &b)
{
    ASSERT_EQ(a.Rows(), b.Rows());
    ASSERT_EQ(a.Cols(), b.Cols());
    EXPECT_EQ(a.frozenCols(), b.frozenCols());
    EXPECT_EQ(a.rowHeightMin(), b.rowHeightMin());
    EXPECT_EQ(a.outlineLevel(), b.outlineLevel());
    for (int c = 0; c < a.Cols(); ++c) {
        EXPECT_EQ(a.ColKey(c), b.ColKey(c)) << c;
        EXPECT_EQ(a.colData(c), b.colData(c)) << c;
        EXPECT_EQ(a.colWidth(c), b.colWidth(c)) << c;
        EXPECT_EQ(a.colAlignment(c), b.colAlignment(c)) << c;
        EXPECT_EQ(a.colHidden(c), b.colHidden(c)) << c;
        EXPECT_EQ(a.colFormat(c), b.colFormat(c)) << c;
        EXPECT_EQ(a.mergeCol(c), b.mergeCol(c)) << c;
        EXPECT_EQ(a.colKind(c), b.colKind(c)) << c;
        EXPECT_EQ(a.colComboList(c), b.colComboList(c)) << c;
    }
    for (int r = 0; r < a.Rows(); ++r) {
        EXPECT_EQ(a.isTotalRow(r), b.isTotalRow(r)) << r;
        EXPECT_EQ(a.rowLevel(r), b.rowLevel(r)) << r;
        EXPECT_EQ(a.rowHidden(r), b.rowHidden(r)) << r;
        EXPECT_EQ(a.rowCollapsed(r), b.rowCollapsed(r)) << r;
        EXPECT_EQ(a.rowTicked(r), b.rowTicked(r)) << r;
        EXPECT_EQ(a.rowHeight(r), b.rowHeight(r)) << r;
        EXPECT_EQ(a.rowBackColor(r), b.rowBackColor(r)) << r;
        EXPECT_EQ(a.rowForeColor(r), b.rowForeColor(r)) << r;
        EXPECT_EQ(a.rowData(r), b.rowData(r)) << r;
        for (int c = 0; c < a.Cols(); ++c) {
            EXPECT_EQ(a.TextMatrix(r, c), b.TextMatrix(r, c)) << r << "," << c;
            const double va = a.value(r, c), vb = b.value(r, c);
            EXPECT_TRUE((std::isnan(va) && std::isnan(vb)) || va == vb) << r << "," << c;
            EXPECT_EQ(a.cellChecked(r, c), b.cellChecked(r, c)) << r << "," << c;
            EXPECT_EQ(a.cellPicture(r, c), b.cellPicture(r, c)) << r << "," << c;
        }
    }
}

// Uses EXPECT rather than ASSERT because gtest's fatal assertions can only be used in functions
// that return void.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Puts a valid checksum on bytes whose body was changed on purpose.
QByteArray resealed(QByteArray bytes)
{
    // The file's last 8 bytes hold a little-endian checksum of everything before them. A body
    // changed on purpose needs a fresh sum, so that loading gets past the checksum and reaches the
    // check under test.
    const quint64 sum = orvalis::gridFileChecksum(bytes.constData(), static_cast<size_t>(bytes.size() - 8));
    qToLittleEndian(sum, bytes.data() + bytes.size() - 8);
    return bytes;
}

} // namespace

TEST(GridFile, RoundTripIsExact)
{
    const QString dir = orvalis::test::freshFolder(
        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    const QString path = dir + QStringLiteral("/売上.orvd");
    GridTable original = richGrid();
    ASSERT_TRUE(original.isTotalRow(original.Rows() - 1));
    QString error;
    ASSERT_TRUE(original.save(path, &error)) << error.toStdString();

    GridTable loaded;
    // The target already holds text, so any old content mixed into the loaded grid would show in
    // the comparison.
    loaded.setTextMatrix(1, 1, u"replaced");
    ASSERT_TRUE(loaded.LoadGrid(path, &error)) << error.toStdString();
    expectSameGrid(original, loaded);
    EXPECT_EQ(loaded.cellPicture(2, 5).pixel(1, 1), smallPicture().pixel(1, 1));
    EXPECT_EQ(loaded.findColByKey(QStringLiteral("地域")), 1);

    // Saving the loaded grid gives the same bytes.
    const QString again = dir + QStringLiteral("/again.orvd");
    // Saving the loaded grid again must give identical bytes, which holds only if loading restores
    // every field the writer stores.
    ASSERT_TRUE(loaded.save(again));
    EXPECT_EQ(readAll(path), readAll(again));

    // The loaded grid works on: totals come from the numbers read back.
    loaded.Subtotal(GridTable::ClearTotals);
    EXPECT_EQ(loaded.Rows(), 7);
    loaded.Subtotal(GridTable::Sum, -1, 3, {}, 0, 0, QStringLiteral("計"));
    EXPECT_DOUBLE_EQ(loaded.value(7, 3), 1000.25 * (1 + 2 + 3 + 4) - 0.1);

    // An empty grid (header only) round-trips too.
    GridTable empty;
    // A grid with only its header row covers the case of zero data rows.
    empty.setRows(1);
    ASSERT_TRUE(empty.save(again));
    GridTable back;
    ASSERT_TRUE(back.LoadGrid(again));
    expectSameGrid(empty, back);
}

TEST(GridFile, DamagedFilesAreRejectedAndTheGridStays)
{
    const QString dir = orvalis::test::freshFolder(
        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    const QString good = dir + QStringLiteral("/good.orvd");
    ASSERT_TRUE(richGrid().save(good));
    const QByteArray bytes = readAll(good);
    const QString bad = dir + QStringLiteral("/bad.orvd");

    GridTable target;
    target.setTextMatrix(1, 1, u"keep");
    // Every rejection must leave the target as it was, with two rows and its "keep" text, and must
    // fill in a non-empty error message.
    auto expectRejected = [&](const QByteArray &content, const char *what) {
        writeAll(bad, content);
        QString error;
        EXPECT_FALSE(target.LoadGrid(bad, &error)) << what;
        EXPECT_FALSE(error.isEmpty()) << what;
        EXPECT_EQ(target.Rows(), 2) << what;
        EXPECT_EQ(target.TextMatrix(1, 1), QStringLiteral("keep")) << what;
    };

    expectRejected({}, "empty file");
    expectRejected(QByteArray("ORVD"), "magic only");
    expectRejected(QByteArray("地域\t売上\n東京\t100\n").repeated(20), "a text file");
    // Cuts range from 8 bytes up to one byte short of the whole file.
    for (qsizetype cut : {qsizetype(8), qsizetype(16), bytes.size() / 2, bytes.size() - 1})
        expectRejected(bytes.left(cut), "truncated");
    // Flipping bit 0x40 changes exactly one byte, at positions from near the start to inside the
    // trailing checksum.
    for (qsizetype at : {qsizetype(9), bytes.size() / 3, bytes.size() - 20, bytes.size() - 3}) {
        QByteArray flipped = bytes;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x40);
        expectRejected(flipped, "one byte changed");
    }
    // Byte 4 comes right after the four-byte "ORVD" magic. Setting it to 9 and resealing leaves
    // the version as the only thing left to reject.
    QByteArray newer = bytes;
    newer[4] = 9;
    expectRejected(resealed(newer), "newer version");

    // Damage that keeps a valid checksum: counts far beyond the file's size
    // must fail before anything that large is allocated.
    for (size_t at : {orvalis::kGridFileRowsAt, orvalis::kGridFileColsAt}) {
        // The counts are the largest signed and unsigned 32-bit values and a plain million, each
        // more than the file's bytes could hold.
        for (quint32 count : {0x7FFFFFFFu, 0xFFFFFFFFu, 1000000u}) {
            QByteArray forged = bytes;
            qToLittleEndian(count, forged.data() + at);
            expectRejected(resealed(forged), "forged count");
        }
    }
    // A count of 3 is small enough to allocate, so only a check that the count matches the stored
    // rows can reject it.
    QByteArray fewerRows = bytes;
    qToLittleEndian(quint32(3), fewerRows.data() + orvalis::kGridFileRowsAt);
    expectRejected(resealed(fewerRows), "row count that does not match");

    // A missing file fails too, and the good file still loads into the same target afterwards, so
    // the failed loads left it usable.
    EXPECT_FALSE(target.LoadGrid(dir + QStringLiteral("/missing.orvd")));
    EXPECT_TRUE(target.LoadGrid(good));
}

namespace
{
// Bitwise CRC-32 with the reflected polynomial 0xEDB88320, as PNG chunks use. 0u - (crc & 1u) is
// all ones when the low bit is set and zero otherwise, which decides whether the polynomial is
// mixed in.
quint32 crc32(const char *data, size_t size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uchar>(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The saved file with the n-th PNG in it claiming to be width x height
// (header and its checksum consistent, the pixel data left as it was).
QByteArray withPictureSize(QByteArray bytes, int n, quint32 width, quint32 height)
{
    const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    qsizetype at = -1;
    // Each search starts one byte past the previous match, so n = 0 finds the first PNG and n = 1
    // the second.
    for (int i = 0; i <= n; ++i)
        at = bytes.indexOf(signature, at + 1);
    EXPECT_GE(at, 0);
    // After the 8-byte signature come the IHDR chunk's 4-byte length and type, so width sits at
    // +16 and height at +20, both big-endian. The chunk CRC covers the type and the 13 data bytes,
    // 17 bytes starting at +12, and is stored at +29.
    qToBigEndian(width, bytes.data() + at + 16);
    qToBigEndian(height, bytes.data() + at + 20);
    qToBigEndian(crc32(bytes.constData() + at + 12, 17), bytes.data() + at + 29);
    return resealed(bytes);
}
} // namespace

TEST(GridFile, PicturesAreDecodedOnlyWhenShownAndWithinBounds)
{
    const QString dir = orvalis::test::freshFolder(QStringLiteral("grid-pictures"));
    GridTable g;
    g.setCols(2);
    g.setRows(3);
    g.setColKind(1, GridTable::ColKind::Picture);
    QImage first = smallPicture();
    first.fill(qRgba(1, 2, 3, 255));
    g.setCellPicture(1, 1, first);
    g.setCellPicture(1, 1, QImage()); // the first picture stays in the file, shown nowhere
    g.setCellPicture(2, 1, smallPicture());
    const QString path = dir + QStringLiteral("/pictures.orvd");
    ASSERT_TRUE(g.save(path));
    const QByteArray bytes = readAll(path);

    // An unused picture claiming 30000 x 30000 pixels (3.6 GB decoded) is
    // never decoded: the file loads with the picture that is shown.
    writeAll(path, withPictureSize(bytes, 0, 30000, 30000));
    GridTable loaded;
    QString error;
    // The forged picture is the one no cell shows, so the load must succeed without decoding it.
    // Only the picture in cell (2, 1) comes back, and cell (1, 1) stays empty.
    ASSERT_TRUE(loaded.LoadGrid(path, &error)) << error.toStdString();
    EXPECT_EQ(loaded.cellPicture(2, 1).pixel(1, 1), smallPicture().pixel(1, 1));
    EXPECT_TRUE(loaded.cellPicture(1, 1).isNull());

    // A shown picture beyond the bound fails with a message that says so.
    writeAll(path, withPictureSize(bytes, 1, 30000, 30000));
    EXPECT_FALSE(loaded.LoadGrid(path, &error));
    // The error message must name kMaxPicturePixels, so the reader can see which limit was
    // exceeded.
    EXPECT_TRUE(error.contains(QString::number(orvalis::kMaxPicturePixels))) << error.toStdString();
}

TEST(GridFile, AColumnFormatBeyondTheBoundIsRefused)
{
    const QString dir = orvalis::test::freshFolder(QStringLiteral("grid-format"));
    const QString path = dir + QStringLiteral("/format.orvd");
    GridTable g;
    g.setCols(2);
    g.setRows(2);
    // A format of exactly kMaxFormatLength characters must load, so the bound is inclusive. Saving
    // has no such limit; only loading refuses the 10000-character format below.
    g.setColFormat(1, QString(orvalis::kMaxFormatLength, QLatin1Char('0')));
    ASSERT_TRUE(g.save(path));
    GridTable loaded;
    QString error;
    EXPECT_TRUE(loaded.LoadGrid(path, &error)) << error.toStdString();
    g.setColFormat(1, QString(10000, QLatin1Char('0')));
    ASSERT_TRUE(g.save(path));
    EXPECT_FALSE(loaded.LoadGrid(path, &error));
    EXPECT_TRUE(error.contains(QString::number(orvalis::kMaxFormatLength))) << error.toStdString();
}

// Rows given in parts (the caller dropping each part once given) make the
// same bytes as the whole grid: colours, numbers, check states, row data and
// pictures that first appear in a later part included, and parts large
// enough to go through the scratch file.
TEST(GridFile, WrittenInPartsEqualsTheWholeGrid)
{
    const QString dir = orvalis::test::freshFolder(
        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    const QString whole = dir + QStringLiteral("/whole.orvd");
    // richGrid's rows from `from` to `to` below its header row.
    auto slice = [](int from, int to) {
        // Rows after `to` are removed first, so the rows from `from` keep their indices; then rows
        // 1 to from - 1 go. When from is past the last row, only the header is left.
        GridTable g = richGrid();
        if (to + 1 < g.Rows())
            g.removeRows(to + 1, g.Rows() - to - 1);
        g.removeRows(1, from - 1);
        return g;
    };
    const GridTable rich = richGrid();
    ASSERT_TRUE(rich.save(whole));
    const int last = rich.Rows() - 1;
    // Each list gives the last row of each appended part. An end past the last row stops
    // appending, and {last} appends every row, so finish receives a header-only grid.
    const std::vector<std::vector<int>> cuts = {{1}, {2}, {5}, {1, 2, 3, 4, 5, 6, 7}, {last}};
    for (const auto &ends : cuts) {
        const QString parts = dir + QStringLiteral("/parts.orvd");
        orvalis::GridFileStream stream(parts);
        int from = 1;
        for (const int end : ends) {
            if (end > last)
                break;
            ASSERT_TRUE(stream.append(slice(from, end)));
            from = end + 1;
        }
        QString error;
        // finish receives the remaining rows under the whole grid's header, and the result must
        // match a single save byte for byte, totals and pictures included.
        ASSERT_TRUE(stream.finish(slice(from, last), &error)) << error.toStdString();
        EXPECT_EQ(readAll(parts), readAll(whole)) << "cut after rows " << ends.front();
        GridTable back;
        ASSERT_TRUE(back.LoadGrid(parts, &error)) << error.toStdString();
        expectSameGrid(back, rich);
    }

    // 30,000 rows in parts of 4,096: every array passes through the scratch
    // file; a colour and row data only in the last part.
    constexpr int kRows = 30000;
    auto numbered = [](int from, int to) {
        GridTable g;
        g.setCols(3);
        g.setRows(1);
        g.setTextMatrix(0, 1, QStringLiteral("番号"));
        g.setTextMatrix(0, 2, QStringLiteral("値"));
        g.setColFormat(2, QStringLiteral("#,##0.0"));
        for (int i = from; i <= to; ++i) {
            const int r = g.addRow();
            g.setTextMatrix(r, 1, QStringLiteral("行%1").arg(i));
            g.setValue(r, 2, i * 0.5);
            // Only row 29999 gets a colour and row data, so both first appear in the part passed
            // to finish.
            if (i == kRows - 1) {
                g.setRowColors(r, qRgb(192, 255, 192), GridTable::kDefaultColor);
                g.setRowData(r, i);
            }
        }
        return g;
    };
    const QString big = dir + QStringLiteral("/big.orvd"), bigParts = dir + QStringLiteral("/big-parts.orvd");
    ASSERT_TRUE(numbered(1, kRows).save(big));
    orvalis::GridFileStream stream(bigParts);
    int from = 1;
    // Seven parts of 4096 rows (rows 1 to 28672) go through append, and finish writes rows 28673
    // to 30000.
    for (; from + 4096 <= kRows; from += 4096)
        ASSERT_TRUE(stream.append(numbered(from, from + 4095)));
    ASSERT_TRUE(stream.finish(numbered(from, kRows), nullptr));
    EXPECT_EQ(readAll(bigParts), readAll(big));
    GridTable back;
    ASSERT_TRUE(back.LoadGrid(bigParts));
    // The row count is kRows plus the header, and row i sits at index i, so index kRows - 1 is the
    // coloured row.
    ASSERT_EQ(back.Rows(), kRows + 1);
    EXPECT_EQ(back.TextMatrix(kRows, 1), QStringLiteral("行%1").arg(kRows));
    EXPECT_EQ(back.value(kRows, 2), kRows * 0.5);
    EXPECT_EQ(back.rowBackColor(kRows - 1), qRgb(192, 255, 192));
    EXPECT_EQ(back.rowData(kRows - 1).toInt(), kRows - 1);
}
