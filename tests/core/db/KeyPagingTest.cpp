// Search-mode pages read by key: every walk over the pages (forward, back
// from the last page, jumps into the middle and steps from there) gives the
// rows of the same statement read without paging, in its order, each row
// once, on SQLite, PostgreSQL, MariaDB, and a CSV folder and a workbook
// loaded into SQLite.
// The fixture's sort keys repeat and hold NULLs, so a page boundary falls
// inside runs of equal keys.
#include "DbTestSupport.h"
#include "TestPrinters.h"

#include "TestEnvironment.h"
#include "db/DbPagingSql.h"
#include "db/KeyPaging.h"
#include "db/SqlDialect.h"

#include <QDate>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <xlsxwriter.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvalis;

namespace
{
constexpr int kRows = 23;

// An empty SQLite file (a file of no bytes is an empty database).
QString newSqliteFile(const QString &folder, const QString &name)
{
    const QString path = test::freshFolder(folder) + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
}
constexpr int kPage = 4;

// Row i of the fixture (1-based): repeated texts, numbers and dates, NULLs.
struct FixtureRow {
    int id;
    QVariant a, b, d;
};
FixtureRow fixtureRow(int i)
{
    static const char *const texts[] = {nullptr, "x", "y", "x", "あ", nullptr, "x"};
    static const int numbers[] = {1, 0, 2, 1, 1}; // 0: NULL
    static const char *const days[] = {"2024-01-02", nullptr, "2024-01-01", "2024-01-02"};
    FixtureRow r{i, {}, {}, {}};
    if (const char *t = texts[i % 7])
        r.a = QString::fromUtf8(t);
    if (const int n = numbers[i % 5])
        r.b = n;
    if (const char *d = days[i % 4])
        r.d = QString::fromLatin1(d);
    return r;
}

QString sqlValue(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.metaType().id() == QMetaType::Int)
        return v.toString();
    return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
}

QStringList serverSetup(const QString &table, const QString &textType)
{
    QStringList s{QStringLiteral("DROP TABLE IF EXISTS %1").arg(table),
                  QStringLiteral("CREATE TABLE %1 (id integer PRIMARY KEY, a %2, b integer, d date)")
                      .arg(table, textType)};
    for (int i = 1; i <= kRows; ++i) {
        // Inserted out of key order, so that storage order helps nothing.
        const FixtureRow r = fixtureRow((i * 10) % kRows + 1);
        s << QStringLiteral("INSERT INTO %1 VALUES (%2, %3, %4, %5)")
                 .arg(table)
                 .arg(r.id)
                 .arg(sqlValue(r.a), sqlValue(r.b), sqlValue(r.d));
    }
    return s;
}

struct Source {
    const char *label;
    QString connectionString;
    QString setupConnection; // runs the setup (empty: none needed)
    QStringList setup;
    QString table = QStringLiteral("kp");
};

