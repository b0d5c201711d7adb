// SQLite and the demo database: listings, record sets, paging, the worker
// thread with cancel, and connecting as the main window shows it.
#include "DbTestSupport.h"
#include "TestPrinters.h"

#include "TestEnvironment.h"
#include "db/DbKind.h"
#include "db/DbSchema.h"
#include "db/DbSession.h"
#include "db/DemoDatabase.h"
#include "definition/ClsDatAnz.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>

using namespace orvalis;

namespace
{
// Builds the demo database once for the whole suite in a fresh folder. Every `TEST_F` opens the
// same OrvalisDemo.db through `connectionString`. A failed build fails `SetUpTestSuite`.
class DemoDatabase : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QString error;
        s_folder = test::freshFolder(QStringLiteral("demo"));
        ASSERT_TRUE(MakeDemoDatabase(s_folder, &error)) << error.toStdString();
    }
    static QString connectionString()
    {
        return QStringLiteral("Provider=SQLite;Data Source=") + s_folder + QStringLiteral("/OrvalisDemo.db");
    }
    static QString s_folder;
};
QString DemoDatabase::s_folder;

// Returns the first column of the first row as text. It returns "<error>" when the statement fails
// or yields no row, so comparisons fail visibly instead of matching an empty value.
QString scalar(DbConnection &c, const QString &sql)
{
    auto rs = c.openStream(sql);
    return rs && rs->next() ? rs->value(0).toString() : QStringLiteral("<error>");
}

// Status panels as the main window would show them.
struct RecordingView : DbStatusView {
    QString msg, text, picture, tip, error;
    QStringList messages;
    int busy = 0;
    void setMessage(const QString &t) override
    {
        msg = t;
        messages << t;
    }
    void setDbInfo(const QString &t, const QString &p, const QString &tt) override
    {
        text = t;
        picture = p;
        tip = tt;
    }
    void clearDbInfoToolTip() override { tip.clear(); }
    void showConnectError(const QString &m) override { error = m; }
    void setBusy(bool b) override { busy += b ? 1 : -1; }
};
} // namespace

TEST_F(DemoDatabase, ListsTablesViewsAndColumnTypes)
{
    DbConnection c(connectionString());
    ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
    EXPECT_EQ(c.kind(), DbKindCode::Sqlite);
    EXPECT_TRUE(c.demoMode());
    QStringList tables;
    for (const auto &t : ListTables(c))
        tables << QString::number(t.No) + QLatin1Char(' ') + t.TblName + QLatin1Char(':') + t.TblType;
    // Numbers start at 1, and all seven tables come before the three views.
    EXPECT_EQ(tables, (QStringList{"1 商品:TABLE", "2 商品分類:TABLE", "3 売上伝票:TABLE", "4 売上明細:TABLE",
                                   "5 得意先:TABLE", "6 担当者:TABLE", "7 支店:TABLE", "8 売上一覧:VIEW",
                                   "9 得意先別年間売上:VIEW", "10 月別売上:VIEW"}));
    // Unlike the server test, every entry here carries a size. "(売上伝票)" is passed to `ListColumns`
    // exactly as written, parentheses included.
    const struct {
        const char *table;
        const char *expected;
    } cases[] = {
        {"売上明細", "伝票番号:整数:4 行番号:整数:4 商品コード:文字:6 数量:整数:4 単価:通貨:8 値引率:数値:8 "
                     "金額:通貨:8 原価:通貨:8 備考:文字:2147483647"},
        {"商品",
         "商品コード:文字:6 商品名:文字:40 分類コード:文字:4 単位:文字:6 標準単価:通貨:8 原価単価:通貨:8 "
         "販売中:真偽:2"},
        {"得意先別年間売上",
         "得意先コード:文字:6 得意先名:文字:40 年度:整数:4 伝票数:整数:4 売上金額:整数:4"},
        {"(売上伝票)",
         "伝票番号:整数:4 売上日:日付:6 得意先コード:文字:6 担当者コード:文字:4 支店コード:文字:4 "
         "備考:文字:2147483647"},
    };
    for (const auto &k : cases) {
        QList<DbColumnListItem> cols;
        ASSERT_TRUE(ListColumns(c, QString::fromUtf8(k.table), ColumnListPurpose::NewReport, cols));
        QStringList parts;
        for (const auto &col : cols)
            parts << col.name + QLatin1Char(':') + col.typeText + QLatin1Char(':') +
                         QString::number(col.definedSize);
        EXPECT_EQ(parts.join(QLatin1Char(' ')), QString::fromUtf8(k.expected));
    }
    // An unknown table must make `ListColumns` fail and fill `error`.
    QList<DbColumnListItem> none;
    DbError error;
    EXPECT_FALSE(ListColumns(c, QStringLiteral("無い表"), ColumnListPurpose::NewReport, none, &error));
    EXPECT_TRUE(error.isError());
}

