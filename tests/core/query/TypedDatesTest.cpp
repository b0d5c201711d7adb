// Dates as a user types them into the condition panel, run on every kind of
// source: the value goes through the box (NormalizeCondValue) into the
// statement, and the rows found are those whose stored moment compares so
// with the moment typed, a stored day without a time being its midnight.
#include "QuerySources.h"
#include "definition/ClsDatAnz.h"
#include "query/MdlDate.h"
#include "query/ReportSql.h"
#include "query/SelKind.h"

#include <QDateTime>
#include <QSqlDatabase>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{

// The stored values: days, and one moment with a time (ISO text, which the
// file sources keep or load as it is).
const QStringList kStored = {
    QStringLiteral("1945/08/15"),          QStringLiteral("1999/12/31"), QStringLiteral("2019/04/30"),
    QStringLiteral("2019/05/01"),          QStringLiteral("2025/11/30"), QStringLiteral("2025/12/01"),
    QStringLiteral("2025-12-01 10:00:00"), QStringLiteral("2025/12/02"), QStringLiteral("2045/01/05"),
    QStringLiteral("2100/01/01"),
};

QDateTime storedMoment(const QString &text, bool dayOnly)
{
    QDateTime at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid())
        at = QDateTime(QDate::fromString(text, QStringLiteral("yyyy/MM/dd")), QTime(0, 0));
    if (dayOnly)
        at.setTime(QTime(0, 0));
    return at;
}

// One condition as typed and the moments the user means by it.
struct TypedCase {
    int op;
    const char *typed1;
    const char *typed2;
    const char *meant1; // yyyy-MM-dd HH:mm, or empty for an open end
    const char *meant2;
    bool typedTime = false; // the time is kept only under a format that shows one
};

const TypedCase kCases[] = {
    // A day against stored days with and without a time.
    {SelGreaterEqual, "2025/12/01", "", "2025-12-01 00:00", ""},
    {SelGreater, "2025/12/01", "", "2025-12-01 00:00", ""},
    {SelEqual, "2025/12/01", "", "2025-12-01 00:00", ""},
    {SelLessEqual, "2025/12/01", "", "2025-12-01 00:00", ""},
    {SelLess, "2025/12/01", "", "2025-12-01 00:00", ""},
    {SelNotEqual, "2025/12/01", "", "2025-12-01 00:00", ""},
    {SelRange, "2025/12/01", "2025/12/01", "2025-12-01 00:00", "2025-12-01 00:00"},
    {SelRange, "@本日", "", "2025-12-01 00:00", ""},
    // A moment within a day against stored days at their midnight.
    {SelLess, "2025/12/01 10:00", "", "2025-12-01 10:00", "", true},
    {SelGreaterEqual, "2025/12/01 10:00", "", "2025-12-01 10:00", "", true},
    {SelEqual, "2025/12/01 10:00", "", "2025-12-01 10:00", "", true},
    {SelRange, "2025/11/30 12:00", "2025/12/01 09:59", "2025-11-30 12:00", "2025-12-01 09:59", true},
    // Eight digits keep their century.
    {SelEqual, "19450815", "", "1945-08-15 00:00", ""},
    {SelRange, "20251201", "21000101", "2025-12-01 00:00", "2100-01-01 00:00"},
    {SelEqual, "21000101", "", "2100-01-01 00:00", ""},
    // Two-digit years: one window with separators and without.
    {SelEqual, "450105", "", "2045-01-05 00:00", ""},
    {SelEqual, "45/01/05", "", "2045-01-05 00:00", ""},
    {SelEqual, "991231", "", "1999-12-31 00:00", ""},
    {SelEqual, "99/12/31", "", "1999-12-31 00:00", ""},
    // Era forms.
    {SelEqual, "令和七年十二月一日", "", "2025-12-01 00:00", ""},
    {SelEqual, "令和7.12.1", "", "2025-12-01 00:00", ""},
    {SelEqual, "R元.5.1", "", "2019-05-01 00:00", ""},
    {SelEqual, "R071202", "", "2025-12-02 00:00", ""},
    {SelEqual, "平成31年4月30日", "", "2019-04-30 00:00", ""},
    {SelEqual, "平成31年5月1日", "", "2019-05-01 00:00", ""},
    {SelLess, "令和元年4月30日", "", "2019-04-30 00:00", ""},
};

bool holds(int op, const QDateTime &m, const QDateTime &a, const QDateTime &b)
{
    switch (op) {
    case SelRange:
        return (!a.isValid() || m >= a) && (!b.isValid() || m <= b);
    case SelGreater:
        return m > a;
    case SelGreaterEqual:
        return m >= a;
    case SelEqual:
        return m == a;
    case SelLessEqual:
        return m <= a;
    case SelLess:
        return m < a;
    case SelNotEqual:
        return m != a;
    default:
        return false;
    }
}

