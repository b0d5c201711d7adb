/*
 * Checks that cross tables and rankings built from groups the database computes with GROUP BY
 * match those built from report rows read into a grid. The checks run on SQLite, and also on
 * PostgreSQL and MariaDB when the test environment reports them available. Each server test
 * creates and fills a sales table, then runs the report through ReportRun so its quantity
 * condition and subtotals apply. It reads the same data again with readCrossGroups or
 * readRankingGroups, builds a CrossTable or RankingTable from each grid, compares the shown texts
 * and drops the table. One test needs no server: it checks which settings the push-down refuses.
 */
#include "AnalysisTestSupport.h"

#include "TestEnvironment.h"
#include "analysis/CrossTable.h"
#include "analysis/InDatabase.h"
#include "analysis/RankingTable.h"
#include "db/DbConnection.h"
#include "definition/ClsCross.h"
#include "definition/ClsRanking.h"
#include "report/ReportRun.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <iostream>

using namespace orvalis;
using namespace orvalis::test;

namespace
{
// Table name used both in the CREATE TABLE statements and as the table part of every column
// reference in the definitions, so the two must agree.
const QString S = QStringLiteral("sales");

// Branch, month, staff, quantity and amount, grouped by branch with
// subtotals (rows the in-memory analyses skip), a panel condition on the
// quantity (qty >= 2) that both paths must apply.
ClsDatAnz salesReport()
{
    ClsDatAnz def;
    def.Title = QStringLiteral("売上");
    def.TableName = S;
    def.Mode = 2;
    def.MaxRecs = 0;
    addFieldColumn(def, S, QStringLiteral("branch"), QStringLiteral("STRING"), QStringLiteral("支店"));
    addFieldColumn(def, S, QStringLiteral("month"), QStringLiteral("STRING"), QStringLiteral("月"));
    addFieldColumn(def, S, QStringLiteral("staff"), QStringLiteral("STRING"), QStringLiteral("担当"));
    addFieldColumn(def, S, QStringLiteral("qty"), QStringLiteral("INTEGER"), QStringLiteral("数量"));
    addFieldColumn(def, S, QStringLiteral("amount"), QStringLiteral("CURRENCY"), QStringLiteral("金額"));
    def.ColInfo(QStringLiteral("sales.amount"))->FormatString = QStringLiteral("#,##0.00");
    def.ColInfo(QStringLiteral("sales.amount"))->ToTalFlg = 1;
    // Sorting on branch with grouping and totals makes the report add a subtotal row per branch,
    // which the in-memory builds have to skip.
    ClsDatAnzSrt srt;
    srt.TblName = S;
    srt.SrcName = QStringLiteral("branch");
    srt.SortTyp = 1;
    srt.Grouping = true;
    srt.Total = true;
    def.AddSrtInfo(0, srt);
    // Condition on qty whose bound is set to "2" below; only rows with qty of 2 or more reach
    // either path.
    ClsDatAnzSel sel;
    sel.TblName = S;
    sel.SrcName = QStringLiteral("qty");
    sel.DspName = QStringLiteral("数量");
    sel.FldType = QStringLiteral("INTEGER");
    sel.SelKind = 2;
    def.AddSelInfo(0, sel);
    def.SelInfo(1)->CurValue1 = QStringLiteral("2");
    return def;
}

// Rows by branch, columns by month, summing amount; with no display-with column, push-down is
// allowed, as the refusal test confirms.
ClsCross branchByMonth()
{
    ClsCross c;
    c.GrpNam(0) = QStringLiteral("branch");
    c.GrpTbl(0) = S;
    c.GrpNam(1) = QStringLiteral("month");
    c.GrpTbl(1) = S;
    c.ValNam = QStringLiteral("amount");
    c.ValTbl = S;
    return c;
}

// Group counts are set before Inz() and the slots from index 1 are filled after it; ValNam(3)
// stays empty here and the refusal test fills it with the group column.
ClsRanking branchRanking()
{
    ClsRanking r;
    r.GrpCntMax = 1;
    r.DspCntMax = 2;
    r.ValCntMax = 3;
    r.Inz();
    r.GrpNam(1) = QStringLiteral("branch");
    r.GrpNamTbl(1) = S;
    r.ValNam(1) = QStringLiteral("amount");
    r.ValNamTbl(1) = S;
    r.ValNam(2) = QStringLiteral("qty");
    r.ValNamTbl(2) = S;
    r.RankFldNam = QStringLiteral("amount");
    r.RankFldNamTbl = S;
    r.RankValTyp = 0;
    // Two ranked branches out of four with RankOthers on, so the remaining branches form the
    // others row that the first test expects.
    r.RankCnt = 2;
    r.RankOthers = true;
    return r;
}

// 90 rows over four branches and three months; amounts with cents, some
// negative; inserted in an order unlike any grouping.
QStringList salesRows()
{
    const char *branches[] = {"東京", "大阪", "名古屋", "札幌"};
    QStringList rows;
    for (int i = 1; i <= 90; ++i) {
        // Spreads amounts from -200.00 to 799.99; for i = 1, 7919 - 20000 = -12081 gives "-120"
        // and "81", so the row is ('東京', '2024-03', 's1', 1, -120.81).
        const int cents = (i * 7919) % 100000 - 20000;
        // Branch index (i / 4) % 4 walks the four branches in runs of four and months cycle
        // through 01 to 03, so the insert order matches neither grouping.
        rows << QStringLiteral("('%1', '2024-%2', 's%3', %4, %5.%6)")
                    .arg(QString::fromUtf8(branches[(i / 4) % 4]))
                    .arg((i * 5) % 3 + 1, 2, 10, QLatin1Char('0'))
                    .arg(i % 5)
                    .arg(i % 4)
                    .arg(cents / 100)
                    .arg(std::abs(cents % 100), 2, 10, QLatin1Char('0'));
    }
    return rows;
}

// One database to test: a name for traces and for picking column types, a connection string for
// DbConnection, and the SQL type of the amount column.
struct Server {
    QString name;
    QString connection;
    QString amountType;
};

std::vector<Server> servers()
{
    std::vector<Server> list;
    // A fresh folder per call, so each test starts from a new SQLite file.
    const QString file = freshFolder(QStringLiteral("indb")) + QStringLiteral("/sales.db");
    QFile empty(file); // an empty file is an empty SQLite database
    empty.open(QIODevice::WriteOnly);
    empty.close();
    // SQLite is always in the list; the other servers join only when the environment reports them.
    list.push_back({QStringLiteral("SQLite"), QStringLiteral("Provider=SQLite;Data Source=") + file,
                    QStringLiteral("NUMERIC")});
    const ServerInfo pg = postgresServer();
    if (pg.available())
        list.push_back({QStringLiteral("PostgreSQL"),
                        QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=postgres;User "
                                       "ID=%3;Password=%4")
                            .arg(pg.host.isEmpty() ? pg.socket : pg.host)
                            .arg(pg.port)
                            .arg(pg.user, pg.password),
                        QStringLiteral("numeric(12,2)")});
    const ServerInfo my = mariadbServer();
    if (my.available()) {
        // QString::arg fills the lowest placeholders first: user, password and host take %3 to %5
        // in their turn...
        const QString base =
            QStringLiteral("Provider=MSDASQL.1;Driver={MySQL ODBC 3.51 Driver};Server=%3;Port=%4;"
                           "Database=%5;Uid=%1;Pwd=%2")
                .arg(my.user, my.password, my.host)
                .arg(my.port);
        // Connects to the mysql database first to create orvalis_analysis; the test entry then
        // points %5 at that database.
        DbConnection admin(base.arg(QStringLiteral("mysql")));
        if (admin.open()) {
            QSqlQuery(admin.database())
                .exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS orvalis_analysis CHARACTER SET utf8mb4"));
            list.push_back({QStringLiteral("MariaDB"), base.arg(QStringLiteral("orvalis_analysis")),
                            QStringLiteral("decimal(12,2)")});
        } else {
            // A failed admin connection records a failure but still returns the other servers, so
            // SQLite and PostgreSQL still run.
            ADD_FAILURE() << "MariaDB: " << admin.lastError().description.toStdString();
        }
    }
    return list;
}
// The sales table, with the server's type for money.
QString salesTableSql(const Server &server)
{
    // Money column typed per server: NUMERIC on SQLite, two-decimal numeric or decimal elsewhere,
    // matching the two-decimal amounts of salesRows.
    return QStringLiteral("CREATE TABLE sales (branch varchar(20), month varchar(7), staff varchar(10), "
                          "qty integer, amount %1)")
        .arg(server.amountType);
}

} // namespace