TEST_F(DemoDatabase, HoldsRealisticDataAndIsTheSameEveryTime)
{
    DbConnection c(connectionString());
    ASSERT_TRUE(c.open());
    // The line count varies within a range rather than being fixed. The view 売上一覧 must return
    // exactly as many rows, which requires every line to join to all its related rows.
    const qint64 lines = scalar(c, QStringLiteral("SELECT COUNT(*) FROM 売上明細")).toLongLong();
    EXPECT_GT(lines, 180000);
    EXPECT_LT(lines, 220000);
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM 売上一覧")).toLongLong(), lines)
        << "every line joins its slip, customer, product, category, branch and staff";
    EXPECT_EQ(
        scalar(c, QStringLiteral("SELECT MIN(substr(売上日,1,4)) || '-' || MAX(substr(売上日,1,4)) FROM "
                                 "売上伝票")),
        QStringLiteral("2021-2025"));
    EXPECT_GT(scalar(c, QStringLiteral("SELECT COUNT(*) FROM 売上伝票 WHERE 備考 IS NULL")).toLongLong(), 0);
    EXPECT_GT(scalar(c, QStringLiteral("SELECT COUNT(*) FROM 売上伝票 WHERE 備考 IS NOT NULL")).toLongLong(),
              0);
    // Each amount must equal price × quantity × (1 − discount), rounded by adding 0.5 before the
    // INTEGER cast truncates. For example, 333 × 1 × 0.9 = 299.7, plus 0.5 gives 300.2, which is
    // stored as 300.
    EXPECT_EQ(scalar(c, QStringLiteral(
                            "SELECT COUNT(*) FROM 売上明細 WHERE 金額 <> CAST(単価 * 数量 * (1 - 値引率) "
                            "+ 0.5 AS INTEGER)")),
              QStringLiteral("0"));
    // One text combines the amount and quantity sums, the count of non-null notes, and the first
    // five customer names. Building a second database and getting the same text shows the
    // generated data repeats.
    const QString digestSql = QStringLiteral(
        "SELECT (SELECT SUM(金額) || '/' || SUM(数量) || '/' || COUNT(備考) FROM 売上明細) || '/' || "
        "(SELECT group_concat(得意先名, '') FROM (SELECT 得意先名 FROM 得意先 ORDER BY 得意先コード LIMIT "
        "5))");
    const QString digest = scalar(c, digestSql);
    // Closes this connection before a second database is generated in another folder.
    c.close();

    const QString again = test::freshFolder(QStringLiteral("demo-again"));
    ASSERT_TRUE(MakeDemoDatabase(again));
    DbConnection d(QStringLiteral("Provider=SQLite;Data Source=") + again +
                   QStringLiteral("/OrvalisDemo.db"));
    ASSERT_TRUE(d.open());
    EXPECT_EQ(scalar(d, digestSql), digest);
}

