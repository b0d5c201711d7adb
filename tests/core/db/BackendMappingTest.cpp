// Which back end each connection string reaches, for the sources that cannot
// run here (SQL Server, Oracle) as well as the others.
#include "TestPrinters.h"

#include "TestEnvironment.h"
#include "db/DbConnection.h"
#include "db/LoadedFileBackend.h"
#include "db/NativeBackend.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
// Builds a back end from the string and returns its native target. When the back end is null or
// not native, the check records the string and the error text, and a default Target is returned so
// the test's later checks still run.
NativeBackend::Target nativeTarget(const QString &connectionString)
{
    DbError error;
    auto backend = makeBackend(connectionString, error);
    auto *native = dynamic_cast<NativeBackend *>(backend.get());
    EXPECT_NE(native, nullptr) << connectionString.toStdString() << " " << error.description.toStdString();
    return native ? native->target() : NativeBackend::Target{};
}
} // namespace

TEST(BackendMapping, ServerStringsReachTheirDrivers)
{
    // A SQLOLEDB string maps to QODBC through FreeTDS. The comma in Data Source splits host and
    // port, the quoted password containing a semicolon is braced as {p;x}, and Initial Catalog
    // becomes both Database and defaultDatabase.
    auto t = nativeTarget(
        QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Persist Security Info=True;Password=\"p;x\";"
                       "Initial Catalog=販売;Data Source=db.example,1500"));
    EXPECT_EQ(t.driver, QStringLiteral("QODBC"));
    EXPECT_EQ(t.flavor, SqlFlavor::SqlServer);
    EXPECT_EQ(t.databaseName,
              QStringLiteral("Driver={FreeTDS};Server=db.example;Port=1500;Database=販売;Uid=sa;"
                             "Pwd={p;x};TDS_Version=7.4;ClientCharset=UTF-8;"));
    EXPECT_EQ(t.defaultDatabase, QStringLiteral("販売"));

    // For PostgreSQL, the part after the colon becomes the port, so a socket path containing a
    // space stays whole as the host: "/run/pg sock" with port 5433.
    t = nativeTarget(QStringLiteral("Provider=PostgreSQL;Data Source=/run/pg sock:5433;Initial Catalog=売上;"
                                    "User ID=u;Password=w"));
    EXPECT_EQ(t.driver, QStringLiteral("QPSQL"));
    EXPECT_EQ(t.host, QStringLiteral("/run/pg sock"));
    EXPECT_EQ(t.port, 5433);
    EXPECT_EQ(t.databaseName, QStringLiteral("売上"));

    // MSDASQL with a MySQL ODBC driver maps to whichever native MySQL or MariaDB driver is
    // present, taking host, port and password from Server, Port and Pwd.
    t = nativeTarget(
        QStringLiteral("Provider=MSDASQL.1;User ID=u;Persist Security Info=True;Password=w;"
                       "Driver={MySQL ODBC 3.51 Driver};Server=db;Port=3307;Database=d;Uid=u;Pwd=w"));
    EXPECT_TRUE(t.driver == QLatin1String("QMYSQL") || t.driver == QLatin1String("QMARIADB"));
    EXPECT_EQ(t.host, QStringLiteral("db"));
    EXPECT_EQ(t.port, 3307);
    EXPECT_EQ(t.password, QStringLiteral("w"));
    // A Server value that is a path becomes host localhost plus a UNIX_SOCKET option carrying the
    // path.
    t = nativeTarget(
        QStringLiteral("Provider=MSDASQL.1;Driver={MariaDB};Server=/run/my.sock;Database=d;Uid=u"));
    EXPECT_EQ(t.host, QStringLiteral("localhost"));
    EXPECT_TRUE(t.options.contains(QStringLiteral("UNIX_SOCKET=/run/my.sock")));

    // An ODBC data source name with the client layer's user keys.
    t = nativeTarget(QStringLiteral("Provider=MSDASQL.1;Data Source=販売DSN;User ID=u;Password=w"));
    EXPECT_EQ(t.driver, QStringLiteral("QODBC"));
    EXPECT_EQ(t.databaseName, QStringLiteral("DSN=販売DSN;Uid=u;Pwd=w;"));
    // A bare ODBC string for the PostgreSQL Unicode driver is passed through with BoolsAsChar=0
    // appended.
    t = nativeTarget(QStringLiteral("Driver={PostgreSQL Unicode};Server=h;Database=d"));
    EXPECT_EQ(t.databaseName,
              QStringLiteral("Driver={PostgreSQL Unicode};Server=h;Database=d;BoolsAsChar=0;"));

    // The Jet provider is routed by the file ending, so a .sqlite3 Data Source opens with QSQLITE.
    t = nativeTarget(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/x.sqlite3"));
    EXPECT_EQ(t.driver, QStringLiteral("QSQLITE"));
}

