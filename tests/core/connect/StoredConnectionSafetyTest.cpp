// Saved connections and the default connection never lose what they hold:
// long strings come back whole, entries whose keyring password could not
// be read keep their stored text through later saves, and a file that
// cannot be read is never replaced.
#include "TestEnvironment.h"
#include "db/ConnectionSecrets.h"
#include "db/DbConnection.h"
#include "db/DefaultConnection.h"
#include "db/MdlAngou.h"
#include "db/clsCnnStg.h"
#include "shell/ClsAnzini.h"
#include "shell/MdlIniOpr.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
QString rawValue(const QString &file, const QString &key)
{
    return ReadIniValue(QStringLiteral("CnnSettings"), key, QStringLiteral("<none>"), file, 0);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A SQLite file with one table (shared with the keyring tests).
QString sqliteFile(const QString &path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mk"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery(db).exec(QStringLiteral("create table t(a integer)"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mk"));
    return path;
}

// A connection string of `length` characters whose password makes up the
// bulk, so that the keyring path moves most of it out of the file.
QString longConnectionString(const QString &file, int length)
{
    const QString head = QStringLiteral("Provider=SQLite;Data Source=") + file + QStringLiteral(";Password=");
    QString password;
    for (int i = 0; head.size() + password.size() < length; ++i)
        password += QChar(u"aZ9-_.日本~!"[i % 11]);
    return head + password;
}

TEST(StoredStrings, TwoThousandCharactersSurviveSaveRestartAndConnect)
{
    const QString home = test::freshFolder(QStringLiteral("long-strings"));
    const QString text = longConnectionString(sqliteFile(home + QStringLiteral("/a.db")), 2000);
    ASSERT_EQ(text.size(), 2000);
    {
        ClsAnzini settings(home);
        ASSERT_TRUE(saveDefaultConnection(settings, nullptr, text, true));
        clsCnnStg saved(home);
        saved.CnnLstSet(1, QStringLiteral("OTHERS"), QStringLiteral("長い"), text);
        ASSERT_TRUE(saved.SaveIni());
    }
    // As after a restart: fresh objects read the files.
    ClsAnzini settings(home);
    settings.Load(true);
    loadDefaultConnection(settings, nullptr);
    EXPECT_EQ(settings.defaultConnectionState(), DefaultConnectionState::Ok);
    EXPECT_EQ(settings.DefCnnStrings, text);
    clsCnnStg saved(home);
    ASSERT_EQ(saved.LoadIni(), 1);
    EXPECT_EQ(saved.CnnStr(1), text);
    // Saving again writes back what was read, not a cut copy.
    ASSERT_TRUE(saved.SaveIni());
    clsCnnStg third(home);
    ASSERT_EQ(third.LoadIni(), 1);
    EXPECT_EQ(third.CnnStr(1), text);
    DbConnection connection(settings.DefCnnStrings);
    EXPECT_TRUE(connection.open()) << connection.lastError().description.toStdString();
}

