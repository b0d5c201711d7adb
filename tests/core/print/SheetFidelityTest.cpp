// Paper and files show what the screen shows: no figure cut by a narrow
// column, subtotal captions kept, total rows in their column's format,
// dates as dates, the yen sign, exact numbers, empty cells empty.
#include "TestEnvironment.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "print/SheetLayout.h"
#include "print/SheetPainter.h"
#include "print/SheetWriter.h"
#include "report/ExportFile.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"

#include <QDate>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{

QString runTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QJsonObject readBack(const QString &file)
{
    const QString out = runTool(QStringLiteral("/usr/bin/python3"),
                                {test::sourceDir() + QStringLiteral("/tests/core/print/read_xlsx.py"), file});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

// A report as a run fills it: branch (grouped, merged, subtotals), a date,
// an amount in yen, an exact 16-digit number, a decimal, a memo that is
// empty in some rows. Every column is narrow on screen (1000 twips).
struct Report {
    ClsDatAnz def;
    GridTable grid;

    explicit Report(int fontSizeFg = 1)
    {
        const QString t = QStringLiteral("T");
        def.Title = QStringLiteral("売上");
        def.FontSizeFg = qint16(fontSizeFg);
        addFieldColumn(def, t, QStringLiteral("BR"), QStringLiteral("STRING"), QStringLiteral("支店"), 1000);
        addFieldColumn(def, t, QStringLiteral("DAY"), QStringLiteral("DATE"), QStringLiteral("日付"), 1000);
        auto amount = addFieldColumn(def, t, QStringLiteral("AMT"), QStringLiteral("CURRENCY"),
                                     QStringLiteral("金額"), 1000);
        amount->FormatString = QStringLiteral("\\#,###");
        amount->ToTalFlg = 1;
        auto big = addFieldColumn(def, t, QStringLiteral("BIG"), QStringLiteral("NUMBER"),
                                  QStringLiteral("大"), 1000);
        big->FormatString = QStringLiteral("#,###");
        big->ToTalFlg = 1;
        auto dec = addFieldColumn(def, t, QStringLiteral("DEC"), QStringLiteral("NUMBER"),
                                  QStringLiteral("小数"), 1000);
        dec->FormatString = QStringLiteral("#,##0.000000");
        dec->ToTalFlg = 4; // average: its total rows use their own format
        addFieldColumn(def, t, QStringLiteral("MEMO"), QStringLiteral("STRING"), QStringLiteral("メモ"),
                       1000);
        ClsDatAnzSrt srt;
        srt.SrcName = QStringLiteral("BR");
        srt.TblName = t;
        srt.Grouping = true;
        srt.Total = true;
        def.AddSrtInfo(0, srt);

        EXPECT_TRUE(SetupGridColumns(grid, def));
        ReportFiller filler(def);
        filler.begin(grid);
        const QVariant null;
        const auto row = [&](const char16_t *branch, QDate day, double amt, double bigValue, double decValue,
                             const QVariant &memo) {
            filler.appendRow(grid, {QString::fromUtf16(branch), day, amt, bigValue, decValue, memo});
        };
        row(u"東京", QDate(2024, 1, 5), 42949672960, 1234567890123456, 12345.123456, QStringLiteral("a"));
        row(u"東京", QDate(2024, 2, 29), 42949672960, 1, 0.5, null);
        row(u"東京", QDate(2024, 3, 1), 1, 2, 1.25, QStringLiteral("b"));
        row(u"大阪", QDate(2023, 12, 31), 5, 7, 2, null);
        row(u"大阪", QDate(2023, 11, 30), 1, 1, 3, null);
        ApplySortAndTotals(grid, def, ReportMode::Analysis);
    }

    SheetSource source()
    {
        SheetSource s;
        s.title = def.Title;
        s.def = &def;
        s.grid = &grid;
        return s;
    }

    int totalRow(const QString &caption) const
    {
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.isTotalRow(r) && grid.TextMatrix(r, 1) == caption)
                return r;
        return -1;
    }
};

} // namespace