// The cost of a line is its quantity at the product's unit cost, and the
// monthly view agrees with the lines month by month.
TEST_F(DemoDatabase, CostAndMonthlyViewAgreeWithTheLines)
{
    DbConnection c(connectionString());
    ASSERT_TRUE(c.open());
    // Each case is an SQL statement and its expected single value. "months" expects 60 rows, five
    // years of 12 months from 2021-01 to 2025-12. "monthly sums" recomputes each month from 売上一覧,
    // and EXCEPT leaves 0 rows when every recomputed row appears in 月別売上.
    const struct {
        const char *what, *sql, *expected;
    } cases[] = {
        {"line cost",
         "SELECT COUNT(*) FROM 売上明細 d JOIN 商品 p ON p.商品コード = d.商品コード "
         "WHERE d.原価 <> d.数量 * p.原価単価",
         "0"},
        {"cost below the amount overall", "SELECT SUM(金額) > SUM(原価) AND SUM(原価) > 0 FROM 売上明細",
         "1"},
        {"months", "SELECT COUNT(*) || ' ' || MIN(売上年月) || ' ' || MAX(売上年月) FROM 月別売上",
         "60 2021-01 2025-12"},
        {"monthly sums",
         "SELECT COUNT(*) FROM (SELECT 売上年月, COUNT(DISTINCT 伝票番号), COUNT(*), SUM(数量), "
         "SUM(金額), SUM(原価), SUM(金額) - SUM(原価) FROM 売上一覧 GROUP BY 売上年月 EXCEPT "
         "SELECT 売上年月, 伝票数, 明細数, 数量, 売上金額, 原価, 粗利 FROM 月別売上)",
         "0"},
        {"year of the month",
         "SELECT COUNT(*) FROM 月別売上 WHERE 売上年 <> CAST(substr(売上年月, 1, 4) AS INTEGER)", "0"},
        {"version marker", "PRAGMA user_version", "2"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(scalar(c, QString::fromUtf8(k.sql)), QString::fromUtf8(k.expected)) << k.what;
}

TEST_F(DemoDatabase, PagesReadOnlyThePageAskedFor)
{
    DbConnection c(connectionString());
    ASSERT_TRUE(c.open());
    const QString sql =
        QStringLiteral("SELECT 伝票番号, 行番号, 金額 FROM 売上明細 ORDER BY 伝票番号, 行番号");
    const qint64 total = scalar(c, QStringLiteral("SELECT COUNT(*) FROM 売上明細")).toLongLong();
    // The page count is ceil(total / 100), computed as (total + 99) / 100. For a total of 200050
    // that gives 2001 pages, with 50 rows on the last one.
    auto set = c.openPaged(sql, 100);
    ASSERT_TRUE(set) << c.lastError().description.toStdString();
    EXPECT_EQ(set->recordCount(), total);
    EXPECT_EQ(set->pageCount(), int((total + 99) / 100));
    ASSERT_EQ(set->fields().size(), 3);
    EXPECT_EQ(FieldTypeText(set->fields()[2].type), QStringLiteral("通貨"));

    QList<DbRow> rows;
    // Page 1 holds 100 rows starting at slip 100001, and `rowsFetched` shows only that page was
    // read.
    ASSERT_TRUE(set->readPage(1, rows));
    EXPECT_EQ(rows.size(), 100);
    EXPECT_EQ(set->rowsFetched(), 100);
    EXPECT_EQ(rows.first().value(0).toLongLong(), 100001);

    ASSERT_TRUE(set->readPage(set->pageCount(), rows));
    // The last page holds whatever remains after the full pages, and its last row carries the
    // highest slip number in 売上伝票.
    const qint64 lastSize = total - qint64(set->pageCount() - 1) * 100;
    EXPECT_EQ(rows.size(), lastSize);
    EXPECT_EQ(set->rowsFetched(), lastSize);
    EXPECT_EQ(rows.last().value(0).toString(),
              scalar(c, QStringLiteral("SELECT MAX(伝票番号) FROM 売上伝票")));

    // Asking for a page past the end still succeeds but leaves `rows` empty.
    ASSERT_TRUE(set->readPage(set->pageCount() + 1, rows));
    EXPECT_TRUE(rows.isEmpty());
}

TEST_F(DemoDatabase, WorkerStreamsEveryRowAndPagesOnItsOwnConnection)
{
    DbConnection c(connectionString());
    ASSERT_TRUE(c.open());
    DbAsyncQuery query(c);
    test::AsyncRecorder rec(query);
    query.startStream(QStringLiteral("SELECT 支店コード, 支店名, 開設日 FROM 支店 ORDER BY 1"), 3);
    ASSERT_TRUE(test::waitFor([&] { return rec.finished; }, 10000));
    EXPECT_FALSE(rec.error.isError()) << rec.error.description.toStdString();
    EXPECT_TRUE(rec.openedBeforeRows);
    // A streamed statement reports a count of −1, yet `rows` still reaches all 8 branches, and the
    // fields arrive before any row.
    EXPECT_EQ(rec.count, -1);
    EXPECT_EQ(rec.rows, 8);
    ASSERT_EQ(rec.fields.size(), 3);
    EXPECT_EQ(rec.fields[1].name, QStringLiteral("支店名"));
    EXPECT_EQ(FieldTypeText(rec.fields[2].type), QStringLiteral("日付"));
    EXPECT_EQ(rec.firstRows.value(0).value(1).toString(), QStringLiteral("札幌支店"));

    // Clears the stream's fields so the wait below ends only once the paged statement has
    // delivered its own fields.
    rec.fields.clear();
    query.startPaged(QStringLiteral("SELECT * FROM 売上明細 ORDER BY 伝票番号 DESC, 行番号"), 50);
    ASSERT_TRUE(test::waitFor([&] { return !rec.fields.isEmpty(); }, 10000));
    EXPECT_EQ(rec.count, scalar(c, QStringLiteral("SELECT COUNT(*) FROM 売上明細")).toLongLong());
    // The page request is answered asynchronously. Once page 3 arrives it holds 50 rows, and the
    // query is idle again.
    query.requestPage(3);
    ASSERT_TRUE(test::waitFor([&] { return rec.pageNo == 3; }, 10000));
    EXPECT_FALSE(rec.error.isError());
    EXPECT_EQ(rec.page.size(), 50);
    EXPECT_FALSE(query.isBusy());
}

TEST_F(DemoDatabase, CancelStopsALongQueryAndTheConnectionStaysUsable)
{
    DbConnection c(connectionString());
    ASSERT_TRUE(c.open());
    DbAsyncQuery query(c);
    test::AsyncRecorder rec(query);
    // Several minutes of work without a cancel.
    const qint64 ms = test::cancelLongQuery(
        query, rec,
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 4000000000) "
                       "SELECT SUM(x) FROM n"));
    ASSERT_GE(ms, 0) << "the query did not stop";
    EXPECT_LT(ms, 1000);
    EXPECT_TRUE(rec.error.isCancelled()) << rec.error.description.toStdString();
    // A new recorder checks that a follow-up statement runs on the same query object after the
    // cancel.
    test::AsyncRecorder after(query);
    query.startStream(QStringLiteral("SELECT COUNT(*) FROM 支店"));
    ASSERT_TRUE(test::waitFor([&] { return after.finished; }, 5000));
    EXPECT_FALSE(after.error.isError()) << after.error.description.toStdString();
    EXPECT_EQ(after.firstRows.value(0).value(0).toInt(), 8);
}