TEST(StoredStrings, EntriesWhosePasswordCouldNotBeReadKeepTheirStoredText)
{
    const QString home = test::freshFolder(QStringLiteral("unread-secrets"));
    const QString withRef1 =
        QStringLiteral("Provider=PostgreSQL;Data Source=db1;User ID=u;Password={orvalis-keyring:CnnStg-a#0}");
    const QString withRef3 =
        QStringLiteral("Provider=PostgreSQL;Data Source=db3;User ID=u;Password={orvalis-keyring:CnnStg-c#0}");
    const QString file = clsCnnStg(home).iniFile();
    ASSERT_TRUE(WriteIniSection(
        QStringLiteral("CnnSettings"),
        {{QStringLiteral("CnnNam01"), QStringLiteral("一")},
         {QStringLiteral("CnnStr01"), ScrambleText(AngouMode::Scramble, withRef1)},
         {QStringLiteral("CnnKnd01"), QStringLiteral("POSTGRES")},
         {QStringLiteral("CnnNam02"), QStringLiteral("二")},
         {QStringLiteral("CnnStr02"), ScrambleText(AngouMode::Scramble, QStringLiteral("Data Source=/b.db"))},
         {QStringLiteral("CnnKnd02"), QStringLiteral("OTHERS")},
         {QStringLiteral("CnnNam03"), QStringLiteral("三")},
         {QStringLiteral("CnnStr03"), ScrambleText(AngouMode::Scramble, withRef3)},
         {QStringLiteral("CnnKnd03"), QStringLiteral("POSTGRES")},
         {QStringLiteral("CnnNam04"), QStringLiteral("壊")},
         {QStringLiteral("CnnStr04"), QStringLiteral("$not-scrambled")},
         {QStringLiteral("CnnKnd04"), QStringLiteral("OTHERS")}},
        file));
    const QString raw1 = rawValue(file, QStringLiteral("CnnStr01"));
    const QString raw3 = rawValue(file, QStringLiteral("CnnStr03"));

    // No keyring at all: the references cannot be resolved.
    clsCnnStg saved(home);
    ASSERT_EQ(saved.LoadIni(), 4);
    EXPECT_EQ(saved.unreadSecretCount(), 3);
    EXPECT_FALSE(saved.CnnStr(1).contains(QLatin1String("orvalis-keyring")));
    // Deleting one entry and adding another rewrites the file; the others
    // keep their stored text exactly.
    saved.CnnLstSet(2, {}, {}, {});
    saved.CnnLstSet(5, QStringLiteral("OTHERS"), QStringLiteral("新"), QStringLiteral("Data Source=/n.db"));
    ASSERT_TRUE(saved.SaveIni()) << saved.lastError().toStdString();
    EXPECT_EQ(rawValue(file, QStringLiteral("CnnStr01")), raw1);
    EXPECT_EQ(rawValue(file, QStringLiteral("CnnStr02")), raw3);
    EXPECT_EQ(rawValue(file, QStringLiteral("CnnStr03")), QStringLiteral("$not-scrambled"));
    EXPECT_EQ(rawValue(file, QStringLiteral("CnnNam04")), QStringLiteral("新"));

    // An entry the user changes is written as changed.
    clsCnnStg again(home);
    ASSERT_EQ(again.LoadIni(), 4);
    const QString typed = QStringLiteral("Provider=PostgreSQL;Data Source=db1;User ID=u;Password=neu");
    again.CnnLstSet(1, QStringLiteral("POSTGRES"), QStringLiteral("一"), typed);
    ASSERT_TRUE(again.SaveIni());
    clsCnnStg third(home);
    ASSERT_EQ(third.LoadIni(), 4);
    EXPECT_EQ(third.CnnStr(1), typed);
    EXPECT_FALSE(third.secretUnread(1));
    EXPECT_EQ(rawValue(file, QStringLiteral("CnnStr02")), raw3);
}

TEST(StoredStrings, UnreadableConnectionsFileIsNeverReplaced)
{
    const QString home = test::freshFolder(QStringLiteral("cnn-unreadable"));
    clsCnnStg saved(home);
    {
        QFile f(saved.iniFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[CnnSettings]\nCnnNam01=\xff\xfe\n");
    }
    const QByteArray before = bytesOf(saved.iniFile());
    EXPECT_EQ(saved.LoadIni(), 0);
    EXPECT_FALSE(saved.loadProblem().isEmpty());
    saved.CnnLstSet(1, QStringLiteral("CSV"), QStringLiteral("x"), QStringLiteral("Data Source=/tmp"));
    EXPECT_FALSE(saved.SaveIni());
    EXPECT_FALSE(saved.lastError().isEmpty());
    EXPECT_EQ(bytesOf(saved.iniFile()), before);
}

TEST(StoredStrings, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    // A home below a plain file: no temporary file can be made there.
    const QString base = test::freshFolder(QStringLiteral("cnn-nowrite"));
    {
        QFile f(base + QStringLiteral("/file"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    clsCnnStg saved(base + QStringLiteral("/file/home"));
    EXPECT_EQ(saved.LoadIni(), 0);
    saved.CnnLstSet(1, QStringLiteral("CSV"), QStringLiteral("x"), QStringLiteral("Data Source=/tmp"));
    EXPECT_FALSE(saved.SaveIni());
    EXPECT_FALSE(saved.lastError().isEmpty());
    ClsAnzini settings(base + QStringLiteral("/file/home"));
    QString error;
    EXPECT_FALSE(settings.SaveOptions(&error));
    EXPECT_FALSE(error.isEmpty());
}
