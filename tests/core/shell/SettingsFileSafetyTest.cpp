// The settings file is read whole, and a file that exists but cannot be
// read is never replaced: the program runs with defaults and says why.
#include "TestEnvironment.h"
#include "db/DefaultConnection.h"
#include "db/MdlAngou.h"
#include "shell/ClsAnzini.h"
#include "shell/MdlIniOpr.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
// A path that cannot be opened yields a fixed marker instead of empty bytes. The before/after
// comparison can therefore tell an unopenable path from an empty file.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// ASSERT_TRUE in a void helper only returns from the helper on failure. The calling test goes on,
// and its own checks then fail.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The ways a file can exist and still not be readable here (the tests may
// run as root, so permissions do not keep it out).
struct Unreadable {
    const char *label;
    // Builds the unreadable entry at the given path. The path is always inside a folder made fresh
    // for that case.
    std::function<void(const QString &path)> make;
};
// The first entry holds a real [PMS] section with RPTCRT=0 and then bytes that are not UTF-8. A
// reader that used the part it could decode would turn that flag off.
const Unreadable kUnreadable[] = {
    {"not UTF-8", [](const QString &p) { writeBytes(p, "[PMS]\nRPTCRT=0\nNAME=\x82\xa0\xff\n"); }},
    {"a folder in its place", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }},
};
} // namespace

// The stored value is 3001 characters. With a last argument of 0 it reads back whole. Without that
// argument it is cut to 1023 characters, all of them 'x'.
TEST(IniFile, LongValuesReadWholeOnlyWhenAsked)
{
    const QString file = test::freshFolder(QStringLiteral("ini-long")) + QStringLiteral("/a.ini");
    const QString value = QString(3000, QLatin1Char('x')) + QStringLiteral("終");
    ASSERT_TRUE(WriteIniValue(QStringLiteral("CNN"), QStringLiteral("K"), value, file));
    EXPECT_EQ(ReadIniValue(QStringLiteral("CNN"), QStringLiteral("K"), {}, file, 0), value);
    EXPECT_EQ(ReadIniValue(QStringLiteral("CNN"), QStringLiteral("K"), {}, file).size(), 1023);
}

TEST(IniFile, AFileThatCannotBeReadIsNeverReplaced)
{
    for (const Unreadable &u : kUnreadable) {
        SCOPED_TRACE(u.label);
        const QString file = test::freshFolder(QStringLiteral("ini-bad")) + QStringLiteral("/s.ini");
        u.make(file);
        const QByteArray before = bytesOf(file);
        // A non-empty IniFileProblem means the file exists but cannot be read. Writes are then
        // refused with a reason, and the bytes stay as they were.
        EXPECT_FALSE(IniFileProblem(file).isEmpty());
        QString error;
        EXPECT_FALSE(
            WriteIniValue(QStringLiteral("ACT"), QStringLiteral("A"), QStringLiteral("1"), file, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(bytesOf(file), before);
    }
    // A file that does not exist is not a problem, so a first start can still create it.
    EXPECT_TRUE(
        IniFileProblem(test::freshFolder(QStringLiteral("ini-none")) + QStringLiteral("/x.ini")).isEmpty());
}

TEST(Settings, UnreadableSettingsFileGivesDefaultsAndStaysAsItIs)
{
    for (const Unreadable &u : kUnreadable) {
        SCOPED_TRACE(u.label);
        const QString home = test::freshFolder(QStringLiteral("settings-bad"));
        ClsAnzini settings(home);
        u.make(settings.iniFile());
        const QByteArray before = bytesOf(settings.iniFile());
        // Load(false) falls back to defaults for the unreadable file: RPTCRT comes out on despite
        // the "0", and the Def folder sits under the home.
        settings.Load(false);
        EXPECT_FALSE(settings.fileProblem().isEmpty());
        EXPECT_TRUE(settings.PmsRptCrt); // the default, not the file's "0"
        EXPECT_EQ(settings.DefFilePath, QDir(home).filePath(QStringLiteral("Def")));

        // Every save route must refuse: SaveOptions with a reason, saveDefaultConnection and
        // SaveFormPos by returning false. None of them may notify listeners or touch the file.
        int changed = 0;
        QObject::connect(settings.notifier(), &SettingsNotifier::optionsChanged, [&] { ++changed; });
        QString error;
        settings.PmsDbsChg = false;
        EXPECT_FALSE(settings.SaveOptions(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(saveDefaultConnection(settings, nullptr,
                                           QStringLiteral("Provider=SQLite;Data Source=/a.db"), true));
        EXPECT_FALSE(settings.SaveFormPos(1, 2, 3, 4));
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(bytesOf(settings.iniFile()), before);
    }
}

TEST(Settings, SaveOptionsWritesAllKeysAtOnceAndTellsListeners)
{
    const QString home = test::freshFolder(QStringLiteral("settings-notify"));
    ClsAnzini settings(home);
    settings.Load(false);
    int changed = 0;
    QObject::connect(settings.notifier(), &SettingsNotifier::optionsChanged, [&] { ++changed; });
    settings.PmsRptSav = false;
    // One SaveOptions call emits optionsChanged exactly once. A second settings object on the same
    // home then reads the change back and reports no file problem.
    ASSERT_TRUE(settings.SaveOptions());
    EXPECT_EQ(changed, 1);
    ClsAnzini again(home);
    again.Load(true);
    EXPECT_FALSE(again.PmsRptSav);
    EXPECT_TRUE(again.fileProblem().isEmpty());
}

TEST(Settings, DefaultConnectionStateTellsNoneFromUnreadable)
{
    // Both a missing key and a scrambled empty string count as None. Only text that cannot be
    // unscrambled counts as Unreadable, and a keyring reference that stays unresolved gives
    // SecretUnread.
    const struct {
        const char *label;
        QString scrambled; // the stored value; null: the key is missing
        DefaultConnectionState state;
    } cases[] = {
        {"no key", QString(), DefaultConnectionState::None},
        {"stored empty", ScrambleText(AngouMode::Scramble, QString()), DefaultConnectionState::None},
        {"stored string",
         ScrambleText(AngouMode::Scramble, QStringLiteral("Provider=SQLite;Data Source=/a.db")),
         DefaultConnectionState::Ok},
        {"damaged", QStringLiteral("$zz-damaged"), DefaultConnectionState::Unreadable},
        {"keyring reference without a keyring",
         ScrambleText(
             AngouMode::Scramble,
             QStringLiteral("Provider=PostgreSQL;Data Source=h;User ID=u;Password={orvalis-keyring:K#0}")),
         DefaultConnectionState::SecretUnread},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString home = test::freshFolder(QStringLiteral("default-state"));
        ClsAnzini settings(home);
        // A null scrambled value skips the write, so the key is absent from the file.
        if (!c.scrambled.isNull()) {
            ASSERT_TRUE(WriteIniValue(QStringLiteral("CNN"), QStringLiteral("DEFCNNSTRINGS"), c.scrambled,
                                      settings.iniFile()));
        }
        settings.Load(true);
        loadDefaultConnection(settings, nullptr);
        // The state checked is the one left after loadDefaultConnection has run on the loaded
        // settings.
        EXPECT_EQ(settings.defaultConnectionState(), c.state);
    }
}
