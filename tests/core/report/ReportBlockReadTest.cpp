// SQLite rows read a block at a time straight from the library must give
// exactly what the driver's rows give: the same values (type and content),
// and the same grid after formatting, sorting and totals.
#include "ReportTestSupport.h"

#include "db/DbKind.h"
#include "db/DbRecordSet.h"
#include "db/DbRowBlock.h"
#include "db/SqlDialect.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>

#include <cstring>

using namespace orvalis;

namespace
{

// Every storage class in every column, nulls, texts that are not UTF-8
// (broken and overlong bytes), four-byte characters, integers past the
// exact range of a double, infinity, blobs with and without a picture;
// more rows than one block holds.
QString everyTypeDb()
{
    // The picture bytes are built in memory as a real PNG, so some blob cells hold an image and
    // others hold plain bytes.
    QByteArray png;
    {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(qRgb(1, 2, 3));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // that return void, and this one returns the connection string.
        EXPECT_TRUE(image.save(&buffer, "PNG"));
    }
    // The returned string carries a "Data Source=" part, and the block test cuts the file path out
    // of it.
    return test::makeSqlite(QStringLiteral("blockread"), [&](QSqlQuery &q) {
        test::exec(q, QStringLiteral("CREATE TABLE t (id INTEGER, i INTEGER, r REAL, m CURRENCY, s TEXT, "
                                     "d DATE, b BLOB, n TEXT)"));
        // x runs from 1 to 1300. Each column cycles with its own period (6, 5, 4, 8, 4, 4, 3), and
        // the cycles line up every 120 rows, so every combination appears more than ten times and
        // at many offsets to a block border. 9007199254740993 is 2^53 + 1, which a double cannot
        // hold exactly, and 1e308 * 10 overflows to infinity.
        test::exec(
            q, QStringLiteral(
                   "WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < 1300) "
                   "INSERT INTO t SELECT x, "
                   "CASE x % 6 WHEN 0 THEN NULL WHEN 1 THEN x * 1000003 WHEN 2 THEN 9007199254740993 "
                   "  WHEN 3 THEN -x WHEN 4 THEN 'abc' ELSE '12.5' END, "
                   "CASE x % 5 WHEN 0 THEN NULL WHEN 1 THEN x / 7.0 WHEN 2 THEN 1e308 * 10 WHEN 3 THEN x "
                   "  ELSE 'zz' END, "
                   "CASE x % 4 WHEN 0 THEN NULL WHEN 1 THEN x * 15 WHEN 2 THEN x / 4.0 ELSE '1,234' END, "
                   "CASE x % 8 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN '東京' || (x % 3) "
                   "  WHEN 3 THEN CAST(x'ff41' AS TEXT) WHEN 4 THEN '😀絵' WHEN 5 THEN 'a' || char(10) || 'b' "
                   "  WHEN 6 THEN CAST(x'c0af' AS TEXT) ELSE 'Ｚ' || (x % 5) END, "
                   "CASE x % 4 WHEN 0 THEN NULL WHEN 1 THEN date('2024-01-01', '+' || (x % 40) || ' days') "
                   "  WHEN 2 THEN '2024-02-03 10:20:30' ELSE 'not a date' END, "
                   "CASE x % 4 WHEN 0 THEN NULL WHEN 1 THEN x'' WHEN 2 THEN x'00ff10' ELSE 'text' END, "
                   "CASE x % 3 WHEN 0 THEN x WHEN 1 THEN x / 3.0 ELSE NULL END "
                   "FROM k"));
        // The ids with id % 97 = 5 (5, 102, 199 … 1266, fourteen rows) get the picture in place of
        // their cycled blob value; the run test counts those 14.
        q.prepare(QStringLiteral("UPDATE t SET b = ? WHERE id % 97 = 5"));
        q.addBindValue(png);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    });
}

// Analysis-mode definition over every column with no read limit. Flags 1 and 4 (sum and average,
// as the totals tests show) and 5 sit on the numeric columns, so total rows are computed from the
// mixed values too.
ClsDatAnz everyTypeDef()
{
    ClsDatAnz d;
    d.TableName = QStringLiteral("t");
    d.Mode = 2;
    d.MaxRecs = 0;
    const QString t = QStringLiteral("t");
    addFieldColumn(d, t, QStringLiteral("id"), QStringLiteral("INTEGER"));
    addFieldColumn(d, t, QStringLiteral("i"), QStringLiteral("INTEGER"))->ToTalFlg = 1;
    addFieldColumn(d, t, QStringLiteral("r"), QStringLiteral("DOUBLE"))->ToTalFlg = 5;
    addFieldColumn(d, t, QStringLiteral("m"), QStringLiteral("CURRENCY"))->ToTalFlg = 4;
    addFieldColumn(d, t, QStringLiteral("s"), QStringLiteral("STRING"));
    addFieldColumn(d, t, QStringLiteral("d"), QStringLiteral("DATE"));
    addFieldColumn(d, t, QStringLiteral("b"), QStringLiteral("BIN"));
    addFieldColumn(d, t, QStringLiteral("n"), QStringLiteral("STRING"));
    // Both keys group and total, so sorting by s and then by d adds subtotal rows at two levels on
    // top of the grand total.
    for (const char *name : {"s", "d"}) {
        ClsDatAnzSrt s;
        s.TblName = t;
        s.SrcName = QString::fromLatin1(name);
        s.Grouping = true;
        s.Total = true;
        d.AddSrtInfo(0, s);
    }
    return d;
}

// Types and nullness must agree first, so a null int and a null string differ. Doubles are
// compared bit for bit: 0.0 and -0.0 count as different, and a NaN matches only a NaN with the
// same bits.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId() || a.isNull() != b.isNull())
        return false;
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

// Failure text made of the type name ("invalid" when there is none), whether the value is null,
// and its string form.
std::string describe(const QVariant &v)
{
    return std::string(v.typeName() ? v.typeName() : "invalid") + (v.isNull() ? " null " : " ") +
           v.toString().toStdString();
}

class BlockRead : public ::testing::Test
{
protected:
    // The 1300-row file is built once and shared by both tests of the suite.
    static void SetUpTestSuite() { s_db = everyTypeDb(); }
    static QString s_db;
};
QString BlockRead::s_db;

TEST_F(BlockRead, BlocksHoldTheDriversValuesAcrossBlockBorders)
{
    // 12 is the length of "Data Source=", so path is everything after it.
    const QString path = s_db.mid(s_db.indexOf(QLatin1String("Data Source=")) + 12);
    // A named connection of its own; it is closed, released and removed at the end of the test so
    // the name is free again.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("blockread-db"));
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    const QString sql = QStringLiteral("SELECT * FROM t ORDER BY id");
    {
        // Reference values: the driver's rows, read one next() at a time.
        DbRecordStream rows(db, SqlDialect::forKind(DbKindCode::Sqlite), QString());
        ASSERT_TRUE(rows.open(sql));
        QList<DbRow> expected;
        while (rows.next())
            expected << rows.values();
        // next() stops on failure as well as at the end, so the error is checked on its own.
        ASSERT_FALSE(rows.error().isError());
        rows.close();
        ASSERT_EQ(expected.size(), 1300);

        DbRecordStream blocks(db, SqlDialect::forKind(DbKindCode::Sqlite), QString());
        ASSERT_TRUE(blocks.open(sql));
        // Without block support the comparison below would check nothing, so the test stops here.
        ASSERT_TRUE(blocks.canReadBlocks());
        int at = 0, count = 0;
        while (!blocks.atEnd()) {
            // A fresh block, sized to the field count, for each read.
            DbRowBlock block(int(blocks.fields().size()));
            // 97 rows per block give 13 full blocks (13 × 97 = 1261) and a last one of 39. Because
            // 97 shares no factor with the 120-row cycle, the borders fall at different points of
            // the cycles.
            blocks.readBlock(block, 97); // borders fall anywhere in the cycles of values
            ++count;
            for (int r = 0; r < block.rows(); ++r, ++at) {
                // Guards at() against a reader that delivers more rows than the driver.
                ASSERT_LT(at, expected.size());
                for (int c = 0; c < block.columns(); ++c)
                    ASSERT_TRUE(sameValue(block.value(r, c), expected.at(at).at(c)))
                        << "row " << at << " column " << c << ": " << describe(block.value(r, c))
                        << " instead of " << describe(expected.at(at).at(c));
            }
        }
        EXPECT_FALSE(blocks.error().isError());
        EXPECT_EQ(at, 1300);
        // rowsRead() must agree with the rows actually delivered.
        EXPECT_EQ(blocks.rowsRead(), 1300);
        // Fourteen reads as computed above; 13 or fewer would mean blocks larger than the 97 asked
        // for.
        EXPECT_GT(count, 13);
    }
    db.close();
    // Dropping this handle before removeDatabase keeps Qt from warning that the connection is
    // still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("blockread-db"));
}

TEST_F(BlockRead, ReportRunGivesTheGridOfTheDriversRows)
{
    // fast is filled by the run itself. slow repeats the same statement through the driver rows
    // and the separate filling steps, and the two grids must match cell for cell.
    DbConnection c(s_db);
    ASSERT_TRUE(c.open());
    const ClsDatAnz d = everyTypeDef();
    GridTable fast;
    ASSERT_TRUE(SetupGridColumns(fast, d));
    ReportRun run;
    ASSERT_TRUE(test::runReport(run, c, d, fast));

    // The same statement through the driver's rows, filled as before.
    GridTable slow;
    ASSERT_TRUE(SetupGridColumns(slow, d));
    const QString path = s_db.mid(s_db.indexOf(QLatin1String("Data Source=")) + 12);
    QList<DbRow> fetched;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("blockread-run"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        DbRecordStream rows(db, SqlDialect::forKind(DbKindCode::Sqlite), QString());
        // run.sql() is the statement the run built, so both grids start from the same rows in the
        // same order.
        ASSERT_TRUE(rows.open(run.sql()));
        while (rows.next())
            fetched << rows.values();
        rows.close();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("blockread-run"));
    // begin, then appendRow for each row, then sort and totals in analysis mode: the steps the
    // run's grid must reproduce.
    ReportFiller filler(d);
    filler.begin(slow);
    for (const DbRow &row : std::as_const(fetched))
        filler.appendRow(slow, row);
    ApplySortAndTotals(slow, d, ReportMode::Analysis);

    ASSERT_EQ(fast.Rows(), slow.Rows());
    // More than 1300, because subtotal and grand-total rows come on top of the data rows.
    ASSERT_GT(fast.Rows(), 1300) << "rows and total rows";
    int pictures = 0;
    for (int r = 0; r < slow.Rows(); ++r) {
        ASSERT_EQ(fast.isTotalRow(r), slow.isTotalRow(r)) << "row " << r;
        ASSERT_EQ(fast.rowBackColor(r), slow.rowBackColor(r)) << "row " << r;
        for (int col = 0; col < slow.Cols(); ++col) {
            ASSERT_EQ(fast.TextMatrix(r, col), slow.TextMatrix(r, col)) << "row " << r << " column " << col;
            const double a = fast.value(r, col), b = slow.value(r, col);
            // Bitwise equality, or NaN on both sides whatever its bits.
            ASSERT_TRUE(std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)))
                << "row " << r << " column " << col << ": " << a << " instead of " << b;
            ASSERT_EQ(fast.cellPicture(r, col).size(), slow.cellPicture(r, col).size());
            pictures += fast.cellPicture(r, col).isNull() ? 0 : 1;
        }
    }
    // The 14 rows whose blob was replaced with the PNG.
    EXPECT_EQ(pictures, 14) << "the picture rows";

    // The kept rows read as the driver's rows (refill, pageRows).
    const QList<DbRow> &kept = run.pageRows();
    // pageRows() keeps the raw rows for later refills, so they must hold the driver's values too,
    // type and content.
    ASSERT_EQ(kept.size(), fetched.size());
    for (qsizetype r = 0; r < kept.size(); ++r)
        for (qsizetype col = 0; col < kept.at(r).size(); ++col)
            ASSERT_TRUE(sameValue(kept.at(r).at(col), fetched.at(r).at(col)))
                << "row " << r << " column " << col << ": " << describe(kept.at(r).at(col)) << " instead of "
                << describe(fetched.at(r).at(col));
}

