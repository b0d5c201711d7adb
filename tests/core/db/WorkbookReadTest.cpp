// Workbooks read back as a spreadsheet program shows them: one small file
// per kind of cell, package layout and fault that real workbooks have,
// written here by the writers people use or, where none writes the case,
// from hand-written parts.
#include "TestPrinters.h"
#include "WorkbookParts.h"
#include "XlsTestWriter.h"

#include "TestEnvironment.h"
#include "db/DbConnection.h"
#include "db/DbSchema.h"
#include "db/WorkbookLoader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <functional>

using namespace orvalis;

namespace
{
// Builds the connection string DbConnection is given. Hdr=Yes or Hdr=No decides whether a sheet's
// first row names its columns or the columns are named F1, F2 and on.
QString excelString(const QString &file, bool header = true)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file +
           QStringLiteral(";Extended Properties=\"Excel 8.0;Hdr=") +
           (header ? QStringLiteral("Yes") : QStringLiteral("No")) + QStringLiteral(";\"");
}

// Every table as the user sees it: "name[column:type ...] v,v; v,v", the
// tables in listing order joined by " | "; or "ERROR: " and the reason.
QString dump(const QString &file, bool header = true)
{
    // The workbook is read when the connection opens, so every problem with the file is reported
    // here, before any table is listed.
    DbConnection c(excelString(file, header));
    if (!c.open())
        return QStringLiteral("ERROR: ") + c.lastError().description;
    QStringList tables;
    // Tables come in ListTables order; each sheet's table name ends in "$", as in "名簿$".
    for (const ClsTblListItem &t : ListTables(c)) {
        QList<DbColumnListItem> columns;
        DbError error;
        if (!ListColumns(c, t.TblName, ColumnListPurpose::NewReport, columns, &error))
            return QStringLiteral("ERROR in columns of %1: %2").arg(t.TblName, error.description);
        QStringList names;
        for (const DbColumnListItem &col : columns)
            names << col.name + QLatin1Char(':') + col.typeText;
        QStringList rows;
        // The table name is quoted so that names with spaces or brackets, such as "Some Sheet$" or
        // "売上(4月)$", work as identifiers.
        auto rs = c.openStream(QStringLiteral("SELECT * FROM \"%1\"").arg(t.TblName));
        if (!rs)
            return QStringLiteral("ERROR in rows of %1: %2").arg(t.TblName, c.lastError().description);
        while (rs->next()) {
            QStringList row;
            for (const QVariant &v : rs->values())
                row << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            rows << row.join(QLatin1Char(','));
        }
        // For the roster this yields "名簿$[名前:文字 年齢:整数] 山田,30; 佐藤,41": names with their types in
        // brackets, then rows split by "; " and cells by ",".
        tables << t.TblName + QLatin1Char('[') + names.join(QLatin1Char(' ')) + QStringLiteral("] ") +
                      rows.join(QStringLiteral("; "));
    }
    return tables.join(QStringLiteral(" | "));
}

using test::Book;
using test::kStrict;
using test::kStrictRels;
using test::kTransitional;
using test::Part;
using test::Parts;
using test::writeZip;

// The roster sheet that every package layout case holds.
Book roster()
{
    // Each text cell refers by index 0 to 3 into the shared strings, and the ages are plain
    // numbers, so every layout case that finds its parts reads back exactly kRoster.
    Book b;
    b.sheets = {
        {QStringLiteral("名簿"),
         QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>30</v></c></row>"
                        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>3</v></c><c r=\"B3\"><v>41</v></c></row>")}};
    b.sharedStrings =
        QStringLiteral("<si><t>名前</t></si><si><t>年齢</t></si><si><t>山田</t></si><si><t>佐藤</t></si>");
    return b;
}
// The header row names the columns, and both ages are whole numbers, so 年齢 is an integer column.
const char *const kRoster = "名簿$[名前:文字 年齢:整数] 山田,30; 佐藤,41";

// Parts renamed as some writers store them.
Parts renamed(Parts parts, const std::function<QString(const QString &)> &rename)
{
    for (Part &p : parts)
        p.name = rename(p.name);
    return parts;
}

// Styles: 0 general, 1 a built-in date, 2 date and time, 3 a time of day,
// 4 a Japanese era date, 5 a number with decimals.
const QString kStyles = QStringLiteral(
    "<numFmts count=\"4\"><numFmt numFmtId=\"164\" formatCode=\"yyyy/m/d\\ h:mm\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"h:mm:ss\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"[$-411]ggge&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
    "<numFmt numFmtId=\"167\" formatCode=\"#,##0.00_);[Red]\\(#,##0.00\\)\"/></numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/></cellXfs>");

// Runs the script with path as sys.argv[1]. A script that cannot start, runs past 120 seconds or
// exits non-zero fails the test with its standard error, and the call returns false.
bool runPython(const QString &script, const QString &path)
{
    QProcess p;
    // Debian's interpreter, which has the packaged writers.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// One file to write and what reading it must give. what labels failures. In the error cases,
// fileName is also the name the message must carry. write returns false when the file could not be
// made. expected is either the whole dump or, for errors, a piece of the message.
struct Case {
    const char *what;
    const char *fileName;
    std::function<bool(const QString &path)> write;
    const char *expected;
};

} // namespace

