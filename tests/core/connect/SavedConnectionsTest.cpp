// Saved connections: the file, its numbering and limits, and where the
// passwords go (keyring references or the owner-only file).
#include "TestEnvironment.h"
#include "db/ConnectionSecrets.h"
#include "db/DbConnection.h"
#include "db/DefaultConnection.h"
#include "db/MdlAngou.h"
#include "db/SecretStore.h"
#include "db/clsCnnStg.h"
#include "shell/ClsAnzini.h"
#include "shell/MdlIniOpr.h"

#include <QCoreApplication>
#if __has_include(<QDBusConnection>)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
// This is defined only when the Qt D-Bus headers are found; the tests that start, stop or lock a
// keyring themselves skip without it.
#define ORVALIS_TEST_DBUS 1
#endif
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
// A MySQL ODBC string that carries its password twice, as Password and as Pwd. It is used to check
// that both are split out and that no part of the string reaches the file in clear.
const QString kMySql =
    QStringLiteral("Provider=MSDASQL.1;User ID=root;Persist Security Info=True;Password=s3cr"
                   "et;Driver={MySQL ODBC 3.51 Driver};Server=db1;Database=sales;Uid=root;Pwd=s3cret");

QString rawValue(const clsCnnStg &store, const char *key)
{
    return ReadIniValue(QStringLiteral("CnnSettings"), QLatin1String(key), QStringLiteral("<none>"),
                        store.iniFile());
}

// Unscrambles a stored value to get the connection string as it was saved. That string may hold a
// keyring reference in place of its passwords.
QString storedString(const clsCnnStg &store, const char *key)
{
    return ScrambleText(AngouMode::Unscramble, rawValue(store, key));
}

#ifdef ORVALIS_TEST_DBUS
// A Secret Service daemon started and stopped by the test itself, inside
// the test's own D-Bus session, unlocked with a throw-away password.
class KeyringDaemon
{
public:
    // Stopping in the destructor means a failed assertion does not leave a daemon running into the
    // next run of the same bus session.
    ~KeyringDaemon() { stop(); }
    // Returns false when the password file cannot be written, when the process does not start, or
    // when the secrets service does not appear on the session bus in time.
    bool start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        // The unlock password comes on standard input, read to its end.
        const QString password =
            test::freshFolder(QStringLiteral("keyring-password")) + QStringLiteral("/pw");
        QFile f(password);
        if (!f.open(QIODevice::WriteOnly) || f.write("test") != 4)
            return false;
        f.close();
        // The daemon reads the unlock password from standard input to its end, so the file holds
        // exactly the four bytes written above, with no newline.
        m_process.setStandardInputFile(password);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        // --foreground keeps the daemon as this QProcess's own child, so terminate() in stop
        // reaches it. --unlock takes the password from stdin, and --components=secrets starts only
        // the secrets part.
        m_process.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                 QStringLiteral("--components=secrets")});
        if (!m_process.waitForStarted())
            return false;
        return waitForService(true);
    }
    void stop()
    {
        // Returns at once when no daemon runs, so the destructor does nothing after an explicit
        // stop.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        // Waits up to 20 seconds for the process to exit, then for the service name to leave the
        // bus. A following start, or a keyring check, then sees the service gone.
        m_process.waitForFinished(20000);
        waitForService(false);
    }