// A statement that gives rows for hours: a cancel must stop the block
// reader between rows or inside a step, and the rows filled so far stay.
TEST(BlockReadCancel, CancelWhileRowsStreamStopsTheReader)
{
    // The view would yield up to four billion rows, far more than the test could wait for.
    const QString db = test::makeSqlite(QStringLiteral("blockcancel"), [](QSqlQuery &q) {
        test::exec(q, QStringLiteral("CREATE VIEW endless AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                                     "SELECT x + 1 FROM n WHERE x < 4000000000) SELECT x FROM n"));
    });
    DbConnection c(db);
    ASSERT_TRUE(c.open());
    ClsDatAnz d;
    d.TableName = QStringLiteral("endless");
    d.Mode = 2;
    d.MaxRecs = 0;
    addFieldColumn(d, QStringLiteral("endless"), QStringLiteral("x"), QStringLiteral("INTEGER"));
    GridTable grid;
    ASSERT_TRUE(SetupGridColumns(grid, d));
    ReportRun run;
    QElapsedTimer timer;
    // The first progress report that carries a row starts the clock and cancels. isValid keeps
    // this from cancelling twice, and the time measured runs from the cancel.
    QObject::connect(&run, &ReportRun::progress, [&](qint64 row, qint64) {
        if (row > 0 && !timer.isValid()) {
            timer.start();
            run.cancel();
        }
    });
    ASSERT_TRUE(run.start(c, d, grid));
    run.waitForDone();
    EXPECT_TRUE(run.wasCancelled());
    // A cancel is not reported as an error.
    EXPECT_FALSE(run.lastError().isError());
    EXPECT_LT(timer.elapsed(), 3000) << "the rows would stream for hours";
    // Row 0 is not a data row, so more than one row means some filled rows stayed.
    EXPECT_GT(grid.Rows(), 1);
    // The first data row's first column holds x = 1.
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("1"));
}

} // namespace