TEST(WorkbookRead, EveryKindOfWorkbookReadsBackAsTheSpreadsheetShowsIt)
{
    // All cases write into one folder, each under its own file name.
    const QString folder = test::freshFolder(QStringLiteral("workbook-classes"));
    const std::vector<Case> cases = {
        {"formula cells by their stored results; a sheet of formulas only is listed", "formulas.xlsx",
         [](const QString &path) {
             // Every cell holds a formula, so the sheet is read from the results stored in <v>:
             // B2's 1+2 reads as 3 and B3's shared formula as 6. C4's NA() has no stored result
             // and reads as NULL.
             Book b;
             b.sheets = {
                 {QStringLiteral("数式"),
                  QStringLiteral(
                      "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"品\"&amp;\"名\"</f><v>品名</v></c>"
                      "<c r=\"B1\" t=\"str\"><f>\"数量\"</f><v>数量</v></c>"
                      "<c r=\"C1\" t=\"str\"><f>\"可否\"</f><v>可否</v></c></row>"
                      "<row r=\"2\"><c r=\"A2\" t=\"str\"><f>\"りんご\"</f><v>りんご</v></c>"
                      "<c r=\"B2\"><f>1+2</f><v>3</v></c><c r=\"C2\" t=\"b\"><f>TRUE()</f><v>1</v></c></row>"
                      "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>\"みかん\"</f><v>みかん</v></c>"
                      "<c r=\"B3\"><f t=\"shared\" ref=\"B3:B4\" si=\"0\">B2*2</f><v>6</v></c>"
                      "<c r=\"C3\" t=\"b\"><f>FALSE()</f><v>0</v></c></row>"
                      "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>\"なし\"</f><v>なし</v></c>"
                      "<c r=\"B4\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"C4\"><f>NA()</f></c></row>")}};
             return writeZip(path, b.parts());
         },
         // A failed formula shows its error, so its column holds text.
         "数式$[品名:文字 数量:文字 可否:真偽] りんご,3,1; みかん,6,0; なし,#DIV/0!,NULL"},
        {"error values as their text; sheets of error values or of pictures in cells are listed",
         "errors.xlsx",
         [](const QString &path) {
             // B4 holds " #VALUE! " with spaces and reads back as "#VALUE!". The error-only sheet
             // takes its first cell "#N/A" as its column name. The picture cells read as NULL, not
             // as #VALUE!, so the picture sheet's first row names nothing: its columns are F1 and
             // F2, and row 2 gives NULL,NULL.
             Book b;
             b.sheets = {
                 {QStringLiteral("計算"),
                  QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>品名</t></is></c>"
                                 "<c r=\"B1\" t=\"inlineStr\"><is><t>単価</t></is></c></row>"
                                 "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>りんご</t></is></c>"
                                 "<c r=\"B2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>"
                                 "<row r=\"3\"><c r=\"A3\" t=\"e\"><f>#REF!</f><v>#REF!</v></c>"
                                 "<c r=\"B3\"><v>120</v></c></row>"
                                 "<row r=\"4\"><c r=\"A4\" t=\"e\"><v>#N/A</v></c>"
                                 "<c r=\"B4\" t=\"e\"><v> #VALUE! </v></c></row>")},
                 {QStringLiteral("エラーのみ"),
                  QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"e\"><v>#N/A</v></c></row>"
                                 "<row r=\"2\"><c r=\"A2\" t=\"e\"><v>#NAME?</v></c></row>")},
                 // A picture in a cell is stored as "#VALUE!" for programs
                 // without pictures, with a rich value index (vm).
                 {QStringLiteral("写真"),
                  QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"e\" vm=\"1\"><v>#VALUE!</v></c>"
                                 "<c r=\"B1\" t=\"e\" vm=\"2\"><v>#VALUE!</v></c></row>"
                                 "<row r=\"2\"><c r=\"B2\" t=\"e\" vm=\"3\"><v>#VALUE!</v></c></row>")}};
             return writeZip(path, b.parts());
         },
         "計算$[品名:文字 単価:文字] りんご,#DIV/0!; #REF!,120; #N/A,#VALUE! | エラーのみ$[#N/A:文字] #NAME? "
         "| "
         "写真$[F1:文字 F2:文字] NULL,NULL"},
        {"ISO dates: a date, a date and time, a time of day alone", "isodates.xlsx",
         [](const QString &path) {
             // Cells of type d hold ISO text. "2021-01-01T00:00:00" reads as 2021-01-01, while
             // "2021-01-02T12:30:00.000Z" reads as 2021-01-02 12:30:00, without fraction or Z. A
             // time alone stays text, so 時刻 is a text column. Rows and cells carry no r here, so
             // their places come from their order.
             Book b;
             b.sheets = {{QStringLiteral("日時"),
                          QStringLiteral(
                              "<row><c t=\"inlineStr\"><is><t>日時</t></is></c>"
                              "<c t=\"inlineStr\"><is><t>時刻</t></is></c>"
                              "<c t=\"inlineStr\"><is><t>日</t></is></c></row>"
                              "<row><c t=\"d\"><v>2021-01-01T00:00:00</v></c><c t=\"d\"><v>10:10:10</v></c>"
                              "<c t=\"d\"><v>1900-02-28</v></c></row>"
                              "<row><c t=\"d\"><v>2021-01-02T12:30:00.000Z</v></c>"
                              "<c t=\"d\"><v>08:05:00</v></c><c t=\"d\"><v>2024-02-29</v></c></row>")}};
             return writeZip(path, b.parts());
         },
         "日時$[日時:日付 時刻:文字 日:日付] 2021-01-01,10:10:10,1900-02-28; "
         "2021-01-02 12:30:00,08:05:00,2024-02-29"},
        {"a package without a styles part: a style index makes no number a date", "nostyles.xlsx",
         [](const QString &path) {
             // With no styles part, the style indexes 1 and 3 point at nothing, so 31103 and 16
             // stay integers instead of becoming a date and a time.
             Book b;
             b.sheets = {
                 {QStringLiteral("数"), QStringLiteral("<row><c t=\"inlineStr\"><is><t>値</t></is></c></row>"
                                                       "<row><c s=\"1\"><v>31103</v></c></row>"
                                                       "<row><c s=\"3\"><v>16</v></c></row>")}};
             return writeZip(path, b.parts());
         },
         "数$[値:整数] 31103; 16"},
        {"a format's code decides over its id: the localised general format, conditional formats' codes",
         "formats.xlsx",
         [](const QString &path) {
             // Id 14 is given the code "0.0", so 16.5 reads as a number and not as a date. 164's
             // general code with a quoted unit keeps 31103 an integer, and 165 turns 0.75 into
             // 18:00:00. numFmts announces 2 entries but holds 3, and the third still applies. The
             // expected integer shows that the dxf's date code for id 164 does not reach cell
             // styles.
             Book b;
             b.styles = QStringLiteral(
                 "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"G/標準&quot;個&quot;\"/>"
                 "<numFmt numFmtId=\"14\" formatCode=\"0.0\"/><numFmt numFmtId=\"165\" formatCode=\"h:mm "
                 "AM/PM\"/>"
                 "</numFmts><cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf "
                 "numFmtId=\"14\"/>"
                 "<xf numFmtId=\"165\"/></cellXfs>"
                 "<dxfs count=\"1\"><dxf><numFmt numFmtId=\"164\" formatCode=\"yyyy/m/d\"/></dxf></dxfs>");
             b.sheets = {{QStringLiteral("書式"),
                          QStringLiteral("<row><c t=\"inlineStr\"><is><t>個数</t></is></c>"
                                         "<c t=\"inlineStr\"><is><t>率</t></is></c>"
                                         "<c t=\"inlineStr\"><is><t>時刻</t></is></c></row>"
                                         "<row><c s=\"1\"><v>31103</v></c><c s=\"2\"><v>16.5</v></c>"
                                         "<c s=\"3\"><v>0.75</v></c></row>")}};
             return writeZip(path, b.parts());
         },
         "書式$[個数:整数 率:数値 時刻:文字] 31103,16.5,18:00:00"},
        {"line breaks as the workbook holds them; each _xHHHH_ escape decoded once", "breaks.xlsx",
         [](const QString &path) {
             // XML turns the literal \r\n and the lone \r in A2 into \n, while character
             // references keep C's \r\n. In the shared string, _x000D_ gives \r and the literal
             // break gives \n, so it reads "A\r\nB". _x005F_ is the escaped underscore, so A4
             // reads as "_x000D_" and is not decoded a second time. The two escapes in A6 are the
             // halves of one surrogate pair and read back as one character.
             Book b;
             b.sharedStrings = QStringLiteral("<si><t>A_x000D_\r\nB</t></si>");
             b.sheets = {
                 {QStringLiteral("改行"),
                  QStringLiteral(
                      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>メモ</t></is></c></row>"
                      "<row r=\"2\"><c r=\"A2\" "
                      "t=\"inlineStr\"><is><t>一行目\r\n二行目\r三行目</t></is></c></row>"
                      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c></row>"
                      "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>_x005F_x000D_</t></is></c></row>"
                      "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>C&#13;&#10;D</t></is></c></row>"
                      "<row r=\"6\"><c r=\"A6\" t=\"str\"><f>\"E\"</f><v>E_xD83D__xDE00_</v></c></row>")}};
             return writeZip(path, b.parts());
         },
         "改行$[メモ:文字] 一行目\n二行目\n三行目; A\r\nB; _x000D_; C\r\nD; E\U0001F600"},
        {"inline strings and their rich runs; phonetic readings left out", "inline.xlsx",
         [](const QString &path) {
             // Readings in rPh are dropped and the runs are joined as written, including the space
             // at the start of the second run. "007" stays text.
             Book b;
             b.sheets = {
                 {QStringLiteral("Sheet1"),
                  QStringLiteral("<row><c t=\"inlineStr\"><is><t>氏名</t><rPh sb=\"0\" "
                                 "eb=\"2\"><t>シメイ</t></rPh></is></c>"
                                 "<c t=\"inlineStr\"><is><t>コード</t></is></c></row>"
                                 "<row><c t=\"inlineStr\"><is><r><t>山田</t></r><r><rPr><b/></rPr><t> "
                                 "太郎</t></r></is></c>"
                                 "<c t=\"inlineStr\"><is><t>007</t></is></c></row>")}};
             return writeZip(path, b.parts());
         },
         "Sheet1$[氏名:文字 コード:文字] 山田 太郎,007"},
        {"absolute part targets", "absolute.xlsx",
         [](const QString &path) {
             // Every relationship target becomes absolute, as "/xl/worksheets/sheet1.xml".
             Book b = roster();
             b.targets = QStringLiteral("/xl/");
             return writeZip(path, b.parts());
         },
         kRoster},
        {"part names in other letter case", "case.xlsx",
         [](const QString &path) {
             return writeZip(path, renamed(roster().parts(), [](const QString &n) {
                                 return n == QLatin1String("xl/sharedStrings.xml")
                                            ? QStringLiteral("xl/SharedStrings.xml")
                                        : n.startsWith(QLatin1String("xl/worksheets"))
                                            ? QString(n).replace(QStringLiteral("xl/worksheets/sheet"),
                                                                 QStringLiteral("XL/Worksheets/Sheet"))
                                            : n;
                             }));
         },
         kRoster},
        {"backslashes in part names", "backslash.xlsx",
         [](const QString &path) {
             // Every entry under xl/ is stored with backslashes, as xl\worksheets\sheet1.xml,
             // while the relationships keep forward slashes.
             return writeZip(path, renamed(roster().parts(), [](const QString &n) {
                                 return n.startsWith(QLatin1String("xl/"))
                                            ? QString(n).replace(QLatin1Char('/'), QLatin1Char('\\'))
                                            : n;
                             }));
         },
         kRoster},
        {"strict namespaces", "strict.xlsx",
         [](const QString &path) {
             // The same roster, with the strict namespaces for the content parts and the
             // relationship types.
             Book b = roster();
             b.ns = kStrict;
             b.rels = kStrictRels;
             return writeZip(path, b.parts());
         },
         kRoster},
        {"XML as other writers spell it: prefixes, single quotes, entities, CDATA, comments, UTF-16",
         "spelling.xlsx",
         [](const QString &path) {
             Book b;
             // Both sheets start empty so that their parts can be replaced below by hand-written
             // XML.
             b.sheets = {{QStringLiteral("一"), QString()}, {QStringLiteral("二"), QString()}};
             Parts parts = b.parts();
             for (Part &p : parts) {
                 // In sheet1, the comment holds a row that must not be read, the header cells come
                 // from character references and a CDATA section, and B2 is an empty text, shown
                 // as nothing after the last comma.
                 if (p.name == QLatin1String("xl/worksheets/sheet1.xml"))
                     p.data = QStringLiteral(
                                  "<?xml version='1.0'?>\n<!-- written by hand -->"
                                  "<x:worksheet "
                                  "xmlns:x='http://schemas.openxmlformats.org/spreadsheetml/2006/main'>"
                                  "<x:sheetData><x:row r='1'><x:c r='A1' t='inlineStr'><x:is><x:t>A&amp;B "
                                  "&#x9AD9;&#27211;</x:t></x:is></x:c><x:c r='B1' t='str'><x:f>\"&lt;\"</x:f>"
                                  "<x:v><![CDATA[<注>]]></x:v></x:c></x:row><!-- <x:row r='2'/> -->"
                                  "<x:row r='2'><x:c r='A2' "
                                  "t='inlineStr'><x:is><x:t>&quot;x&apos;</x:t></x:is></x:c>"
                                  "<x:c r='B2' t='inlineStr'><x:is><x:t/></x:is></x:c></x:row>"
                                  "</x:sheetData></x:worksheet>")
                                  .toUtf8();
                 if (p.name == QLatin1String("xl/worksheets/sheet2.xml")) {
                     // sheet2 is stored in UTF-16 with a byte order mark, and its declaration
                     // names that encoding. Its single value 2 makes 名 an integer column.
                     const QString xml =
                         QStringLiteral(
                             "\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><worksheet "
                             "xmlns=\"%1\"><sheetData>"
                             "<row><c t=\"inlineStr\"><is><t>名</t></is></c></row><row><c><v>2</v></c></row>"
                             "</sheetData></worksheet>")
                             .arg(kTransitional);
                     // utf16() gives the code units in the host's byte order, two bytes each. The
                     // leading U+FEFF tells the reader which order that is.
                     p.data = QByteArray(reinterpret_cast<const char *>(xml.utf16()), xml.size() * 2);
                 }
             }
             return writeZip(path, parts);
         },
         "一$[A&B 髙橋:文字 <注>:文字] \"x', | 二$[名:整数] 2"},
        {"shared strings: phonetic readings, empty strings, rich runs with a plain first run", "strings.xlsx",
         [](const QString &path) {
             // Indexes 0 and 5 form the header, 1 and 2 give 山田 and an empty text, 3 and 4 give
             // the rich string and the empty <si/>, and 6 gives the spaced text. Readings are
             // dropped and the plain first run is joined to the next, as 株式会社髙島. xml:space keeps
             // the outer spaces, and row 4 has no B cell, so it ends in NULL.
             Book b;
             b.sharedStrings = QStringLiteral(
                 "<si><t>氏名</t><rPh sb=\"0\" eb=\"2\"><t>シメイ</t></rPh><phoneticPr fontId=\"1\"/></si>"
                 "<si><t>山田</t><rPh sb=\"0\" eb=\"2\"><t>ヤマダ</t></rPh></si>"
                 "<si><t/></si>"
                 "<si><t>株式会社</t><r><rPr><b/></rPr><t>髙島</t></r><rPh sb=\"4\" "
                 "eb=\"6\"><t>タカシマ</t></rPh></si>"
                 "<si/>"
                 "<si><t>備考</t></si>"
                 "<si><t xml:space=\"preserve\"> 改行_x000D_\nあり </t></si>");
             b.sheets = {
                 {QStringLiteral("文字"),
                  QStringLiteral(
                      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>5</v></c></row>"
                      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>2</v></c></row>"
                      "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>3</v></c><c r=\"B3\" t=\"s\"><v>4</v></c></row>"
                      "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>6</v></c></row>")}};
             return writeZip(path, b.parts());
         },
         "文字$[氏名:文字 備考:文字] 山田,; 株式会社髙島,;  改行\r\nあり ,NULL"},
        {"dates: a date header, a time with a day part, times of day, era dates", "dates.xlsx",
         [](const QString &path) {
             // A1 is a date cell, so its column is named by the date text 2024-04-01. With style
             // 2, 1.5 is 1900-01-01 12:00:00 and 45000.25 is 2023-03-15 06:00:00. 45000.999999999
             // rounds to midnight and shows as 2023-03-16 with no time. Style 3 gives times of
             // day, with 0.49999999 rounding to 12:00:00. The ISO date-time in that column reads
             // as text like them. The era format 4 still counts as a date, and 5 stays a number.
             Book b;
             b.styles = kStyles;
             b.sheets = {
                 {QStringLiteral("日付"),
                  QStringLiteral(
                      "<row><c s=\"1\"><v>45383</v></c><c t=\"inlineStr\"><is><t>時刻</t></is></c>"
                      "<c t=\"inlineStr\"><is><t>和暦</t></is></c><c "
                      "t=\"inlineStr\"><is><t>金額</t></is></c></row>"
                      "<row><c s=\"2\"><v>1.5</v></c><c s=\"3\"><v>0.75</v></c><c s=\"4\"><v>45383</v></c>"
                      "<c s=\"5\"><v>1234.5</v></c></row>"
                      "<row><c s=\"2\"><v>45000.25</v></c><c s=\"3\"><v>0.49999999</v></c>"
                      "<c s=\"4\"><v>45384</v></c><c s=\"5\"><v>-2</v></c></row>"
                      "<row><c s=\"2\"><v>45000.999999999</v></c><c "
                      "t=\"d\"><v>2024-04-03T08:30:00</v></c></row>")}};
             return writeZip(path, b.parts());
         },
         "日付$[2024-04-01:日付 時刻:文字 和暦:日付 金額:数値] 1900-01-01 "
         "12:00:00,18:00:00,2024-04-01,1234.5; "
         "2023-03-15 06:00:00,12:00:00,2024-04-02,-2; 2023-03-16,2024-04-03 08:30:00,NULL,NULL"},
        {"the 1904 date system", "d1904.xlsx",
         [](const QString &path) {
             // With date1904 set, serial 42736 under the date style reads as 2021-01-02.
             Book b;
             b.styles = kStyles;
             b.workbookPr = QStringLiteral("date1904=\"1\"");
             b.sheets = {
                 {QStringLiteral("S"), QStringLiteral("<row><c t=\"inlineStr\"><is><t>日</t></is></c></row>"
                                                      "<row><c s=\"1\"><v>42736</v></c></row>")}};
             return writeZip(path, b.parts());
         },
         "S$[日:日付] 2021-01-02"},
        {"texts that look like numbers stay texts; sheets in workbook order; chart sheets are no tables",
         "types.xlsx",
         [](const QString &path) {
             // Zeta stays before Alpha because tables follow workbook order. The chart sheet
             // between them has a part and a relationship but gives no table. The 19-digit text
             // and 1e5 stay text.
             Book b;
             b.sheets = {
                 {QStringLiteral("Zeta"),
                  QStringLiteral(
                      "<row><c t=\"inlineStr\"><is><t>番号</t></is></c><c "
                      "t=\"inlineStr\"><is><t>値</t></is></c></row>"
                      "<row><c t=\"inlineStr\"><is><t>-8086931554011838357</t></is></c><c><v>1</v></c></row>"
                      "<row><c t=\"inlineStr\"><is><t>1e5</t></is></c><c><v>2.5</v></c></row>")},
                 {QStringLiteral("chart:グラフ"), QString()},
                 {QStringLiteral("Alpha"),
                  QStringLiteral("<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>"
                                 "<row><c><v>1</v></c></row>")}};
             return writeZip(path, b.parts());
         },
         "Zeta$[番号:文字 値:数値] -8086931554011838357,1; 1e5,2.5 | Alpha$[x:整数] 1"},
        {"libxlsxwriter in constant-memory mode: inline strings, formula results", "lxw.xlsx",
         [](const QString &path) {
             // In constant-memory mode libxlsxwriter writes strings inline, with no shared strings
             // part. The formulas are written with their results, 2000 and "A1", which is what the
             // reader must show.
             lxw_workbook_options options{};
             options.constant_memory = LXW_TRUE;
             lxw_workbook *wb = workbook_new_opt(path.toUtf8().constData(), &options);
             lxw_worksheet *ws = workbook_add_worksheet(wb, "売上");
             lxw_format *date = workbook_add_format(wb);
             format_set_num_format(date, "yyyy/mm/dd");
             worksheet_write_string(ws, 0, 0, "得意先", nullptr);
             worksheet_write_string(ws, 0, 1, "金額", nullptr);
             worksheet_write_string(ws, 0, 2, "売上日", nullptr);
             worksheet_write_string(ws, 0, 3, "区分", nullptr);
             worksheet_write_string(ws, 1, 0, "山田商事", nullptr);
             worksheet_write_formula_num(ws, 1, 1, "=1000*2", nullptr, 2000);
             lxw_datetime d = {2024, 4, 1, 0, 0, 0};
             worksheet_write_datetime(ws, 1, 2, &d, date);
             worksheet_write_formula_str(ws, 1, 3, "=\"A\"&\"1\"", nullptr, "A1");
             // Any result other than LXW_NO_ERROR from writing the file fails the case.
             return workbook_close(wb) == LXW_NO_ERROR;
         },
         "売上$[得意先:文字 金額:整数 売上日:日付 区分:文字] 山田商事,2000,2024-04-01,A1"},
        {"openpyxl: absolute targets, dates, text digits, formulas without a stored result", "openpyxl.xlsx",
         [](const QString &path) {
             // openpyxl stores these formulas without results, so 式's cells read as NULL. The
             // header 0.5 is a number yet still names its column, which its data make a date
             // column. "0123" and the long digit string stay text.
             return runPython(
                 QStringLiteral(
                     "import sys, datetime, openpyxl\n"
                     "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Some Sheet'\n"
                     "ws.append(['First Name', 0.5, '売上(4月)', '式'])\n"
                     "ws.append(['山田', datetime.datetime(2024, 4, 1, 9, 30), '0123', '=1+1'])\n"
                     "ws.append(['佐藤', datetime.date(2024, 4, 2), '-8086931554011838357', '=A2'])\n"
                     "wb.save(sys.argv[1])\n"),
                 path);
         },
         "Some Sheet$[First Name:文字 0.5:日付 売上(4月):文字 式:文字] 山田,2024-04-01 09:30:00,0123,NULL; "
         "佐藤,2024-04-02,-8086931554011838357,NULL"},
        {".xls: formula results, shared strings over CONTINUE with readings and runs, chart sheet, 1904",
         "biff8.xls",
         [](const QString &path) {
             // Each XlsFormula is a formula cell carrying that result. With date1904 set, the
             // dates must still read back as written. The chart sheet, marked by its third field
             // being true, gives no table.
             test::XlsSheet sheet{
                 QStringLiteral("売上(4月)"),
                 {{QStringLiteral("氏名"), QStringLiteral("金額"), QStringLiteral("確定"),
                   QStringLiteral("日付")},
                  {QVariant::fromValue(test::XlsFormula{QStringLiteral("山田太郎")}),
                   QVariant::fromValue(test::XlsFormula{1500.5}), QVariant::fromValue(test::XlsFormula{true}),
                   QDate(2021, 1, 2)},
                  {QStringLiteral("株式会社髙島製作所"), QVariant::fromValue(test::XlsFormula{-3.0}),
                   QVariant::fromValue(test::XlsFormula{false}), QDate(2024, 2, 29)}}};
             test::XlsOptions options;
             options.date1904 = true;
             options.sharedStringsSplit = 23;
             return test::writeXls(path, {sheet, {QStringLiteral("グラフ"), {}, true}}, options);
         },
         "売上(4月)$[氏名:文字 金額:数値 確定:真偽 日付:日付] 山田太郎,1500.5,1,2021-01-02; "
         "株式会社髙島製作所,-3,0,2024-02-29"},
        {".xls: a differently capitalised workbook stream", "upper.xls",
         [](const QString &path) {
             // The compound file's workbook stream is named in capitals.
             test::XlsOptions options;
             options.streamName = QStringLiteral("WORKBOOK");
             return test::writeXls(path, {{QStringLiteral("A"), {{QStringLiteral("x")}, {1.0}}}}, options);
         },
         "A$[x:整数] 1"},
        {".xls of Excel 5/95 in code page 932, in a \"Book\" stream", "biff5.xls",
         [](const QString &path) {
             test::XlsOptions options;
             options.biff5 = true;
             options.streamName = QStringLiteral("Book");
             return test::writeXls(path,
                                   {{QStringLiteral("顧客"),
                                     {{QStringLiteral("氏名"), QStringLiteral("登録日")},
                                      {QStringLiteral("髙橋①"), QDate(1999, 12, 31)},
                                      {QStringLiteral("壊\x7f後"), QDate(2000, 1, 1)}}}},
                                   options);
         },
         // A byte the code page lacks is shown as U+FFFD; the rest of the text stays.
         "顧客$[氏名:文字 登録日:日付] 髙橋①,1999-12-31; 壊\uFFFD後,2000-01-01"},
        {".xls whose sheet offsets are missing: the sheets follow the globals", "offsets.xls",
         [](const QString &path) {
             // With the sheets' offsets spoilt, both tables must still read back, in order, from
             // the records that follow the workbook globals.
             test::XlsOptions options;
             options.badSheetOffsets = true;
             return test::writeXls(path,
                                   {{QStringLiteral("一"), {{QStringLiteral("a")}, {1.0}}},
                                    {QStringLiteral("二"), {{QStringLiteral("b")}, {2.0}}}},
                                   options);
         },
         "一$[a:整数] 1 | 二$[b:整数] 2"},
        {".xls by python3-xlwt: shared strings, RK and MULRK numbers, dates", "xlwt.xls",
         [](const QString &path) {
             // 7 and -123456 read as integers, and 0.25 and 1e-3 as 0.25 and 0.001. The date
             // written as 1900-01-01 reads as that date, and the empty sheet 空 gives no table.
             return runPython(
                 QStringLiteral("import sys, datetime, xlwt\n"
                                "wb = xlwt.Workbook(); ws = wb.add_sheet('First Sheet')\n"
                                "d = xlwt.easyxf(num_format_str='yyyy-mm-dd')\n"
                                "for c, h in enumerate(['名前', '数', '率', '日']): ws.write(0, c, h)\n"
                                "ws.write(1, 0, '山田'); ws.write(1, 1, 7); ws.write(1, 2, 0.25)\n"
                                "ws.write(1, 3, datetime.date(2024, 4, 1), d)\n"
                                "ws.write(2, 0, '0042'); ws.write(2, 1, -123456); ws.write(2, 2, 1e-3)\n"
                                "ws.write(2, 3, datetime.date(1900, 1, 1), d)\n"
                                "wb.add_sheet('空')\n"
                                "wb.save(sys.argv[1])\n"),
                 path);
         },
         "First Sheet$[名前:文字 数:整数 率:数値 日:日付] 山田,7,0.25,2024-04-01; "
         "0042,-123456,0.001,1900-01-01"},
        {".xls: numbers in formats of the workbook's own, error values, formula errors", "formats.xls",
         [](const QString &path) {
             // f makes a number cell with a format code of the workbook's own. error makes an
             // error cell from its code, and the expected dump shows the text each code reads back
             // as.
             const auto f = [](double v, const char *code) {
                 return QVariant::fromValue(test::XlsFormatted{v, QString::fromUtf8(code)});
             };
             const auto error = [](quint8 code) { return QVariant::fromValue(test::XlsError{code}); };
             // "G/標準" and "Standard" are general formats, so 31103 beside 2.5 makes a number
             // column. In 日付, dates, a date with time and the time of day "h:mm AM/PM" mix, so the
             // column is text and 0.5 reads as 12:00:00. The error-only sheet names its column
             // after its first error, as in the .xlsx case.
             return test::writeXls(
                 path, {{QStringLiteral("形式"),
                         {{QStringLiteral("標準"), QStringLiteral("数"), QStringLiteral("日付"),
                           QStringLiteral("誤り")},
                          {f(31103, "G/標準"), f(16, "Standard"), f(45383, "yyyy/m/d"), error(0x07)},
                          {f(2.5, "G/標準"), f(0.25, "Standard"), f(45384.5, "yyyy/m/d h:mm"),
                           QVariant::fromValue(test::XlsFormula{error(0x2A)})},
                          {f(3, "0.00E+00"), f(1, "#,##0"), f(0.5, "h:mm AM/PM"), error(0x17)}}},
                        {QStringLiteral("エラーのみ"), {{error(0x2A)}, {error(0x1D)}}}});
         },
         "形式$[標準:数値 数:数値 日付:文字 誤り:文字] 31103,16,2024-04-01,#DIV/0!; "
         "2.5,0.25,2024-04-02 12:00:00,#N/A; 3,1,12:00:00,#REF! | エラーのみ$[#N/A:文字] #NAME?"},
        {".xls: a shared string table that announces fewer strings than it holds", "fewer.xls",
         [](const QString &path) {
             // The table says it holds 1 string but holds 4; all of them still read.
             test::XlsOptions options;
             options.sharedStringsSplit = 40;
             options.sharedStringsAnnounced = 1;
             return test::writeXls(path,
                                   {{QStringLiteral("S"),
                                     {{QStringLiteral("氏名"), QStringLiteral("部署")},
                                      {QStringLiteral("山田太郎"), QStringLiteral("経理部")}}}},
                                   options);
         },
         "S$[氏名:文字 部署:文字] 山田太郎,経理部"},
        {".xls: a shared string table that announces more strings than it holds", "more.xls",
         [](const QString &path) {
             // The table says it holds 1000 strings but holds 2; reading takes the two there are,
             // with no error.
             test::XlsOptions options;
             options.sharedStringsSplit = 40;
             options.sharedStringsAnnounced = 1000;
             return test::writeXls(
                 path, {{QStringLiteral("S"), {{QStringLiteral("氏名")}, {QStringLiteral("山田太郎")}}}},
                 options);
         },
         "S$[氏名:文字] 山田太郎"},
    };
    // SCOPED_TRACE tags every failure with its case. A file that cannot be written stops the whole
    // test, since there would be nothing to read.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(c.fileName);
        ASSERT_TRUE(c.write(path));
        EXPECT_EQ(dump(path), QString::fromUtf8(c.expected));
    }
}

