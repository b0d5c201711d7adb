// The replace-when-complete writer: the old file survives every failure,
// permissions stay, no temporary file is left, failures say why in Japanese.
#include "shell/SafeFileWriter.h"
#include "TestEnvironment.h"
#include "shell/AppHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace orvalis;

namespace
{
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t modeOf(const QString &path)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A file size limit for the scope; writes past it fail with EFBIG (the
// signal it would raise is ignored, as the programs ignore it).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
} // namespace

TEST(SafeFileWriter, ReplacesKeepingModeAndLeavesNoTemporaryFile)
{
    const QString dir = test::freshFolder(QStringLiteral("safe-replace"));
    const QString path = dir + QStringLiteral("/out.csv");
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
        ASSERT_TRUE(writeFileAtomically(path, "old", false));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        QString error;
        ASSERT_TRUE(writeFileAtomically(path, "new content", false, &error)) << error.toStdString();
        EXPECT_EQ(readAll(path), QByteArray("new content"));
        EXPECT_EQ(modeOf(path), mode);
        EXPECT_EQ(entries(dir), QStringList{QStringLiteral("out.csv")});
    }
    // Files that hold connection strings become owner-only whatever they were.
    ASSERT_TRUE(writeFileAtomically(path, "secret", true));
    EXPECT_EQ(modeOf(path), mode_t(0600));
}

TEST(SafeFileWriter, AFailedOrAbandonedWriteKeepsTheOldFile)
{
    const QString dir = test::freshFolder(QStringLiteral("safe-fail"));
    const QString path = dir + QStringLiteral("/big.txt");
    const QByteArray old(10000, 'o');
    ASSERT_TRUE(writeFileAtomically(path, old, false));

    {
        // Past the file size limit: the reason is named, the old file stays.
        const FileSizeLimit limit(4096);
        SafeFileWriter w(path);
        ASSERT_TRUE(w.open());
        EXPECT_FALSE(w.write(QByteArray(20000, 'n')));
        EXPECT_FALSE(w.commit());
        EXPECT_TRUE(w.error().contains(QStringLiteral("ファイルサイズの上限"))) << w.error().toStdString();
    }
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("big.txt")});

    {
        // Abandoned without commit (an exception, a cancelled export).
        SafeFileWriter w(path);
        ASSERT_TRUE(w.open());
        ASSERT_TRUE(w.write("half"));
    }
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("big.txt")});

    // A failure the caller found (a library's error) also keeps the old file.
    SafeFileWriter w(path);
    ASSERT_TRUE(w.open());
    ASSERT_TRUE(w.write("partial"));
    w.setFailed(QStringLiteral("失敗"));
    EXPECT_FALSE(w.commit());
    EXPECT_EQ(w.error(), QStringLiteral("失敗"));
    EXPECT_EQ(readAll(path), old);

    // A missing folder is named as such.
    QString error;
    EXPECT_FALSE(writeFileAtomically(dir + QStringLiteral("/no/such.txt"), "x", false, &error));
    EXPECT_EQ(error, QStringLiteral("保存先のフォルダーがありません。"));
}

TEST(SafeFileWriter, TwoWritersOfOnePathNeverShareATemporaryFile)
{
    const QString dir = test::freshFolder(QStringLiteral("safe-two"));
    const QString path = dir + QStringLiteral("/same.xlsx");
    SafeFileWriter a(path), b(path);
    ASSERT_TRUE(a.open());
    ASSERT_TRUE(b.open());
    // Interleaved writes: each file gets only its own bytes.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(a.write(QByteArray(1000, 'a')));
        ASSERT_TRUE(b.write(QByteArray(500, 'b')));
    }
    ASSERT_TRUE(a.commit());
    EXPECT_EQ(readAll(path), QByteArray(100000, 'a'));
    ASSERT_TRUE(b.commit());
    EXPECT_EQ(readAll(path), QByteArray(50000, 'b'));
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("same.xlsx")});
}

TEST(SafeFileWriter, LibrariesWriteThroughTheTemporaryFilesName)
{
    const QString dir = test::freshFolder(QStringLiteral("safe-lib"));
    const QString path = dir + QStringLiteral("/lib.bin");
    SafeFileWriter w(path);
    ASSERT_TRUE(w.open());
    {
        QFile other(w.libraryPath()); // as a library opens a file name itself
        ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        other.write("from the library");
    }
    EXPECT_FALSE(QFile::exists(path)); // not there until complete
    ASSERT_TRUE(w.commit());
    EXPECT_EQ(readAll(path), QByteArray("from the library"));
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("lib.bin")});
}

TEST(AppHome, FoldersAreCreatedOwnerOnly)
{
    const QString dir = test::freshFolder(QStringLiteral("home-mode"));
    const QString home = dir + QStringLiteral("/a/b/orvalis");
    ASSERT_TRUE(makeOwnerOnlyFolder(home));
    EXPECT_EQ(modeOf(home), mode_t(0700));

    const QByteArray old = qgetenv("ORVALIS_HOME");
    qputenv("ORVALIS_HOME", QFile::encodeName(dir + QStringLiteral("/apphome")));
    const QString made = appHome();
    qputenv("ORVALIS_HOME", old);
    EXPECT_EQ(modeOf(made), mode_t(0700));
}
