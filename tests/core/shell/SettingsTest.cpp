/*
 * Exercises the settings layer and the file helpers around it, each test in a fresh folder. The
 * ini routines read and write single keys or whole sections, matching names without regard to
 * case. ClsAnzini is built on a home folder, Load fills its fields (with the flag deciding whether
 * missing default folders are made), and the Save calls write groups back. A second object on the
 * same home is how tests confirm what reached the file. File name, wildcard, command-line and
 * manual-install routines are checked at the end.
 */
#include "TestEnvironment.h"
#include "db/DefaultConnection.h"
#include "shell/AppObjects.h"
#include "shell/ClsAnzini.h"
#include "shell/ManualPdf.h"
#include "shell/MdlFileOpr.h"
#include "shell/MdlIniOpr.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

using namespace orvalis;

namespace
{
// Open failures are ignored. The path is returned so a file can be written and named in one
// expression.
QString writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}
} // namespace

TEST(IniFile, ReadsCaseInsensitivelyWithDefaultsAndBufferCut)
{
    const QString dir = test::freshFolder(QStringLiteral("ini-read"));
    const QString file =
        writeText(dir + QStringLiteral("/a.ini"), "; comment\r\n[Main]\r\nDefFilePath = /x/Def \r\n"
                                                  "[other]\nkey=\"quoted\"\nlong=abcdefghij\n");
    EXPECT_EQ(ReadIniValue(QStringLiteral("MAIN"), QStringLiteral("deffilepath"), {}, file),
              QStringLiteral("/x/Def"));
    EXPECT_EQ(ReadIniValue(QStringLiteral("OTHER"), QStringLiteral("KEY"), {}, file),
              QStringLiteral("quoted"));
    EXPECT_EQ(ReadIniValue(QStringLiteral("MAIN"), QStringLiteral("missing"), QStringLiteral("dflt"), file),
              QStringLiteral("dflt"));
    EXPECT_EQ(ReadIniValue(QStringLiteral("MAIN"), QStringLiteral("x"), QStringLiteral("d"),
                           dir + QStringLiteral("/none.ini")),
              QStringLiteral("d"));
    // A size of 5 gives 4 characters, the same cut as 1023 for the default.
    EXPECT_EQ(ReadIniValue(QStringLiteral("other"), QStringLiteral("long"), {}, file, 5),
              QStringLiteral("abcd"));
}