TEST(WorkbookRead, WithoutHeaderTheUsedRangeIsNamedF1AndOn)
{
    const QString path = test::freshFolder(QStringLiteral("workbook-nohdr")) + QStringLiteral("/r.xlsx");
    Book b;
    // The used range starts at B2: its first column is F1.
    b.sheets = {
        {QStringLiteral("S"), QStringLiteral("<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>a</t></is></c>"
                                             "<c r=\"D2\"><v>1</v></c></row>"
                                             "<row r=\"4\"><c r=\"C4\"><v>2</v></c></row>")}};
    ASSERT_TRUE(writeZip(path, b.parts()));
    // Dumped with headers off. The used range is B2:D4. Row 3 holds nothing and gives no row, so
    // two remain: a,NULL,1 from row 2 and NULL,2,NULL from row 4.
    EXPECT_EQ(dump(path, false), QStringLiteral("S$[F1:文字 F2:整数 F3:整数] a,NULL,1; NULL,2,NULL"));
}

TEST(WorkbookRead, ColumnsPastTheLastHeaderCellKeepTheirPlaces)
{
    const QString path = test::freshFolder(QStringLiteral("workbook-wide")) + QStringLiteral("/wide.xlsx");
    // 30 header cells over 34 columns of data; the last row leaves gaps.
    const auto cell = [](int column, int row) {
        // Maps a 0-based column to its letters, A to Z and then AA onwards, and appends the row:
        // column 30 with row 3 gives "AE3". It covers columns up to 51, enough for 34.
        return (column < 26 ? QString(QChar(u'A' + column))
                            : QStringLiteral("A") + QChar(u'A' + column - 26)) +
               QString::number(row);
    };
    QString header, data, gaps;
    QStringList names, full, sparse;
    for (int i = 0; i < 34; ++i) {
        if (i < 30)
            header += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>h%2</t></is></c>")
                          .arg(cell(i, 1))
                          .arg(i + 1);
        data += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(cell(i, 2)).arg(i + 1);
        // Row 3 keeps only A3, AF3 and AH3, holding -1, -32 and -34; every other place in it is a
        // gap and reads as NULL.
        const bool gap = i != 0 && i != 31 && i != 33;
        if (!gap)
            gaps += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(cell(i, 3)).arg(-(i + 1));
        // Columns 31 to 34 have no header cell and are named by their place, F31 to F34, not by
        // counting from F1.
        names << (i < 30 ? QStringLiteral("h%1:整数") : QStringLiteral("F%1:整数")).arg(i + 1);
        full << QString::number(i + 1);
        sparse << (gap ? QStringLiteral("NULL") : QString::number(-(i + 1)));
    }
    Book b;
    // The spans attributes give each row's used columns, as writers put them: 30 for the header,
    // 34 for the data.
    b.sheets = {{QStringLiteral("広い"), QStringLiteral("<row r=\"1\" spans=\"1:30\">%1</row>"
                                                        "<row r=\"2\" spans=\"1:34\">%2</row>"
                                                        "<row r=\"3\" spans=\"1:34\">%3</row>")
                                             .arg(header, data, gaps)}};
    ASSERT_TRUE(writeZip(path, b.parts()));
    EXPECT_EQ(dump(path), QStringLiteral("広い$[%1] %2; %3")
                              .arg(names.join(QLatin1Char(' ')), full.join(QLatin1Char(',')),
                                   sparse.join(QLatin1Char(','))));
}