// The groups read with GROUP BY give the same cross table and ranking as
// the rows read into the grid, on every server the test command started.
TEST(InDatabase, SameTablesAsInMemoryOnEachServer)
{
    for (const Server &server : servers()) {
        SCOPED_TRACE(server.name.toStdString());
        DbConnection c(server.connection);
        ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
        {
            QSqlQuery q(c.database());
            // Not checked, since the table may not exist yet.
            q.exec(QStringLiteral("DROP TABLE sales"));
            ASSERT_TRUE(q.exec(salesTableSql(server))) << q.lastError().text().toStdString();
            ASSERT_TRUE(
                q.exec(QStringLiteral("INSERT INTO sales VALUES ") + salesRows().join(QStringLiteral(", "))))
                << q.lastError().text().toStdString();
        }
        ClsDatAnz def = salesReport();

        GridTable rows;
        ASSERT_TRUE(SetupGridColumns(rows, def));
        ReportRun run;
        // start runs the report on the open connection into rows; waitForDone blocks until the
        // rows and subtotals are in the grid.
        ASSERT_TRUE(run.start(c, def, rows));
        ASSERT_TRUE(run.waitForDone()) << run.lastError().description.toStdString();
        EXPECT_EQ(run.totalCount(), 45);    // qty >= 2
        // One header row, the 45 data rows and at least one subtotal per branch.
        ASSERT_GT(rows.Rows(), 1 + 45 + 4); // with subtotals

        GridTable groups;
        ASSERT_TRUE(SetupGridColumns(groups, def));
        // Fills groups with one row per branch and month pair; read.sql carries the statement so a
        // failure shows what the server got.
        const GroupedRead read = readCrossGroups(c, def, branchByMonth(), groups);
        ASSERT_TRUE(read.ok) << read.message.toStdString() << " in " << read.sql.toStdString();
        // Four branches times three months, with every pair present after the qty filter.
        EXPECT_EQ(read.groups, 12);
        EXPECT_TRUE(read.sql.contains(QStringLiteral("GROUP BY")));

        CrossTable inMemory, inDatabase;
        ASSERT_TRUE(inMemory.build(rows, def, branchByMonth()));
        ASSERT_TRUE(inDatabase.build(groups, def, branchByMonth()));
        // The in-memory build skips the subtotal rows, while the database grid has none, so equal
        // texts show that both paths sum the same rows.
        EXPECT_EQ(shownRows(inDatabase.table), shownRows(inMemory.table));
        EXPECT_EQ(inDatabase.grandTotal().toPlainText(), inMemory.grandTotal().toPlainText());
        // Four branch rows, counted without header or total row.
        EXPECT_EQ(inMemory.rows(), 4);

        GridTable rankGroups;
        ASSERT_TRUE(SetupGridColumns(rankGroups, def));
        const GroupedRead rankRead = readRankingGroups(c, def, branchRanking(), rankGroups);
        ASSERT_TRUE(rankRead.ok) << rankRead.message.toStdString();
        RankingTable rankMemory, rankDatabase;
        ASSERT_TRUE(rankMemory.build(rows, def, branchRanking()));
        ASSERT_TRUE(rankDatabase.build(rankGroups, def, branchRanking()));
        EXPECT_EQ(shownRows(rankDatabase.table), shownRows(rankMemory.table));
        EXPECT_NE(rankMemory.othersRow, -1);
        // Dropped so the next test creates the table again with its own column type.
        QSqlQuery(c.database()).exec(QStringLiteral("DROP TABLE sales"));
        std::cout << "in-database equals in-memory on " << server.name.toStdString() << '\n';
    }
}