private:
    // Polls the session bus every 100 ms, up to 200 times (about 20 seconds), until
    // org.freedesktop.secrets is registered (present true) or absent (false). A null bus interface
    // never matches, so the wait ends in false.
    static bool waitForService(bool present)
    {
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        for (int i = 0; i < 200; ++i) {
            if (bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value() == present)
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    QProcess m_process;
};
#endif

// Runs this test program again inside its own D-Bus session, once per
// filter, one after the other (a keyring daemon may be started in it); the
// runs share the folder $ORVALIS_KEYRING_SESSION_HOME.
void runInKeyringSession(const QStringList &childFilters, const char *childFlag)
{
    const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    // GTEST_SKIP here returns from this helper and marks the calling test skipped.
    if (runner.isEmpty() || daemon.isEmpty())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    // The children get HOME and the XDG data, config and runtime folders under a fresh folder, so
    // the keyring and files they create stay apart from the user's.
    const QString home = test::freshFolder(QStringLiteral("keyring-session-home"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(childFlag), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    // Dropping the inherited bus address makes the children use the bus that dbus-run-session
    // starts rather than the user's session bus.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // A session bus that starts no services itself: a stopped keyring stays
    // stopped.
    const QString config = home + QStringLiteral("/session.conf");
    {
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bus listens on a temporary socket, authenticates by EXTERNAL and allows all traffic.
        // It names no service directories, so it never starts a keyring daemon on demand when a
        // test asks for the secrets service.
        f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><keep_umask/><listen>unix:tmpdir=/tmp</listen>"
                "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                "</policy></busconfig>\n");
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The folder the child runs share: the first run saves there and the later runs read what it
    // left.
    env.insert(QStringLiteral("ORVALIS_KEYRING_SESSION_HOME"), home + QStringLiteral("/shared"));
    child.setProcessEnvironment(env);
    // The loop runs this binary ($self) once per remaining argument, used as a gtest filter. It
    // exits at the first failing run, so a later step never works on a broken state.
    const QString script =
        QStringLiteral("self=$1; shift; for f; do \"$self\" --gtest_filter=\"$f\" || exit 1; done");
    // After "--" comes the shell command. The extra "sh" fills $0, the program path becomes $1
    // (self), and each filter follows as a further argument.
    child.start(runner, QStringList{QStringLiteral("--config-file=") + config, QStringLiteral("--"),
                                    QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                                    QCoreApplication::applicationFilePath()} +
                            childFilters);
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    // Each child run must report exactly one passed test and nothing skipped. A filter that
    // matched no test, or a child built without D-Bus, therefore fails here.
    EXPECT_EQ(output.count(QStringLiteral("[  PASSED  ] 1 test.")), childFilters.size())
        << output.toStdString();
    EXPECT_FALSE(output.contains(QLatin1String("SKIPPED"))) << output.toStdString();
}
} // namespace

// Used by the long-string keyring test below.
QString longConnectionString(const QString &file, int length);
QString sqliteFile(const QString &path);

// A store whose folder has no file loads zero entries and lists none, instead of failing.
TEST(SavedConnections, MissingFileGivesEmptyList)
{
    clsCnnStg store(test::freshFolder(QStringLiteral("missing")));
    EXPECT_EQ(store.LoadIni(), 0);
    EXPECT_EQ(store.ListCount(), 0);
}

TEST(SavedConnections, DeletingTheSecondOfThreeRenumbersTheThird)
{
    const QString home = test::freshFolder(QStringLiteral("renumber"));
    clsCnnStg store(home);
    store.CnnLstSet(1, QStringLiteral("ACCESS"), QStringLiteral("一"), QStringLiteral("Data Source=a.db"));
    store.CnnLstSet(2, QStringLiteral("CSV"), QStringLiteral("二"), QStringLiteral("Data Source=/tmp"));
    store.CnnLstSet(3, QStringLiteral("MYSQL"), QStringLiteral("三"), kMySql);
    ASSERT_TRUE(store.SaveIni());
    // With no keyring given, the password stays in the file, and the store reports this.
    EXPECT_TRUE(store.passwordStoredInFile());

    clsCnnStg again(home);
    ASSERT_EQ(again.LoadIni(), 3);
    // Empty kind, name and string mark entry 2 as deleted. The slot still counts until SaveIni
    // compacts the numbering.
    again.CnnLstSet(2, {}, {}, {});
    EXPECT_EQ(again.ListCount(), 3); // deleted entries count until the save
    ASSERT_TRUE(again.SaveIni());
    // After the save, the third entry has moved to number 2 under its two-digit key, and key 03 is
    // gone from the file.
    EXPECT_EQ(rawValue(again, "CnnNam02"), QStringLiteral("三"));
    EXPECT_EQ(rawValue(again, "CnnKnd02"), QStringLiteral("MYSQL"));
    EXPECT_EQ(rawValue(again, "CnnNam03"), QStringLiteral("<none>"));

    // A fresh load confirms the compacted numbering and that the string comes back whole, password
    // included, from the file.
    clsCnnStg third(home);
    ASSERT_EQ(third.LoadIni(), 2);
    EXPECT_EQ(third.CnnStr(2), kMySql);
    // ChkExistList gives the 1-based number of the entry with that name, and 0 when there is none.
    EXPECT_EQ(third.ChkExistList(QStringLiteral("三")), 2);
}

TEST(SavedConnections, FileIsOwnerOnlyAndShowsNoStringInClear)
{
    clsCnnStg store(test::freshFolder(QStringLiteral("clear")));
    store.CnnLstSet(1, QStringLiteral("MYSQL"), QStringLiteral("Sales"), kMySql);
    ASSERT_TRUE(store.SaveIni());
    QFile f(store.iniFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Not the password, nor the words Password or Provider, nor the server part may appear in the
    // raw bytes. The scrambling therefore covers the whole value, not only the secret.
    for (const char *clear : {"s3cret", "Password", "Provider", "Server=db1"})
        EXPECT_FALSE(bytes.contains(clear)) << clear;
    // The file must have no group or other read or write bit set.
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST(SavedConnections, NamesMatchWithoutCaseAndOnlyNinetyNineAreRead)
{
    const QString home = test::freshFolder(QStringLiteral("limits"));
    clsCnnStg store(home);
    // One hundred entries are set, one more than a load reads back.
    for (int i = 1; i <= 100; ++i)
        store.CnnLstSet(i, QStringLiteral("CSV"), QStringLiteral("Conn%1").arg(i),
                        QStringLiteral("Data Source=/d%1").arg(i));
    // Names match without regard to case: CONN7 finds Conn7 at number 7, and an unknown name gives
    // 0.
    EXPECT_EQ(store.ChkExistList(QStringLiteral("CONN7")), 7);
    EXPECT_EQ(store.ChkExistList(QStringLiteral("nope")), 0);
    ASSERT_TRUE(store.SaveIni());
    // The save still writes entry 100, under a three-digit key, while the load below stops at 99.
    EXPECT_EQ(rawValue(store, "CnnNam100"), QStringLiteral("Conn100"));
    clsCnnStg again(home);
    EXPECT_EQ(again.LoadIni(), 99);
    EXPECT_EQ(again.CnnStr(99), QStringLiteral("Data Source=/d99"));
}

TEST(ConnectionSecrets, SplitAndJoinKeepTheTextExactly)
{
    struct Case {
        QString text;
        QStringList secrets;
    };
    // Quoted and braced values keep their quotes or braces as part of the secret, including a
    // doubled quote inside and a semicolon that would otherwise end the value. An empty Password=
    // gives no secret and no key reference.
    const QList<Case> cases = {
        {kMySql, {QStringLiteral("s3cret"), QStringLiteral("s3cret")}},
        {QStringLiteral("Provider=PostgreSQL;Data Source=h;User ID=u;Password=\"a;b\"\"c\""),
         {QStringLiteral("\"a;b\"\"c\"")}},
        {QStringLiteral("Driver={PostgreSQL Unicode};PWD={x;y}; Uid=u"), {QStringLiteral("{x;y}")}},
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=;Data Source=a.mdb;Password="), {}},
    };
    for (const Case &c : cases) {
        // K1 is the key that the split text refers to; referencedSecretKey reads it back from that
        // text.
        const SecretSplit split = splitSecrets(c.text, QStringLiteral("K1"));
        EXPECT_EQ(split.secrets, c.secrets) << c.text.toStdString();
        for (const QString &s : c.secrets)
            EXPECT_FALSE(split.text.contains(s)) << split.text.toStdString();
        EXPECT_EQ(referencedSecretKey(split.text), c.secrets.isEmpty() ? QString() : QStringLiteral("K1"));
        // Joining the secrets back must give the original text, character for character.
        EXPECT_EQ(joinSecrets(split.text, split.secrets), c.text);
    }
    // An unreadable keyring leaves the passwords empty, nothing else changes.
    const SecretSplit split = splitSecrets(kMySql, QStringLiteral("K2"));
    // Joining with no secrets empties each password value but keeps every other character,
    // including the Password= and Pwd= names.
    EXPECT_EQ(joinSecrets(split.text, {}), QString(kMySql).replace(QStringLiteral("s3cret"), QString()));
}

// The keyring path runs in a child process of this test inside its own
// D-Bus session with a freshly unlocked gnome-keyring-daemon.
TEST(SavedConnections, KeyringKeepsPasswordsOutOfTheFile)
{
    // The parent runs the keyring tests in a child run of this same binary. The child sees
    // ORVALIS_KEYRING_CHILD and skips this test, so it starts no further child.
    if (qEnvironmentVariableIsSet("ORVALIS_KEYRING_CHILD"))
        GTEST_SKIP() << "runs in the parent only";
    const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (runner.isEmpty() || daemon.isEmpty())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    const QString home = test::freshFolder(QStringLiteral("keyring-home"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVALIS_KEYRING_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The daemon is started unlocked with a throw-away password; it leaves
    // with the session bus.
    const QString script =
        QStringLiteral("printf 'test' | \"$1\" --unlock --components=secrets >/dev/null || exit 90; "
                       "exec \"$2\" --gtest_filter='KeyringChild.*'");
    child.start(runner, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                         QStringLiteral("sh"), daemon, QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAll());
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    // All four KeyringChild tests must pass in the child; skipped tests do not count toward the
    // four.
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 4 tests"))) << output.toStdString();
}

TEST(KeyringChild, PasswordsGoToTheKeyringAndComeBack)
{
    if (!qEnvironmentVariableIsSet("ORVALIS_KEYRING_CHILD"))
        GTEST_SKIP() << "runs inside the keyring session only";
    auto keyring = makeSystemKeyring();
    ASSERT_TRUE(keyring->available());
    const QString home = test::freshFolder(QStringLiteral("keyring"));
    clsCnnStg store(home, keyring.get());
    store.CnnLstSet(1, QStringLiteral("MYSQL"), QStringLiteral("Sales"), kMySql);
    store.CnnLstSet(2, QStringLiteral("CSV"), QStringLiteral("Files"), QStringLiteral("Data Source=/tmp"));
    ASSERT_TRUE(store.SaveIni());
    // With a working keyring, the store reports that no password was left in the file.
    EXPECT_FALSE(store.passwordStoredInFile());
    const QString stored = storedString(store, "CnnStr01");
    EXPECT_FALSE(stored.contains(QLatin1String("s3cret"))) << stored.toStdString();
    // The saved string must carry a reference whose key exists in the keyring. The entry without a
    // password is stored exactly as given.
    const QString key = referencedSecretKey(stored);
    ASSERT_FALSE(key.isEmpty()) << stored.toStdString();
    EXPECT_TRUE(keyring->read(key).has_value());
    EXPECT_EQ(storedString(store, "CnnStr02"), QStringLiteral("Data Source=/tmp"));

    clsCnnStg again(home, keyring.get());
    ASSERT_EQ(again.LoadIni(), 2);
    EXPECT_EQ(again.CnnStr(1), kMySql);
    // Saving again keeps one keyring entry per connection.
    ASSERT_TRUE(again.SaveIni());
    // A second save reuses the same key instead of writing a new keyring entry.
    EXPECT_EQ(referencedSecretKey(storedString(again, "CnnStr01")), key);

    // Without the keyring the file still loads, with empty passwords.
    clsCnnStg noKeyring(home);
    ASSERT_EQ(noKeyring.LoadIni(), 2);
    // The passwords come back empty, but the string from the provider onward is intact.
    EXPECT_FALSE(noKeyring.CnnStr(1).contains(QLatin1String("s3cret")));
    EXPECT_TRUE(noKeyring.CnnStr(1).startsWith(QLatin1String("Provider=MSDASQL.1;User ID=root;")));
}

TEST(KeyringChild, DeletedConnectionTakesItsKeyringEntry)
{
    if (!qEnvironmentVariableIsSet("ORVALIS_KEYRING_CHILD"))
        GTEST_SKIP() << "runs inside the keyring session only";
    auto keyring = makeSystemKeyring();
    ASSERT_TRUE(keyring->available());
    const QString home = test::freshFolder(QStringLiteral("keyring-delete"));
    clsCnnStg store(home, keyring.get());
    store.CnnLstSet(1, QStringLiteral("MYSQL"), QStringLiteral("Sales"), kMySql);
    ASSERT_TRUE(store.SaveIni());
    const QString key = referencedSecretKey(storedString(store, "CnnStr01"));
    ASSERT_TRUE(keyring->read(key).has_value());

    clsCnnStg again(home, keyring.get());
    ASSERT_EQ(again.LoadIni(), 1);
    // Deleting the connection and saving removes its keyring entry, so reading the old key finds
    // nothing.
    again.CnnLstSet(1, {}, {}, {});
    ASSERT_TRUE(again.SaveIni());
    EXPECT_FALSE(keyring->read(key).has_value());
}

TEST(KeyringChild, DefaultConnectionPasswordGoesToTheKeyring)
{
    if (!qEnvironmentVariableIsSet("ORVALIS_KEYRING_CHILD"))
        GTEST_SKIP() << "runs inside the keyring session only";
    auto keyring = makeSystemKeyring();
    ASSERT_TRUE(keyring->available());
    const QString home = test::freshFolder(QStringLiteral("keyring-default"));
    ClsAnzini settings(home);
    bool passwordInFile = true;
    // The last argument reports whether the password had to stay in the file; with the keyring it
    // must come back false.
    ASSERT_TRUE(saveDefaultConnection(settings, keyring.get(), kMySql, true, nullptr, &passwordInFile));
    EXPECT_FALSE(passwordInFile);
    // The default connection is kept scrambled under CNN/DEFCNNSTRINGS in the settings file.
    // Unscrambled, it must hold a keyring reference instead of the password.
    const QString stored = ScrambleText(
        AngouMode::Unscramble,
        ReadIniValue(QStringLiteral("CNN"), QStringLiteral("DEFCNNSTRINGS"), {}, settings.iniFile()));
    EXPECT_FALSE(stored.contains(QLatin1String("s3cret"))) << stored.toStdString();
    EXPECT_FALSE(referencedSecretKey(stored).isEmpty());

    ClsAnzini again(home);
    again.Load(true);
    // Loading the settings, then the default connection, fills DefCnnStrings back in with the
    // password read from the keyring.
    loadDefaultConnection(again, keyring.get());
    EXPECT_EQ(again.DefCnnStrings, kMySql);
}

TEST(KeyringChild, TwoThousandCharacterStringsComeBackThroughTheKeyring)
{
    if (!qEnvironmentVariableIsSet("ORVALIS_KEYRING_CHILD"))
        GTEST_SKIP() << "runs inside the keyring session only";
    auto keyring = makeSystemKeyring();
    ASSERT_TRUE(keyring->available());
    const QString home = test::freshFolder(QStringLiteral("keyring-long"));
    // A 2000-character string naming a real SQLite file. It is saved both as the default
    // connection and as a saved entry, and must come back whole from both.
    const QString text = longConnectionString(sqliteFile(home + QStringLiteral("/a.db")), 2000);
    {
        ClsAnzini settings(home);
        ASSERT_TRUE(saveDefaultConnection(settings, keyring.get(), text, true));
        clsCnnStg saved(home, keyring.get());
        saved.CnnLstSet(1, QStringLiteral("OTHERS"), QStringLiteral("長い"), text);
        ASSERT_TRUE(saved.SaveIni());
        EXPECT_FALSE(saved.passwordStoredInFile());
    }
    ClsAnzini settings(home);
    settings.Load(true);
    loadDefaultConnection(settings, keyring.get());
    EXPECT_EQ(settings.DefCnnStrings, text);
    clsCnnStg saved(home, keyring.get());
    ASSERT_EQ(saved.LoadIni(), 1);
    EXPECT_EQ(saved.CnnStr(1), text);
    // No secret reference was left unresolved by the load.
    EXPECT_EQ(saved.unreadSecretCount(), 0);
    DbConnection connection(saved.CnnStr(1));
    // Opening the connection shows that the long string still works as a connection string, not
    // only that the text matches.
    EXPECT_TRUE(connection.open()) << connection.lastError().description.toStdString();
}

// The keyring is there when the connections are saved, gone when they are
// loaded and saved again (one deleted, one added), and back afterwards:
// no password is lost and the deleted entry takes no other's.
TEST(SavedConnections, KeyringThatGoesAwayCostsNoPassword)
{
    // Inside the child runs this test skips, so a child does not start yet another session.
    if (qEnvironmentVariableIsSet("ORVALIS_KEYRING_LOSS_CHILD"))
        GTEST_SKIP() << "runs in the parent only";
    // A program run that saves while the keyring is away, then a later run
    // with the keyring back.
    runInKeyringSession({QStringLiteral("KeyringLossChild.SavedWhileTheKeyringIsAway"),
                         QStringLiteral("KeyringLossChild.SavedWhileTheKeyringIsLocked"),
                         QStringLiteral("KeyringLossChild.EverythingIsThereWhenItIsBack")},
                        "ORVALIS_KEYRING_LOSS_CHILD");
}

namespace
{
// The second saved connection and the default connection each have a password of their own, so a
// lost or swapped secret shows up.
const QString kLossB = QStringLiteral("Provider=PostgreSQL;Data Source=db2;User ID=u;Password=zwei-2");
const QString kLossDefault = QStringLiteral("Provider=PostgreSQL;Data Source=db3;User ID=u;Password=drei-3");
} // namespace

TEST(KeyringLossChild, SavedWhileTheKeyringIsAway)
{
    if (!qEnvironmentVariableIsSet("ORVALIS_KEYRING_LOSS_CHILD"))
        GTEST_SKIP() << "runs inside the keyring session only";
#ifndef ORVALIS_TEST_DBUS
    GTEST_SKIP() << "built without D-Bus";
#else
    // The shared folder from runInKeyringSession, so the later child runs find what this run
    // saved.
    const QString home = qEnvironmentVariable("ORVALIS_KEYRING_SESSION_HOME");
    ASSERT_TRUE(QDir().mkpath(home));
    KeyringDaemon daemon;
    ASSERT_TRUE(daemon.start());
    {
        auto keyring = makeSystemKeyring();
        ASSERT_TRUE(keyring->available());
        clsCnnStg saved(home, keyring.get());
        saved.CnnLstSet(1, QStringLiteral("MYSQL"), QStringLiteral("A"), kMySql);
        saved.CnnLstSet(2, QStringLiteral("POSTGRES"), QStringLiteral("B"), kLossB);
        ASSERT_TRUE(saved.SaveIni());
        ClsAnzini settings(home);
        bool passwordInFile = true;
        ASSERT_TRUE(
            saveDefaultConnection(settings, keyring.get(), kLossDefault, true, nullptr, &passwordInFile));
        EXPECT_FALSE(passwordInFile);
    }
    daemon.stop();
    // After the daemon stops, a new keyring object must report itself unavailable, since the bus
    // starts no replacement.
    auto gone = makeSystemKeyring();
    ASSERT_FALSE(gone->available());
    clsCnnStg saved(home, gone.get());
    ASSERT_EQ(saved.LoadIni(), 2);
    // Both password-bearing entries, A and B, now hold references that cannot be read.
    EXPECT_EQ(saved.unreadSecretCount(), 2);
    EXPECT_FALSE(saved.CnnStr(1).contains(QLatin1String("tiger")));
    // One deleted, one added; the remaining entry's password must survive.
    saved.CnnLstSet(2, {}, {}, {});
    saved.CnnLstSet(3, QStringLiteral("CSV"), QStringLiteral("C"), QStringLiteral("Data Source=/c"));
    ASSERT_TRUE(saved.SaveIni()) << saved.lastError().toStdString();
    ClsAnzini settings(home);
    settings.Load(true);
    loadDefaultConnection(settings, gone.get());
    // With the keyring gone, the default connection reports SecretUnread.
    EXPECT_EQ(settings.defaultConnectionState(), DefaultConnectionState::SecretUnread);
    // Options are changed and saved while the default connection's secret is unread. The third run
    // checks that this option stayed false and that the default connection comes back whole.
    settings.PmsRptCrt = false;
    ASSERT_TRUE(settings.SaveOptions());
#endif
}

// The keyring answers but is locked (and no one can unlock it here): the
// passwords cannot be read, and a save keeps their references.
TEST(KeyringLossChild, SavedWhileTheKeyringIsLocked)
{
    if (!qEnvironmentVariableIsSet("ORVALIS_KEYRING_LOSS_CHILD"))
        GTEST_SKIP() << "runs inside the keyring session only";
#ifndef ORVALIS_TEST_DBUS
    GTEST_SKIP() << "built without D-Bus";
#else
    const QString home = qEnvironmentVariable("ORVALIS_KEYRING_SESSION_HOME");
    KeyringDaemon daemon;
    ASSERT_TRUE(daemon.start());
    // Registers the list-of-paths type so the Lock call can marshal its argument.
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    QDBusInterface service(QStringLiteral("org.freedesktop.secrets"),
                           QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"));
    // Locks the login collection through the Secret Service Lock method, so the service answers
    // but cannot hand out secrets.
    const QDBusMessage locked =
        service.call(QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(
                                                 "/org/freedesktop/secrets/collection/login")}));
    ASSERT_NE(locked.type(), QDBusMessage::ErrorMessage) << locked.errorMessage().toStdString();
    auto keyring = makeSystemKeyring();
    ASSERT_TRUE(keyring->available());
    // The raw CnnStr01 as written by the first run, read without a keyring, for comparison after
    // the save below.
    const QString before = rawValue(clsCnnStg(home), "CnnStr01");
    clsCnnStg saved(home, keyring.get());
    ASSERT_EQ(saved.LoadIni(), 2);
    // Only one entry is unread now: B was deleted in the first run and C has no password.
    EXPECT_EQ(saved.unreadSecretCount(), 1);
    EXPECT_FALSE(saved.CnnStr(1).contains(QLatin1String("tiger")));
    ASSERT_TRUE(saved.SaveIni()) << saved.lastError().toStdString();
    // A save while the keyring is locked writes A's reference unchanged.
    EXPECT_EQ(rawValue(saved, "CnnStr01"), before);
    ClsAnzini settings(home);
    settings.Load(true);
    loadDefaultConnection(settings, keyring.get());
    EXPECT_EQ(settings.defaultConnectionState(), DefaultConnectionState::SecretUnread);
#endif
}

TEST(KeyringLossChild, EverythingIsThereWhenItIsBack)
{
    if (!qEnvironmentVariableIsSet("ORVALIS_KEYRING_LOSS_CHILD"))
        GTEST_SKIP() << "runs inside the keyring session only";
#ifndef ORVALIS_TEST_DBUS
    GTEST_SKIP() << "built without D-Bus";
#else
    const QString home = qEnvironmentVariable("ORVALIS_KEYRING_SESSION_HOME");
    KeyringDaemon daemon;
    ASSERT_TRUE(daemon.start());
    auto keyring = makeSystemKeyring();
    ASSERT_TRUE(keyring->available());
    clsCnnStg saved(home, keyring.get());
    ASSERT_EQ(saved.LoadIni(), 2);
    // A and C remain, with C moved to number 2. A's password comes back whole from the keyring
    // after both earlier saves.
    EXPECT_EQ(saved.CnnNam(1), QStringLiteral("A"));
    EXPECT_EQ(saved.CnnStr(1), kMySql);
    EXPECT_EQ(saved.CnnStr(2), QStringLiteral("Data Source=/c"));
    EXPECT_EQ(saved.unreadSecretCount(), 0);
    ClsAnzini settings(home);
    settings.Load(true);
    loadDefaultConnection(settings, keyring.get());
    EXPECT_EQ(settings.defaultConnectionState(), DefaultConnectionState::Ok);
    EXPECT_EQ(settings.DefCnnStrings, kLossDefault);
    // The option saved in the first run while the keyring was away is still false.
    EXPECT_FALSE(settings.PmsRptCrt);
#endif
}

TEST(SavedConnections, DefaultConnectionWithoutKeyringStaysWholeInTheFile)
{
    const QString home = test::freshFolder(QStringLiteral("default-file"));
    ClsAnzini settings(home);
    bool passwordInFile = false;
    // With no keyring, the whole string, password included, goes into the settings file, and the
    // flag says so.
    ASSERT_TRUE(saveDefaultConnection(settings, nullptr, kMySql, true, nullptr, &passwordInFile));
    EXPECT_TRUE(passwordInFile);
    ClsAnzini again(home);
    again.Load(true);
    loadDefaultConnection(again, nullptr);
    EXPECT_EQ(again.DefCnnStrings, kMySql);
}
