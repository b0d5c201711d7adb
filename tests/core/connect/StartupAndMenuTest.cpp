// The rule of the automatic connection, the server names of the server
// chooser, the driver templates and the report menu's file search.
#include "TestEnvironment.h"
#include "db/AutoConnectRule.h"
#include "db/DefaultConnection.h"
#include "db/DriverTemplates.h"
#include "db/KnownHosts.h"
#include "db/MdlAngou.h"
#include "menu/CFindFile.h"
#include "menu/ReportMenuList.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace orvalis;

// Each row pairs a connection string and the auto-connect flag with whether the connection dialog
// must be shown. The table expects asking when the flag is "0" or empty, when the string is empty,
// and for a Jet string whose Data Source is blank or absent, even in lower case. A string that has
// a Data Source together with the flag "1" connects without asking.
TEST(AutoConnectRule, AsksWhenOffEmptyOrAFileWithoutDataSource)
{
    struct Case {
        const char *string;
        const char *autoFlag;
        bool ask;
    };
    const Case cases[] = {
        {"Provider=SQLite;Data Source=/a.db", "1", false},
        {"Provider=SQLite;Data Source=/a.db", "0", true},
        {"", "1", true},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x.mdb", "1", false},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=;User ID=", "1", true},
        {"provider=microsoft.jet.oledb.4.0;user id=a", "1", true},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x.mdb", "", true},
    };
    // The string and the flag are streamed after each failing check, so a failure names its row
    // even though all rows run in one test.
    for (const Case &c : cases)
        EXPECT_EQ(MustAskForConnection(QString::fromUtf8(c.string), flagOn(QString::fromUtf8(c.autoFlag))),
                  c.ask)
            << c.string << " / " << c.autoFlag;
}

// Each row writes its settings file, loads it and the default connection, then asks the demo rule.
// Only first start, where no file exists, expects the demo. A scrambled default, a damaged one and
// a file with undecodable bytes all count as configured.
TEST(AutoConnectRule, DemoOnlyWhenNoDefaultIsConfigured)
{
    const struct {
        const char *label;
        QByteArray file; // "Orvalis.ini"; empty: none
        bool demo;
    } cases[] = {
        {"first start", {}, true},
        {"a default",
         "[CNN]\nDEFCNNSTRINGS=" +
             ScrambleText(AngouMode::Scramble, QStringLiteral("Data Source=/a.db")).toUtf8() + "\n",
         false},
        {"a damaged default", "[CNN]\nDEFCNNSTRINGS=$damaged\n", false},
        {"a settings file that cannot be read", "[CNN]\nX=\xff\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each row builds its own settings object, so no loaded state carries over from the
        // previous case.
        ClsAnzini settings(test::freshFolder(QStringLiteral("demo-rule")));
        // An empty byte array marks the first-start case, where no file is written at all.
        if (!c.file.isEmpty()) {
            QFile f(settings.iniFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        // The steps follow startup order: settings are loaded, then the default connection is
        // read, and only then is DemoIsTheDefault asked about DefCnnStrings.
        settings.Load(true);
        loadDefaultConnection(settings, nullptr);
        EXPECT_EQ(DemoIsTheDefault(settings, settings.DefCnnStrings), c.demo);
    }
}

// Expects hosts-file names first, in file order, without the address field, full-line or trailing
// comments, or blank lines. Then come saved servers with anything after a comma or colon cut off,
// so "sql9,1433" gives "sql9" and "pg:5432" gives "pg". "DB1" is dropped as a repeat of "db1"
// regardless of case, and the socket path and the empty entry add nothing.
TEST(KnownHosts, LocalhostHostsFileThenSavedServersEachOnce)
{
    const QString hosts = QStringLiteral("127.0.0.1\tlocalhost\n"
                                         "# 10.0.0.9 commented\n"
                                         "10.0.0.5  db1 db1.example   # main database\n"
                                         "::1 ip6-localhost\n"
                                         "\n");
    const QStringList names =
        knownHostNames(hosts, {QStringLiteral("DB1"), QStringLiteral("sql9,1433"), QStringLiteral("pg:5432"),
                               QStringLiteral("/var/run/postgresql"), QString()});
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("localhost"), QStringLiteral("db1"), QStringLiteral("db1.example"),
                           QStringLiteral("ip6-localhost"), QStringLiteral("sql9"), QStringLiteral("pg")}));
}

// Expects one template per recognised Qt driver in the order given, with QODBC adding no entry of
// its own. Then comes one "ODBC: name" entry per ODBC driver, whose text starts with
// Driver={name};. Three Qt drivers and one ODBC driver therefore give three entries.
TEST(DriverTemplates, QtDriversThenOdbcDriversWithTheirTemplates)
{
    const QList<DriverTemplate> list =
        driverTemplates({QStringLiteral("QSQLITE"), QStringLiteral("QPSQL"), QStringLiteral("QODBC")},
                        {QStringLiteral("FreeTDS")});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].text, QStringLiteral("Provider=SQLite;Data Source="));
    EXPECT_TRUE(list[1].text.startsWith(QLatin1String("Provider=PostgreSQL;")));
    EXPECT_EQ(list[2].caption, QStringLiteral("ODBC: FreeTDS"));
    EXPECT_TRUE(list[2].text.startsWith(QLatin1String("Driver={FreeTDS};")));
    // Without the ODBC plug-in the ODBC drivers cannot be used.
    EXPECT_EQ(driverTemplates({QStringLiteral("QSQLITE")}, {QStringLiteral("FreeTDS")}).size(), 1);
}