TEST(IniFile, WritesCreateFileSectionAndKeyOwnerOnly)
{
    const QString file = test::freshFolder(QStringLiteral("ini-write")) + QStringLiteral("/s.ini");
    ASSERT_TRUE(WriteIniValue(QStringLiteral("ACT"), QStringLiteral("A"), QStringLiteral("1"), file));
    ASSERT_TRUE(WriteIniValue(QStringLiteral("PMS"), QStringLiteral("B"), QStringLiteral("日本語"), file));
    // Lower-case names update the existing [ACT] A entry, and the key is stored under the spelling
    // last written ("a=2"). The expected bytes also show new keys appended to their section and a
    // blank line between sections.
    ASSERT_TRUE(WriteIniValue(QStringLiteral("act"), QStringLiteral("a"), QStringLiteral("2"), file));
    ASSERT_TRUE(WriteIniValue(QStringLiteral("ACT"), QStringLiteral("C"), QStringLiteral("3"), file));
    EXPECT_EQ(ReadIniValue(QStringLiteral("ACT"), QStringLiteral("A"), {}, file), QStringLiteral("2"));
    EXPECT_EQ(ReadIniValue(QStringLiteral("ACT"), QStringLiteral("C"), {}, file), QStringLiteral("3"));
    EXPECT_EQ(ReadIniValue(QStringLiteral("PMS"), QStringLiteral("B"), {}, file), QStringLiteral("日本語"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[ACT]\na=2\nC=3\n\n[PMS]\nB=日本語\n"));
    // 0x0077 covers the group and other permission bits, so the file must be readable by its owner
    // only.
    EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, 0) << "group and others may not read it";
}

TEST(Settings, FirstStartCreatesFoldersAndReadsDefaults)
{
    const QString home = test::freshFolder(QStringLiteral("home-first"));
    ClsAnzini settings(home);
    // With false, Load creates the Def and Dat folders under the home and records both paths in
    // Orvalis.ini. All seven flags default to on.
    settings.Load(false);
    EXPECT_EQ(settings.DefFilePath, home + QStringLiteral("/Def"));
    EXPECT_EQ(settings.DatFilePath, home + QStringLiteral("/Dat"));
    EXPECT_EQ(settings.DemFilePath, home + QStringLiteral("/Demo"));
    EXPECT_TRUE(QFileInfo(settings.DefFilePath).isDir());
    EXPECT_TRUE(QFileInfo(settings.DatFilePath).isDir());
    const QString ini = home + QStringLiteral("/Orvalis.ini");
    EXPECT_EQ(ReadIniValue(QStringLiteral("MAIN"), QStringLiteral("DEFFILEPATH"), {}, ini),
              settings.DefFilePath);
    EXPECT_EQ(ReadIniValue(QStringLiteral("MAIN"), QStringLiteral("DATFILEPATH"), {}, ini),
              settings.DatFilePath);
    for (const bool flag : {settings.WindowSt, settings.MenuAuto, settings.DbCnAuto, settings.ShowFirstTip,
                            settings.PmsRptCrt, settings.PmsRptSav, settings.PmsDbsChg})
        EXPECT_TRUE(flag);
    EXPECT_EQ(QFileInfo(ini).permissions() & 0x0077, 0);
}

TEST(Settings, ConfiguredMissingFolderIsNotCreatedAndNoCreateCreatesNothing)
{
    const QString home = test::freshFolder(QStringLiteral("home-conf"));
    const QString ini = home + QStringLiteral("/Orvalis.ini");
    // The ini is written before the settings object exists, so Load(true) sees the configured
    // path.
    WriteIniValue(QStringLiteral("MAIN"), QStringLiteral("DEFFILEPATH"), home + QStringLiteral("/gone"), ini);
    ClsAnzini settings(home);
    settings.Load(true);
    EXPECT_EQ(settings.DefFilePath, home + QStringLiteral("/gone"));
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/gone")));
    // Load(true) keeps a configured folder that is missing without creating it. It leaves an
    // unconfigured folder empty rather than making Dat.
    EXPECT_TRUE(settings.DatFilePath.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Dat")));
}

TEST(Settings, SavesGroupsAndConnectionStringScrambled)
{
    const QString home = test::freshFolder(QStringLiteral("home-save"));
    ClsAnzini settings(home);
    settings.Load(false);
    settings.PmsDbsChg = false;
    settings.WindowSt = false;
    settings.SaveOptions();
    // Positions are rounded to the nearest whole number (100.4 to 100, 200.6 to 201). -1 and 3000
    // are stored unchanged.
    settings.SaveFormPos(100.4, 200.6, -1, 3000);
    const QString cnn = QStringLiteral("Provider=PostgreSQL;Data Source=db;User ID=太郎;Password=s3cret");
    // The last argument here is false. DbCnAuto, never changed on the object, then reads back
    // false, so this call decides that flag.
    ASSERT_TRUE(saveDefaultConnection(settings, nullptr, cnn, false));

    QFile f(settings.iniFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // Neither the password nor the word Password appears in the raw file, so the whole connection
    // string is scrambled, not only its secret.
    EXPECT_FALSE(raw.contains("s3cret"));
    EXPECT_FALSE(raw.contains("Password"));

    ClsAnzini again(home);
    again.Load(false);
    loadDefaultConnection(again, nullptr);
    EXPECT_EQ(again.DefCnnStrings, cnn);
    EXPECT_FALSE(again.DbCnAuto);
    EXPECT_FALSE(again.PmsDbsChg);
    EXPECT_FALSE(again.WindowSt);
    EXPECT_EQ(again.WindowX, 100);
    EXPECT_EQ(again.WindowY, 201);
    EXPECT_EQ(again.WindowW, -1);
    EXPECT_EQ(again.WindowH, 3000);
}

// The flags are bools in memory and "1" / "0" in the file: a file of plain
// flags is written back byte for byte, and any stored text but "1" reads as
// off (and is written back as "0").
TEST(Settings, FlagsRoundTripThroughTheFile)
{
    // The text is laid out exactly as the writer lays it out. Saving it unchanged must then
    // reproduce it byte for byte.
    const QByteArray plain = "[MAIN]\nDEFFILEPATH=/d/Def\nDATFILEPATH=/d/Dat\n\n"
                             "[ACT]\nWINDOWST=0\nMENUAUTO=1\nDBCNAUTO=0\nTXTOUTCODE=UTF-8\nSHOWFIRSTTIP=0\n\n"
                             "[PMS]\nRPTCRT=1\nRPTSAV=0\nDBSCHG=1\n";
    const QString home = test::freshFolder(QStringLiteral("home-flags"));
    const QString ini = writeText(home + QStringLiteral("/Orvalis.ini"), plain);
    ClsAnzini settings(home);
    settings.Load(true);
    EXPECT_EQ(
        (std::vector<bool>{settings.WindowSt, settings.MenuAuto, settings.DbCnAuto, settings.ShowFirstTip,
                           settings.PmsRptCrt, settings.PmsRptSav, settings.PmsDbsChg}),
        (std::vector<bool>{false, true, false, false, true, false, true}));
    ASSERT_TRUE(settings.SaveOptions());
    // SHOWFIRSTTIP is written by its own call, so both calls are needed to rewrite every flag.
    ASSERT_TRUE(settings.SaveShowFirstTip());
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), plain);
    f.close();

    const struct {
        const char *stored;
        bool on;
    } cases[] = {{"1", true},     {"0", false},  {"", false},  {"2", false},
                 {"true", false}, {"-1", false}, {"01", false}};
    for (const auto &c : cases) {
        // The file is replaced with one that has no [MAIN] section and no RPTCRT key. That is why
        // RPTCRT falls back to on.
        writeText(ini, QByteArray("[ACT]\nDBCNAUTO=") + c.stored + "\nSHOWFIRSTTIP=" + c.stored +
                           "\n[PMS]\nRPTSAV=" + c.stored + "\n");
        ClsAnzini odd(home);
        odd.Load(true);
        EXPECT_EQ(odd.DbCnAuto, c.on) << c.stored;
        EXPECT_EQ(odd.ShowFirstTip, c.on) << c.stored;
        EXPECT_EQ(odd.PmsRptSav, c.on) << c.stored;
        ASSERT_TRUE(odd.SaveOptions());
        ASSERT_TRUE(odd.SaveShowFirstTip());
        const QString written = c.on ? QStringLiteral("1") : QStringLiteral("0");
        EXPECT_EQ(ReadIniValue(QStringLiteral("ACT"), QStringLiteral("DBCNAUTO"), {}, ini), written)
            << c.stored;
        EXPECT_EQ(ReadIniValue(QStringLiteral("ACT"), QStringLiteral("SHOWFIRSTTIP"), {}, ini), written)
            << c.stored;
        EXPECT_EQ(ReadIniValue(QStringLiteral("PMS"), QStringLiteral("RPTSAV"), {}, ini), written)
            << c.stored;
        // Flags the file did not hold are on and written as such.
        EXPECT_EQ(ReadIniValue(QStringLiteral("PMS"), QStringLiteral("RPTCRT"), {}, ini),
                  QStringLiteral("1"));
    }
}

TEST(Settings, LeadingNumber)
{
    const struct {
        const char *text;
        double value;
    } cases[] = {{"12", 12}, {" 12.5abc", 12.5}, {"-1", -1},    {"abc", 0},
                 {"", 0},    {".5", 0.5},        {"1e3x", 1000}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(FileRoutines, ExtensionNameFindDeleteRename)
{
    EXPECT_EQ(FileExtension(QStringLiteral("/Def/Sales.azd")), QStringLiteral("azd"));
    EXPECT_EQ(FileExtension(QStringLiteral("/Def/README")), QString());
    // A bare name gives no extension, and neither does a name that starts with a dot.
    // FileNameOfPath returns a bare name unchanged.
    EXPECT_EQ(FileExtension(QStringLiteral("Sales.azd")), QString());
    EXPECT_EQ(FileExtension(QStringLiteral("/Def/.hidden")), QString());
    EXPECT_EQ(FileNameOfPath(QStringLiteral("/Def/Sales.azd")), QStringLiteral("Sales.azd"));
    EXPECT_EQ(FileNameOfPath(QStringLiteral("Sales.azd")), QStringLiteral("Sales.azd"));

    const QString dir = test::freshFolder(QStringLiteral("files"));
    writeText(dir + QStringLiteral("/@WDAT1.azd"), "x");
    writeText(dir + QStringLiteral("/@WDAT2.azd"), "y");
    QDir().mkpath(dir + QStringLiteral("/sub"));
    // FindFile returns a bare file name, not a path, for a wildcard pattern. Folders only match
    // when FindFoldersToo is passed.
    EXPECT_EQ(FindFile(dir + QStringLiteral("/@WDAT*.*")), QStringLiteral("@WDAT1.azd"));
    EXPECT_EQ(FindFile(dir + QStringLiteral("/sub")), QString());
    EXPECT_EQ(FindFile(dir + QStringLiteral("/sub"), FindFoldersToo), QStringLiteral("sub"));
    EXPECT_EQ(FindFile(QString()), QString());
    EXPECT_TRUE(RenameFile(dir + QStringLiteral("/@WDAT2.azd"), dir + QStringLiteral("/@WDAT3.azd")));
    EXPECT_FALSE(RenameFile(QString(), dir + QStringLiteral("/x")));
    // A wildcard delete removes every match. A second delete finds nothing and returns false, as
    // does an empty pattern.
    EXPECT_TRUE(DeleteFile(dir + QStringLiteral("/@WDAT*.*")));
    EXPECT_EQ(FindFile(dir + QStringLiteral("/@WDAT*.*")), QString());
    EXPECT_FALSE(DeleteFile(dir + QStringLiteral("/@WDAT*.*"))) << "nothing to delete counts as an error";
    EXPECT_FALSE(DeleteFile(QString()));
}

TEST(StartUp, ReportFileNameFromCommandLine)
{
    // Separate arguments are joined with one space. A relative name is resolved against the Def
    // folder, an absolute one is kept, and an empty one stays empty.
    EXPECT_EQ(reportNameFromArguments({QStringLiteral("売上"), QStringLiteral("一覧.azd")}),
              QStringLiteral("売上 一覧.azd"));
    EXPECT_EQ(resolveReportFileName(QStringLiteral("a.azd"), QStringLiteral("/h/Def")),
              QStringLiteral("/h/Def/a.azd"));
    EXPECT_EQ(resolveReportFileName(QStringLiteral("/x/a.azd"), QStringLiteral("/h/Def")),
              QStringLiteral("/x/a.azd"));
    EXPECT_EQ(resolveReportFileName(QString(), QStringLiteral("/h/Def")), QString());
}

TEST(Manual, InstalledIntoHomeWhenMissingOrOlder)
{
    const QString root = test::freshFolder(QStringLiteral("manual"));
    QDir().mkpath(root + QStringLiteral("/bin"));
    QDir().mkpath(root + QStringLiteral("/share"));
    QDir().mkpath(root + QStringLiteral("/home"));
    writeText(root + QStringLiteral("/share/Orvalis.pdf"), "%PDF-new");
    const QString installed = root + QStringLiteral("/home/Orvalis.pdf");

    // The manual comes from the share folder beside bin. It is copied into the home because no
    // copy is there yet.
    installManual(root + QStringLiteral("/home"), root + QStringLiteral("/bin"));
    QFile f(installed);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("%PDF-new"));
    f.close();

    // A newer copy in the home is kept.
    writeText(installed, "%PDF-user");
    QFile touch(installed);
    touch.open(QIODevice::ReadWrite);
    // The modification time is set 60 seconds ahead through an open file. The home copy is then
    // newer than the shared one, so installManual must leave it alone.
    touch.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    touch.close();
    installManual(root + QStringLiteral("/home"), root + QStringLiteral("/bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("%PDF-user"));
}

TEST(IniFile, SectionWriteReplacesTheWholeFileAtOnce)
{
    const QString dir = test::freshFolder(QStringLiteral("ini-section"));
    const QString file = dir + QStringLiteral("/c.ini");
    WriteIniValue(QStringLiteral("Old"), QStringLiteral("Gone"), QStringLiteral("1"), file);
    // WriteIniSection replaces the whole file: the earlier [Old] section is gone afterwards.
    // Values containing '#', '=' and ';' read back unchanged, and a missing folder makes the write
    // fail.
    ASSERT_TRUE(WriteIniSection(QStringLiteral("CnnSettings"),
                                {{QStringLiteral("CnnNam01"), QStringLiteral("本社")},
                                 {QStringLiteral("CnnStr01"), QStringLiteral("#a=b;c")}},
                                file));
    EXPECT_EQ(ReadIniValue(QStringLiteral("cnnsettings"), QStringLiteral("CNNNAM01"), {}, file),
              QStringLiteral("本社"));
    EXPECT_EQ(ReadIniValue(QStringLiteral("CnnSettings"), QStringLiteral("CnnStr01"), {}, file),
              QStringLiteral("#a=b;c"));
    EXPECT_EQ(ReadIniValue(QStringLiteral("Old"), QStringLiteral("Gone"), QStringLiteral("none"), file),
              QStringLiteral("none"));
    EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, 0);
    EXPECT_FALSE(WriteIniSection(QStringLiteral("S"), {}, dir + QStringLiteral("/missing/c.ini")));
}
