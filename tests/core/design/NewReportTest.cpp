// The new-report wizard's rules: lengths, the type table, the checks of the
// field grid and the title, the definition that Finish writes, public
// layouts and the work file.
#include "design/NewReport.h"
#include "TestEnvironment.h"
#include "db/DbConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
// Width is (length + 1) × unit. For example, length 8 gives 9 × 100 = 900.
constexpr double kUnit = 100.0; // a round character unit keeps widths readable

// Sizes are capped at 16: 255 and 17 both give 16. Size 0 falls back to 10, and several types give
// 10 whatever their size.
TEST(NewReport, DisplayLengthByTypeAndSize)
{
    struct Case {
        int type;
        int size;
        int length;
    } cases[] = {{202, 255, 16}, {202, 0, 10}, {202, 16, 16}, {202, 17, 16}, {202, 1, 1},
                 {7, 255, 10},   {133, 0, 10}, {134, 3, 10},  {135, 19, 16}, {3, 4, 4}};
    for (const Case &c : cases)
        EXPECT_EQ(FieldDisplayLength(c.type, c.size), c.length) << c.type << " " << c.size;
}

TEST(NewReport, SourceNamesForFieldsAndTitle)
{
    // The part after '|' is the table. Parentheses that enclose the whole source are stripped.
    EXPECT_EQ(SourceFieldTable(QStringLiteral("SCOTT|EMP")), QStringLiteral("EMP"));
    EXPECT_EQ(SourceFieldTable(QStringLiteral("(売上)")), QStringLiteral("売上"));
    // Parentheses inside a name belong to it.
    EXPECT_EQ(SourceFieldTable(QStringLiteral("売上(2024)")), QStringLiteral("売上(2024)"));
    EXPECT_EQ(SourceFromText(QStringLiteral("売上(2024)")), QStringLiteral("[売上(2024)]"));
    EXPECT_EQ(SourceFromText(QStringLiteral("(売上)")), QStringLiteral("([売上])"));
    // Only one trailing '$' is removed: "Sales$$" keeps one.
    EXPECT_EQ(TitleFromSource(QStringLiteral("Sales$")), QStringLiteral("Sales"));
    EXPECT_EQ(TitleFromSource(QStringLiteral("Sales$$")), QStringLiteral("Sales$"));
}

TEST(NewReport, FinishBuildsColumnsByTheTypeTable)
{
    struct Case {
        const char *typeText;
        const char *fldType;
        const char *format;
        int align;
    } cases[] = {{"整数", "INTEGER", "####", 2},
                 {"数値", "DOUBLE", "#,###.##", 2},
                 {"通貨", "CURRENCY", "#,###", 2},
                 {"文字", "STRING", "", 0},
                 {"真偽", "STRING", "", 0},
                 {"日付", "DATE", "yyyy/mm/dd", 0},
                 {"時刻", "DATE", "yyyy/mm/dd", 0},
                 {"日付,時刻", "DATE", "yyyy/mm/dd", 0},
                 {"BIN", "BIN", "", 0},
                 {"????", "STRING", "", 0}}; // unknown: the record's defaults stay
    // Each row takes its type text as the display name as well, and every row has length 8.
    QList<WizardField> fields;
    for (const Case &c : cases)
        fields.append({true, false, QStringLiteral("T"), QString::fromUtf8(c.typeText) + QStringLiteral("列"),
                       QString::fromUtf8(c.typeText), 8, QString::fromUtf8(c.typeText)});
    const ClsDatAnz def = BuildNewDefinition(fields, QStringLiteral("T"), QStringLiteral("題"), kUnit);
    ASSERT_EQ(def.ColCount(), qint16(std::size(cases)));
    for (int i = 0; i < def.ColCount(); ++i) {
        const auto col = def.ColInfo(i + 1);
        SCOPED_TRACE(cases[i].typeText);
        EXPECT_EQ(col->FldType, QString::fromUtf8(cases[i].fldType));
        EXPECT_EQ(col->FormatString, QString::fromUtf8(cases[i].format));
        EXPECT_EQ(col->Align, cases[i].align);
        // With a length of 8 and a unit of 100, each width is (8 + 1) × 100 = 900.
        EXPECT_EQ(col->Width, 900);
        EXPECT_EQ(col->Position, i + 1);
    }
}

