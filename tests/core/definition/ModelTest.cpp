/*
 * Exercises the in-memory report definition ClsDatAnz and the functions built around it. It covers
 * column lookup by "Table.Source" key or by 1-based position, column moves in grid order, and
 * positional insertion and removal in the sort, condition, ranking and cross lists. It also covers
 * derived values such as the ORDER BY text and the file folder, plus the builder and field-type
 * functions. Each test builds its own definition; the folder test writes the settings file and for
 * a while changes the demo mode and ORVALIS_HOME. The helpers in the anonymous namespace build
 * column and sort records and read back column positions.
 */
#include "TestEnvironment.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "definition/DefFolder.h"
#include "definition/FieldVocabulary.h"
#include "shell/ClsAnzini.h"
#include "shell/MdlIniOpr.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace orvalis;

namespace
{
// Sets only the key parts, the grid position and the total flag; a nonzero total is what makes
// IsTotalExist true in DerivedMembers.
ClsDatAnzCol column(const QString &table, const QString &source, qint16 position, qint16 total = 0)
{
    ClsDatAnzCol col;
    col.TblName = table;
    col.SrcName = source;
    col.Position = position;
    col.ToTalFlg = total;
    return col;
}

// Walks ColInfo from 1 to ColCount, so the result lists grid positions in list order; the two
// orders can differ, and this shows both at once.
QList<qint16> positions(const ClsDatAnz &def)
{
    QList<qint16> result;
    for (int i = 1; i <= def.ColCount(); ++i)
        result.append(def.ColInfo(i)->Position);
    return result;
}

// All sort records are in table Orders, so SQLOrderBy terms read "[Orders].[source]"; type 1 adds
// no suffix, type 2 adds DESC, type 3 leaves the record out.
ClsDatAnzSrt sortRecord(const QString &source, qint16 type)
{
    ClsDatAnzSrt srt;
    srt.TblName = QStringLiteral("Orders");
    srt.SrcName = source;
    srt.SortTyp = type;
    return srt;
}
} // namespace

TEST(DefinitionModel, ColumnsAreFoundByKeyOrPositionAndKeysAreUnique)
{
    ClsDatAnz def;
    ASSERT_TRUE(def.AddColInfo(column(QStringLiteral("Orders"), QStringLiteral("No"), 1)));
    ASSERT_TRUE(def.AddColInfo(column(QStringLiteral("Orders"), QStringLiteral("Qty"), 2)));
    // An empty table name still forms a key, ".Profit", which is how it is looked up below.
    ASSERT_TRUE(def.AddColInfo(column(QString(), QStringLiteral("Profit"), 3)));
    EXPECT_EQ(def.ColCount(), 3);
    EXPECT_EQ(def.ColInfo(QStringLiteral("Orders.Qty"))->SrcName, QStringLiteral("Qty"));
    EXPECT_EQ(def.ColInfo(QStringLiteral(".Profit"))->Position, 3);
    EXPECT_EQ(def.ColInfo(3)->SrcName, QStringLiteral("Profit"));
    // Lookup by key and by position hand back the same stored record.
    EXPECT_EQ(def.ColInfo(QStringLiteral("orders.qty")), def.ColInfo(2)) << "keys ignore case";

    // Missing key or position: an error for the caller, nothing changes.
    EXPECT_EQ(def.ColInfo(QStringLiteral("Orders.None")), nullptr);
    EXPECT_EQ(def.ColInfo(0), nullptr);
    EXPECT_EQ(def.ColInfo(4), nullptr);
    // Keys compare without case, so "ORDERS.QTY" collides with "Orders.Qty" and is refused despite
    // its new position; a null pointer is refused too, and neither changes the count.
    EXPECT_EQ(def.AddColInfo(column(QStringLiteral("ORDERS"), QStringLiteral("QTY"), 4)), nullptr);
    EXPECT_EQ(def.AddColInfo(std::shared_ptr<ClsDatAnzCol>()), nullptr);
    EXPECT_EQ(def.ColCount(), 3);

    // The getter hands out the record itself.
    def.ColInfo(1)->DspName = QStringLiteral("番号");
    EXPECT_EQ(def.ColInfo(QStringLiteral("Orders.No"))->DspName, QStringLiteral("番号"));
    // The key is fixed when the column is added.
    def.ColInfo(1)->SrcName = QStringLiteral("Renamed");
    EXPECT_EQ(def.ColInfo(QStringLiteral("Orders.No")), def.ColInfo(1));
}

