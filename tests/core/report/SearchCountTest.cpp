// Search mode shows page 1 before the rows are counted: the labels say that
// the count is coming (never a number that is not the count), the last page
// waits for the count, and every page is the statement's own rows.
#include "ReportTestSupport.h"

#include "report/ReportCounts.h"

#include <iostream>

using namespace orvalis;
using namespace orvalis::test;

namespace
{

TEST(SearchCountLabels, WhileCountingOrWithoutACountTheLabelsSaySo)
{
    const struct {
        CountState state;
        int page;
        bool more;
        const char *count;
        const char *pageLabel;
        bool prev, next, last;
    } cases[] = {
        {CountState::Counting, 1, true, "該当件数: 件数を数えています...", "1/… ページを表示", false, true,
         true},
        {CountState::Counting, 3, false, "該当件数: 件数を数えています...", "3/… ページを表示", true, false,
         false},
        {CountState::Failed, 2, true, "該当件数: 不明（件数を数えられませんでした）", "2/? ページを表示",
         true, true, false},
        {CountState::Known, 2, false, "該当件数: 45", "2/3 ページを表示", true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        const ReportCounts r =
            ShowCountsTexts(ReportMode::Search, 45, 20, c.page, 3, RunEnd::Complete, 0, c.state, c.more);
        EXPECT_EQ(r.countLabel, QString::fromUtf8(c.count));
        EXPECT_EQ(r.pageLabel, QString::fromUtf8(c.pageLabel));
        EXPECT_EQ(r.prevEnabled, c.prev);
        EXPECT_EQ(r.firstEnabled, c.prev);
        EXPECT_EQ(r.nextEnabled, c.next);
        EXPECT_EQ(r.lastEnabled, c.last);
    }
}

constexpr int kRows = 40000;

// Sorted by a key with long runs of equal values and NULLs; the fixed
// condition makes the count read every row slowly while a page stops after
// its rows on the index.
class SlowCount : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = makeSqlite(QStringLiteral("slowcount"), [](QSqlQuery &q) {
            exec(q, QStringLiteral("CREATE TABLE t (id INTEGER, k TEXT, v INTEGER)"));
            exec(q, QStringLiteral(
                        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                        "INSERT INTO t SELECT x, CASE WHEN x % 9 = 0 THEN NULL ELSE 'k' || (x % 4) END, "
                        "x % 3 + 1 FROM n")
                        .arg(kRows));
            exec(q, QStringLiteral("CREATE INDEX t_k ON t (k DESC, v)"));
        });
    }
    void SetUp() override
    {
        m_conn.setConnectionString(s_db);
        ASSERT_TRUE(m_conn.open()) << m_conn.lastError().description.toStdString();
    }

    ClsDatAnz def() const
    {
        ClsDatAnz d;
        d.Title = QStringLiteral("件数");
        d.TableName = QStringLiteral("t");
        d.Mode = 1;
        d.RecsPerPage = 25;
        d.MaxRecs = 0;
        d.SQLWhere = QStringLiteral("length(hex(zeroblob(8000 + t.id % 2))) > 0");
        addFieldColumn(d, QStringLiteral("t"), QStringLiteral("id"), QStringLiteral("INTEGER"));
        addFieldColumn(d, QStringLiteral("t"), QStringLiteral("k"), QStringLiteral("STRING"));
        addFieldColumn(d, QStringLiteral("t"), QStringLiteral("v"), QStringLiteral("INTEGER"));
        for (const auto &[c, type] : {std::pair{"k", 2}, std::pair{"v", 1}}) {
            ClsDatAnzSrt s;
            s.TblName = QStringLiteral("t");
            s.SrcName = QString::fromLatin1(c);
            s.SortTyp = type;
            d.AddSrtInfo(0, s);
        }
        return d;
    }

    // "k|v" of each row of the unpaged statement.
    QStringList unpagedKeys(const QString &sql)
    {
        QStringList keys;
        auto rs = m_conn.openStream(sql);
        EXPECT_TRUE(rs);
        while (rs && rs->next())
            keys << rs->value(1).toString() + QLatin1Char('|') + rs->value(2).toString();
        return keys;
    }
    QStringList gridKeys()
    {
        QStringList keys;
        for (int r = 1; r < m_grid.Rows(); ++r)
            keys << m_grid.TextMatrix(r, 2).trimmed() + QLatin1Char('|') +
                        m_grid.TextMatrix(r, 3); // NULL shows as a blank
        return keys;
    }

