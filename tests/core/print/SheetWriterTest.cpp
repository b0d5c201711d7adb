/*
 * Checks the workbook and PDF output of the sheet writer against what the layout of the shared
 * fixture promises. Workbooks are read back by a Python script that prints their cells, merges,
 * widths, header and page setup as JSON. PDFs are checked with pdfinfo and pdftoppm. A workbook
 * can also be written in parts through SheetWorkbookWriter, where writeRows takes rows and the
 * caller removes them before finish. These tests expect the part-wise result to equal the whole
 * one, and a refused write to leave no file behind.
 */
#include "print/SheetWriter.h"
#include "PrintFixture.h"
#include "TestEnvironment.h"
#include "print/XlsxCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{

QString runTool(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(120000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Standard error is appended after standard output, so a script that writes warnings makes its
    // JSON unreadable and the read-back object comes out empty.
    return QString::fromUtf8(process.readAllStandardOutput()) +
           QString::fromUtf8(process.readAllStandardError());
}

// A failing script is reported here; the empty object it then returns makes the later checks fail
// instead of crashing.
QJsonObject readBack(const QString &file)
{
    int code = 0;
    const QString out =
        runTool(QStringLiteral("/usr/bin/python3"), // Debian's, with openpyxl

                {test::sourceDir() + QStringLiteral("/tests/core/print/read_xlsx.py"), file}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

} // namespace

// Sheet rows are grid rows shifted by the header: the 50 Tokyo rows are sheet rows 2-51 with their
// subtotal at 52, and the 49 visible Osaka rows run 53-101 with their subtotal at 102.
TEST(SheetWriter, WorkbookReadsBack)
{
    test::PrintFixture f;
    const QString file = test::freshFolder(QStringLiteral("xlsx")) + QStringLiteral("/list.xlsx");
    const SheetWriteResult result = WriteSheetWorkbook(f.source(), file);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.message, file + QStringLiteral("へ保存しました。"));
    // A successful write leaves no ".part" file beside the workbook.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));

    const QJsonObject book = readBack(file);
    EXPECT_EQ(book[u"sheets"].toArray().at(0).toString(), QStringLiteral("月次売上"));
    // Runs of the merged column, cut at the pages and at the total rows.
    EXPECT_EQ(book[u"merged"].toVariant().toStringList(),
              QStringList({QStringLiteral("A2:A42"), QStringLiteral("A43:A51"), QStringLiteral("A53:A83"),
                           QStringLiteral("A84:A101")}));
    EXPECT_EQ(book[u"cells"].toObject()[u"A52"].toObject()[u"value"].toString(), QStringLiteral("東京"));
    // Either spelling of a row-1 print title is accepted.
    EXPECT_TRUE(book[u"print_titles"].toString().contains(QStringLiteral("1:$1")) ||
                book[u"print_titles"].toString() == QStringLiteral("1:1"))
        << book[u"print_titles"].toString().toStdString();
    const QJsonObject header = book[u"header"].toObject();
    EXPECT_EQ(header[u"left"].toString(), QStringLiteral("支店＝東京"));
    EXPECT_TRUE(header[u"center"].toString().contains(QStringLiteral("月次売上")));
    EXPECT_TRUE(header[u"right"].toString().contains(QStringLiteral("日付:&D")));
    EXPECT_TRUE(header[u"right"].toString().contains(QStringLiteral("P.&P/&N")));
    EXPECT_EQ(book[u"paper"].toVariant().toInt(), 9);
    EXPECT_EQ(book[u"orientation"].toString(), QStringLiteral("landscape"));
    EXPECT_TRUE(book[u"fit_to_page"].toBool());
    // A width of 1 may be absent from the file; a height of 0 leaves the number of pages down the
    // sheet open.
    EXPECT_TRUE(book[u"fit_width"].isNull() || book[u"fit_width"].toInt() == 1); // 1 is left out
    EXPECT_EQ(book[u"fit_height"].toVariant().toString(), QStringLiteral("0"));
    // At 41 data rows a page, after the header row, pages end after sheet rows 42 and 83.
    EXPECT_EQ(book[u"breaks"].toVariant().toList(), QVariantList({42, 83}));

    // Widths: four sheet columns (hidden and zero-width ones left out).
    const QJsonObject widths = book[u"widths"].toObject();
    EXPECT_EQ(widths.keys(), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                          QStringLiteral("D")}));
    // Widths follow the layout's character widths: 1500 twips give 12, and 2500 / 135 + 0.9 = 19.4
    // gives 19 for the note column.
    EXPECT_EQ(int(widths[u"A"].toDouble()), 12);
    EXPECT_EQ(int(widths[u"D"].toDouble()), 19);

    const QJsonObject cells = book[u"cells"].toObject();
    auto cell = [&](const char *ref) { return cells[QLatin1String(ref)].toObject(); };
    EXPECT_EQ(cell("A1")[u"value"].toString(), QStringLiteral("支店"));
    EXPECT_EQ(cell("A1")[u"top"].toString(), QStringLiteral("medium"));
    EXPECT_EQ(cell("B1")[u"left"].toString(), QStringLiteral("thin"));
    EXPECT_EQ(cell("A2")[u"value"].toString(), QStringLiteral("東京"));
    EXPECT_EQ(cell("A2")[u"left"].toString(), QStringLiteral("medium"));
    EXPECT_EQ(cell("C2")[u"value"].toDouble(), 1000.0);
    EXPECT_EQ(cell("C2")[u"format"].toString(), QStringLiteral("#,###"));
    EXPECT_EQ(cell("D4")[u"value"].toString(), QStringLiteral("A & B"));
    EXPECT_EQ(cell("D4")[u"right"].toString(), QStringLiteral("medium"));
    EXPECT_EQ(cell("B42")[u"bottom"].toString(), QStringLiteral("medium")); // page end
    // The subtotal row of the first branch: green fill, light line below.
    EXPECT_EQ(cell("C52")[u"fill"].toString(), QStringLiteral("FFC0FFC0"));
    // The first branch subtotal is 1000 × (1 + … + 50) = 1,275,000.
    EXPECT_EQ(cell("C52")[u"value"].toDouble(), 1275000.0);
    EXPECT_EQ(cell("B52")[u"bottom"].toString(), QStringLiteral("thin"));
    // The last Tokyo data row, just above the subtotal, has no fill.
    EXPECT_TRUE(cell("C51")[u"fill"].isNull());
    // Row 102 = 1 header + 100 data rows − 1 hidden row + 2 subtotal rows.
    EXPECT_EQ(book[u"max_row"].toInt(), 102);
}