// The unticked 備考 row is left out of both the statement and the columns. The zero-length 番号 row is
// kept but hidden, and it moves up to position 2.
TEST(NewReport, FinishKeepsGridOrderSkipsUntickedAndHidesZeroLength)
{
    QList<WizardField> fields = {
        {true, false, QStringLiteral("売上"), QStringLiteral("金額"), QStringLiteral("売上金額"), 10,
         QStringLiteral("通貨")},
        {false, false, QStringLiteral("売上"), QStringLiteral("備考"), QStringLiteral("備考"), 16,
         QStringLiteral("文字")},
        {true, false, QStringLiteral("売上"), QStringLiteral("番号"), QStringLiteral("番号"), 0,
         QStringLiteral("整数")},
    };
    const ClsDatAnz def = BuildNewDefinition(fields, QStringLiteral("売上"), QStringLiteral("売上表"), 137.6);
    EXPECT_EQ(def.SqlCmd, QStringLiteral("[売上].[金額],[売上].[番号]"));
    // The table text is kept as given, because it was passed without brackets.
    EXPECT_EQ(def.TableName, QStringLiteral("売上"));
    EXPECT_EQ(def.Title, QStringLiteral("売上表"));
    ASSERT_EQ(def.ColCount(), 2);
    const auto amount = def.ColInfo(QStringLiteral("売上.金額"));
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->DspName, QStringLiteral("売上金額"));
    EXPECT_EQ(amount->Width, 1514); // 11 × 137.6 rounded
    EXPECT_EQ(amount->Visible, 1);
    const auto number = def.ColInfo(QStringLiteral("売上.番号"));
    EXPECT_EQ(number->Visible, 0);
    EXPECT_EQ(number->Width, 2339); // 17 × 137.6 rounded
    EXPECT_EQ(number->Position, 2);
}

// The display-name check ignores case: "abc" clashes with row 0's "ABC". The same text on row 0
// itself is accepted.
TEST(NewReport, GridAndTitleChecks)
{
    const QList<WizardField> rows = {{true, false, {}, QStringLiteral("a"), QStringLiteral("ABC"), 5, {}},
                                     {true, false, {}, QStringLiteral("b"), QStringLiteral("名前"), 5, {}}};
    EXPECT_EQ(CheckDisplayName(rows, 1, QStringLiteral("abc")),
              QStringLiteral("他の表示名と重複しています。"));
    EXPECT_EQ(CheckDisplayName(rows, 0, QStringLiteral("abc")), QString()); // its own row
    EXPECT_EQ(CheckDisplayName(rows, 1, QStringLiteral("  ")),
              QStringLiteral("表示名を空白にはできません。"));

    const QString required = QStringLiteral("文字数は、必ず設定してください。");
    // Zero, empty, non-numeric and negative texts all draw the "required" message. 300 is the
    // largest length accepted.
    for (const char *text : {"0", "", "x", "-3"})
        EXPECT_EQ(CheckLength(QString::fromUtf8(text)), required) << text;
    EXPECT_EQ(CheckLength(QStringLiteral("301")), QStringLiteral("文字数は、300桁以下が有効です。"));
    EXPECT_EQ(CheckLength(QStringLiteral("300")), QString());

    EXPECT_EQ(CheckTitle(QStringLiteral(" \t ")), QStringLiteral("タイトル名を入力してください。"));
    for (const char *bad : {"売上/支店", "a.b", "a b", "a?", "a*", "a\\b", "a,b", "a!", "a:b", "a\nb"})
        EXPECT_FALSE(CheckTitle(QString::fromUtf8(bad)).isEmpty()) << bad;
    EXPECT_EQ(CheckTitle(QStringLiteral("支店別売上_2024")), QString());
}