TEST(SqliteErrors, NumbersAndDescriptions)
{
    // A connection that was never opened fails listing with error number 3709. Opening a file in a
    // missing folder fails and must not create the file.
    DbConnection closed(QStringLiteral("Provider=SQLite;Data Source=/nowhere/x.db"));
    QList<DbTableInfo> tables;
    EXPECT_FALSE(closed.listTables(tables));
    EXPECT_EQ(closed.lastError().number, 3709);
    EXPECT_FALSE(closed.open());
    EXPECT_TRUE(closed.lastError().isError());
    EXPECT_FALSE(QFile::exists(QStringLiteral("/nowhere/x.db")));

    const QString folder = test::freshFolder(QStringLiteral("sqlite-errors"));
    {
        // Builds e.db directly through QSQLITE under its own connection name. The inner scope
        // destroys the `QSqlDatabase` handle before `removeDatabase`, which Qt expects so the
        // connection is no longer in use when removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(folder + QStringLiteral("/e.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    DbConnection c(QStringLiteral("Provider=SQLite;Data Source=") + folder + QStringLiteral("/e.db"));
    ASSERT_TRUE(c.open());
    // A failed statement returns null, and the description must name the unknown column.
    EXPECT_EQ(c.openStream(QStringLiteral("SELECT nope FROM t")), nullptr);
    EXPECT_TRUE(c.lastError().description.contains(QStringLiteral("nope")))
        << c.lastError().description.toStdString();
}

TEST_F(DemoDatabase, SessionShowsTheConnectionAndRestoresTheDefaultAfterTheDemo)
{
    RecordingView view;
    DbSession session(&view);
    // none.db does not exist. It becomes the connection string the session falls back to after
    // logging off the demo.
    const QString defaultString =
        QStringLiteral("Provider=SQLite;Data Source=") + s_folder + QStringLiteral("/none.db");
    session.setDefaultConnectionString(defaultString);
    session.replaceConnection(connectionString());
    ASSERT_TRUE(session.DBLogIn(false)) << view.error.toStdString();
    EXPECT_TRUE(session.DbConnected());
    EXPECT_TRUE(session.DemoMode());
    EXPECT_EQ(session.DbKind(), QStringLiteral("SQLITE"));
    EXPECT_EQ(view.text, QStringLiteral("OrvalisDemo.db"));
    EXPECT_EQ(view.tip, s_folder + QStringLiteral("/OrvalisDemo.db"));
    EXPECT_EQ(view.picture, QStringLiteral("DISCNET"));
    // During login the message first reads the connecting text, then is cleared to an empty
    // string.
    EXPECT_EQ(view.messages, (QStringList{"データベース接続中...", ""}));

    // After log-off the session is disconnected and out of demo mode. Its connection string is
    // back to the default, and the busy calls balanced.
    EXPECT_FALSE(session.DBLogOff());
    EXPECT_FALSE(session.DbConnected());
    EXPECT_FALSE(session.DemoMode());
    EXPECT_EQ(session.DbKind(), QStringLiteral("SQLITE")) << "the kind keeps its last value";
    EXPECT_EQ(view.text, QStringLiteral("接続なし"));
    EXPECT_EQ(view.picture, QStringLiteral("DISCDSC"));
    EXPECT_EQ(session.connection().connectionString(), defaultString);
    EXPECT_EQ(view.busy, 0);

    // The restored default does not exist: the failure is shown, without
    // the connection string.
    view.messages.clear();
    // Logging in to the missing default fails. The shown error starts with the fixed failure text,
    // leaves out the connection string, and the message ends up empty.
    EXPECT_FALSE(session.DBLogIn(false));
    EXPECT_TRUE(view.error.startsWith(QStringLiteral("データベースの接続に失敗しました。")));
    EXPECT_FALSE(view.error.contains(QStringLiteral("Provider=")));
    EXPECT_EQ(view.msg, QString());
    EXPECT_FALSE(session.DbConnected());
}

TEST(Session, InteractiveConnectionRespectsPermissionAndCancel)
{
    RecordingView view;
    DbSession session(&view);
    int wizardRuns = 0;
    // The wizard counts its runs and returns `nullopt`, which acts as a cancelled wizard.
    session.setConnectionWizard([&]() -> std::optional<QString> {
        ++wizardRuns;
        return std::nullopt;
    });
    // While changes are not permitted, `InteractiveConnection` must not start the wizard. Once
    // permitted, `DBLogIn(true)` runs it exactly once and fails because it was cancelled.
    session.setChangePermitted(false);
    session.InteractiveConnection();
    EXPECT_EQ(wizardRuns, 0);
    session.setChangePermitted(true);
    EXPECT_FALSE(session.DBLogIn(true));
    EXPECT_EQ(wizardRuns, 1);
    EXPECT_EQ(view.msg, QString()) << "a cancelled wizard empties the message";
    EXPECT_FALSE(session.DbConnected());
}

TEST_F(DemoDatabase, ReportDefinitionsLoadAndTheirStatementsRun)
{
    DbConnection c(connectionString());
    ASSERT_TRUE(c.open());
    // Every .azd report in the demo folder, sorted by name, is loaded and summarised as a list of
    // feature words. The resulting map must equal `expected`.
    const QStringList files = QDir(s_folder).entryList({QStringLiteral("*.azd")}, QDir::Files, QDir::Name);
    // What each report shows as soon as it runs.
    const std::map<QString, QString> expected = {
        {QStringLiteral("売上明細の検索.azd"), QStringLiteral("search required-period list lookups")},
        {QStringLiteral("支店・得意先別売上集計.azd"),
         QStringLiteral("analysis period subtotals:2 totals cross ranking")},
        {QStringLiteral("商品別粗利.azd"),
         QStringLiteral("analysis subtotals:1 totals formula-total folded")},
        {QStringLiteral("月別売上集計.azd"), QStringLiteral("analysis subtotals:1 totals view")},
    };
    std::map<QString, QString> found;
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        ClsDatAnz def;
        def.FileName = QDir(s_folder).filePath(file);
        QString error;
        ASSERT_TRUE(def.Load(&error)) << error.toStdString();
        QStringList shows{def.Mode == 1 ? QStringLiteral("search") : QStringLiteral("analysis")};
        bool required = false, period = false, list = false, lookups = false, formulaTotal = false;
        // Selection entries are numbered from 1. An entry with `SelKind` 0 and both default values
        // set is a range. Its `HisInpFlg` decides whether the range counts as required-period or
        // period. Lookup file names starting with "@" are not counted.
        for (int i = 1; i <= def.SelCount(); ++i) {
            const auto sel = def.SelInfo(i);
            const bool both = sel->SelKind == 0 && !sel->DftValue1.isEmpty() && !sel->DftValue2.isEmpty();
            required |= sel->HisInpFlg && both;
            period |= !sel->HisInpFlg && both;
            list |= !sel->ListValue.isEmpty();
            lookups |= !sel->RtvWinFileNm.isEmpty() && !sel->RtvWinFileNm.startsWith(QLatin1Char('@'));
        }
        // Adds up the `Total` values of all sort entries, which gives the N in "subtotals:N".
        int subtotals = 0;
        for (int i = 1; i <= def.SrtCount(); ++i)
            subtotals += def.SrtInfo(i)->Total;
        for (int i = 1; i <= def.ColCount(); ++i)
            formulaTotal |= !def.ColInfo(i)->FormulaString.isEmpty() && def.ColInfo(i)->ToTalFlg == 1;
        if (required)
            shows << QStringLiteral("required-period");
        if (period)
            shows << QStringLiteral("period");
        if (list)
            shows << QStringLiteral("list");
        if (lookups)
            shows << QStringLiteral("lookups");
        if (subtotals)
            shows << QStringLiteral("subtotals:%1").arg(subtotals);
        if (def.IsTotalExist())
            shows << QStringLiteral("totals");
        if (formulaTotal)
            shows << QStringLiteral("formula-total");
        if (def.OutLineLvl > 0)
            shows << QStringLiteral("folded");
        if (def.CrsCount() > 0)
            shows << QStringLiteral("cross");
        if (def.RnkCount() > 0)
            shows << QStringLiteral("ranking");
        // "view" is added only when the report reads from a SQLite view other than 売上一覧.
        if (scalar(c,
                   QStringLiteral("SELECT type FROM sqlite_master WHERE name = '%1'").arg(def.TableName)) ==
                QStringLiteral("view") &&
            def.TableName != QStringLiteral("売上一覧"))
            shows << QStringLiteral("view");
        found[file] = shows.join(QLatin1Char(' '));
        // The neutral statement runs as it stands on SQLite.
        QString sql = QStringLiteral("SELECT ") + def.SqlCmd + QStringLiteral(" FROM ") + def.TableName;
        if (!def.SQLOrderBy().isEmpty())
            sql += QStringLiteral(" ORDER BY ") + def.SQLOrderBy();
        auto set = c.openPaged(sql, 20);
        ASSERT_TRUE(set) << sql.toStdString() << ": " << c.lastError().description.toStdString();
        EXPECT_GT(set->recordCount(), 0);
    }
    EXPECT_EQ(found, expected);
}

TEST_F(DemoDatabase, DestroyingTheQueryStopsWhatRuns)
{
    DbConnection c(connectionString());
    ASSERT_TRUE(c.open());
    QElapsedTimer timer;
    {
        DbAsyncQuery query(c);
        // The endless recursive count runs while a paged statement waits behind it. The
        // always-false wait simply lets 200 ms pass before the query is destroyed.
        query.startStream(
            QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < "
                           "4000000000) SELECT SUM(x) FROM n"));
        query.startPaged(QStringLiteral("SELECT * FROM 売上明細"), 10); // queued behind it
        test::waitFor([] { return false; }, 200);
        timer.start();
    }
    // Leaving the scope destroys the query, which must stop the running statement and drop the
    // queued one within 2 s.
    EXPECT_LT(timer.elapsed(), 2000);
    // The connection of this thread is untouched.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM 支店")), QStringLiteral("8"));
}