    static QString s_db;
    DbConnection m_conn;
    GridTable m_grid;
};
QString SlowCount::s_db;

TEST_F(SlowCount, PageOneComesFirstAndTheLastPageWaitsForTheCount)
{
    const ClsDatAnz d = def();
    ASSERT_TRUE(SetupGridColumns(m_grid, d));
    ReportRun run;
    int told = 0;
    QObject::connect(&run, &ReportRun::countReady, [&] { ++told; });
    ASSERT_TRUE(run.start(m_conn, d, m_grid));
    ASSERT_TRUE(run.waitForPage());
    const QStringList all = unpagedKeys(run.sql());
    ASSERT_EQ(all.size(), kRows);
    EXPECT_EQ(gridKeys(), all.mid(0, 25));
    const bool counting = run.countState() == CountState::Counting;
    if (counting) {
        // No number is shown before it is known.
        EXPECT_EQ(run.counts().countLabel, QStringLiteral("該当件数: 件数を数えています..."));
        EXPECT_EQ(run.counts().pageLabel, QStringLiteral("1/… ページを表示"));
        EXPECT_TRUE(run.counts().lastEnabled);
    }

    // "▼|" at once: the move ends with the last page, after the count.
    ASSERT_TRUE(run.movePage(ReportRun::PageMove::Last));
    ASSERT_TRUE(run.waitForPage());
    EXPECT_EQ(run.countState(), CountState::Known);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(run.totalCount(), kRows);
    EXPECT_EQ(run.pageCount(), kRows / 25);
    EXPECT_EQ(run.currentPage(), kRows / 25);
    EXPECT_EQ(gridKeys(), all.mid(kRows - 25));
    EXPECT_EQ(run.counts().countLabel, QStringLiteral("該当件数: 40,000"));

    // Back three pages by key, then forward again.
    for (int page = kRows / 25 - 1; page >= kRows / 25 - 3; --page) {
        ASSERT_TRUE(run.movePage(ReportRun::PageMove::Previous));
        ASSERT_TRUE(run.waitForDone());
        EXPECT_EQ(gridKeys(), all.mid((page - 1) * 25, 25)) << "page " << page;
    }
    ASSERT_TRUE(run.movePage(ReportRun::PageMove::Next));
    ASSERT_TRUE(run.waitForDone());
    EXPECT_EQ(gridKeys(), all.mid((kRows / 25 - 3) * 25, 25));
    if (!counting)
        std::cout << "[ note ] the count came before the last page was asked for\n";
}

TEST_F(SlowCount, NextPagesWhileCountingAndACancelledCountIsNeverANumber)
{
    const ClsDatAnz d = def();
    ASSERT_TRUE(SetupGridColumns(m_grid, d));
    ReportRun run;
    ASSERT_TRUE(run.start(m_conn, d, m_grid));
    ASSERT_TRUE(run.waitForPage());
    const QStringList all = unpagedKeys(run.sql());
    // Forward while the count may still run: the pages known are those read
    // and the next.
    for (int page = 2; page <= 4; ++page) {
        ASSERT_TRUE(run.movePage(ReportRun::PageMove::Next));
        ASSERT_TRUE(run.waitForPage());
        EXPECT_EQ(gridKeys(), all.mid((page - 1) * 25, 25)) << "page " << page;
        EXPECT_EQ(run.currentPage(), page);
    }
    if (run.countState() == CountState::Counting) {
        EXPECT_FALSE(run.gotoPage(6)) << "a page beyond the next is not known yet";
    }

    // Clearing the report stops the count; the labels never show a number.
    ReportRun other;
    GridTable grid;
    ASSERT_TRUE(SetupGridColumns(grid, d));
    ASSERT_TRUE(other.start(m_conn, d, grid));
    ASSERT_TRUE(other.waitForPage());
    if (other.countState() == CountState::Counting) {
        other.close();
        EXPECT_EQ(other.countState(), CountState::Failed);
        EXPECT_TRUE(other.countError().isCancelled());
        EXPECT_EQ(other.counts().countLabel, QStringLiteral("該当件数: 不明（件数を数えられませんでした）"));
    }
}

} // namespace
