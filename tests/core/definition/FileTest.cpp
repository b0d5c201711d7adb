/*
 * Tests saving, loading, cloning and the text format of definitions. textOf and loadText use the
 * same path as a file (PutToTable and encodeDefTable, then decodeDefTable and Load), so most cases
 * work on text in memory, and only the round trip writes to disk. The cases cover defaults for
 * missing keys, escapes and line ends, lenient and strict number parsing with rounding and
 * clamping, the end of numbered lists, and duplicate column keys.
 */
#include "DefinitionFixture.h"
#include "TestEnvironment.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace orvalis;
using namespace orvalis::test;

namespace
{
// A fixed save time makes textOf reproducible, so texts can be compared byte for byte, and the
// empty-definition case can expect it in the //_DATE row.
const QString kDate = QStringLiteral("2001/04/01 12:34:56");

QByteArray textOf(const ClsDatAnz &def)
{
    DefTable table;
    def.PutToTable(table, kDate);
    return encodeDefTable(table);
}

// Loads a definition from file text; false when the load fails.
bool loadText(ClsDatAnz &def, const QByteArray &text, QString *error = nullptr)
{
    DefTable table;
    if (!decodeDefTable(text, table, error))
        return false;
    // Decode errors and load errors both end up in the same error string.
    return def.Load(table, true, error);
}

// Each test gets its own folder from freshFolder, so files left over from earlier runs cannot
// affect the result.
QString folderFor(const char *name)
{
    return freshFolder(QString::fromLatin1(name));
}
} // namespace

TEST(DefinitionFile, EveryMemberSurvivesSaveAndLoad)
{
    ClsDatAnz original;
    fillEveryMember(original);
    const QString path = folderFor("roundtrip") + QStringLiteral("/Sales.azd");
    ASSERT_TRUE(original.Save(path));

    ClsDatAnz loaded;
    loaded.FileName = path;
    QString error;
    // Load without a table reads the file named by FileName, which must survive the load
    // unchanged.
    ASSERT_TRUE(loaded.Load(&error)) << error.toStdString();
    EXPECT_EQ(describeDefinition(loaded), describeDefinition(original));
    EXPECT_EQ(loaded.FileName, path);

    // Load -> save -> load gives the same text again.
    ClsDatAnz again;
    ASSERT_TRUE(loadText(again, textOf(loaded)));
    EXPECT_EQ(textOf(again), textOf(loaded));
    // Both texts get the same kDate, so the date row cannot make them differ.
    EXPECT_EQ(textOf(loaded), textOf(original));

    // The file starts with the "//" rows, the date as the save time.
    const QList<QByteArray> lines = readBytes(path).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "//_PROJ\tOrvalis");
    EXPECT_TRUE(lines[1].startsWith("//_VERS\t"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^//_DATE\\t\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(QString::fromUtf8(lines[2]))
                    .hasMatch())
        << lines[2].toStdString();
}

// SQLWhere and FileName appear neither in describeDefinition nor in the saved text, so they are
// compared on their own. Afterwards one member of every record kind in the copy is changed, and
// the original must keep its lines, which shows no record is shared.
TEST(DefinitionFile, CloneCopiesEveryMemberAndSharesNothing)
{
    ClsDatAnz original;
    fillEveryMember(original);
    original.SQLWhere = QStringLiteral("Orders.[Kind]='A'");
    original.FileName = QStringLiteral("/x/Sales.azd");
    ClsDatAnz copy = original.Clone();
    EXPECT_EQ(describeDefinition(copy), describeDefinition(original));
    EXPECT_EQ(textOf(copy), textOf(original));
    EXPECT_EQ(copy.SQLWhere, original.SQLWhere);
    EXPECT_EQ(copy.FileName, original.FileName);

    const QStringList before = describeDefinition(original);
    copy.ColInfo(QStringLiteral("SCOTT|ORDERS.") + awkwardStatementText(QStringLiteral("Src1")))->Width = 1;
    copy.SelInfo(1)->DftValue1 = QStringLiteral("changed");
    copy.SelInfo2(1)->HisInpFlg = false;
    copy.SrtInfo(1)->SortTyp = 3;
    copy.RnkInfo(1)->ValNam(1) = QStringLiteral("changed");
    copy.CrsInfo(1)->GrpNam(0) = QStringLiteral("changed");
    copy.PrnSetCross.PaperSize = 11;
    EXPECT_EQ(describeDefinition(original), before);
}