// Jet strings naming spreadsheets, an Access file or a delimited-text folder get the loaded-file
// back end. An unknown file ending, an unknown provider and an empty string give a null back end
// and a non-empty error.
TEST(BackendMapping, FileSourcesAreLoadedAndUnknownOnesRefused)
{
    const struct {
        const char *text;
        bool loaded;
    } cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.xls;Extended Properties=Excel 8.0;", true},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.xlsx", true},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.mdb;User ID=;Password=", true},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/csv;Extended "
         "Properties=\"text;HDR=No;FMT=Delimited\"",
         true},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/unknown.bin", false},
        {"Provider=Vendor.Provider;Data Source=x", false},
        {"", false},
    };
    for (const auto &c : cases) {
        DbError error;
        auto backend = makeBackend(QString::fromUtf8(c.text), error);
        EXPECT_EQ(dynamic_cast<LoadedFileBackend *>(backend.get()) != nullptr, c.loaded) << c.text;
        if (!c.loaded) {
            EXPECT_EQ(backend, nullptr) << c.text;
            EXPECT_FALSE(error.description.isEmpty()) << c.text;
        }
    }
}

TEST(BackendMapping, OracleNeedsItsVendorDriverAndSqlServerFailsCleanly)
{
    // The exact message is checked only when no ODBC driver with Oracle in its name is installed,
    // since an installed one changes which error appears. The open must fail either way.
    const bool oracleDriver =
        installedOdbcDrivers().filter(QStringLiteral("Oracle"), Qt::CaseInsensitive).size() > 0;
    DbConnection oracle(
        QStringLiteral("Provider=MSDAORA;User ID=scott;Persist Security Info=True;Password=Geheim-1;"
                       "Data Source=orcl"));
    EXPECT_FALSE(oracle.open());
    if (!oracleDriver) {
        EXPECT_EQ(oracle.lastError().description,
                  QStringLiteral("Oracle の ODBC ドライバーがインストールされていません。"));
    }
    // The error text must not carry the password from the connection string.
    EXPECT_FALSE(oracle.lastError().description.contains(QStringLiteral("Geheim-1")));

    // No SQL Server here: the FreeTDS path reports the failure without the
    // password.
    DbConnection sqlServer(QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Persist Security Info=True;"
                                          "Password=Geheim-2;Initial Catalog=x;Data Source=127.0.0.1,1"));
    // Port 1 on the loopback address has no server, so the FreeTDS path fails to open.
    EXPECT_FALSE(sqlServer.open());
    EXPECT_TRUE(sqlServer.lastError().isError());
    EXPECT_FALSE(sqlServer.lastError().description.contains(QStringLiteral("Geheim-2")));
    // After the failed open, kind stays empty.
    EXPECT_EQ(sqlServer.kind(), QString());
}

// 4096 bytes of 'x' in a file ending in .mdb take the Access path. Opening must fail with a
// non-empty description rather than succeed on a file that is not a database.
TEST(BackendMapping, AnAccessFileThatIsNotOneFails)
{
    const QString file = test::freshFolder(QStringLiteral("mdb")) + QStringLiteral("/bad.mdb");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    DbConnection c(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file);
    EXPECT_FALSE(c.open());
    EXPECT_FALSE(c.lastError().description.isEmpty());
}
