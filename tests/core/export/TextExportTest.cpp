// Text and CSV files byte for byte: CP932 bytes (wave dashes, NEC and IBM
// extensions), "?" for what the code page cannot hold and its count, CR LF,
// doubled quotes, "_" for line breaks, numeric columns from their exact
// values, empty nulls, hidden rows and columns and total rows left out.
#include "report/TextExport.h"
#include "ExportTestSupport.h"
#include "report/Cp932Table.h"

#include <QDir>

using namespace orvalis;
using namespace orvalis::test;

namespace
{

const QByteArray kCsvCp932 = QByteArray(
    // "品名_コード","数量","率","単価","点"
    "\"\x95\x69\x96\xBC_\x83\x52\x81\x5B\x83\x68\",\"\x90\x94\x97\xCA\",\"\x97\xA6\",\"\x92\x50\x89\xBF\","
    "\"\x93\x5F\"\r\n"
    "\"ab\"\"c\",1234.4,\"2.5\",1000.5,0.125\r\n"
    // "髙橋～〜①": both wave dashes 0x8160
    "\"\xFB\xFC\x8B\xB4\x81\x60\x81\x60\x87\x40\",,\"\",0,-3\r\n"
    "\"line1_line2_end\",5,\"1,234,567.8\",12.3456,0.0000001\r\n"
    "\"??x, \"\"q\"\"\",123456789012,\"1.0\",7,2.5\r\n");

const QByteArray kTxtCp932 = QByteArray(
    "\x95\x69\x96\xBC_\x83\x52\x81\x5B\x83\x68\t\x90\x94\x97\xCA\t\x97\xA6\t\x92\x50\x89\xBF\t\x93\x5F\r\n"
    "ab\"c\t1234.4\t2.5\t1000.5\t0.125\r\n"
    "\xFB\xFC\x8B\xB4\x81\x60\x81\x60\x87\x40\t\t\t0\t-3\r\n"
    "line1_line2_end\t5\t1,234,567.8\t12.3456\t0.0000001\r\n"
    "??x, \"q\"\t123456789012\t1.0\t7\t2.5\r\n");

const QByteArray kCsvUtf8 =
    QByteArray("\xEF\xBB\xBF") + QStringLiteral("\"品名_コード\",\"数量\",\"率\",\"単価\",\"点\"\r\n"
                                                "\"ab\"\"c\",1234.4,\"2.5\",1000.5,0.125\r\n"
                                                "\"髙橋～〜①\",,\"\",0,-3\r\n"
                                                "\"line1_line2_end\",5,\"1,234,567.8\",12.3456,0.0000001\r\n"
                                                "\"€😀x, \"\"q\"\"\",123456789012,\"1.0\",7,2.5\r\n")
                                     .toUtf8();

TEST(TextExport, FilesByteForByte)
{
    ClsDatAnz def;
    GridTable grid;
    buildSalesReport(def, grid);
    // The display rounds; the file must not.
    ASSERT_EQ(grid.TextMatrix(1, 2), QStringLiteral("1,234"));
    ASSERT_EQ(grid.TextMatrix(1, 4), QStringLiteral("1,001"));

    struct Case {
        const char *name;
        TextFileKind kind;
        TextEncoding encoding;
        QByteArray expected;
        qint64 replaced;
    };
    const Case cases[] = {
        {"cp932.csv", TextFileKind::Csv, TextEncoding::Cp932, kCsvCp932, 2},
        {"cp932.txt", TextFileKind::Tab, TextEncoding::Cp932, kTxtCp932, 2},
        {"utf8.csv", TextFileKind::Csv, TextEncoding::Utf8, kCsvUtf8, 0},
    };
    const QString folder = freshFolder(QStringLiteral("text-export"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        const TextExportResult r =
            writeTextFile(grid, path, c.kind, c.encoding, numericExportColumns(grid, def));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.replaced, c.replaced);
        EXPECT_EQ(r.lines, 5);
        const QByteArray got = readAll(path);
        EXPECT_EQ(got, c.expected) << got.toHex(' ').toStdString();
    }
}

TEST(TextExport, Messages)
{
    EXPECT_EQ(exportSavedMessage(QStringLiteral("/d/a.csv")), QStringLiteral("/d/a.csvへ保存しました。"));
    EXPECT_EQ(
        exportSavedMessage(QStringLiteral("/d/a.csv"), 2),
        QStringLiteral(
            "/d/a.csvへ保存しました。\n出力の文字コードで表せない文字 2 文字を「?」に置き換えました。"));
    EXPECT_EQ(exportFailedMessage(QStringLiteral("Permission denied")),
              QStringLiteral("以下の原因でファイルへ保存することができませんでした。\n\nPermission denied"));
}

TEST(TextExport, CodePageMatchesIconv)
{
    const Cp932Table &table = Cp932Table::instance();
    ASSERT_TRUE(table.available());
    struct Case {
        char16_t unit;
        uint16_t code; // 0: not in the code page
    };
    const Case cases[] = {
        {u'A', 0x141},       {u'\\', 0x15C},      {u'\u00A5', 0x15C},    {u'\uFF71', 0x1B1}, // ｱ
        {u'\u301C', 0x8160}, {u'\uFF5E', 0x8160}, {u'\u9AD9', 0xFBFC},   {u'\u3231', 0x878A}, // 〜 ～ 髙 ㈱
        {u'\u20AC', 0},      {u'\u00A9', 0},      {char16_t(0xD83D), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(table.code(c.unit), c.code) << std::hex << unsigned(c.unit);
}

TEST(TextExport, PlainDecimal)
{
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1234.4, "1234.4"},
        {-0.000125, "-0.000125"},
        {1e20, "100000000000000000000"},
        {123456789012345678.0, "123456789012345680"}, // every digit the number has
        {1234567890123456.0, "1234567890123456"},
        {12345678901234.56, "12345678901234.56"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-922337203685477.5807, "-922337203685477.6"},
        {1e-7, "0.0000001"},
    };
    for (const Case &c : cases) {
        char buf[400];
        const int n = plainDecimal(c.value, buf);
        EXPECT_EQ(std::string(buf, size_t(n)), c.text) << c.value;
    }
}

TEST(TextExport, ShapesAndFailures)
{
    const QString folder = freshFolder(QStringLiteral("text-export-shapes"));
    ClsDatAnz def;
    GridTable grid;
    buildSalesReport(def, grid);
    const auto numeric = numericExportColumns(grid, def);
    EXPECT_EQ(numeric, (std::vector<uint8_t>{0, 0, 1, 0, 1, 0, 1}));

    // An existing longer file is replaced whole.
    const QString path = folder + QStringLiteral("/out.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'x'));
    }
    ASSERT_TRUE(writeTextFile(grid, path, TextFileKind::Csv, TextEncoding::Cp932, numeric).ok);
    EXPECT_EQ(readAll(path), kCsvCp932);

    // No data row shown, or no column: refused with the reason, and the
    // file there stays as it was (never a file of headings alone).
    for (int r = 1; r < grid.Rows(); ++r)
        grid.setRowHidden(r, true);
    const TextExportResult noRows =
        writeTextFile(grid, path, TextFileKind::Tab, TextEncoding::Cp932, numeric);
    EXPECT_FALSE(noRows.ok);
    EXPECT_EQ(noRows.error, QStringLiteral("出力するデータがありません。"));
    for (int r = 1; r < grid.Rows(); ++r)
        grid.setRowHidden(r, false);
    for (int c = 1; c < grid.Cols(); ++c)
        grid.setColHidden(c, true);
    const TextExportResult empty = writeTextFile(grid, path, TextFileKind::Tab, TextEncoding::Cp932, numeric);
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.error, QStringLiteral("出力する列がありません。"));
    EXPECT_EQ(readAll(path), kCsvCp932);