// Empty input loads and fills in the defaults. The expected text lists every fixed key in order
// and writes no rows for empty lists.
TEST(DefinitionFile, EmptyDefinitionWritesOnlyTheFixedSectionsWithDefaults)
{
    ClsDatAnz def;
    ASSERT_TRUE(loadText(def, QByteArray()));
    EXPECT_EQ(def.Mode, 2);
    EXPECT_EQ(def.RecsPerPage, 20);
    EXPECT_EQ(def.MaxRecs, 10000);
    EXPECT_EQ(def.ColCount() + def.SelCount() + def.SelCount2() + def.SrtCount() + def.RnkCount() +
                  def.CrsCount(),
              0);
    const QByteArray expected =
        "//_PROJ\tOrvalis\n//_VERS\t" + textOf(def).split('\n').at(1).mid(8) +
        "\n//_DATE\t2001/04/01 12:34:56\n"
        "APP_TITLE\t\nAPP_DESCRIPTION\t\n"
        "QRY_SQLCMD\t\nQRY_TABLE\t\nQRY_MODE\t2\nQRY_RECSPERPAGE\t20\nQRY_MAXRECS\t10000\n"
        "MARGIN_TOP\t25mm\nMARGIN_LEFT\t20mm\nMARGIN_BOTTOM\t20mm\nMARGIN_RIGHT\t20mm\n"
        "PAPER_PAPERSIZE\t0\nPAPER_ORIENTATION\t1\nPAPER_PAGEFIT\t1\n"
        "MARGIN2_TOP\t25mm\nMARGIN2_LEFT\t20mm\nMARGIN2_BOTTOM\t20mm\nMARGIN2_RIGHT\t20mm\n"
        "PAPER2_PAPERSIZE\t0\nPAPER2_ORIENTATION\t1\nPAPER2_PAGEFIT\t1\n"
        "MARGIN3_TOP\t25mm\nMARGIN3_LEFT\t20mm\nMARGIN3_BOTTOM\t20mm\nMARGIN3_RIGHT\t20mm\n"
        "PAPER3_PAPERSIZE\t0\nPAPER3_ORIENTATION\t1\nPAPER3_PAGEFIT\t1\n"
        "ETC_ROWHEIGHT\t0\nETC_ROWHEIGHTFIXED\t0\nETC_ROWHEIGHTTOTAL\t230\nETC_WORDWRAP\t1\n"
        "ETC_FONTSIZEFG\t1\nETC_OUTLINELVL\t0\nETC_HIDEFIXEDLEFTS\t0\nETC_FROZENCOLS\t0\n";
    EXPECT_EQ(textOf(def).toStdString(), expected.toStdString());
    // A new object is the same as one loaded from an empty table.
    EXPECT_EQ(textOf(ClsDatAnz()), textOf(def));
}