TEST(DefinitionModel, ColMoveShiftsThePositionsBetween)
{
    // For example {5, 2}: C5 takes position 2 and C2..C4 shift to 3..5, giving {1,3,4,5,2}; a move
    // downwards shifts the positions between the other way.
    struct Case {
        int from, to;
        QList<qint16> expected; // positions of the columns in list order
    };
    const Case cases[] = {
        {5, 2, {1, 3, 4, 5, 2}},
        {2, 5, {1, 5, 2, 3, 4}},
        {3, 3, {1, 2, 3, 4, 5}},
        {1, 5, {5, 1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        ClsDatAnz def;
        for (qint16 p = 1; p <= 5; ++p)
            def.AddColInfo(column(QStringLiteral("T"), QStringLiteral("C%1").arg(p), p));
        // ColMove rewrites Position values only and never reorders the list, as the next check
        // shows.
        def.ColMove(c.from, c.to);
        EXPECT_EQ(positions(def), c.expected) << c.from << "->" << c.to;
        EXPECT_EQ(def.ColInfo(1)->SrcName, QStringLiteral("C1")) << "the list order stays";
    }
    // The moved column is the one that stood at from, even when the list
    // order differs from the grid order.
    ClsDatAnz def;
    // Positions are 3,1,2 in list order: moving 3 to 1 gives A position 1, and B and C, which
    // stood at 1 and 2, shift to 2 and 3.
    def.AddColInfo(column(QStringLiteral("T"), QStringLiteral("A"), 3));
    def.AddColInfo(column(QStringLiteral("T"), QStringLiteral("B"), 1));
    def.AddColInfo(column(QStringLiteral("T"), QStringLiteral("C"), 2));
    def.ColMove(3, 1);
    EXPECT_EQ(positions(def), (QList<qint16>{1, 2, 3}));
}

TEST(DefinitionModel, AddAtPositionAppendsOrInsertsWithCopies)
{
    ClsDatAnz def;
    // Position 0 appends.
    ASSERT_TRUE(def.AddSrtInfo(0, sortRecord(QStringLiteral("A"), 1)));
    ASSERT_TRUE(def.AddSrtInfo(0, sortRecord(QStringLiteral("B"), 2)));
    // The shared pointers are kept to compare against the list after the insertion below.
    const auto heldA = def.SrtInfo(1);
    const auto heldB = def.SrtInfo(2);
    heldB->Grouping = true;
    heldB->Total = true;

    // Inserting at 1 pushes A and B to 2 and 3 as copies, so the held pointers no longer point
    // into the list, yet Grouping and Total set through heldB survive in the copy.
    const auto first = def.AddSrtInfo(1, sortRecord(QStringLiteral("New"), 3));
    ASSERT_TRUE(first);
    EXPECT_EQ(def.SrtCount(), 3);
    EXPECT_EQ(def.SrtInfo(1), first);
    EXPECT_EQ(def.SrtInfo(2)->SrcName, QStringLiteral("A"));
    EXPECT_EQ(def.SrtInfo(3)->SrcName, QStringLiteral("B"));
    EXPECT_EQ(def.SrtInfo(3)->SortTyp, 2);
    EXPECT_TRUE(def.SrtInfo(3)->Grouping && def.SrtInfo(3)->Total) << "copies keep every member";
    // Records from the position on were replaced by copies.
    EXPECT_NE(def.SrtInfo(2), heldA);
    // Writing to the held old record no longer reaches the definition.
    heldA->SrcName = QStringLiteral("changed");
    EXPECT_EQ(def.SrtInfo(2)->SrcName, QStringLiteral("A"));

    // Inserting at count + 1 appends; beyond it is an error.
    EXPECT_TRUE(def.AddSrtInfo(4, sortRecord(QStringLiteral("Last"), 1)));
    EXPECT_EQ(def.SrtInfo(4)->SrcName, QStringLiteral("Last"));
    EXPECT_EQ(def.AddSrtInfo(6, sortRecord(QStringLiteral("X"), 1)), nullptr);
    EXPECT_EQ(def.AddSrtInfo(-1, sortRecord(QStringLiteral("X"), 1)), nullptr);
    EXPECT_EQ(def.SrtCount(), 4);

    // Removal accepts positions 1..count only; 0 and 5 return false.
    EXPECT_FALSE(def.RmvSrtInfo(5)) << "beyond the count: nothing happens";
    EXPECT_FALSE(def.RmvSrtInfo(0));
    EXPECT_EQ(def.SrtCount(), 4);
    EXPECT_TRUE(def.RmvSrtInfo(1));
    EXPECT_EQ(def.SrtCount(), 3);
    EXPECT_EQ(def.SrtInfo(1)->SrcName, QStringLiteral("A"));
    // After the removal the last valid position is 3.
    EXPECT_EQ(def.SrtInfo(4), nullptr);
}

TEST(DefinitionModel, RankingAndCrossCopiesKeepIndexedMembers)
{
    ClsRanking rnk;
    rnk.RankLstNam = QStringLiteral("上位");
    rnk.GrpCntMax = 1;
    rnk.DspCntMax = 2;
    rnk.ValCntMax = 3;
    // Inz runs after the three counts are set and before any indexed member is written, so
    // GrpNam(1), DspNamTbl(2) and ValTyp(3) fall inside the sizes.
    rnk.Inz();
    rnk.GrpNam(1) = QStringLiteral("Kind");
    rnk.DspNamTbl(2) = QStringLiteral("Orders");
    rnk.ValTyp(3) = 4;
    rnk.RankCnt = 10;
    rnk.RankOthers = true;

    ClsDatAnz def;
    // Appending rnk and then inserting an empty ranking at 1 moves rnk's record to position 2, so
    // the checks cover the copy made by a shifting insert.
    def.AddRnkInfo(0, rnk);
    def.AddRnkInfo(1, ClsRanking());
    const ClsRanking &copy = *def.RnkInfo(2);
    EXPECT_EQ(copy.RankLstNam, QStringLiteral("上位"));
    EXPECT_EQ(copy.GrpNam(1), QStringLiteral("Kind"));
    EXPECT_EQ(copy.DspNamTbl(2), QStringLiteral("Orders"));
    EXPECT_EQ(copy.ValTyp(3), 4);
    EXPECT_EQ(copy.RankCnt, 10);
    EXPECT_TRUE(copy.RankOthers);

    // Inz sizes to the counts and resets the rank settings, name and counts stay.
    rnk.ValCntMax = 1;
    rnk.Inz();
    EXPECT_EQ(rnk.ValTyp(1), 0);
    EXPECT_EQ(rnk.GrpNam(1), QString());
    EXPECT_EQ(rnk.RankCnt, 0);
    EXPECT_EQ(rnk.RankValTyp, -1);
    EXPECT_TRUE(rnk.RankDescending);
    EXPECT_FALSE(rnk.RankOthers);
    EXPECT_EQ(rnk.RankLstNam, QStringLiteral("上位"));
    EXPECT_EQ(rnk.GrpCntMax, 1);

    ClsCross crs;
    crs.CrsLstNam = QStringLiteral("表");
    crs.GrpNam(1) = QStringLiteral("Month");
    // DspTbl is indexed from 0 here, while GrpNam starts at 1.
    crs.DspTbl(0) = QStringLiteral("Orders");
    crs.ValFmtStr = QStringLiteral("#,###");
    def.AddCrsInfo(0, crs);
    // As with rankings, the insert at 1 moves the cross record to position 2 as a copy.
    def.AddCrsInfo(1, ClsCross());
    EXPECT_EQ(def.CrsInfo(2)->GrpNam(1), QStringLiteral("Month"));
    EXPECT_EQ(def.CrsInfo(2)->DspTbl(0), QStringLiteral("Orders"));
    crs.Inz();
    EXPECT_EQ(crs.GrpNam(1), QString());
    EXPECT_EQ(crs.ValFmtStr, QString());
    EXPECT_EQ(crs.CrsLstNam, QStringLiteral("表"));
}

TEST(DefinitionModel, ConditionListsAreIndependent)
{
    ClsDatAnz def;
    // The same record is added to both lists with SrcName changed in between; the panel list still
    // reads "Kind" at the end, so each list holds its own record.
    ClsDatAnzSel sel;
    sel.SrcName = QStringLiteral("Kind");
    def.AddSelInfo(0, sel);
    sel.SrcName = QStringLiteral("Date");
    def.AddSelInfo2(0, sel);
    def.AddSelInfo2(1, ClsDatAnzSel());
    EXPECT_EQ(def.SelCount(), 1);
    EXPECT_EQ(def.SelCount2(), 2);
    EXPECT_EQ(def.SelInfo2(2)->SrcName, QStringLiteral("Date"));
    // Position 2 exists only in the hidden list, so removal there succeeds while the same position
    // in the panel list fails.
    EXPECT_TRUE(def.RmvSelInfo2(2));
    EXPECT_FALSE(def.RmvSelInfo(2));
    EXPECT_EQ(def.SelInfo(1)->SrcName, QStringLiteral("Kind"));
    EXPECT_EQ(def.SelInfo2(2), nullptr);
}

TEST(DefinitionModel, DerivedMembers)
{
    ClsDatAnz def;
    // With no columns and no sort records there is no total and the ORDER BY text is empty.
    EXPECT_FALSE(def.IsTotalExist());
    EXPECT_EQ(def.SQLOrderBy(), QString());
    def.AddColInfo(column(QStringLiteral("Orders"), QStringLiteral("No"), 1));
    EXPECT_FALSE(def.IsTotalExist());
    def.AddColInfo(column(QStringLiteral("Orders"), QStringLiteral("Qty"), 2, 1));
    EXPECT_TRUE(def.IsTotalExist());

    def.AddSrtInfo(0, sortRecord(QStringLiteral("Kind"), 3));
    EXPECT_EQ(def.SQLOrderBy(), QString()) << "no record sorts";
    def.AddSrtInfo(0, sortRecord(QStringLiteral("Qty"), 2));
    def.AddSrtInfo(0, sortRecord(QStringLiteral("No"), 1));
    // Terms follow the list order and are joined by commas without spaces; Kind, of type 3, is
    // skipped.
    EXPECT_EQ(def.SQLOrderBy(), QStringLiteral("[Orders].[Qty] DESC,[Orders].[No]"));
}

TEST(DefinitionModel, FileDirAndFileSNam)
{
    // Built from QDir::separator so the expected paths match on any platform.
    const QString sep = QString(QDir::separator());
    ClsDatAnz def;
    def.FileName = sep + QStringLiteral("Def") + sep + QStringLiteral("Sales.azd");
    EXPECT_EQ(def.FileDir(), sep + QStringLiteral("Def") + sep);
    EXPECT_EQ(def.FileSNam(), QStringLiteral("Sales.azd"));

    // Bare names: before the first start stored the definitions folder, the
    // folder it will create; then the stored one.
    def.FileName = QStringLiteral("Sales.azd");
    EXPECT_EQ(def.FileSNam(), QStringLiteral("Sales.azd"));
    // A bare name falls back to the Def folder under test::testHome(), with a trailing separator.
    EXPECT_EQ(def.FileDir(), test::testHome() + sep + QStringLiteral("Def") + sep);
    ClsAnzini settings;
    // Load(false) followed by SaveOptions stores DefFilePath in the settings file that FileDir
    // reads.
    settings.Load(false);
    settings.DefFilePath = test::freshFolder(QStringLiteral("defs-elsewhere"));
    settings.SaveOptions();
    EXPECT_EQ(def.FileDir(), settings.DefFilePath + sep);
    // In demo mode the folder comes from DemFilePath; the mode is switched back so the lines below
    // run in normal mode.
    setDefinitionDemoMode(true);
    EXPECT_EQ(def.FileDir(), settings.DemFilePath + sep);
    setDefinitionDemoMode(false);

    // The folder is kept between calls, yet a change made by another
    // program (the file rewritten without our settings class) is seen.
    const QString other = test::freshFolder(QStringLiteral("defs-other-program"));
    // The key is written straight into the ini file, bypassing ClsAnzini, to show that
    // definitionFolder rereads the file and does not return the earlier folder.
    ASSERT_TRUE(
        WriteIniValue(QStringLiteral("MAIN"), QStringLiteral("DEFFILEPATH"), other, settings.iniFile()));
    EXPECT_EQ(definitionFolder(), other);
    // Another application home has settings of its own.
    const QByteArray home = qgetenv("ORVALIS_HOME");
    const QString secondHome = test::freshFolder(QStringLiteral("second-home"));
    qputenv("ORVALIS_HOME", secondHome.toUtf8());
    // A fresh home with no stored folder yields Def under that home, cleaned and in native
    // separators.
    EXPECT_EQ(definitionFolder(),
              QDir::toNativeSeparators(QDir::cleanPath(secondHome) + QStringLiteral("/Def")));
    qputenv("ORVALIS_HOME", home);
    EXPECT_EQ(definitionFolder(), other);
}

TEST(DefinitionBuilder, FieldColumnsKeepTheSelectListInStep)
{
    ClsDatAnz def;
    // addFieldColumn returns the new column, or null on a duplicate key; the type text picks
    // format and alignment through fieldTypeLayout.
    ASSERT_TRUE(
        addFieldColumn(def, QStringLiteral("Orders"), QStringLiteral("No"), QStringLiteral("INTEGER")));
    ASSERT_TRUE(addFieldColumn(def, QStringLiteral("Orders"), QStringLiteral("Date"), QStringLiteral("DATE"),
                               QStringLiteral("受注日")));
    // A formula column takes the next position but adds nothing to SqlCmd.
    ASSERT_TRUE(addFormulaColumn(def, QStringLiteral("Profit"), QStringLiteral("[Qty]~*~2")));
    // A second Orders.No is refused whatever its type, and SqlCmd is left as it was.
    EXPECT_EQ(addFieldColumn(def, QStringLiteral("Orders"), QStringLiteral("No"), QStringLiteral("STRING")),
              nullptr);
    // Only the two field columns appear, as "[Table].[Source]" joined by commas.
    EXPECT_EQ(def.SqlCmd, QStringLiteral("[Orders].[No],[Orders].[Date]"));
    EXPECT_EQ(positions(def), (QList<qint16>{1, 2, 3}));
    const ClsDatAnzCol &no = *def.ColInfo(QStringLiteral("Orders.No"));
    EXPECT_EQ(no.FormatString, QStringLiteral("####"));
    // INTEGER gives format "####" and align 2, and a new column is Visible 1.
    EXPECT_EQ(no.Align, 2);
    EXPECT_EQ(no.Visible, 1);
    EXPECT_EQ(def.ColInfo(2)->DspName, QStringLiteral("受注日"));
    EXPECT_EQ(def.ColInfo(2)->FormatString, QStringLiteral("yyyy/mm/dd"));
    EXPECT_EQ(def.ColInfo(QStringLiteral(".Profit"))->FormulaString, QStringLiteral("[Qty]~*~2"));

    struct Case {
        const char *type;
        const char *format;
        qint16 align;
    };
    // Number types get a number format and align 2; STRING and BIN get an empty format and align
    // 0.
    for (const Case &c : {Case{"DOUBLE", "#,###.##", 2}, Case{"CURRENCY", "#,###", 2}, Case{"STRING", "", 0},
                          Case{"BIN", "", 0}}) {
        EXPECT_EQ(fieldTypeLayout(QString::fromLatin1(c.type)).format, QString::fromLatin1(c.format));
        EXPECT_EQ(fieldTypeLayout(QString::fromLatin1(c.type)).align, c.align);
    }
}

// The stored type texts are matched exactly; only the four number types are
// numbers (yes/no fields are not summed, compared or written as numbers),
// only text and date fields are compared as texts; a known type's text reads
// back as the same type.
TEST(DefinitionModel, FieldTypesAndWhichAreNumbers)
{
    const struct {
        const char *stored;
        FieldType type;
        bool numeric;
        bool text;
    } cases[] = {
        {"NUMBER", FieldType::Number, true, false}, {"INTEGER", FieldType::Integer, true, false},
        {"DOUBLE", FieldType::Double, true, false}, {"CURRENCY", FieldType::Currency, true, false},
        {"STRING", FieldType::String, false, true}, {"DATE", FieldType::Date, false, true},
        {"YESNO", FieldType::YesNo, false, false},  {"BIN", FieldType::Bin, false, false},
        {"number", FieldType::Other, false, false}, {"Date", FieldType::Other, false, false},
        {"", FieldType::Other, false, false},       {"MEMO", FieldType::Other, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        const QString stored = QString::fromLatin1(c.stored);
        EXPECT_EQ(fieldTypeOf(stored), c.type);
        EXPECT_EQ(isNumericType(stored), c.numeric);
        EXPECT_EQ(isNumericType(c.type), c.numeric);
        EXPECT_EQ(isTextType(stored), c.text);
        // Other has no text of its own, so fieldTypeText gives an empty string for it; every other
        // type reads back as its exact stored text.
        EXPECT_EQ(fieldTypeText(c.type), c.type == FieldType::Other ? QString() : stored);
    }
}
