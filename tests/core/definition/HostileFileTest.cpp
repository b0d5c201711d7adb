// Damaged and hostile files end in a failed load or a definition with
// defaults, within bounded time and memory.
#include "DefinitionFixture.h"
#include "TestEnvironment.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefFile.h"
#include "query/MdlFormat.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace orvalis;
using namespace orvalis::test;

namespace
{
// Goes through FileName, so the file reading path is tested. Only the result and the error are
// kept.
bool loadFile(const QString &path, QString *error = nullptr)
{
    ClsDatAnz def;
    def.FileName = path;
    return def.Load(error);
}
} // namespace

TEST(DefinitionHostile, UnreadableAndOversizedFilesFail)
{
    const QString folder = freshFolder(QStringLiteral("hostile-files"));
    QString error;
    EXPECT_FALSE(loadFile(folder + QStringLiteral("/missing.azd"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.azd"))) << error.toStdString();
    EXPECT_FALSE(loadFile(folder, &error)) << "a folder";

    // A 100 MB value (sparse: costs no disk).
    const QString huge = folder + QStringLiteral("/huge.azd");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("APP_TITLE\t");
        ASSERT_TRUE(f.resize(100LL * 1024 * 1024));
    }
    // The 100 MB value is refused by its size, with a message that says "larger".
    EXPECT_FALSE(loadFile(huge, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("larger"))) << error.toStdString();

    // A device that reports no size and never ends.
    EXPECT_FALSE(loadFile(QStringLiteral("/dev/zero"), &error));

    // Binary garbage.
    QByteArray garbage(64 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same garbage on every run.
    QRandomGenerator random(42);
    for (char &c : garbage)
        c = char(random.bounded(256));
    writeBytes(folder + QStringLiteral("/garbage.azd"), garbage);
    EXPECT_FALSE(loadFile(folder + QStringLiteral("/garbage.azd"), &error));

    // Cut inside the last character ("売" is three bytes): with and without
    // the final line end, one and two of its bytes left.
    const QByteArray whole = QStringLiteral("APP_TITLE\t月次売").toUtf8();
    // Dropping 1 or 2 bytes leaves an incomplete last character, with or without a final line end.
    // Each must fail with a UTF-8 message.
    for (int cut : {1, 2}) {
        const QByteArray bytes = whole.left(whole.size() - cut);
        for (const QByteArray &file : {bytes, bytes + "\n"}) {
            writeBytes(folder + QStringLiteral("/cut.azd"), file);
            EXPECT_FALSE(loadFile(folder + QStringLiteral("/cut.azd"), &error)) << cut;
            EXPECT_TRUE(error.contains(QStringLiteral("UTF-8"))) << error.toStdString();
        }
    }
    // The uncut text loads, which shows that only the cut causes the failures above.
    writeBytes(folder + QStringLiteral("/whole.azd"), whole);
    EXPECT_TRUE(loadFile(folder + QStringLiteral("/whole.azd"), &error)) << error.toStdString();
}

TEST(DefinitionHostile, ListsLongerThanTheirCountsFail)
{
    // 40000 columns: the column count is 16-bit.
    QByteArray text;
    // rightJustified(2, '0') pads only numbers below 10, giving the same COL01 to COL99 and COL100
    // keys that the save writes.
    for (int i = 1; i <= 40000; ++i)
        text += "COL" + QByteArray::number(i).rightJustified(2, '0') + "_SRCNAME\tC" + QByteArray::number(i) +
                '\n';
    DefTable table;
    ASSERT_TRUE(decodeDefTable(text, table));
    ClsDatAnz def;
    QString error;
    EXPECT_FALSE(def.Load(table, true, &error));
    // The failing load names the limit and keeps no columns at all.
    EXPECT_TRUE(error.contains(QStringLiteral("32767"))) << error.toStdString();
    EXPECT_EQ(def.ColCount(), 0);

    // 32767 columns still load.
    text.truncate(text.indexOf("COL32768_"));
    ASSERT_TRUE(decodeDefTable(text, table));
    ASSERT_TRUE(def.Load(table, true, &error)) << error.toStdString();
    EXPECT_EQ(def.ColCount(), 32767);
}

// Each limit is checked at its edge: texts exactly kMaxSqlTextLength or kMaxFormatLength long
// load, one more byte fails, and so does a 31 MB SQL text. A failing load's error starts with the
// key that broke it.
TEST(DefinitionHostile, OverlongStatementTextsAndFormatsFail)
{
    const QByteArray column = "COL01_SRCNAME\tA\nCOL01_TBLNAME\tT\n";
    const QByteArray condition = "SEL01_SRCNAME\tA\nSEL01_TBLNAME\tT\n";
    const struct {
        QByteArray text;
        const char *key; // empty: loads
    } cases[] = {
        {"QRY_SQLCMD\t" + QByteArray(ClsDatAnz::kMaxSqlTextLength, 'x') + "\n" + column, ""},
        {"QRY_SQLCMD\t" + QByteArray(31 * 1024 * 1024, 'x') + "\n" + column, "QRY_SQLCMD"},
        {"QRY_TABLE\t" + QByteArray(ClsDatAnz::kMaxSqlTextLength + 1, 'x') + "\n", "QRY_TABLE"},
        {column + "COL01_FORMAT\t" + QByteArray(kMaxFormatLength, '0') + "\n", ""},
        {column + "COL01_FORMAT\t" + QByteArray(10000, '0') + "\n", "COL01_FORMAT"},
        {condition + "SEL01_FORMAT\t" + QByteArray(kMaxFormatLength + 1, '#') + "\n", "SEL01_FORMAT"},
    };
    for (const auto &c : cases) {
        DefTable table;
        ASSERT_TRUE(decodeDefTable(c.text, table));
        ClsDatAnz def;
        QString error;
        const bool loaded = def.Load(table, true, &error);
        if (*c.key == 0) {
            EXPECT_TRUE(loaded) << error.toStdString();
        } else {
            EXPECT_FALSE(loaded) << c.key;
            EXPECT_TRUE(error.startsWith(QLatin1String(c.key))) << error.toStdString();
        }
    }
}

// A NUL in the FROM text cut the statement before its WHERE part; control
// characters in texts that become statement text are refused by key, while
// the TAB and line breaks of a hand-written FROM part stay.
TEST(DefinitionHostile, ControlCharactersInStatementTextsFail)
{
    const QByteArray column = "COL01_SRCNAME\tA\nCOL01_TBLNAME\tT\n";
    const struct {
        QByteArray text;
        const char *key; // empty: loads
    } cases[] = {
        {column + QByteArray("QRY_TABLE\tT\x00 WHERE 1=0\n", 23), "QRY_TABLE"},
        {column + "QRY_TABLE\tT\\t INNER JOIN U\\r\\n ON T.[a] = U.[a]\n", ""},
        {column + "QRY_SQLCMD\tT.[A]\x01\n", "QRY_SQLCMD"},
        {"COL01_SRCNAME\tA\x1b\nCOL01_TBLNAME\tT\n", "COL01_SRCNAME"},
        {column + "SEL01_SRCNAME\tB\nSEL01_TBLNAME\tT\x7f\n", "SEL01_TBLNAME"},
        {column + "SEL01_SRCNAME\tB\nSEL01_DFTVALUE1\t1\x02\n", "SEL01_DFTVALUE1"},
        {column + "SRT01_SRCNAME\tA\nSRT01_TBLNAME\tT\x03\n", "SRT01_TBLNAME"},
        {column + "APP_TITLE\tTitle\x01\n", ""}, // not statement text
    };
    for (const auto &c : cases) {
        DefTable table;
        ASSERT_TRUE(decodeDefTable(c.text, table));
        ClsDatAnz def;
        QString error;
        const bool loaded = def.Load(table, true, &error);
        if (*c.key == 0) {
            EXPECT_TRUE(loaded) << error.toStdString();
        } else {
            EXPECT_FALSE(loaded) << c.key;
            EXPECT_TRUE(error.startsWith(QLatin1String(c.key))) << error.toStdString();
        }
    }
}

// 50 rankings each set three counts of 32767. The load fails on the first one and names RNK01.
TEST(DefinitionHostile, RankingCountsBeyondTheFileFail)
{
    // Each ranking asks for arrays of 3 * 32767 entries; together far more
    // than the few rows of the file hold.
    QByteArray text;
    for (int i = 1; i <= 50; ++i) {
        const QByteArray s = "RNK" + QByteArray::number(i).rightJustified(2, '0');
        text += s + "_RANKLSTNAME\tr\n" + s + "_DSPCNTMAX\t32767\n" + s + "_GRPCNTMAX\t32767\n" + s +
                "_VALCNTMAX\t32767\n";
    }
    ClsDatAnz def;
    DefTable table;
    ASSERT_TRUE(decodeDefTable(text, table));
    QString error;
    EXPECT_FALSE(def.Load(table, true, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("RNK01"))) << error.toStdString();

    // Negative counts read nothing; the slots are then raised to 1, 2 and 3
    // empty ones.
    ASSERT_TRUE(decodeDefTable("RNK01_RANKLSTNAME\tr\nRNK01_VALCNTMAX\t-3\nRNK01_VALNAM01\tx\n", table));
    ASSERT_TRUE(def.Load(table, true));
    EXPECT_EQ(def.RnkInfo(1)->ValCntMax, 3);
    EXPECT_EQ(def.RnkInfo(1)->ValNam(1), QString());
    DefTable saved;
    def.PutToTable(saved, QString());
    EXPECT_EQ(saved.get(QStringLiteral("RNK01_VALNAM01"), QStringLiteral("missing")), QString());
}

TEST(DefinitionHostile, OddValuesLoadWithDefaultsOrClamped)
{
    // 1 MiB of nines clamps Mode to 32767, and "0." followed by many zeros and a 1 rounds to 0.
    // The doubled backslashes decode to a title of exactly 1 MiB.
    QByteArray text = "QRY_MODE\t" + QByteArray(1 << 20, '9') + "\nQRY_RECSPERPAGE\t0." +
                      QByteArray(1 << 20, '0') + "1\nAPP_TITLE\t" +
                      QByteArray(1 << 20, '\\').replace("\\", "\\\\") +
                      "\nCOL01_SRCNAME\t\nCOL01_WIDTH\tletters\n";
    // The explicit length 18 keeps the three control bytes after "ETC_FONTSIZEFG\t". The decode
    // accepts them, and the lenient read gives 0.
    text += QByteArray("ETC_FONTSIZEFG\t\x00\x01\x02", 18) + '\n';
    DefTable table;
    ASSERT_TRUE(decodeDefTable(text, table));
    ClsDatAnz def;
    ASSERT_TRUE(def.Load(table, true));
    EXPECT_EQ(def.Mode, 32767);
    EXPECT_EQ(def.RecsPerPage, 0);
    EXPECT_EQ(def.Title.size(), 1 << 20);
    // Only a missing or "!" source name ends the list, so the empty one is column 1, found as ".",
    // and its WIDTH "letters" reads as 0.
    ASSERT_EQ(def.ColCount(), 1) << "an empty source name is a column";
    EXPECT_EQ(def.ColInfo(QStringLiteral("."))->Width, 0);
    EXPECT_EQ(def.FontSizeFg, 0);
}
