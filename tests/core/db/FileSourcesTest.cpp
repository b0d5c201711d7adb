// Workbooks and CSV folders loaded into SQLite: names, types and values as
// the user's files hold them.
#include "TestPrinters.h"
#include "XlsTestWriter.h"

#include "TestEnvironment.h"
#include "db/DbConnection.h"
#include "db/DbKind.h"
#include "db/DbSchema.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <iconv.h>

using namespace orvalis;

namespace
{
// A failed open records a fatal failure, but it returns only from this helper, so the calling test
// goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The output buffer is twice the UTF-8 size plus 8 bytes. After conversion it is cut down to the
// bytes actually written, its size minus outLeft.
QByteArray toCp932(const QString &text)
{
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 2 + 8, '\0');
    iconv_t cd = iconv_open("CP932", "UTF-8");
    char *src = in.data();
    char *dst = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - qsizetype(outLeft));
    return out;
}

// Columns are listed as for a new report and joined as "name:type" separated by spaces. A failed
// listing is reported, and whatever was collected is still returned.
QString columnsText(DbConnection &c, const QString &table)
{
    QList<DbColumnListItem> cols;
    DbError error;
    EXPECT_TRUE(ListColumns(c, table, ColumnListPurpose::NewReport, cols, &error))
        << error.description.toStdString();
    QStringList parts;
    for (const auto &col : cols)
        parts << col.name + QLatin1Char(':') + col.typeText;
    return parts.join(QLatin1Char(' '));
}

QString tablesText(DbConnection &c)
{
    QStringList parts;
    for (const auto &t : ListTables(c))
        parts << t.TblName + QLatin1Char(':') + t.TblType;
    return parts.join(QLatin1Char(' '));
}

// SQL NULL is written as "NULL", so an empty cell and a NULL one can be told apart. If the
// statement fails to open, no rows come back.
QList<QStringList> rowsOf(DbConnection &c, const QString &sql)
{
    QList<QStringList> rows;
    auto rs = c.openStream(sql);
    EXPECT_TRUE(rs) << c.lastError().description.toStdString();
    while (rs && rs->next()) {
        QStringList row;
        for (const QVariant &v : rs->values())
            row << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        rows << row;
    }
    return rows;
}

// The header flag goes into the quoted Extended Properties as Hdr=Yes or Hdr=No, just as the
// wizard writes it for CSV.
QString csvString(const QString &folder, bool header)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + folder +
           QStringLiteral(";Extended Properties=\"text;") +
           (header ? QStringLiteral("Hdr=Yes") : QStringLiteral("Hdr=No")) +
           QStringLiteral(";FMT=Delimited\"");
}
} // namespace

// Table names are file names without their extension. Both .csv and .txt load, while the .doc file
// is skipped. The codes 007 and 010 become text, so their leading zeros survive. Dates written
// with "/" or "-" both come out as ISO, and the empty last cell reads as NULL.
TEST(CsvFolder, LoadsEveryFileWithItsEncodingDelimiterAndTypes)
{
    const QString folder = test::freshFolder(QStringLiteral("csv-mixed"));
    // UTF-8 with mark, comma, quoted delimiter, doubled quotes, a line break
    // in a cell, CR LF, an empty cell, codes with leading zeros.
    writeBytes(folder + QStringLiteral("/商品.csv"),
               QByteArray("\xEF\xBB\xBF") +
                   QStringLiteral("商品コード,商品名,単価,登録日,備考\r\n"
                                  "007,\"ボールペン, 黒\",120,2024/01/05,\r\n"
                                  "010,\"ノート \"\"A4\"\"\",250.5,2024-02-10,\"二行\n目\"\r\n")
                       .toUtf8());
    // CP932, tab separated, with the characters that only CP932 has.
    writeBytes(
        folder + QStringLiteral("/担当.txt"),
        toCp932(QStringLiteral("担当者\t件数\t有効日\n髙橋①\t3\t2024-03-01\n渡辺～\t-4\t2024-03-02\n")));
    writeBytes(folder + QStringLiteral("/memo.doc"), "not a table");

    DbConnection c(csvString(folder, true));
    ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
    EXPECT_EQ(c.kind(), DbKindCode::JetCsv);
    EXPECT_EQ(tablesText(c), QStringLiteral("商品:TABLE 担当:TABLE"));
    EXPECT_EQ(columnsText(c, QStringLiteral("商品")),
              QStringLiteral("商品コード:文字 商品名:文字 単価:数値 登録日:日付 備考:文字"));
    EXPECT_EQ(columnsText(c, QStringLiteral("担当")), QStringLiteral("担当者:文字 件数:整数 有効日:日付"));
    const auto rows = rowsOf(c, QStringLiteral("SELECT * FROM 商品 ORDER BY 1"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"007", "ボールペン, 黒", "120", "2024-01-05", "NULL"}));
    EXPECT_EQ(rows[1], (QStringList{"010", "ノート \"A4\"", "250.5", "2024-02-10", "二行\n目"}));
    // The CP932, tab-separated file gives an integer column that arithmetic works on. Sorting by
    // 件数 puts -4 before 3.
    EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT 担当者, 件数 * 2 FROM 担当 ORDER BY 件数")),
              (QList<QStringList>{{"渡辺～", "-8"}, {"髙橋①", "6"}}));
    // Dates are stored so that they compare with ISO literals.
    EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT COUNT(*) FROM 商品 WHERE 登録日 >= '2024-02-01'")).value(0),
              QStringList{"1"});
}

