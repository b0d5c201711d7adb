// The PDF writer's pages read back as the same text, page by page, as the
// pages of the reference files under fixtures/ (written by an earlier,
// slower writer of the same pages), and carry their fonts embedded as
// subsets, so that a faster writer is the same writer to a reader.
//
// Set ORVALIS_WRITE_PDF_FIXTURES=1 to write the reference files again from
// the writer under test instead of comparing.
#include "TestEnvironment.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "print/SheetWriter.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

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

// A sales ledger as an analysis run leaves it: branches grouped with their
// subtotals and the grand total, dates in era form, amounts in yen,
// quantities, product names and notes in Japanese, some notes empty.
struct Ledger {
    ClsDatAnz def;
    GridTable grid;

    explicit Ledger(int rows)
    {
        const QString t = QStringLiteral("T");
        def.Title = QStringLiteral("売上明細の検索");
        addFieldColumn(def, t, QStringLiteral("BR"), QStringLiteral("STRING"), QStringLiteral("支店"), 1200);
        auto day = addFieldColumn(def, t, QStringLiteral("DAY"), QStringLiteral("DATE"),
                                  QStringLiteral("売上日"), 1200);
        day->FormatString = QStringLiteral("gggee年mm月dd日(aaa)");
        addFieldColumn(def, t, QStringLiteral("ITEM"), QStringLiteral("STRING"), QStringLiteral("商品名"),
                       1800);
        auto qty = addFieldColumn(def, t, QStringLiteral("QTY"), QStringLiteral("NUMBER"),
                                  QStringLiteral("数量"), 800);
        qty->FormatString = QStringLiteral("#,###");
        qty->ToTalFlg = 1;
        auto amount = addFieldColumn(def, t, QStringLiteral("AMT"), QStringLiteral("CURRENCY"),
                                     QStringLiteral("金額"), 1200);
        amount->FormatString = QStringLiteral("\\#,###");
        amount->ToTalFlg = 1;
        addFieldColumn(def, t, QStringLiteral("NOTE"), QStringLiteral("STRING"), QStringLiteral("備考"),
                       2000);
        ClsDatAnzSrt srt;
        srt.SrcName = QStringLiteral("BR");
        srt.TblName = t;
        srt.Grouping = true;
        srt.Total = true;
        def.AddSrtInfo(0, srt);

        EXPECT_TRUE(SetupGridColumns(grid, def));
        ReportFiller filler(def);
        filler.begin(grid);
        const QStringList branches = {QStringLiteral("東京本社"), QStringLiteral("大阪支店"),
                                      QStringLiteral("名古屋営業所"), QStringLiteral("福岡支店")};
        const QStringList items = {QStringLiteral("緑茶（特上）"), QStringLiteral("ほうじ茶"),
                                   QStringLiteral("抹茶ラテ"), QStringLiteral("玄米茶 500g"),
                                   QStringLiteral("麦茶ティーバッグ")};
        const QStringList notes = {QStringLiteral("至急"), QString(), QStringLiteral("返品あり・再配送"),
                                   QString(), QStringLiteral("A & B 商事様")};
        const QDate start(2018, 12, 20); // runs from 平成 into 令和
        for (int i = 0; i < rows; ++i) {
            const QVariant note =
                notes[i % notes.size()].isEmpty() ? QVariant() : QVariant(notes[i % notes.size()]);
            filler.appendRow(grid,
                             {branches[(i * 7) % branches.size()], start.addDays(i * 3),
                              items[i % items.size()], (i % 13) + 1, 1980.0 * ((i % 17) + 1) + i, note});
        }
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
};

// The pages' text as pdftotext lays it out, with the printing date (today)
// replaced so that the reference holds.
QString pageText(const QString &file)
{
    QString text =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    static const QRegularExpression today(QStringLiteral("日付:\\d{4}/\\d{2}/\\d{2}"));
    return text.replace(today, QStringLiteral("日付:YYYY/MM/DD"));
}

} // namespace

TEST(PdfText, PagesReadAsTheReferenceWithFontsEmbedded)
{
    struct Case {
        const char *name;
        int rows;
        int paperSize, orientation;
        const char *pageFit;
    };
    // Shrunk to the paper's width, and cut into bands of columns on a
    // narrow paper that is not shrunk.
    const Case cases[] = {
        {"a4-landscape", 300, 9, 1, "1"},
        {"b5-portrait-bands", 120, 13, 0, "0"},
    };
    const bool rewrite = qEnvironmentVariableIntValue("ORVALIS_WRITE_PDF_FIXTURES") == 1;
    const QString folder = test::freshFolder(QStringLiteral("pdf-text"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Ledger ledger(c.rows);
        ledger.def.PrnSet.PaperSize = c.paperSize;
        ledger.def.PrnSet.Orientation = qint16(c.orientation);
        ledger.def.PrnSet.PageFit = QString::fromLatin1(c.pageFit);
        const QString file = folder + u'/' + QLatin1String(c.name) + QStringLiteral(".pdf");
        const SheetWriteResult result = WriteSheetPdf(ledger.source(), file);
        ASSERT_TRUE(result.ok) << result.message.toStdString();

        const QString text = pageText(file);
        const QString reference = test::sourceDir() + QStringLiteral("/tests/core/print/fixtures/") +
                                  QLatin1String(c.name) + QStringLiteral(".txt");
        QFile ref(reference);
        if (rewrite) {
            ASSERT_TRUE(ref.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ref.write(text.toUtf8());
            continue;
        }
        ASSERT_TRUE(ref.open(QIODevice::ReadOnly)) << reference.toStdString();
        const QString expected = QString::fromUtf8(ref.readAll());
        // Page by page, so that a difference names its page.
        const QStringList got = text.split(u'\f'), want = expected.split(u'\f');
        ASSERT_EQ(got.size(), want.size());
        ASSERT_GT(want.size(), 3);
        for (qsizetype p = 0; p < want.size(); ++p)
            EXPECT_EQ(got[p].toStdString(), want[p].toStdString()) << "page " << p + 1;
        EXPECT_TRUE(text.contains(QStringLiteral("【総計】")));
        EXPECT_TRUE(text.contains(QStringLiteral("令和")) && text.contains(QStringLiteral("平成")));

        // Every font is embedded and its text is Unicode; embedded as a
        // subset, since the whole file is smaller than a font file it uses.
        const QStringList fonts =
            runTool(QStringLiteral("pdffonts"), {file}).split(u'\n', Qt::SkipEmptyParts).mid(2);
        ASSERT_FALSE(fonts.isEmpty());
        for (const QString &line : fonts) {
            const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
            ASSERT_GE(f.size(), 5) << line.toStdString();
            // name type [encoding...] emb sub uni object ID: the last five words.
            EXPECT_EQ(f[f.size() - 5], QStringLiteral("yes")) << "embedded: " << line.toStdString();
            EXPECT_EQ(f[f.size() - 3], QStringLiteral("yes")) << "unicode: " << line.toStdString();
            const QString fontFile =
                runTool(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{file}"), f[0]});
            EXPECT_LT(QFileInfo(file).size(), QFileInfo(fontFile).size()) << fontFile.toStdString();
        }
    }
}