// In graph mode the chart image goes to a second sheet, with its picture and the drawing link of
// sheet 2.
TEST(SheetWriter, ChartSheetInGraphMode)
{
    test::PrintFixture f(10);
    SheetSource source = f.source();
    source.mode = QStringLiteral("GRAPH");
    source.chart = QImage(400, 300, QImage::Format_RGB32);
    source.chart.fill(Qt::blue);
    source.chartSizeMm = QSizeF(120, 90);
    const QString file = test::freshFolder(QStringLiteral("graph")) + QStringLiteral("/graph.xlsx");
    ASSERT_TRUE(WriteSheetWorkbook(source, file).ok);
    const QJsonObject book = readBack(file);
    EXPECT_EQ(book[u"sheets"].toVariant().toStringList(),
              QStringList({QStringLiteral("月次売上"), QStringLiteral("グラフ")}));
    EXPECT_EQ(book[u"media"].toVariant().toStringList(),
              QStringList({QStringLiteral("xl/media/image1.png")}));
    EXPECT_EQ(book[u"drawing_rels"].toVariant().toStringList(),
              QStringList({QStringLiteral("xl/worksheets/_rels/sheet2.xml.rels")}));
}

TEST(SheetWriter, TooManyRowsForAWorkbookIsRefused)
{
    GridTable grid;
    grid.setCols(2);
    // This is one data row past the limit, since row 0 is the header.
    grid.setRows(int(kXlsxMaxDataRows) + 2);
    ClsDatAnz def;
    SheetSource source;
    source.def = &def;
    source.grid = &grid;
    const QString file = test::freshFolder(QStringLiteral("big")) + QStringLiteral("/big.xlsx");
    const SheetWriteResult result = WriteSheetWorkbook(source, file);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.tooManyRows);
    EXPECT_TRUE(result.message.contains(QStringLiteral("1,048,576"))) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QStringLiteral("ＣＳＶ")));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));

    // In parts: the rows past the limit are counted on, nothing is written.
    SheetWorkbookWriter parts(file);
    const int done = parts.writeRows(source);
    ASSERT_GE(done, 0);
    // Only the rows the writer has taken are dropped; row 0, the header, stays.
    grid.removeRows(1, done);
    grid.setRows(grid.Rows() + 10);
    const SheetWriteResult counted = parts.finish(source);
    EXPECT_TRUE(counted.tooManyRows);
    // The count covers every data row handed over: the first call's rows plus the 10 added before
    // finish.
    EXPECT_TRUE(counted.message.contains(QStringLiteral("1,048,586"))) << counted.message.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    // No temporary or partial file remains in the folder.
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