TEST(WorkbookRead, ConditionsOnErrorTextsDatesAndTimesRunOnTheLoadedTable)
{
    const QString path = test::freshFolder(QStringLiteral("workbook-where")) + QStringLiteral("/where.xlsx");
    Book b;
    b.sheets = {
        {QStringLiteral("S"),
         QStringLiteral(
             "<row><c t=\"inlineStr\"><is><t>品名</t></is></c><c t=\"inlineStr\"><is><t>単価</t></is></c>"
             "<c t=\"inlineStr\"><is><t>日時</t></is></c><c t=\"inlineStr\"><is><t>時刻</t></is></c></row>"
             "<row><c t=\"inlineStr\"><is><t>りんご</t></is></c><c t=\"e\"><v>#DIV/0!</v></c>"
             "<c t=\"d\"><v>2021-01-01T00:00:00</v></c><c t=\"d\"><v>10:10:10</v></c></row>"
             "<row><c t=\"inlineStr\"><is><t>みかん</t></is></c><c><v>120</v></c>"
             "<c t=\"d\"><v>2021-01-02T12:30:00</v></c><c t=\"d\"><v>23:00:00</v></c></row>")}};
    ASSERT_TRUE(writeZip(path, b.parts()));
    DbConnection c(excelString(path));
    ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
    // Runs a condition against S$ and lists the 品名 of the matching rows. A failed query comes back
    // as one "ERROR: " entry, so a failed expectation prints the reason.
    const auto names = [&](const QString &condition) {
        QStringList out;
        auto rs = c.openStream(QStringLiteral("SELECT \"品名\" FROM \"S$\" WHERE ") + condition);
        if (!rs)
            return QStringList{QStringLiteral("ERROR: ") + c.lastError().description};
        while (rs->next())
            out << rs->values().value(0).toString();
        return out;
    };
    // The error cell is kept as its text, so equality on '#DIV/0!' finds the first row.
    EXPECT_EQ(names(QStringLiteral("\"単価\" = '#DIV/0!'")), QStringList{QStringLiteral("りんご")});
    // Only 2021-01-02 12:30:00 is at or after '2021-01-02'; midnight of 2021-01-01 is not.
    EXPECT_EQ(names(QStringLiteral("\"日時\" >= '2021-01-02'")), QStringList{QStringLiteral("みかん")});
    // The time of day is kept as the text 10:10:10, so equality finds the first row.
    EXPECT_EQ(names(QStringLiteral("\"時刻\" = '10:10:10'")), QStringList{QStringLiteral("りんご")});
}