// Decoding turns the escapes \t, \\, \n and \r back into their characters, accepts CR/LF line
// ends, skips the empty line and keeps a last line that has no line end. Row 0 is a header row, so
// value(1) is the first data row.
TEST(DefinitionFile, EscapesAndLineEnds)
{
    DefTable table;
    ASSERT_TRUE(decodeDefTable("A_B\tx\\ty\\\\z\\nw\\rv\r\n\r\nc_d\t\nlast_key\tno line end", table));
    ASSERT_EQ(table.rowCount(), 4) << "header row + 3, the empty line skipped";
    EXPECT_EQ(table.value(1), QStringLiteral("x\ty\\z\nw\rv"));
    // The lookup joins section and key with an underscore and ignores case, so "a" and "b" find
    // "A_B".
    EXPECT_EQ(VsFGetIni(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("?"), table),
              table.value(1));
    // An existing key with an empty value returns the empty text, not the "?" default.
    EXPECT_EQ(VsFGetIni(QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("?"), table), QString());
    EXPECT_EQ(table.value(3), QStringLiteral("no line end"));
    // Encoding writes LF line ends only, escapes again, and ends the last row with a line end.
    EXPECT_EQ(encodeDefTable(table), "A_B\tx\\ty\\\\z\\nw\\rv\nc_d\t\nlast_key\tno line end\n");

    // The first of two rows with one key counts; writing replaces it.
    ASSERT_TRUE(decodeDefTable("K\t1\nk\t2\n", table));
    EXPECT_EQ(table.get(QStringLiteral("K"), {}), QStringLiteral("1"));
    table.put(QStringLiteral("k"), QStringLiteral("3"));
    EXPECT_EQ(encodeDefTable(table), "K\t3\nk\t2\n");

    // The damaged texts: a row without a tab, a row with two tabs, an unknown escape, a backslash
    // at the end of the text, non-UTF-8 bytes, and an escape inside a key. Each one must fail with
    // a message.
    const char *const damaged[] = {"K\tv\nno tab here\n",  "K\ta\tb\n",
                                   "K\tbad \\x escape\n",  "K\tcut escape \\",
                                   "K\t\xff\xfe binary\n", "\\q\tv\n"};
    for (const char *text : damaged) {
        QString error;
        EXPECT_FALSE(decodeDefTable(QByteArray(text), table, &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

// Only some keys are present. The column list stops at the missing COL03, so COL04 is never read.
// Columns are found by "table.source", so column 1, which has no table, is ".No".
TEST(DefinitionFile, MissingKeysTakeTheirDefaults)
{
    ClsDatAnz def;
    ASSERT_TRUE(loadText(def, "qry_mode\t1\n"
                              "COL01_SRCNAME\tNo\nCOL02_SRCNAME\tQty\nCOL02_TBLNAME\tOrders\n"
                              "COL04_SRCNAME\tNever\n"
                              "ETC_ROWHEIGHT\t300\n"
                              "SEL01_SRCNAME\tKind\nSEL01_DFTVALUE1\tA\nSEL01_DFTVALUE2\tB\n"
                              "SRT01_SRCNAME\tQty\n"
                              "RNK01_RANKLSTNAME\tTop\nRNK01_VALCNTMAX\t2\nRNK01_VALNAM02\tQty\n"
                              "CRS01_CRSLSTNAME\tCross\nCRS01_GRPNAM01\tMonth\n"));
    EXPECT_EQ(def.Mode, 1) << "keys are found regardless of case";
    ASSERT_EQ(def.ColCount(), 2) << "the list ends at the missing COL03";
    const ClsDatAnzCol &col = *def.ColInfo(QStringLiteral("Orders.Qty"));
    EXPECT_EQ(col.FldType, QStringLiteral("STRING"));
    EXPECT_EQ(col.Visible, 0);
    EXPECT_EQ(def.ColInfo(QStringLiteral(".No"))->Position, 0);
    // With ETC_ROWHEIGHTFIXED missing, RowHeightFixed takes the loaded ETC_ROWHEIGHT of 300, while
    // RowHeightTotal keeps its default of 230.
    EXPECT_EQ(def.RowHeightFixed, 300);
    EXPECT_EQ(def.RowHeightTotal, 230);
    EXPECT_TRUE(def.WordWrap);

    ASSERT_EQ(def.SelCount(), 1);
    const ClsDatAnzSel &sel = *def.SelInfo(1);
    EXPECT_EQ(sel.SelKind, 1);
    EXPECT_EQ(sel.FldType, QStringLiteral("STRING"));
    EXPECT_FALSE(sel.HisInpFlg);
    // With no current values in the file, they take the default values A and B.
    EXPECT_EQ(sel.CurValue1, QStringLiteral("A"));
    EXPECT_EQ(sel.CurValue2, QStringLiteral("B"));
    EXPECT_EQ(def.SelCount2(), 0);

    ASSERT_EQ(def.SrtCount(), 1);
    EXPECT_EQ(def.SrtInfo(1)->SortTyp, 1);
    EXPECT_FALSE(def.SrtInfo(1)->Grouping);

    ASSERT_EQ(def.RnkCount(), 1);
    const ClsRanking &rnk = *def.RnkInfo(1);
    EXPECT_TRUE(rnk.RankOthers);
    EXPECT_FALSE(rnk.RankDescending);
    EXPECT_EQ(rnk.RankValTyp, 0);
    // Slot counts are raised to the 1, 2 and 3 slots the windows use.
    EXPECT_EQ(rnk.ValCntMax, 3);
    EXPECT_EQ(rnk.ValNam(1), QString());
    EXPECT_EQ(rnk.ValNam(2), QStringLiteral("Qty"));
    EXPECT_EQ(rnk.ValNam(3), QString());
    // GrpCntMax is missing, so it is raised to one empty slot.
    EXPECT_EQ(rnk.GrpCntMax, 1);
    EXPECT_EQ(rnk.GrpNam(1), QString());

    ASSERT_EQ(def.CrsCount(), 1);
    // CRS01_GRPNAM01 fills slot 1, and slot 0 stays empty.
    EXPECT_EQ(def.CrsInfo(1)->GrpNam(1), QStringLiteral("Month"));
    EXPECT_EQ(def.CrsInfo(1)->GrpNam(0), QString());
}

// Lenient numbers read the leading number and ignore what follows. Exponents, signs and
// surrounding spaces are accepted, but a leading "." is not. Ties round half to even (2.5 to 2,
// 3.5 to 4, -2.5 to -2), while 2.5000001 rounds up to 3. Values outside the member's range clamp
// to it, so 40000 gives 32767 for the 16-bit Mode, and 1e-999 gives 0.
TEST(DefinitionFile, NumbersReadTheLeadingNumberRoundedHalfToEven)
{
    struct Case {
        const char *text;
        qint32 recsPerPage; // 32-bit member
        qint16 mode;        // 16-bit member
    };
    const Case cases[] = {
        {"12abc", 12, 12},
        {"abc", 0, 0},
        {"", 0, 0},
        {"2.5", 2, 2},
        {"3.5", 4, 4},
        {"-2.5", -2, -2},
        {"0.5", 0, 0},
        {"  7 ", 7, 7},
        {"+4", 4, 4},
        {"1.5e1x", 15, 15},
        {"1e2", 100, 100},
        {"-x", 0, 0},
        {".5", 0, 0},
        {"2.5000001", 3, 3},
        {"40000", 40000, 32767},
        {"-1e999", -2147483647 - 1, -32768},
        {"99999999999999999999999", 2147483647, 32767},
        {"1e-999", 0, 0},
        {"１２", 0, 0}, // full-width digits are not a number
    };
    for (const Case &c : cases) {
        ClsDatAnz def;
        const QByteArray text = "QRY_RECSPERPAGE\t" + QByteArray(c.text) + "\nQRY_MODE\t" + c.text + "\n";
        ASSERT_TRUE(loadText(def, text)) << c.text;
        EXPECT_EQ(def.RecsPerPage, c.recsPerPage) << c.text;
        EXPECT_EQ(def.Mode, c.mode) << c.text;
    }
    // MaxRecs stays within 0 to 999999.
    for (const auto &[text, expected] :
         {std::pair{"40000", 40000}, {"999999", 999999}, {"1000000", 999999}, {"-5", 0}, {"500.5", 500}}) {
        ClsDatAnz def;
        ASSERT_TRUE(loadText(def, "QRY_MAXRECS\t" + QByteArray(text)));
        EXPECT_EQ(def.MaxRecs, expected) << text;
    }
    // Only the exact text "1" is true.
    for (const auto &[text, expected] :
         {std::pair{"1", false}, {"0", true}, {"01", true}, {" 1", true}, {"true", true}}) {
        ClsDatAnz def;
        ASSERT_TRUE(loadText(def, "ETC_WORDWRAP\t" + QByteArray(text) + "\nETC_HIDEFIXEDLEFTS\t" + text));
        EXPECT_EQ(def.WordWrap, !expected) << text;
        EXPECT_EQ(def.HideFixedLefts, !expected) << text;
    }
}

// Strict keys round like lenient ones (1.5 and 2.5 both give 2) but fail on trailing text, an
// empty value, or a value beyond 16 bits such as 70000. -99 marks the failing cases. The APP_TITLE
// row comes first, yet after a failure the title must still read "before", and the error must name
// the key. SRT01_SRCNAME is there so that the sort record exists.
TEST(DefinitionFile, StrictKeysMustHoldANumberOrTheLoadFails)
{
    struct Case {
        const char *text;
        int expected; // -99: the load fails
    };
    const Case cases[] = {{"2", 2},     {" 3 ", 3}, {"1.5", 2},    {"2.5", 2},   {"-1", -1},
                          {"x", -99},   {"", -99},  {"2x", -99},   {"1 2", -99}, {"70000", -99},
                          {"1e2", 100}, {"+0", 0},  {"1e999", -99}};
    const char *const keys[] = {"SRT01_SORTTYP", "PAPER_ORIENTATION", "PAPER2_ORIENTATION",
                                "PAPER3_ORIENTATION"};
    for (const char *key : keys) {
        for (const Case &c : cases) {
            ClsDatAnz def;
            def.Title = QStringLiteral("before");
            const QByteArray text =
                "APP_TITLE\tafter\nSRT01_SRCNAME\tQty\n" + QByteArray(key) + '\t' + c.text;
            QString error;
            const bool ok = loadText(def, text, &error);
            EXPECT_EQ(ok, c.expected != -99) << key << " " << c.text;
            if (!ok) {
                EXPECT_TRUE(error.contains(QString::fromLatin1(key))) << error.toStdString();
                EXPECT_EQ(def.Title, QStringLiteral("before")) << "a failed load changes nothing";
                continue;
            }
            // PAPER is the last branch because the PAPER2 and PAPER3 keys also start with it.
            const qint16 value = QByteArray(key).startsWith("SRT")      ? def.SrtInfo(1)->SortTyp
                                 : QByteArray(key).startsWith("PAPER2") ? def.PrnSetGraph.Orientation
                                 : QByteArray(key).startsWith("PAPER3") ? def.PrnSetCross.Orientation
                                                                        : def.PrnSet.Orientation;
            EXPECT_EQ(value, c.expected) << key << " " << c.text;
        }
    }
    // A sort key is only read for an existing sort record.
    ClsDatAnz def;
    // SRT02 has no source name, so no second sort record exists, its bad SORTTYP is never read,
    // and the load succeeds.
    EXPECT_TRUE(loadText(def, "SRT02_SORTTYP\tx\n"));
}

// Key numbers are padded to two digits and grow to three past 99 (COL09, COL100). A source name or
// ranking name "!" is still written, but on load it ends its list, so 100 columns and no rankings
// come back.
TEST(DefinitionFile, ListsEndAtTheFirstMissingNumberAndGrowPastTwoDigits)
{
    ClsDatAnz def;
    for (int i = 1; i <= 101; ++i) {
        ClsDatAnzCol col;
        col.TblName = QStringLiteral("T");
        col.SrcName = i == 101 ? QStringLiteral("!") : QStringLiteral("C%1").arg(i);
        col.Position = qint16(i);
        def.AddColInfo(col);
    }
    ClsRanking bang;
    bang.RankLstNam = QStringLiteral("!");
    def.AddRnkInfo(0, bang);
    const QByteArray text = textOf(def);
    EXPECT_TRUE(text.contains("\nCOL09_SRCNAME\tC9\n"));
    EXPECT_TRUE(text.contains("\nCOL100_SRCNAME\tC100\n"));
    EXPECT_TRUE(text.contains("\nCOL101_SRCNAME\t!\n"));

    ClsDatAnz loaded;
    ASSERT_TRUE(loadText(loaded, text));
    EXPECT_EQ(loaded.ColCount(), 100) << "a source name \"!\" reads as the end of the list";
    EXPECT_EQ(loaded.ColInfo(100)->SrcName, QStringLiteral("C100"));
    EXPECT_EQ(loaded.RnkCount(), 0);
}

// Column keys compare without case, so "Orders.Qty" and "orders.QTY" clash. The load fails, names
// COL02, and leaves no column behind.
TEST(DefinitionFile, TwoColumnsWithOneKeyFailTheLoad)
{
    ClsDatAnz def;
    QString error;
    EXPECT_FALSE(loadText(
        def, "COL01_SRCNAME\tQty\nCOL01_TBLNAME\tOrders\nCOL02_SRCNAME\tQTY\nCOL02_TBLNAME\torders\n",
        &error));
    EXPECT_TRUE(error.contains(QStringLiteral("COL02"))) << error.toStdString();
    EXPECT_EQ(def.ColCount(), 0);
}