// Without a header, columns are named F1, F2 and so on, and the first line is data. The third
// line's extra cell adds F3, cells a row lacks read as NULL, and the empty first cell of that row
// is NULL too.
TEST(CsvFolder, WithoutHeaderNamesColumnsAndKeepsTheFirstRow)
{
    const QString folder = test::freshFolder(QStringLiteral("csv-nohdr"));
    writeBytes(folder + QStringLiteral("/data.csv"), "a,1\nb,2\n,3,extra\n");
    DbConnection c(csvString(folder, false));
    ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
    EXPECT_EQ(columnsText(c, QStringLiteral("data")), QStringLiteral("F1:文字 F2:整数 F3:文字"));
    EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT * FROM data")),
              (QList<QStringList>{{"a", "1", "NULL"}, {"b", "2", "NULL"}, {"NULL", "3", "extra"}}));
}

TEST(CsvFolder, ARowWiderThanTheFirstThousandKeepsEveryCell)
{
    const QString folder = test::freshFolder(QStringLiteral("csv-wide"));
    QByteArray text = "id,a,b\n";
    for (int i = 1; i < 1050; ++i)
        text += QByteArray::number(i) + ",x,y\n";
    text += "1050,x,y,z,LOST1\n1051,p,q\n";
    writeBytes(folder + QStringLiteral("/wide.csv"), text);
    DbConnection c(csvString(folder, true));
    ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
    EXPECT_EQ(columnsText(c, QStringLiteral("wide")),
              QStringLiteral("id:整数 a:文字 b:文字 F4:文字 F5:文字"));
    EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT * FROM wide WHERE id >= 1049 ORDER BY id")),
              (QList<QStringList>{{"1049", "x", "y", "NULL", "NULL"},
                                  {"1050", "x", "y", "z", "LOST1"},
                                  {"1051", "p", "q", "NULL", "NULL"}}));
    EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT COUNT(*) FROM wide")).value(0), QStringList{"1051"});

    // A row too wide for any table refuses the file, naming its line.
    text += "1052" + QByteArray(",w").repeated(3000) + "\n";
    writeBytes(folder + QStringLiteral("/wide.csv"), text);
    DbConnection tooWide(csvString(folder, true));
    EXPECT_FALSE(tooWide.open());
    EXPECT_TRUE(tooWide.lastError().description.contains(QStringLiteral("1053 行目")))
        << tooWide.lastError().description.toStdString();
}

// Open fails with a non-empty message, and no kind is set.
TEST(CsvFolder, MissingFolderFailsWithAMessage)
{
    DbConnection c(csvString(test::testHome() + QStringLiteral("/no-such-folder"), true));
    EXPECT_FALSE(c.open());
    EXPECT_TRUE(c.lastError().isError());
    EXPECT_FALSE(c.lastError().description.isEmpty());
    EXPECT_EQ(c.kind(), QString());
}