// Groups with equal sums rank by the group value in both paths: the rows
// reach the grid sorted by branch descending, the database groups in an
// order of its own, and both give the same table.
TEST(InDatabase, TiedSumsRankAlikeOnEachServer)
{
    for (const Server &server : servers()) {
        SCOPED_TRACE(server.name.toStdString());
        DbConnection c(server.connection);
        ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
        {
            QSqlQuery q(c.database());
            q.exec(QStringLiteral("DROP TABLE sales"));
            ASSERT_TRUE(q.exec(salesTableSql(server))) << q.lastError().text().toStdString();
            // 福岡 200; 東京, 大阪, 名古屋 and 札幌 100 each, over two rows.
            ASSERT_TRUE(q.exec(QStringLiteral(
                "INSERT INTO sales VALUES ('東京', '2024-01', 's', 2, 60), ('大阪', '2024-01', 's', 2, 100), "
                "('福岡', '2024-01', 's', 2, 200), ('名古屋', '2024-02', 's', 2, 30), "
                "('札幌', '2024-02', 's', 2, 100), ('東京', '2024-02', 's', 2, 40), "
                "('名古屋', '2024-01', 's', 2, 70)")))
                << q.lastError().text().toStdString();
        }
        ClsDatAnz def = salesReport();
        // Rows reach the grid sorted by branch descending, unlike the order the database returns
        // groups in.
        def.SrtInfo(1)->SortTyp = 2;
        ClsRanking all = branchRanking();
        // No rank limit and no others row, so all five branches are listed.
        all.RankCnt = 0;
        all.RankOthers = false;

        GridTable rows;
        ASSERT_TRUE(SetupGridColumns(rows, def));
        ReportRun run;
        ASSERT_TRUE(run.start(c, def, rows));
        ASSERT_TRUE(run.waitForDone()) << run.lastError().description.toStdString();
        GridTable groups;
        ASSERT_TRUE(SetupGridColumns(groups, def));
        const GroupedRead read = readRankingGroups(c, def, all, groups);
        ASSERT_TRUE(read.ok) << read.message.toStdString();

        RankingTable inMemory, inDatabase;
        ASSERT_TRUE(inMemory.build(rows, def, all));
        ASSERT_TRUE(inDatabase.build(groups, def, all));
        QStringList order;
        // drawnRows gives the rows in drawn order, so order lists the groups from first to last
        // rank.
        for (int row : inMemory.drawnRows())
            order << inMemory.table.TextMatrix(row, RankingTable::ColGroup);
        // 福岡 has 200 and leads; the other four tie at 100 (東京 60 + 40, 名古屋 30 + 70) and follow in
        // the order of their branch text.
        EXPECT_EQ(order,
                  (QStringList{QStringLiteral("福岡"), QStringLiteral("名古屋"), QStringLiteral("大阪"),
                               QStringLiteral("札幌"), QStringLiteral("東京")}));
        EXPECT_EQ(shownRows(inDatabase.table), shownRows(inMemory.table));
        QSqlQuery(c.database()).exec(QStringLiteral("DROP TABLE sales"));
    }
}