// Commas inside brackets belong to the name. An empty list gives no parts.
TEST(NewReport, SelectListSplitsOutsideBrackets)
{
    EXPECT_EQ(SplitSelectList(QStringLiteral("A.[x,y] AS [x,y],B.[z] AS [z]")),
              (QStringList{QStringLiteral("A.[x,y] AS [x,y]"), QStringLiteral("B.[z] AS [z]")}));
    EXPECT_TRUE(SplitSelectList(QString()).isEmpty());
}

TEST(NewReport, PublicLayoutRowsAndFinish)
{
    ClsDatAnz layout;
    auto add = [&](const char *field, qint16 position, qint16 visible, qint32 width, const char *type) {
        ClsDatAnzCol c;
        c.TblName = QStringLiteral("T");
        c.SrcName = QString::fromUtf8(field);
        c.DspName = c.SrcName;
        c.Position = position;
        c.Visible = visible;
        c.Width = width;
        c.FldType = QString::fromUtf8(type);
        layout.AddColInfo(c);
    };
    // Columns are added out of order. FieldsFromLayout lists them by Position, so the rows come
    // back as a, b, c.
    add("c", 3, 2, 500, "DATE");
    add("a", 1, 1, 1100, "INTEGER");
    add("b", 2, 0, 0, "OTHER");
    QList<WizardField> rows = FieldsFromLayout(layout, kUnit);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).field, QStringLiteral("a"));
    // A width of 1100 with a unit of 100 gives length 1100 / 100 − 1 = 10.
    EXPECT_EQ(rows.at(0).length, 10);
    EXPECT_EQ(rows.at(0).typeText, QStringLiteral("整数"));
    // Visible 0 leaves the row unticked, and a width of 0 gives length 0. An unknown type leaves
    // the type text empty.
    EXPECT_FALSE(rows.at(1).ticked);
    EXPECT_EQ(rows.at(1).length, 0);
    EXPECT_TRUE(rows.at(1).typeText.isEmpty());
    // Visible 2 marks the row hidden, and DATE maps back to 日付,時刻.
    EXPECT_TRUE(rows.at(2).hidden);
    EXPECT_EQ(rows.at(2).typeText, QStringLiteral("日付,時刻"));

    // The user moves b first, renames it, ticks it and gives it a length.
    rows.move(1, 0);
    rows[0].ticked = true;
    rows[0].length = 4;
    rows[0].dspName = QStringLiteral("ビー");
    ApplyFieldsToLayout(layout, rows, QStringLiteral("新題"), kUnit);
    EXPECT_EQ(layout.Title, QStringLiteral("新題"));
    const auto b = layout.ColInfo(QStringLiteral("T.b"));
    EXPECT_EQ(b->Position, 1);
    EXPECT_EQ(b->Visible, 1);
    // The new length of 4 gives width (4 + 1) × 100 = 500. Positions follow the new grid order,
    // and c keeps Visible 2.
    EXPECT_EQ(b->Width, 500);
    EXPECT_EQ(b->DspName, QStringLiteral("ビー"));
    EXPECT_EQ(layout.ColInfo(QStringLiteral("T.a"))->Position, 2);
    EXPECT_EQ(layout.ColInfo(QStringLiteral("T.c"))->Visible, 2);
}