TEST(SheetFidelity, EveryCellTextFitsItsPrintedColumn)
{
    for (const int fontSizeFg : {0, 1, 2}) { // 11, 9 and 8 points
        Report report(fontSizeFg);
        SheetLayout layout;
        ASSERT_TRUE(layout.build(report.source()));
        ASSERT_EQ(layout.columns().size(), 6u);
        const QFont font = SheetPainter::sheetFont(layout.fontSize());
        const QFontMetricsF metrics(font);
        for (int c = 0; c < int(layout.columns().size()); ++c) {
            // 2 points of padding on each side of the text.
            const double room = SheetPainter::columnWidthPt(layout.columns()[size_t(c)].widthChars) - 4;
            for (int i = -1; i < layout.dataRowCount(); ++i) {
                const QString text = i < 0 ? layout.headerCell(c).text : layout.dataCell(i, c).text;
                EXPECT_LE(metrics.horizontalAdvance(text), room)
                    << "font " << layout.fontSize() << " column " << c << " text " << text.toStdString();
            }
        }
        // The grand total of the amounts, as the screen shows it.
        const int grand = report.totalRow(QStringLiteral("【総計】"));
        ASSERT_GT(grand, 0);
        EXPECT_EQ(report.grid.TextMatrix(grand, 3), QStringLiteral("¥85,899,345,927"));
    }
}