// Each sheet becomes a table named after the sheet plus "$". The cell contents decide the types:
// whole numbers give integers, 1234.5·r gives numeric, formatted dates give dates and booleans
// give true/false. Rows 1 and 3 have r % 2 = 1, so they are the true ones, with amounts 1234.5 and
// 3703.5.
TEST(Workbook, XlsxSheetsBecomeDollarTablesWithTypedColumns)
{
    const QString file = test::freshFolder(QStringLiteral("xlsx")) + QStringLiteral("/売上表.xlsx");
    lxw_workbook *wb = workbook_new(file.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "売上");
    lxw_format *dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    const char *head[] = {"伝票番号", "得意先", "金額", "売上日", "確定"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), head[c], nullptr);
    const char *names[] = {"山田商事", "佐藤物産", "株式会社髙島"};
    for (int r = 1; r <= 3; ++r) {
        worksheet_write_number(ws, lxw_row_t(r), 0, 1000 + r, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, names[r - 1], nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 2, 1234.5 * r, nullptr);
        lxw_datetime d = {2024, 4, r, 0, 0, 0};
        worksheet_write_datetime(ws, lxw_row_t(r), 3, &d, dateFormat);
        worksheet_write_boolean(ws, lxw_row_t(r), 4, r % 2, nullptr);
    }
    lxw_worksheet *second = workbook_add_worksheet(wb, "メモ");
    worksheet_write_string(second, 0, 0, "内容", nullptr);
    worksheet_write_string(second, 1, 0, "第一四半期", nullptr);
    // The file is written only when the workbook is closed, so closing must succeed before it can
    // be opened.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    DbConnection c(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file +
                   QStringLiteral(";Extended Properties=\"Excel 8.0;Hdr=Yes;\""));
    ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
    EXPECT_EQ(c.kind(), DbKindCode::JetExcel);
    EXPECT_EQ(tablesText(c), QStringLiteral("売上$:TABLE メモ$:TABLE")); // in workbook order
    EXPECT_EQ(columnsText(c, QStringLiteral("売上$")),
              QStringLiteral("伝票番号:整数 得意先:文字 金額:数値 売上日:日付 確定:真偽"));
    // Date cells read back as ISO dates, from April 1 to April 3.
    EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT MIN(売上日), MAX(売上日) FROM `売上$`")).value(0),
              (QStringList{"2024-04-01", "2024-04-03"}));
    EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT 得意先, 金額 FROM `売上$` WHERE 確定 = 1 ORDER BY 伝票番号")),
              (QList<QStringList>{{"山田商事", "1234.5"}, {"株式会社髙島", "3703.5"}}));
}

// The sheet "空" has no rows and is not listed as a table. The missing name in T003 reads as NULL.
// With Hdr=No, the header line counts as data, so the count is 4.
TEST(Workbook, XlsSheetsAreReadWithDatesAndWithoutHeader)
{
    const QString file = test::freshFolder(QStringLiteral("xls")) + QStringLiteral("/得意先.xls");
    test::XlsSheet sheet{
        QStringLiteral("得意先一覧"),
        {{QStringLiteral("コード"), QStringLiteral("名称"), QStringLiteral("取引開始"),
          QStringLiteral("与信"), QStringLiteral("有効")},
         {QStringLiteral("T001"), QStringLiteral("東洋商事"), QDate(2020, 4, 1), 500000, true},
         {QStringLiteral("T002"), QStringLiteral("大和物産"), QDate(2021, 10, 15), 1250000.5, false},
         {QStringLiteral("T003"), QVariant(), QDate(2022, 1, 31), 0, true}}};
    test::XlsSheet empty{QStringLiteral("空"), {}};
    ASSERT_TRUE(test::writeXls(file, {sheet, empty}));

    DbConnection c(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file +
                   QStringLiteral(";Extended Properties=\"Excel 8.0;Hdr=Yes;\""));
    ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
    EXPECT_EQ(c.kind(), DbKindCode::JetExcel);
    EXPECT_EQ(tablesText(c), QStringLiteral("得意先一覧$:TABLE"));
    EXPECT_EQ(columnsText(c, QStringLiteral("得意先一覧$")),
              QStringLiteral("コード:文字 名称:文字 取引開始:日付 与信:数値 有効:真偽"));
    EXPECT_EQ(rowsOf(c, QStringLiteral("SELECT コード, 名称, 取引開始 FROM `得意先一覧$` "
                                       "WHERE 取引開始 >= '2021-01-01' ORDER BY 1")),
              (QList<QStringList>{{"T002", "大和物産", "2021-10-15"}, {"T003", "NULL", "2022-01-31"}}));

    DbConnection noHeader(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file +
                          QStringLiteral(";Extended Properties=\"Excel 8.0;Hdr=No;\""));
    ASSERT_TRUE(noHeader.open());
    EXPECT_EQ(rowsOf(noHeader, QStringLiteral("SELECT COUNT(*), MIN(F1) FROM `得意先一覧$`")).value(0),
              (QStringList{"4", "T001"}));
}

// Bytes that are not a workbook make open fail with an error, even though the extension is .xls.
TEST(Workbook, NotAWorkbookFails)
{
    const QString file = test::freshFolder(QStringLiteral("xls-bad")) + QStringLiteral("/broken.xls");
    writeBytes(file, "this is not a workbook");
    DbConnection c(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file +
                   QStringLiteral(";Extended Properties=Excel 8.0;"));
    EXPECT_FALSE(c.open());
    EXPECT_TRUE(c.lastError().isError());
}