TEST(WorkbookRead, FilesThatCannotBeReadSayWhy)
{
    const QString folder = test::freshFolder(QStringLiteral("workbook-faults"));
    // Writes data as the whole file; true only when every byte was written.
    const auto bytes = [](const QString &path, const QByteArray &data) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    };
    // Truncates the file to size bytes.
    const auto cut = [](const QString &path, qint64 size) {
        QFile f(path);
        return f.resize(size);
    };
    // One sheet "A" with header x and the value 1, shared by the .xls error cases.
    const test::XlsSheet sheet{QStringLiteral("A"), {{QStringLiteral("x")}, {1.0}}};
    // Each file must fail to open, with a message holding both the expected piece and the file
    // name.
    const std::vector<Case> cases = {
        {"not a workbook", "text.xlsx", [&](const QString &p) { return bytes(p, "just some text\n"); },
         "ブックではありません"},
        {"a package cut short", "cut.xlsx",
         [&](const QString &p) { return writeZip(p, roster().parts()) && cut(p, QFileInfo(p).size() / 2); },
         "壊れている"},
        {"a sheet part that is not XML", "badxml.xlsx",
         [&](const QString &p) {
             // The sheet's <c> is never closed, so the part is not well-formed XML.
             Parts parts = roster().parts();
             for (Part &part : parts)
                 if (part.name.startsWith(QLatin1String("xl/worksheets/")))
                     part.data = "<worksheet><sheetData><row><c><v>1</v></row>";
             return writeZip(p, parts);
         },
         "壊れています"},
        {"a sheet part that is not UTF-8", "latin1.xlsx",
         [&](const QString &p) {
             // Adds a C3 cell whose text ends in the Latin-1 byte 0xE9, which is not valid UTF-8.
             // The message must name the sheet and its part.
             Parts parts = roster().parts();
             for (Part &part : parts)
                 if (part.name.startsWith(QLatin1String("xl/worksheets/")))
                     part.data.replace(
                         "<row r=\"3\">",
                         "<row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><t>caf\xe9</t></is></c>");
             return writeZip(p, parts);
         },
         "シート「名簿」 xl/worksheets/sheet1.xml: UTF-8 として読めない文字があります"},
        {"a shared strings part that is not UTF-8", "latin1sst.xlsx",
         [&](const QString &p) {
             // Replaces 佐藤 with a text holding the Latin-1 byte 0xF1, so the shared strings part
             // is not valid UTF-8.
             Parts parts = roster().parts();
             for (Part &part : parts)
                 if (part.name == QLatin1String("xl/sharedStrings.xml"))
                     part.data.replace("<si><t>佐藤</t></si>", "<si><t>Mu\xf1oz</t></si>");
             return writeZip(p, parts);
         },
         "xl/sharedStrings.xml: UTF-8 として読めない文字があります"},
        {"a binary workbook", "binary.xlsb",
         [&](const QString &p) {
             // The root relationship points at xl/workbook.bin, which the package does not hold.
             // The file is named .xlsx b, and the message must carry ".xlsb".
             Parts parts = roster().parts();
             for (Part &part : parts)
                 if (part.name == QLatin1String("_rels/.rels"))
                     part.data.replace("xl/workbook.xml", "xl/workbook.bin");
             return writeZip(p, parts);
         },
         ".xlsb"},
        {"a password-protected .xls", "locked.xls",
         [&](const QString &p) {
             // A .xls written with the encrypted option.
             test::XlsOptions o;
             o.encrypted = true;
             return test::writeXls(p, {sheet}, o);
         },
         "暗号化"},
        {"a password-protected .xlsx (an encrypted package in a compound file)", "locked.xlsx",
         [&](const QString &p) {
             // A compound file holding an EncryptedPackage stream instead of a zip, as a
             // password-protected .xlsx is stored. The .xlsx name must not lead to reading it as a
             // package.
             test::XlsOptions o;
             o.streamName = QStringLiteral("EncryptedPackage");
             return test::writeXls(p, {sheet}, o);
         },
         "暗号化"},
        {"an .xls whose shared string table really ends early", "cutsst.xls",
         [&](const QString &p) {
             // Unlike the announced counts above, bytes are really removed from the string table
             // here, so its last string ends early.
             test::XlsOptions o;
             o.sharedStringsSplit = 8000;
             o.sharedStringsCutBytes = 16; // the last reading and character
             return test::writeXls(
                 p, {{QStringLiteral("A"), {{QStringLiteral("氏名")}, {QStringLiteral("山田")}}}}, o);
         },
         "文字列が途中で切れています"},
        {"an .xls whose stream is cut short", "cut.xls",
         [&](const QString &p) { return test::writeXls(p, {sheet}) && cut(p, 1536 + 100); }, "壊れています"},
        {"a compound file without a workbook", "other.xls",
         [&](const QString &p) {
             // The stream is named WordDocument, so the compound file holds no workbook stream to
             // read.
             test::XlsOptions o;
             o.streamName = QStringLiteral("WordDocument");
             return test::writeXls(p, {sheet}, o);
         },
         "ブックではありません"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(c.fileName);
        ASSERT_TRUE(c.write(path));
        DbConnection conn(excelString(path));
        // Opening must fail; a file that opens anyway fails the case.
        EXPECT_FALSE(conn.open());
        const QString message = conn.lastError().description;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.fileName))) << message.toStdString();
    }
}