// Rows that arrive in parts (each removed once the writer took it) make the
// workbook of the whole grid: the same cells, formats, merged runs that
// cross the parts, page breaks, widths from the widest value of any part
// and the heavy line below the last row.
TEST(SheetWriter, WorkbookInPartsEqualsTheWholeGrid)
{
    // There are 230 rows, so a batch of 41 matches a page, 100 ends exactly at the branch change,
    // and 229 leaves a single row for the last part.
    constexpr int kRows = 230;
    // Rows from..to: a branch that changes at row 100 (a merged run across
    // parts and pages), the widest number in the first part.
    auto addRows = [](GridTable &grid, int from, int to) {
        for (int i = from; i <= to; ++i) {
            const int r = grid.addRow();
            grid.setTextMatrix(r, 1, i <= 100 ? QStringLiteral("東京") : QStringLiteral("大阪"));
            grid.setTextMatrix(r, 2, QStringLiteral("品%1").arg(i));
            const double v = i == 3 ? 12345678901.0 : i * 1000.0;
            grid.setCell(r, 3, QLocale(QLocale::English).toString(v, 'f', 0), v);
            grid.setTextMatrix(r, 6, i % 7 ? QString() : QStringLiteral("備考%1").arg(i));
        }
    };
    const QString folder = test::freshFolder(QStringLiteral("xlsx-parts"));
    test::PrintFixture whole(0);
    addRows(whole.grid, 1, kRows);
    const QString wholeFile = folder + QStringLiteral("/whole.xlsx");
    ASSERT_TRUE(WriteSheetWorkbook(whole.source(), wholeFile).ok);
    const QJsonObject expected = readBack(wholeFile);
    // The max_row of 231 is the header plus 230 rows, which shows that the fixture's subtotal pass
    // over its empty grid added no total rows.
    ASSERT_EQ(expected[u"max_row"].toInt(), kRows + 1);
    ASSERT_FALSE(expected[u"merged"].toArray().isEmpty());

    for (const int batch : {1, 7, 41, 100, 229}) {
        test::PrintFixture parts(0);
        const QString file = folder + QStringLiteral("/parts-%1.xlsx").arg(batch);
        SheetWorkbookWriter writer(file);
        for (int from = 1; from <= kRows; from += batch) {
            addRows(parts.grid, from, std::min(kRows, from + batch - 1));
            const int done = writer.writeRows(parts.source());
            ASSERT_GE(done, 0) << batch;
            // done never reaches the grid's row count, because the header row is always left.
            ASSERT_LT(done, parts.grid.Rows());
            parts.grid.removeRows(1, done);
        }
        const SheetWriteResult result = writer.finish(parts.source());
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        // The whole read-back JSON must match, including the widths taken from the 12345678901 of
        // row 3 in the first part.
        EXPECT_EQ(readBack(file), expected) << "batches of " << batch;
    }
}