const char *const kFormats[] = {"yyyy/mm/dd", "yyyy/mm/dd hh:nn", "yyyy/mm/dd hh:nn:ss", "gggee年mm月dd日"};

// Runs every case under every format against one source's column; dayOnly
// when the column keeps no time (a server's date column).
template <typename Ids>
void checkTypedDates(Ids ids, const QString &table, const QString &column, const SqlDialect &dialect,
                     bool dayOnly, const std::string &label)
{
    const TodayOverride today(QDate(2025, 12, 1));
    for (const char *format : kFormats) {
        ClsDatAnz def;
        test::addIdAndValue(def, table, column, QStringLiteral("DATE"), QString::fromUtf8(format));
        const std::shared_ptr<ClsDatAnzSel> sel = def.SelInfo(1);
        sel->FormatString = QString::fromUtf8(format);
        for (const TypedCase &k : kCases) {
            if (k.typedTime && !sel->FormatString.contains(QLatin1Char(':')))
                continue;
            const QString v1 =
                NormalizeCondValue(QStringLiteral("DATE"), sel->FormatString, QString::fromUtf8(k.typed1));
            const QString v2 =
                NormalizeCondValue(QStringLiteral("DATE"), sel->FormatString, QString::fromUtf8(k.typed2));
            const QDateTime a =
                QDateTime::fromString(QString::fromUtf8(k.meant1), QStringLiteral("yyyy-MM-dd HH:mm"));
            const QDateTime b =
                QDateTime::fromString(QString::fromUtf8(k.meant2), QStringLiteral("yyyy-MM-dd HH:mm"));
            std::set<int> expected;
            for (int i = 0; i < kStored.size(); ++i)
                if (holds(k.op, storedMoment(kStored.at(i), dayOnly), a, b))
                    expected.insert(i + 1);
            const QString sql = BuildReportSql(def, {{k.op, v1, v2}}, dialect);
            EXPECT_EQ(ids(sql), expected)
                << label << ", format " << format << ", op " << k.op << " " << k.typed1 << ".." << k.typed2
                << " shown as " << v1.toStdString() << ".." << v2.toStdString() << "\n"
                << sql.toStdString();
        }
    }
}

// A fresh database on the server with the table "moments" (id, day as a
// date column, at as a timestamp column) of the stored values.
QString serverMoments(const QString &driver, const test::ServerInfo &server, const QString &connectionName)
{
    const bool pg = driver == QLatin1String("QPSQL");
    const QString database = QStringLiteral("orvalis_typed_dates");
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(driver, connectionName + QStringLiteral("-admin"));
        admin.setHostName(server.host);
        admin.setPort(server.port);
        admin.setUserName(server.user);
        admin.setPassword(server.password);
        if (pg)
            admin.setDatabaseName(QStringLiteral("postgres"));
        EXPECT_TRUE(admin.open()) << admin.lastError().text().toStdString();
        QSqlQuery q(admin);
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + database);
        EXPECT_TRUE(
            q.exec(QStringLiteral("CREATE DATABASE ") + database +
                   (pg ? QStringLiteral(" ENCODING 'UTF8'") : QStringLiteral(" CHARACTER SET utf8mb4"))))
            << q.lastError().text().toStdString();
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName + QStringLiteral("-fill"));
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        db.setDatabaseName(database);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery fill(db);
        EXPECT_TRUE(fill.exec(QStringLiteral("CREATE TABLE moments (id INTEGER, day DATE, at_time ") +
                              (pg ? QStringLiteral("TIMESTAMP)") : QStringLiteral("DATETIME)"))))
            << fill.lastError().text().toStdString();
        for (int i = 0; i < kStored.size(); ++i) {
            const QDateTime at = storedMoment(kStored.at(i), false);
            EXPECT_TRUE(fill.exec(QStringLiteral("INSERT INTO moments VALUES (%1, '%2', '%3')")
                                      .arg(i + 1)
                                      .arg(at.date().toString(Qt::ISODate),
                                           at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))))
                << fill.lastError().text().toStdString();
        }
        db.close();
        admin.close();
    }
    QSqlDatabase::removeDatabase(connectionName + QStringLiteral("-fill"));
    QSqlDatabase::removeDatabase(connectionName + QStringLiteral("-admin"));
    if (pg)
        return QStringLiteral(
                   "Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
            .arg(server.host)
            .arg(server.port)
            .arg(database, server.user, server.password);
    return QStringLiteral("Provider=MSDASQL.1;User ID=%1;Password=%2;Driver={MariaDB ODBC 3.1 Driver};"
                          "Server=%3;Port=%4;Database=%5;Uid=%1;Pwd=%2")
        .arg(server.user, server.password, server.host)
        .arg(server.port)
        .arg(database);
}