// What the database cannot compute the same way is refused with a reason.
TEST(InDatabase, RefusesWhatCannotBePushedDown)
{
    ClsDatAnz def = salesReport();
    // A formula column that no setting uses leaves the cross push-down allowed.
    addFormulaColumn(def, QStringLiteral("粗利"), QStringLiteral("{金額}~*~2"));
    EXPECT_TRUE(crossPushDownRefusal(def, branchByMonth()).isEmpty());

    // Each of these is refused: a formula value, a text value and a display-with column on the row
    // side.
    ClsCross formula = branchByMonth();
    formula.ValNam = QStringLiteral("粗利");
    formula.ValTbl.clear();
    ClsCross text = branchByMonth();
    text.ValNam = QStringLiteral("staff");
    ClsCross withDisplay = branchByMonth();
    withDisplay.DspNam(0) = QStringLiteral("staff");
    withDisplay.DspTbl(0) = S;
    for (const ClsCross &c : {formula, text, withDisplay})
        EXPECT_FALSE(crossPushDownRefusal(def, c).isEmpty());

    ClsRanking count = branchRanking();
    // Changes the kind of the second value; with that kind the ranking cannot be pushed down.
    count.ValTyp(2) = 21;
    ClsRanking unordered = branchRanking();
    unordered.RankFldNam.clear();
    unordered.RankFldNamTbl.clear();
    ClsRanking sumOfGroup = branchRanking();
    // A value slot that sums the group column itself.
    sumOfGroup.ValNam(3) = QStringLiteral("branch");
    sumOfGroup.ValNamTbl(3) = S;
    EXPECT_TRUE(rankingPushDownRefusal(def, branchRanking()).isEmpty());
    for (const ClsRanking &r : {count, unordered, sumOfGroup})
        EXPECT_FALSE(rankingPushDownRefusal(def, r).isEmpty());

    // A condition on a formula column is tested by the program on each row.
    ClsDatAnzSel onFormula;
    // The condition is added to the report rather than to a setting, and it alone makes the plain
    // cross setting refused.
    onFormula.SrcName = QStringLiteral("粗利");
    onFormula.FldType = QStringLiteral("NUMBER");
    onFormula.SelKind = 2;
    def.AddSelInfo(0, onFormula);
    def.SelInfo(2)->CurValue1 = QStringLiteral("1");
    EXPECT_FALSE(crossPushDownRefusal(def, branchByMonth()).isEmpty());
}