TEST(SheetWriter, PdfPagesAndFill)
{
    test::PrintFixture f;
    const QString folder = test::freshFolder(QStringLiteral("pdf"));
    const QString file = folder + QStringLiteral("/list.pdf");
    const SheetWriteResult result = WriteSheetFile(f.source(), file, SheetKindForFile(file));
    ASSERT_TRUE(result.ok) << result.message.toStdString();

    const QString info = runTool(QStringLiteral("pdfinfo"), {file});
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    // Three pages match the layout's three blocks of 41 rows on A4 landscape.
    EXPECT_EQ(pages.match(info).captured(1), QStringLiteral("3")) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("842 x 595 pts"))) << info.toStdString(); // A4 landscape

    // Page 2 holds the first branch's subtotal row in its green fill.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"),
                                         QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
                                         QStringLiteral("-png"), file, folder + QStringLiteral("/page")});
    // At 40 dpi, pdftoppm names the only page it renders page-2.png.
    const QImage page(folder + QStringLiteral("/page-2.png"));
    ASSERT_FALSE(page.isNull());
    int green = 0, dark = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The tolerance lets the 192/255/192 subtotal fill through the rendering's small
            // colour error.
            if (qAbs(c.red() - 192) < 4 && c.green() > 250 && qAbs(c.blue() - 192) < 4)
                ++green;
            if (c.lightness() < 100)
                ++dark;
        }
    }
    EXPECT_GT(green, 50);
    EXPECT_GT(dark, 500); // text and lines were drawn

    // Paper from the definition: A3 portrait gives fewer, larger pages.
    f.def.PrnSet.PaperSize = 8;
    f.def.PrnSet.Orientation = 0;
    ASSERT_TRUE(WriteSheetPdf(f.source(), file).ok);
    const QString info2 = runTool(QStringLiteral("pdfinfo"), {file});
    // A3 portrait holds 96 rows a page, so 101 rows need 2 pages.
    EXPECT_EQ(pages.match(info2).captured(1), QStringLiteral("2"));
    EXPECT_TRUE(info2.contains(QStringLiteral("842 x 1191 pts"))) << info2.toStdString();

    // A TXT kind is not a sheet kind and is refused.
    EXPECT_FALSE(WriteSheetFile(f.source(), folder + QStringLiteral("/x.txt"), QStringLiteral("TXT")).ok);
}

// A workbook header holds 255 characters: long condition lines are cut so
// that the title, date and page number stay.
TEST(SheetWriter, LongConditionLinesAreCutToFitTheHeader)
{
    test::PrintFixture f(5);
    SheetSource source = f.source();
    QStringList files;
    for (int i = 0; i < 40; ++i)
        files << QStringLiteral("売上データ%1.orvd").arg(i);
    // The 40 file names become the condition lines: the first two names each on their own line,
    // and the rest joined on a third line that is then cut.
    source.loadedFiles = files.join(QStringLiteral(", "));
    const QString file = test::freshFolder(QStringLiteral("long")) + QStringLiteral("/long.xlsx");
    ASSERT_TRUE(WriteSheetWorkbook(source, file).ok);
    const QJsonObject header = readBack(file)[u"header"].toObject();
    EXPECT_TRUE(header[u"left"].toString().startsWith(QStringLiteral("売上データ0.orvd\n売上データ1.orvd\n")))
        << header[u"left"].toString().toStdString();
    EXPECT_TRUE(header[u"center"].toString().contains(QStringLiteral("月次売上")));
    EXPECT_TRUE(header[u"right"].toString().contains(QStringLiteral("P.&P/&N")));
}

// The workbook library does not see its own failed writes; the read-back
// finds a cut package or a cut sheet.
TEST(SheetWriter, CutWorkbooksAreFound)
{
    test::PrintFixture f;
    const QString folder = test::freshFolder(QStringLiteral("xlsx-cut"));
    const QString file = folder + QStringLiteral("/whole.xlsx");
    ASSERT_TRUE(WriteSheetWorkbook(f.source(), file).ok);
    EXPECT_EQ(checkWorkbookComplete(file), QString());
    QFile whole(file);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // A workbook cut by one byte, cut in half or cut to 100 bytes must each be reported; a
    // complete one gives an empty string.
    for (const qsizetype keep : {bytes.size() - 1, bytes.size() / 2, qsizetype(100)}) {
        const QString cut = folder + QStringLiteral("/cut.xlsx");
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes.left(keep));
        out.close();
        EXPECT_FALSE(checkWorkbookComplete(cut).isEmpty()) << keep;
    }
}
