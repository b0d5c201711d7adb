/*
 * Checks how ClsDatAnz::Save writes a definition file: it targets the given name or, when that is
 * empty, FileName, and replaces the file whole. A failed write leaves the earlier bytes and no
 * extra file in the folder. Failures come back as a DefSaveResult whose fixed title and
 * path-prefixed message expectFailureMessage checks. FileSizeLimit forces a write failure for one
 * scope by lowering RLIMIT_FSIZE.
 */
#include "DefinitionFixture.h"
#include "TestEnvironment.h"
#include "definition/ClsDatAnz.h"

#include <gtest/gtest.h>

#include <QDir>

#include <csignal>
#include <sys/resource.h>

using namespace orvalis;
using namespace orvalis::test;

namespace
{
QStringList filesIn(const QString &folder)
{
    // Hidden entries are listed too, so a leftover dot-named temporary or backup file would make
    // the folder checks fail.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

ClsDatAnzSel condition(const QString &source)
{
    ClsDatAnzSel sel;
    sel.SrcName = source;
    return sel;
}

void expectFailureMessage(const DefSaveResult &result, const QString &target)
{
    // The message must be longer than the prefix, since the reason is appended after it.
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.title, QStringLiteral("登録ｴﾗｰ"));
    const QString prefix = target + QStringLiteral(" の登録に失敗しました。");
    EXPECT_TRUE(result.message.startsWith(prefix)) << result.message.toStdString();
    EXPECT_GT(result.message.size(), prefix.size()) << "the reason follows";
}

// Lowers this process's file size limit for one scope: writes past it fail
// with EFBIG, which is how a full disk or quota shows.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The old limit and handler are saved first so the destructor can put both back.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // SIGXFSZ would otherwise end the process once a write passes the limit; with it ignored,
        // the write fails with EFBIG instead.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise
        // it again.
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};
} // namespace

TEST(DefinitionSave, ReplacesTheFileAndLeavesNothingBehind)
{
    const QString folder = freshFolder(QStringLiteral("save-replace"));
    const QString path = folder + QStringLiteral("/Sales.azd");
    ClsDatAnz def;
    def.FileName = path;
    def.Title = QStringLiteral("first");
    ASSERT_TRUE(def.Save());
    def.Title = QStringLiteral("second");
    DefTable table;
    // An empty name means FileName is used, as with Save().
    ASSERT_TRUE(def.Save(table, QString()));
    EXPECT_EQ(table.get(QStringLiteral("APP_TITLE"), {}), QStringLiteral("second"))
        << "the caller's table is filled";
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("Sales.azd")});

    // Rows of an earlier use of the table do not reach the file.
    table.clear();
    table.put(QStringLiteral("COL01_SRCNAME"), QStringLiteral("Stale"));
    table.put(QStringLiteral("XYZ_OLD"), QStringLiteral("1"));
    ASSERT_TRUE(def.Save(table, QString()));
    EXPECT_FALSE(readBytes(path).contains("Stale"));
    EXPECT_FALSE(readBytes(path).contains("XYZ_OLD"));

    // A given name wins over FileName.
    ASSERT_TRUE(def.Save(folder + QStringLiteral("/Copy.azr")));
    EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("Copy.azr"), QStringLiteral("Sales.azd")}));
    ClsDatAnz loaded;
    loaded.FileName = path;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.Title, QStringLiteral("second"));
}

TEST(DefinitionSave, UnwritablePlacesFailWithTheMessage)
{
    const QString folder = freshFolder(QStringLiteral("save-unwritable"));
    // A plain file and a folder with a definition's extension serve as a wrong parent and a wrong
    // target.
    writeBytes(folder + QStringLiteral("/plain-file"), "x");
    QDir(folder).mkdir(QStringLiteral("a-folder.azd"));
    const QString targets[] = {
        folder + QStringLiteral("/missing-folder/Sales.azd"), // no such folder
        folder + QStringLiteral("/plain-file/Sales.azd"),     // the folder is a file
        folder + QStringLiteral("/a-folder.azd"),             // the target is a folder
    };
    for (const QString &target : targets) {
        ClsDatAnz def;
        expectFailureMessage(def.Save(target), target);
    }
    // None of the failed saves created a file or changed plain-file.
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("plain-file")});
    EXPECT_EQ(readBytes(folder + QStringLiteral("/plain-file")), QByteArray("x"));

    ClsDatAnz unnamed;
    // With no name and no FileName, the target in the message is empty.
    expectFailureMessage(unnamed.Save(), QString());
}

TEST(DefinitionSave, AFailedWriteKeepsTheOldFile)
{
    const QString folder = freshFolder(QStringLiteral("save-efbig"));
    const QString path = folder + QStringLiteral("/Sales.azd");
    ClsDatAnz def;
    def.Title = QStringLiteral("old");
    ASSERT_TRUE(def.Save(path));
    const QByteArray old = readBytes(path);

    // The limit below is the old size plus 16 bytes, so this larger content must pass it, while
    // the old file alone would not.
    fillEveryMember(def); // far larger than the old file
    DefSaveResult result;
    {
        // The block lifts the limit before the checks and before the later Save.
        FileSizeLimit limit(rlim_t(old.size()) + 16);
        result = def.Save(path);
    }
    expectFailureMessage(result, path);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("Sales.azd")})
        << "no temporary or backup file remains";

    ASSERT_TRUE(def.Save(path)) << "works again without the limit";
    EXPECT_NE(readBytes(path), old);
}

TEST(DefinitionSave, RefusesConditionsWhoseKeysWouldMix)
{
    // Panel condition 201 and hidden condition 1 would both be "SEL201".
    const QString path = freshFolder(QStringLiteral("save-collide")) + QStringLiteral("/Sales.azd");
    ClsDatAnz def;
    for (int i = 1; i <= 199; ++i)
        def.AddSelInfo(0, condition(QStringLiteral("P%1").arg(i)));
    def.AddSelInfo2(0, condition(QStringLiteral("Hidden")));
    ASSERT_TRUE(def.Save(path)) << "199 panel conditions do not reach SEL201";
    ClsDatAnz loaded;
    loaded.FileName = path;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.SelCount(), 199);
    EXPECT_EQ(loaded.SelCount2(), 1);

    const QByteArray before = readBytes(path);
    // A 200th panel condition while a hidden one exists makes Save refuse, and the file keeps the
    // bytes of the earlier save.
    def.AddSelInfo(0, condition(QStringLiteral("P200")));
    expectFailureMessage(def.Save(path), path);
    EXPECT_EQ(readBytes(path), before);
    // Removing the only hidden record lets the same 200 panel conditions save.
    ASSERT_TRUE(def.RmvSelInfo2(1));
    EXPECT_TRUE(def.Save(path)) << "without hidden conditions the keys stay apart";
}