// Values with five and more decimals, negatives and mixed signs sum to the
// last decimal in both paths, and both give the same tables and the exact
// grand total: 10,000 rows of 0.12345 are 1,234.5 and 10,000 of 0.00004 are
// 0.4 (rounding each value to four places first gave 1,234 and 0).
TEST(InDatabase, ExactDecimalsAlikeOnEachServer)
{
    for (const Server &server : servers()) {
        SCOPED_TRACE(server.name.toStdString());
        DbConnection c(server.connection);
        ASSERT_TRUE(c.open()) << c.lastError().description.toStdString();
        // Six decimals are kept on the servers that fix a scale; SQLite takes NUMERIC.
        const QString amountType = server.name == QLatin1String("SQLite") ? QStringLiteral("NUMERIC")
                                   : server.name == QLatin1String("PostgreSQL")
                                       ? QStringLiteral("numeric(20,6)")
                                       : QStringLiteral("decimal(20,6)");
        {
            QSqlQuery q(c.database());
            q.exec(QStringLiteral("DROP TABLE sales"));
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE sales (branch varchar(20), month varchar(7), "
                                              "staff varchar(10), qty integer, amount %1)")
                                   .arg(amountType)))
                << q.lastError().text().toStdString();
            QStringList rows;
            const auto add = [&rows](const char *branch, const char *month, int qty, const char *amount,
                                     int times) {
                for (int i = 0; i < times; ++i)
                    rows << QStringLiteral("('%1', '%2', 's', %3, %4)")
                                .arg(QString::fromUtf8(branch), QString::fromUtf8(month))
                                .arg(qty)
                                .arg(QString::fromUtf8(amount));
            };
            add("東京", "2024-01", 2, "0.12345", 10000);
            add("東京", "2024-02", 2, "0.00004", 10000);
            add("大阪", "2024-01", 3, "-0.123456", 1);
            add("大阪", "2024-01", 3, "0.000001", 1);
            add("大阪", "2024-01", 3, "98765.432109", 1);
            add("大阪", "2024-02", 3, "-0.00001", 3);
            add("名古屋", "2024-01", 1, "5.55555", 1); // left out by qty >= 2
            // The 20,007 rows go in 1,000 per statement, 21 INSERTs in all.
            for (qsizetype i = 0; i < rows.size(); i += 1000)
                ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO sales VALUES ") +
                                   rows.mid(i, 1000).join(QStringLiteral(", "))))
                    << q.lastError().text().toStdString();
        }
        ClsDatAnz def = salesReport();
        def.ColInfo(QStringLiteral("sales.amount"))->FormatString = QStringLiteral("#,##0.000000");

        GridTable rows;
        ASSERT_TRUE(SetupGridColumns(rows, def));
        ReportRun run;
        ASSERT_TRUE(run.start(c, def, rows));
        ASSERT_TRUE(run.waitForDone()) << run.lastError().description.toStdString();
        // 20,007 rows minus the single 名古屋 row with qty 1.
        EXPECT_EQ(run.totalCount(), 20006);

        GridTable groups;
        ASSERT_TRUE(SetupGridColumns(groups, def));
        const GroupedRead read = readCrossGroups(c, def, branchByMonth(), groups);
        ASSERT_TRUE(read.ok) << read.message.toStdString() << " in " << read.sql.toStdString();
        CrossTable inMemory, inDatabase;
        ASSERT_TRUE(inMemory.build(rows, def, branchByMonth()));
        ASSERT_TRUE(inDatabase.build(groups, def, branchByMonth()));
        // 大阪 2024-01 is -0.123456 + 0.000001 + 98765.432109 = 98765.308654 and 2024-02 is 3 ×
        // -0.00001 = -0.00003; 東京 is 1234.5 and 0.4; 大阪 sorts first under the ascending branch
        // sort.
        EXPECT_EQ(shownRows(inMemory.table),
                  (QStringList{QStringLiteral("支店|2024-01|2024-02|計"),
                               QStringLiteral("大阪|98,765.308654|-0.000030|98,765.308624"),
                               QStringLiteral("東京|1,234.500000|0.400000|1,234.900000"),
                               QStringLiteral("計|99,999.808654|0.399970|100,000.208624")}));
        EXPECT_EQ(shownRows(inDatabase.table), shownRows(inMemory.table));
        EXPECT_EQ(inMemory.grandTotal().toPlainText(), QStringLiteral("100000.208624"));
        EXPECT_EQ(inDatabase.grandTotal().toPlainText(), inMemory.grandTotal().toPlainText());

        ClsRanking ranking = branchRanking();
        // Every branch ranked with no others row, so the ranking grand total covers all rows.
        ranking.RankCnt = 0;
        ranking.RankOthers = false;
        GridTable rankGroups;
        ASSERT_TRUE(SetupGridColumns(rankGroups, def));
        const GroupedRead rankRead = readRankingGroups(c, def, ranking, rankGroups);
        ASSERT_TRUE(rankRead.ok) << rankRead.message.toStdString();
        RankingTable rankMemory, rankDatabase;
        ASSERT_TRUE(rankMemory.build(rows, def, ranking));
        ASSERT_TRUE(rankDatabase.build(rankGroups, def, ranking));
        EXPECT_EQ(shownRows(rankDatabase.table), shownRows(rankMemory.table));
        // grand[0] is the total of the first value slot, amount, and equals the cross grand total.
        EXPECT_EQ(rankMemory.grand[0].toPlainText(), QStringLiteral("100000.208624"));
        EXPECT_EQ(rankDatabase.grand[0].toPlainText(), rankMemory.grand[0].toPlainText());
        QSqlQuery(c.database()).exec(QStringLiteral("DROP TABLE sales"));
        std::cout << "exact decimals alike on " << server.name.toStdString() << '\n';
    }
}