TEST(WorkbookRead, APackageThatUnpacksPastTheLimitEndsInAnError)
{
    const QString path = test::freshFolder(QStringLiteral("workbook-bomb")) + QStringLiteral("/bomb.xlsx");
    Parts parts = roster().parts();
    // 20 MB of one repeated row, a few dozen kilobytes packed.
    QByteArray rows;
    // Each row is 41 bytes, so 100 rows are 4100. After the 22-byte start, 5115 copies bring the
    // sheet to 20,971,522 bytes, just over 20 MiB, with 1,023,000 cells.
    for (int i = 0; i < 100; ++i)
        rows += "<row><c><v>1</v></c><c><v>2</v></c></row>";
    QByteArray sheet = "<worksheet><sheetData>";
    while (sheet.size() < 20 * 1024 * 1024)
        sheet += rows;
    sheet += "</sheetData></worksheet>";
    for (Part &p : parts)
        if (p.name.startsWith(QLatin1String("xl/worksheets/")))
            p.data = sheet;
    ASSERT_TRUE(writeZip(path, parts));
    // The packed file must stay under 1 MiB, so only the unpacked size can trip the limit.
    ASSERT_LT(QFileInfo(path).size(), 1024 * 1024);

    sqlite3 *db = nullptr;
    // loadWorkbook is called directly on an in-memory database so that the limits can be set.
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    workbook::Limits limits;
    // 8 MiB is less than the sheet's 20 MiB unpacked, so the byte limit ends the load.
    limits.unpackedBytes = 8 * 1024 * 1024;
    QString error;
    EXPECT_FALSE(loadWorkbook(db, path, true, error, limits));
    EXPECT_TRUE(error.contains(QStringLiteral("圧縮爆弾"))) << error.toStdString();
    // Within the byte limit, the number of cells is bounded too.
    limits.unpackedBytes = 64 * 1024 * 1024;
    // At 64 MiB the bytes pass, but 100,000 cells is far below the 1,023,000 the sheet holds, so
    // the cell limit ends the load.
    limits.cells = 100000;
    EXPECT_FALSE(loadWorkbook(db, path, true, error, limits));
    EXPECT_TRUE(error.contains(QStringLiteral("セルが多すぎます"))) << error.toStdString();
    sqlite3_close(db);
}