void checkServer(const QString &driver, const test::ServerInfo &server, const char *label)
{
    const QString cs = serverMoments(driver, server, QString::fromUtf8(label));
    DbConnection c(cs);
    ASSERT_TRUE(c.open()) << label << ": " << c.lastError().description.toStdString();
    const auto ids = [&](const QString &sql) { return test::idsOf(c, sql); };
    checkTypedDates(ids, QStringLiteral("moments"), QStringLiteral("day"), c.dialect(), true,
                    std::string(label) + " date column");
    checkTypedDates(ids, QStringLiteral("moments"), QStringLiteral("at_time"), c.dialect(), false,
                    std::string(label) + " timestamp column");
}

} // namespace

TEST(TypedDates, EveryFileSource)
{
    for (const test::FileSource &source :
         test::fileSources(QStringLiteral("typed-dates"),
                           test::numberedTable(QStringLiteral("moments"), QStringLiteral("day"), kStored))) {
        DbConnection c(source.connectionString);
        ASSERT_TRUE(c.open()) << source.label << ": " << c.lastError().description.toStdString();
        checkTypedDates([&](const QString &sql) { return test::idsOf(c, sql); }, source.table,
                        QStringLiteral("day"), c.dialect(), false, source.label);
    }
}

TEST(TypedDates, PostgreSql)
{
    const test::ServerInfo server = test::postgresServer();
    if (!server.available())
        GTEST_SKIP() << "no PostgreSQL test server (ORVALIS_TEST_PG_* unset)";
    checkServer(QStringLiteral("QPSQL"), server, "PostgreSQL");
}

TEST(TypedDates, MariaDb)
{
    const test::ServerInfo server = test::mariadbServer();
    if (!server.available())
        GTEST_SKIP() << "no MariaDB test server (ORVALIS_TEST_MY_* unset)";
    checkServer(QStringLiteral("QMYSQL"), server, "MariaDB");
}

// What the box does with a typed date beside finding rows: an ambiguous era
// form is refused with the message of every unusable date, and a date typed
// in an era it does not belong to is used with a note naming its era.
TEST(TypedDates, AmbiguousAndOutOfEraForms)
{
    const TodayOverride today(QDate(2025, 12, 1));
    const struct {
        const char *typed;
        const char *shown; // yyyy/mm/dd, or the text refused as it was typed
        bool usable;
        const char *note;
        bool dayFormatOnly = false; // shown under a format with a time only from 1901 on
    } cases[] = {
        {"R70105", "R70105", false, ""},
        {"H1304", "H1304", false, ""},
        {"M010123", "1868/01/23", true, "明治元年1月23日は明治より前の1868年1月23日です。", true},
        {"令和7.1.5", "2025/01/05", true, ""},
        {"R元.5.1", "2019/05/01", true, ""},
        {"令和七年一月五日", "2025/01/05", true, ""},
        {"平成31年5月1日", "2019/05/01", true, "平成31年5月1日は令和元年5月1日です。"},
        {"H31.5.1", "2019/05/01", true, "平成31年5月1日は令和元年5月1日です。"},
        {"令和元年4月30日", "2019/04/30", true, "令和元年4月30日は平成31年4月30日です。"},
        {"昭和64年1月8日", "1989/01/08", true, "昭和64年1月8日は平成元年1月8日です。"},
        {"平成31年4月30日", "2019/04/30", true, ""},
        {"2019/05/01", "2019/05/01", true, ""},
    };
    for (const auto &k : cases) {
        const QString typed = QString::fromUtf8(k.typed);
        for (const char *format : {"yyyy/mm/dd", "yyyy/mm/dd hh:nn"}) {
            if (k.dayFormatOnly && QByteArray(format).contains(':'))
                continue;
            const QString shown =
                NormalizeCondValue(QStringLiteral("DATE"), QString::fromUtf8(format), typed);
            EXPECT_TRUE(shown.startsWith(QString::fromUtf8(k.shown)))
                << k.typed << " " << format << " shown " << shown.toStdString();
            EXPECT_EQ(CondValueUsable(QStringLiteral("DATE"), shown), k.usable) << k.typed << " " << format;
        }
        EXPECT_EQ(EraDateNote(typed), QString::fromUtf8(k.note)) << k.typed;
    }

    // The refusal is the run's message for a date it cannot use.
    ClsDatAnz def;
    test::addIdAndValue(def, QStringLiteral("t"), QStringLiteral("day"), QStringLiteral("DATE"));
    def.SelInfo(1)->DspName = QStringLiteral("受注日");
    def.SelInfo(1)->CurValue1 = NormalizeCondValue(QStringLiteral("DATE"), {}, QStringLiteral("R70105"));
    EXPECT_EQ(UnusableCondValue(def).message, QStringLiteral("受注日の値「R70105」は日付として使えません。"));
}