TEST(SheetFidelity, WorkbookKeepsCaptionsFormatsDatesYenAndExactNumbers)
{
    Report report;
    const QString file = test::freshFolder(QStringLiteral("fidelity")) + QStringLiteral("/r.xlsx");
    const SheetWriteResult written = WriteSheetWorkbook(report.source(), file);
    ASSERT_TRUE(written.ok) << written.message.toStdString();
    const QJsonObject book = readBack(file);
    const QJsonObject cells = book[u"cells"].toObject();
    auto cell = [&](int gridRow, int col) {
        // Sheet row = grid row + 1 (no hidden rows here); columns A.. from grid column 1.
        return cells[SheetColumnName(col - 1) + QString::number(gridRow + 1)].toObject();
    };
    const GridTable &grid = report.grid;

    // Merged runs never take in a total row: the subtotal row keeps its caption.
    const int tokyoTotal = report.totalRow(QStringLiteral("東京"));
    ASSERT_GT(tokyoTotal, 0);
    EXPECT_EQ(cell(tokyoTotal, 1)[u"value"].toString(), QStringLiteral("東京"));
    for (const QJsonValue &range : book[u"merged"].toArray()) {
        const QString r = range.toString();
        const int last = r.mid(r.indexOf(QLatin1Char(':')) + 2).toInt();
        EXPECT_FALSE(grid.isTotalRow(last - 1)) << r.toStdString();
    }

    for (int r = 1; r < grid.Rows(); ++r) {
        const bool total = grid.isTotalRow(r);
        // Dates are dates with the column's format.
        if (!total) {
            const QString date = grid.TextMatrix(r, 2);
            EXPECT_EQ(cell(r, 2)[u"value"].toString(),
                      QDate::fromString(date, QStringLiteral("yyyy/MM/dd")).toString(Qt::ISODate) +
                          QStringLiteral(" 00:00:00"))
                << date.toStdString();
            EXPECT_EQ(cell(r, 2)[u"format"].toString(), QStringLiteral("yyyy/mm/dd"));
        }
        // The yen sign, in data and total rows.
        EXPECT_TRUE(cell(r, 3)[u"format"].toString().contains(QStringLiteral("¥")))
            << cell(r, 3)[u"format"].toString().toStdString();
        EXPECT_EQ(cell(r, 3)[u"value"].toDouble(), grid.value(r, 3));
        // Exact numbers (no 15-digit rounding).
        EXPECT_EQ(cell(r, 4)[u"value"].toDouble(), grid.value(r, 4)) << r;
        // Total rows in the format the screen uses for them.
        EXPECT_EQ(cell(r, 5)[u"format"].toString(),
                  total ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0.000000"));
        // The grid's one blank for an empty value is written empty.
        if (grid.TextMatrix(r, 6).trimmed().isEmpty())
            EXPECT_TRUE(cell(r, 6)[u"value"].isNull()) << r;
        else
            EXPECT_EQ(cell(r, 6)[u"value"].toString(), grid.TextMatrix(r, 6));
    }
    int first = 1;
    while (first < grid.Rows() && grid.TextMatrix(first, 6) != QStringLiteral("a"))
        ++first;
    ASSERT_LT(first, grid.Rows());
    EXPECT_EQ(QString::number(cell(first, 4)[u"value"].toDouble(), 'f', 0),
              QStringLiteral("1234567890123456"));
}

TEST(SheetFidelity, PdfKeepsSubtotalCaptionsAndWholeFigures)
{
    Report report;
    const QString folder = test::freshFolder(QStringLiteral("fidelity-pdf"));
    const QString file = folder + QStringLiteral("/r.pdf");
    ASSERT_TRUE(WriteSheetPdf(report.source(), file).ok);
    const QString text =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // Each branch shows on its run and again on its subtotal row.
    EXPECT_EQ(text.count(QStringLiteral("東京")), 2) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("大阪")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("¥85,899,345,927"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1,234,567,890,123,456"))) << text.toStdString();
}

TEST(SheetFidelity, ColumnsWithoutStoredWidthsStillExport)
{
    // A definition written without widths: the columns get one from their
    // type and caption, so that every format has them.
    ClsDatAnz def;
    def.Title = QStringLiteral("幅なし");
    addFieldColumn(def, QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("STRING"), {}, 0);
    addFieldColumn(def, QStringLiteral("T"), QStringLiteral("B"), QStringLiteral("INTEGER"), {}, 0);
    GridTable grid;
    ASSERT_TRUE(SetupGridColumns(grid, def));
    EXPECT_GT(grid.colWidth(1), 0);
    EXPECT_GT(grid.colWidth(2), 0);
    ReportFiller filler(def);
    filler.begin(grid);
    filler.appendRow(grid, {QStringLiteral("x"), 12});

    const QString folder = test::freshFolder(QStringLiteral("no-widths"));
    for (const ExportKind kind : {ExportKind::Xlsx, ExportKind::Pdf, ExportKind::Csv}) {
        ExportRequest request;
        request.kind = kind;
        request.path = folder + QStringLiteral("/out.") + exportKindCode(kind).toLower();
        request.grid = &grid;
        request.def = &def;
        request.title = def.Title;
        const ExportOutcome outcome = writeExportFile(request);
        EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
    }
    const QJsonObject book = readBack(folder + QStringLiteral("/out.xlsx"));
    const QJsonObject cells = book[u"cells"].toObject();
    EXPECT_EQ(cells[u"A2"].toObject()[u"value"].toString(), QStringLiteral("x"));
    EXPECT_EQ(cells[u"B2"].toObject()[u"value"].toDouble(), 12.0);

    // No row or no column at all: refused with the reason, no file.
    grid.setRows(1);
    for (const ExportKind kind : {ExportKind::Xlsx, ExportKind::Pdf, ExportKind::Txt}) {
        ExportRequest request;
        request.kind = kind;
        request.path = folder + QStringLiteral("/empty.") + exportKindCode(kind).toLower();
        request.grid = &grid;
        request.def = &def;
        const ExportOutcome outcome = writeExportFile(request);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, QStringLiteral("出力するデータがありません。"));
        EXPECT_FALSE(QFile::exists(request.path));
    }
    filler.appendRow(grid, {QStringLiteral("y"), 1});
    grid.setColHidden(1, true);
    grid.setColHidden(2, true);
    ExportRequest request;
    request.kind = ExportKind::Xlsx;
    request.path = folder + QStringLiteral("/nocols.xlsx");
    request.grid = &grid;
    request.def = &def;
    EXPECT_EQ(writeExportFile(request).error, QStringLiteral("出力する列がありません。"));
}