    // A folder that does not exist: an error to show, no file.
    const QString missing = folder + QStringLiteral("/no/such/folder/out.txt");
    const TextExportResult failed =
        writeTextFile(grid, missing, TextFileKind::Tab, TextEncoding::Cp932, numeric);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(TextExport, NumericCellsWithoutNumbers)
{
    // Cells typed or read as text in a numeric column: a number in the text
    // is written plain; other text as shown, quoted in CSV; blank is empty.
    GridTable grid;
    grid.setCols(3);
    grid.setRows(5);
    grid.setTextMatrix(0, 1, u"N");
    grid.setTextMatrix(0, 2, u"S");
    const char16_t *texts[] = {u"1,234.50", u"-\uFF11\uFF12", u"n/a", u"  "};
    for (int r = 1; r <= 4; ++r) {
        grid.setTextMatrix(r, 1, texts[r - 1]);
        grid.setTextMatrix(r, 2, u"s");
    }
    const QString path = freshFolder(QStringLiteral("text-export-plain")) + QStringLiteral("/n.csv");
    ASSERT_TRUE(writeTextFile(grid, path, TextFileKind::Csv, TextEncoding::Cp932, {0, 1, 0}).ok);
    EXPECT_EQ(readAll(path),
              QByteArray("\"N\",\"S\"\r\n1234.5,\"s\"\r\n-12,\"s\"\r\n\"n/a\",\"s\"\r\n,\"s\"\r\n"));
}

} // namespace