namespace
{
// Opening for writing creates an empty file or truncates an existing one. ASSERT_TRUE inside a
// void helper ends only this helper, so the calling test carries on after a failure.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}
} // namespace

// Expects a folder's .azd files first, matched in any case, including hidden ones. Each file's
// text is a leading space plus the name without its extension, and readme.txt and x.azd.bak are
// skipped. Then each subfolder appears with an empty file name, its parent's path and a level of
// depth plus one, followed by its contents before the next folder. Folder a is empty, so b, mid, c
// and deep follow it.
TEST(ReportMenuList, FilesThenEachSubfolderDepthFirstWithLevels)
{
    const QString root = test::freshFolder(QStringLiteral("menu-order"));
    QDir(root).mkpath(QStringLiteral("b/c"));
    QDir(root).mkpath(QStringLiteral("a"));
    for (const char *f :
         {"z.azd", "SALES.AZD", ".hidden.azd", "readme.txt", "b/c/deep.aZd", "b/mid.azd", "a/x.azd.bak"})
        touch(root + QLatin1Char('/') + QLatin1String(f));
    // The owner-only read permission still lets " z" appear, so listing does not need write
    // access.
    QFile(root + QStringLiteral("/z.azd")).setPermissions(QFile::ReadOwner); // read-only counts too
    QStringList seen;
    // Each entry is flattened to text, file name, path relative to the root and level, so the
    // whole order is checked in one comparison.
    for (const ReportMenuEntry &e : listReportMenu(root)) {
        const QString where = e.path.mid(root.size());
        seen << QStringLiteral("%1|%2|%3|%4").arg(e.text, e.fileName, where).arg(e.level);
    }
    EXPECT_EQ(seen,
              (QStringList{QStringLiteral(" .hidden|.hidden.azd|/|0"), QStringLiteral(" SALES|SALES.AZD|/|0"),
                           QStringLiteral(" z|z.azd|/|0"), QStringLiteral(" a||/|2"),
                           QStringLiteral(" b||/|2"), QStringLiteral(" mid|mid.azd|/b/|0"),
                           QStringLiteral(" c||/b/|3"), QStringLiteral(" deep|deep.aZd|/b/c/|0")}));
}

TEST(ReportMenuList, StopsAtTheLimitAndAMissingFolderListsNothing)
{
    const QString root = test::freshFolder(QStringLiteral("menu-limit"));
    for (int i = 0; i < 1005; ++i)
        touch(root + QStringLiteral("/r%1.azd").arg(i));
    bool limit = false;
    // The limit flag is passed by pointer and set by the call.
    EXPECT_EQ(listReportMenu(root, &limit).size(), kReportMenuLimit);
    EXPECT_TRUE(limit);
    // Removing r0 and r999 through r1004 leaves 1005 - 7 = 998 files. The same flag variable must
    // then come back false, so the call resets it rather than leaving it true from the first run.
    QFile::remove(root + QStringLiteral("/r0.azd"));
    for (int i = 999; i < 1005; ++i)
        QFile::remove(root + QStringLiteral("/r%1.azd").arg(i));
    EXPECT_EQ(listReportMenu(root, &limit).size(), 998);
    EXPECT_FALSE(limit);
    // A folder that does not exist yields an empty list rather than an error.
    EXPECT_TRUE(listReportMenu(root + QStringLiteral("/none"), &limit).isEmpty());
}

// The events list records callback order. StrSearching fires once at the start, then NowSearching
// fires for the subfolder "sub" and for a.azd. Setting cancel on a.azd stops the search before
// b.azd in the same folder, yet EndSearching still fires.
TEST(CFindFile, CancelEndsTheWholeSearchAndEndIsStillReported)
{
    const QString root = test::freshFolder(QStringLiteral("find-cancel"));
    QDir(root).mkpath(QStringLiteral("sub"));
    touch(root + QStringLiteral("/sub/a.azd"));
    touch(root + QStringLiteral("/sub/b.azd"));
    CFindFile find;
    find.SearchFolder = root + QLatin1Char('/');
    find.SearchKind = QStringLiteral(".azd");
    find.SearchSubFlg = true;
    QStringList events;
    find.StrSearching = [&] { events << QStringLiteral("start"); };
    // cancel arrives by reference; setting it true inside this callback is what ends the whole
    // search.
    find.NowSearching = [&](const QString &, const QString &name, bool, bool &cancel) {
        events << name;
        cancel = name == QLatin1String("a.azd");
    };
    find.EndSearching = [&] { events << QStringLiteral("end"); };
    find.Find();
    EXPECT_EQ(events, (QStringList{QStringLiteral("start"), QStringLiteral("sub"), QStringLiteral("a.azd"),
                                   QStringLiteral("end")}));
}