TEST(NewReport, WorkFilesAreUniqueAndWritesReportFailures)
{
    const QString folder = test::freshFolder(QStringLiteral("work"));
    QString error;
    const QString a = CreateWorkFile(folder, &error);
    const QString b = CreateWorkFile(folder, &error);
    ASSERT_FALSE(a.isEmpty()) << error.toStdString();
    EXPECT_NE(a, b);
    // Each call gives a new name of the form @WDAT….AZD.
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QLatin1String("@WDAT")));
    EXPECT_TRUE(a.endsWith(QLatin1String(".AZD")));

    ClsDatAnz def;
    def.Title = QStringLiteral("検索");
    // A lookup definition is written as title.AZW. Writing it leaves the other work files in
    // place.
    const QString lookup = WriteNewDefinition(def, true, folder, folder, &error);
    EXPECT_EQ(QFileInfo(lookup).fileName(), QStringLiteral("検索.AZW"));
    EXPECT_TRUE(QFileInfo(a).exists() && QFileInfo(b).exists()); // other windows' files stay

    ClsDatAnz report;
    report.Title = QStringLiteral("x");
    // A plain file stands where a folder is needed, so the folder beneath it cannot be made. The
    // write returns an empty path and sets an error.
    const QString blocked = folder + QStringLiteral("/file");
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    error.clear();
    EXPECT_TRUE(
        WriteNewDefinition(report, false, blocked + QStringLiteral("/sub"), folder, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(NewReport, FieldsOfASqliteTableAndAnExternalViewStatement)
{
    const QString folder = test::freshFolder(QStringLiteral("sqlite"));
    QFile(folder + QStringLiteral("/t.db")).open(QIODevice::WriteOnly); // an empty database
    DbConnection c(QStringLiteral("Provider=SQLite;Data Source=") + folder + QStringLiteral("/t.db"));
    ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
    QSqlQuery q(c.database());
    ASSERT_TRUE(
        q.exec(QStringLiteral("CREATE TABLE 売上 (番号 INTEGER, 名前 VARCHAR(255), 日 DATE, 金額 REAL)")));
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE 得意先 (番号 INTEGER, 名前 VARCHAR(8))")));
    QList<DbColumnListItem> columns;
    ASSERT_TRUE(ListColumns(c, QStringLiteral("売上"), ColumnListPurpose::NewReport, columns));
    const QList<WizardField> rows = FieldsFromColumns(QStringLiteral("売上"), columns);
    ASSERT_EQ(rows.size(), 4);
    // VARCHAR(255) is capped at length 16, and the DATE column gets 10.
    EXPECT_EQ(rows.at(1).length, 16);
    EXPECT_EQ(rows.at(2).length, 10);
    EXPECT_EQ(rows.at(0).typeText, QStringLiteral("整数"));
    EXPECT_EQ(rows.at(0).table, QStringLiteral("売上"));

    QList<WizardField> viewRows;
    QString error;
    // Each alias becomes the display name, and the table and field are read from the text before
    // AS.
    ASSERT_TRUE(FieldsFromExternalView(
        c,
        QStringLiteral("売上.[番号] AS [売上_番号],得意先.[名前] AS [名前],得意先.[番号] AS [得意先_番号]"),
        QStringLiteral("売上 LEFT OUTER JOIN 得意先 ON 売上.[番号] = 得意先.[番号] "), viewRows, &error))
        << error.toStdString();
    ASSERT_EQ(viewRows.size(), 3);
    EXPECT_EQ(viewRows.at(0).dspName, QStringLiteral("売上_番号"));
    EXPECT_EQ(viewRows.at(0).table, QStringLiteral("売上"));
    EXPECT_EQ(viewRows.at(0).field, QStringLiteral("番号"));
    EXPECT_EQ(viewRows.at(1).table, QStringLiteral("得意先"));
    EXPECT_EQ(viewRows.at(1).field, QStringLiteral("名前"));

    // A table the database does not have makes the read fail with an error text.
    EXPECT_FALSE(FieldsFromExternalView(c, QStringLiteral("無い.[x] AS [x]"), QStringLiteral("無い "),
                                        viewRows, &error));
    EXPECT_FALSE(error.isEmpty());
}
} // namespace