TEST(TextExport, GridLinesForScriptsStreamed)
{
    // The lines `orvalis-cli run` prints, as the plain QString road wrote
    // them: shown rows (total row included), shown columns, "_" for line
    // breaks, a blank for a tab, LF after each line.
    const auto reference = [](const GridTable &grid) {
        QString text;
        for (int r = 0; r < grid.Rows(); ++r) {
            if (r > 0 && !grid.rowVisible(r))
                continue;
            QStringList cells;
            for (int c = 1; c < grid.Cols(); ++c) {
                if (grid.colHidden(c))
                    continue;
                QString cell = grid.TextMatrix(r, c);
                cell.replace(QStringLiteral("\r\n"), QStringLiteral("_"));
                cell.replace(QLatin1Char('\r'), QLatin1Char('_'))
                    .replace(QLatin1Char('\n'), QLatin1Char('_'));
                cells << cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
            }
            text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        return text.toUtf8();
    };
    const auto streamed = [](const GridTable &grid, qint64 *writes = nullptr) {
        QByteArray bytes;
        EXPECT_TRUE(writeGridTsv(grid, [&](const char *data, qint64 size) {
            bytes.append(data, size);
            if (writes)
                ++*writes;
            return true;
        }));
        return bytes;
    };

    ClsDatAnz def;
    GridTable sales;
    test::buildSalesReport(def, sales);
    sales.setTextMatrix(2, 1, QStringLiteral("tab\there\rcr"));
    EXPECT_EQ(streamed(sales), reference(sales));
    EXPECT_TRUE(streamed(sales).contains("\xe2\x82\xac\xf0\x9f\x98\x80x")) << "UTF-8, no code page";

    // More than one buffer's worth: lines cut across buffer ends stay whole;
    // numbers met again (column 4) and many distinct ones (column 3, more
    // than the writer keeps per column) each get their own text.
    GridTable big;
    big.setCols(5);
    big.setRows(1);
    big.setColFormat(3, QStringLiteral("#,##0.00"));
    big.setColFormat(4, QStringLiteral("0.0"));
    // Enough rows for blocks formatted side by side by two threads.
    for (int i = 0; i < 50000; ++i) {
        const int r = big.addRow();
        big.setTextMatrix(r, 1, QStringLiteral("支店%1").arg(i % 12));
        big.setTextMatrix(r, 2, QStringLiteral("株式会社%1商事").arg(i));
        big.setValue(r, 3, i * 1.25);
        big.setValue(r, 4, (i % 7) * -0.5);
    }
    qint64 writes = 0;
    const QByteArray bytes = streamed(big, &writes);
    EXPECT_GT(writes, 1);
    EXPECT_EQ(bytes, reference(big));

    EXPECT_FALSE(writeGridTsv(big, [](const char *, qint64) { return false; })) << "a failed write is told";
    qint64 calls = 0;
    EXPECT_FALSE(writeGridTsv(big, [&calls](const char *, qint64) { return ++calls < 3; }))
        << "a write failing midway";
    EXPECT_EQ(calls, 3) << "nothing is written after a failure";
}