std::vector<Source> sources()
{
    std::vector<Source> out;
    const QString sqlite = newSqliteFile(QStringLiteral("keypaging-sqlite"), QStringLiteral("kp.db"));
    const QString sqliteString = QStringLiteral("Provider=SQLite;Data Source=") + sqlite;
    out.push_back(
        {"SQLite", sqliteString, sqliteString, serverSetup(QStringLiteral("kp"), QStringLiteral("text"))});

    // A CSV folder read into SQLite: empty cells are NULL.
    const QString folder = test::freshFolder(QStringLiteral("keypaging-csv"));
    QFile csv(folder + QStringLiteral("/kp.csv"));
    if (csv.open(QIODevice::WriteOnly)) {
        QByteArray bytes("id,a,b,d\r\n");
        for (int i = 1; i <= kRows; ++i) {
            const FixtureRow r = fixtureRow((i * 10) % kRows + 1);
            bytes += QStringLiteral("%1,%2,%3,%4\r\n")
                         .arg(r.id)
                         .arg(r.a.toString(), r.b.isNull() ? QString() : r.b.toString(), r.d.toString())
                         .toUtf8();
        }
        csv.write(bytes);
        csv.close();
    }
    out.push_back({"CSV folder",
                   QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + folder +
                       QStringLiteral(";Extended Properties=\"text;Hdr=Yes;FMT=Delimited\""),
                   QString(),
                   {}});

    // A workbook read into SQLite: its sheet "kp" is the table "kp$"; blank
    // cells are NULL, the dates stay the texts they were written as.
    const QString book = test::freshFolder(QStringLiteral("keypaging-xlsx")) + QStringLiteral("/kp.xlsx");
    lxw_workbook *wb = workbook_new(book.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "kp");
    const char *const header[] = {"id", "a", "b", "d"};
    for (lxw_col_t col = 0; col < 4; ++col)
        worksheet_write_string(ws, 0, col, header[col], nullptr);
    for (int i = 1; i <= kRows; ++i) {
        const FixtureRow r = fixtureRow((i * 10) % kRows + 1);
        const auto row = lxw_row_t(i);
        worksheet_write_number(ws, row, 0, r.id, nullptr);
        if (!r.a.isNull())
            worksheet_write_string(ws, row, 1, r.a.toString().toUtf8().constData(), nullptr);
        if (!r.b.isNull())
            worksheet_write_number(ws, row, 2, r.b.toDouble(), nullptr);
        if (!r.d.isNull())
            worksheet_write_string(ws, row, 3, r.d.toString().toUtf8().constData(), nullptr);
    }
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    out.push_back({"workbook",
                   QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + book +
                       QStringLiteral(";Extended Properties=\"Excel 8.0;Hdr=Yes;\""),
                   QString(),
                   {},
                   QStringLiteral("kp$")});

    const test::ServerInfo pg = test::postgresServer();
    if (pg.available()) {
        const QString s =
            QStringLiteral(
                "Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=postgres;User ID=%3;Password=%4")
                .arg(pg.host)
                .arg(pg.port)
                .arg(pg.user, pg.password);
        out.push_back({"PostgreSQL", s, s, serverSetup(QStringLiteral("kp"), QStringLiteral("varchar(10)"))});
        // The same table through ODBC: values come from another driver.
        out.push_back(
            {"ODBC-PostgreSQL",
             QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=postgres;Uid=%3;Pwd=%4;")
                 .arg(pg.host)
                 .arg(pg.port)
                 .arg(pg.user, pg.password),
             QString(),
             {}});
    }
    const test::ServerInfo my = test::mariadbServer();
    if (my.available()) {
        const QString s = QStringLiteral("Provider=MSDASQL.1;User ID=%1;Password=%2;Driver={MySQL ODBC 3.51 "
                                         "Driver};Server=%3;Port=%4;Database=試験;Uid=%1;Pwd=%2")
                              .arg(my.user, my.password, my.host)
                              .arg(my.port);
        QString setupString = s;
        setupString.replace(QStringLiteral("Database=試験"), QStringLiteral("Database=mysql"));
        QStringList setup{QStringLiteral("CREATE DATABASE IF NOT EXISTS 試験 CHARACTER SET utf8mb4")};
        setup << serverSetup(QStringLiteral("試験.kp"), QStringLiteral("varchar(10)"));
        out.push_back({"MariaDB", s, setupString, setup});
    }
    return out;
}

// The order and the condition of one statement over the fixture.
struct OrderCase {
    const char *order;
    const char *where;
};
const OrderCase kCases[] = {
    {"a, b", ""},         {"a DESC, b", ""},      {"b DESC, a DESC", ""},
    {"d, a DESC, b", ""}, {"a", "b IS NOT NULL"}, {"b, d DESC", "a <> 'y' OR a IS NULL"},
};

QString statement(const OrderCase &c, const QString &table = QStringLiteral("kp"))
{
    return QStringLiteral("SELECT id, a, b, d FROM ") + table +
           (*c.where ? QStringLiteral(" WHERE ") + QString::fromUtf8(c.where) : QString()) +
           QStringLiteral(" ORDER BY ") + QString::fromUtf8(c.order);
}

QString text(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

// The sort keys of a row (columns named in the order), as text.
QString keysOf(const DbRow &row, const OrderCase &c)
{
    static const QStringList columns{"id", "a", "b", "d"};
    QStringList keys;
    for (QString term : QString::fromUtf8(c.order).split(QLatin1Char(','))) {
        term = term.trimmed().section(QLatin1Char(' '), 0, 0);
        keys << text(row.value(columns.indexOf(term)));
    }
    return keys.join(QLatin1Char('|'));
}

// What the pages must give: the keys row after row, and each id once.
struct Expected {
    QStringList keys;
    QList<qint64> ids;
};

void collect(const QList<DbRow> &rows, const OrderCase &c, QStringList &keys, QList<qint64> &ids)
{
    for (const DbRow &row : rows) {
        keys << keysOf(row, c);
        ids << row.value(0).toLongLong();
    }
}

Expected unpaged(DbConnection &conn, const QString &sql, const OrderCase &c)
{
    Expected e;
    auto rs = conn.openStream(sql);
    EXPECT_TRUE(rs) << conn.lastError().description.toStdString();
    QList<DbRow> rows;
    while (rs && rs->next())
        rows << rs->values();
    collect(rows, c, e.keys, e.ids);
    return e;
}

// Compares the rows of one page with the same page of the unpaged read.
void expectPage(const QList<DbRow> &rows, int page, const Expected &all, const OrderCase &c)
{
    QStringList keys;
    QList<qint64> ids;
    collect(rows, c, keys, ids);
    const qsizetype from = qsizetype(page - 1) * kPage;
    EXPECT_EQ(keys, all.keys.mid(from, kPage)) << "page " << page;
    // Equal keys may come in any order, but only as the same rows.
    QList<qint64> want;
    for (qsizetype i = 0; i < all.keys.size(); ++i)
        if (keys.contains(all.keys.at(i)))
            want << all.ids.at(i);
    for (qint64 id : ids)
        EXPECT_TRUE(want.contains(id)) << "page " << page << " has row " << id << " of another key";
}

void expectEveryRowOnce(const QList<qint64> &seen, const Expected &all)
{
    QList<qint64> a = seen, b = all.ids;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

void walk(DbConnection &conn, const OrderCase &c, const QString &table)
{
    const QString sql = statement(c, table);
    SCOPED_TRACE(sql.toStdString());
    const Expected all = unpaged(conn, sql, c);
    ASSERT_GT(all.ids.size(), kPage * 2);
    const int pages = int((all.ids.size() + kPage - 1) / kPage);

    // Forward, page after page, before the rows are counted.
    DbPagedRecordSet set(conn.database(), conn.dialect(), conn.secret());
    QList<DbRow> rows;
    ASSERT_TRUE(set.openFirstPage(sql, kPage, rows, false)) << set.error().description.toStdString();
    EXPECT_TRUE(set.pagesByKey());
    EXPECT_FALSE(set.countKnown());
    QStringList keys;
    QList<qint64> ids;
    expectPage(rows, 1, all, c);
    collect(rows, c, keys, ids);
    int page = 1;
    while (set.hasMore()) {
        ASSERT_LE(++page, pages);
        ASSERT_TRUE(set.readPage(page, rows)) << set.error().description.toStdString();
        expectPage(rows, page, all, c);
        collect(rows, c, keys, ids);
    }
    EXPECT_EQ(page, pages);
    EXPECT_EQ(keys, all.keys);
    expectEveryRowOnce(ids, all);
    // One page back, still without the count.
    ASSERT_TRUE(set.readPage(pages - 1, rows));
    expectPage(rows, pages - 1, all, c);
    EXPECT_TRUE(set.hasMore());

    // Counted, to the last page at once, then back to page 1.
    DbPagedRecordSet back(conn.database(), conn.dialect(), conn.secret());
    ASSERT_TRUE(back.openFirstPage(sql, kPage, rows, false));
    ASSERT_TRUE(back.count());
    EXPECT_EQ(back.recordCount(), all.ids.size());
    ids.clear();
    QList<QStringList> pageKeys;
    for (page = pages; page >= 1; --page) {
        ASSERT_TRUE(back.readPage(page, rows)) << back.error().description.toStdString();
        expectPage(rows, page, all, c);
        QStringList k;
        collect(rows, c, k, ids);
        pageKeys.prepend(k);
    }
    keys.clear();
    for (const QStringList &k : pageKeys)
        keys << k;
    EXPECT_EQ(keys, all.keys);
    expectEveryRowOnce(ids, all);

    // A jump into the middle, then a step each way from there.
    for (const int to : {3, 2, 3, 4, pages, 1})
        if (to <= pages) {
            ASSERT_TRUE(back.readPage(to, rows));
            expectPage(rows, to, all, c);
        }
}
} // namespace

TEST(KeyPaging, EveryWalkGivesTheRowsOfTheUnpagedStatementOnEverySource)
{
    int walked = 0;
    for (const Source &s : sources()) {
        SCOPED_TRACE(s.label);
        if (!s.setupConnection.isEmpty()) {
            DbConnection setup(s.setupConnection);
            ASSERT_TRUE(setup.open()) << setup.lastError().description.toStdString();
            QSqlQuery q(setup.database());
            for (const QString &sql : s.setup)
                ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
        DbConnection conn(s.connectionString);
        ASSERT_TRUE(conn.open()) << conn.lastError().description.toStdString();
        for (const OrderCase &c : kCases)
            walk(conn, c, s.table);
        ++walked;
    }
    if (walked < 6)
        GTEST_SKIP() << "walked " << walked << " sources; the servers come with ./test.sh";
}

// Statements that cannot be paged by key still page, by OFFSET.
TEST(KeyPaging, OnlyPlainOneTableStatementsArePagedByKey)
{
    const struct {
        const char *sql;
        bool keyed;
    } cases[] = {
        {"SELECT id, a FROM kp ORDER BY a DESC, id", true},
        {"SELECT id, a FROM `kp` WHERE (a = 'ORDER BY') ORDER BY a", true},
        {"SELECT id, a FROM kp", false},                                          // no order to continue
        {"SELECT DISTINCT a FROM kp ORDER BY a", false},                          // rows are not table rows
        {"SELECT a, COUNT(*) FROM kp GROUP BY a ORDER BY a", false},              // nor groups
        {"SELECT kp.id FROM kp, kp2 WHERE kp.id = kp2.id ORDER BY kp.id", false}, // two tables
        {"SELECT k.id FROM kp k ORDER BY k.id", false},         // an alias hides the table name
        {"SELECT id FROM kp ORDER BY 1", false},                // a position, not a value
        {"SELECT id FROM kp ORDER BY a COLLATE NOCASE", false}, // an order the keys cannot repeat
        {"SELECT id FROM kp ORDER BY id LIMIT 5", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(KeyedStatement::parse(QString::fromUtf8(c.sql)).has_value(), c.keyed);
    }
    const auto k =
        KeyedStatement::parse(QStringLiteral("SELECT id, a FROM `kp` WHERE (a = 'ORDER BY') ORDER BY "
                                             "a DESC, `kp`.`b`"));
    ASSERT_TRUE(k);
    EXPECT_EQ(k->table(), QStringLiteral("`kp`"));
    ASSERT_EQ(k->terms().size(), 2);
    EXPECT_EQ(k->terms()[0].expr, QStringLiteral("a"));
    EXPECT_TRUE(k->terms()[0].descending);
    EXPECT_EQ(k->terms()[1].expr, QStringLiteral("`kp`.`b`"));
    EXPECT_FALSE(k->terms()[1].descending);
}

// A view has no row key: its pages come by OFFSET and are still right.
TEST(KeyPaging, AViewPagesByOffset)
{
    DbConnection setup(QStringLiteral("Provider=SQLite;Data Source=") +
                       newSqliteFile(QStringLiteral("keypaging-view"), QStringLiteral("v.db")));
    ASSERT_TRUE(setup.open());
    QSqlQuery q(setup.database());
    for (const QString &sql : serverSetup(QStringLiteral("kp0"), QStringLiteral("text")))
        ASSERT_TRUE(q.exec(sql));
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE VIEW kp AS SELECT * FROM kp0")));
    DbPagedRecordSet set(setup.database(), setup.dialect(), setup.secret());
    QList<DbRow> rows;
    const OrderCase c{"a, b, id", ""};
    ASSERT_TRUE(set.openFirstPage(statement(c), kPage, rows, true));
    EXPECT_FALSE(set.pagesByKey());
    const Expected all = unpaged(setup, statement(c), c);
    ASSERT_TRUE(set.readPage(set.pageCount(), rows));
    expectPage(rows, set.pageCount(), all, c);
    EXPECT_EQ(rows.size(), kRows - (set.pageCount() - 1) * kPage);
}
