// Lookup windows without a window: definition, statement, paging by the
// database, the choice and the silent lookup, on a SQLite file.
#include "LookupTestSupport.h"
#include "db/DbConnection.h"
#include "lookup/LookupPager.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace orvalis;

namespace
{

// customers with `n` rows: code C0001.., name 名前N, since 2024-01-N, credit N*1000.
QString customerDb(const QString &name, int n)
{
    // The one name serves both as the test's folder name and as the Qt connection name, so each
    // test that passes a different name gets its own file and connection.
    const QString path = test::freshFolder(name) + QStringLiteral("/data.db");
    {
        // The connection and query live in this inner block so that they are destroyed before
        // removeDatabase below; Qt warns when a connection is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(
            QStringLiteral("CREATE TABLE customers (code TEXT, name TEXT, since DATE, credit INTEGER)")));
        // Putting all inserts in one transaction keeps building the 10050-row database of the cut
        // test quick.
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO customers VALUES (?, ?, ?, ?)"));
        for (int i = 1; i <= n; ++i) {
            // The code is C followed by i padded to five digits: i = 42 gives C00042, and i =
            // 10000 gives C10000 because the padding only widens.
            q.bindValue(0, QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')));
            q.bindValue(1, QStringLiteral("名前%1").arg(i));
            // Days cycle from 1 to 28: i = 28 gives 2024-01-28 and i = 29 wraps to 2024-01-01, so
            // every 28th row falls on the 28th.
            q.bindValue(2, QStringLiteral("2024-01-%1").arg((i - 1) % 28 + 1, 2, 10, QLatin1Char('0')));
            q.bindValue(3, i * 1000);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Tests reopen the file through this connection string, not through the Qt connection removed
    // above.
    return QStringLiteral("Provider=SQLite;Data Source=") + path;
}

// Reads column 0 of each row on the current page, which is the code.
QStringList codes(const LookupPager &pager)
{
    QStringList out;
    for (const DbRow &row : pager.rows())
        out << row.at(0).toString();
    return out;
}

} // namespace

// A lookup file written elsewhere as "….azw" is the one a binding opens.
TEST(LookupDefinition, IsFoundWhateverTheCaseOfItsExtension)
{
    test::customerLookup(QStringLiteral("Lower"));
    const QString upper = LookupDefinitionPath(QStringLiteral("Lower"));
    // Cuts the four-character ".AZW" from the end (the missing-file error below shows that
    // extension) and adds a lower-case ".azw".
    const QString lower = upper.left(upper.size() - 4) + QStringLiteral(".azw");
    ASSERT_TRUE(QFile::rename(upper, lower));
    // After the rename, the path lookup must return the file as it is now named on disk.
    EXPECT_EQ(LookupDefinitionPath(QStringLiteral("Lower")), lower);
    ClsDatAnz def;
    QString error;
    EXPECT_TRUE(LoadLookupDefinition(QStringLiteral("Lower"), def, &error)) << error.toStdString();
    EXPECT_EQ(def.RecsPerPage, 15);
    QFile::remove(lower);
}

TEST(LookupDefinition, LoadsWithFixedSettingsAndOffersOnlyTableColumns)
{
    test::customerLookup(QStringLiteral("Fixed"));
    ClsDatAnz def;
    ASSERT_TRUE(LoadLookupDefinition(QStringLiteral("Fixed"), def));
    // The helper sets none of these three settings; the test expects these values once the
    // definition is loaded.
    EXPECT_EQ(def.Mode, 1);
    EXPECT_EQ(def.RecsPerPage, 15);
    EXPECT_EQ(def.MaxRecs, 10000);

    const QList<LookupSearchField> fields = LookupSearchFields(def);
    QStringList names;
    for (const auto &f : fields)
        names << f.name;
    // Only the four table columns are offered for search.
    EXPECT_EQ(names, (QStringList{QStringLiteral("コード"), QStringLiteral("得意先名"),
                                  QStringLiteral("取引開始日"), QStringLiteral("与信")}))
        << "the formula column cannot be searched";

    // Text columns add operator 7, 含む, at the front and default to it; dates lack it and default
    // to 2, the "at least" operator.
    EXPECT_EQ(LookupOperators(QStringLiteral("STRING")), (QList<int>{7, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(LookupOperators(QStringLiteral("DATE")), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(LookupDefaultOperator(QStringLiteral("STRING")), 7);
    EXPECT_EQ(LookupDefaultOperator(QStringLiteral("DATE")), 2);

    ClsDatAnz missing;
    QString error;
    EXPECT_FALSE(LoadLookupDefinition(QStringLiteral("NoSuchLookup"), missing, &error));
    // When the definition is missing, the error names the path that was tried, with the upper-case
    // extension.
    EXPECT_TRUE(error.endsWith(QStringLiteral("/NoSuchLookup.AZW"))) << error.toStdString();
}

TEST(LookupDefinition, BindingToColumnsTheDefinitionLacksIsReported)
{
    const ClsDatAnz def = test::customerLookup(QStringLiteral("Binding"));
    const LookupBinding good{QStringLiteral("Binding"), QStringLiteral("customers"), QStringLiteral("code"),
                             QStringLiteral("customers"), QStringLiteral("name")};
    EXPECT_TRUE(LookupBindingProblem(def, good).isEmpty());
    LookupBinding noReturn = good;
    noReturn.rtnFld = QStringLiteral("gone");
    // The problem text names the role of the field and gives it as table.column.
    EXPECT_TRUE(LookupBindingProblem(def, noReturn).contains(QStringLiteral("戻り項目 customers.gone")));
    LookupBinding noDisplay = good;
    noDisplay.dspFld = QStringLiteral("gone");
    EXPECT_TRUE(LookupBindingProblem(def, noDisplay).contains(QStringLiteral("表示項目 customers.gone")));
    QString error;
    // The choice is refused and an error is set when the binding does not fit the definition, even
    // for a row given directly.
    EXPECT_FALSE(LookupChoose(def, noDisplay, {QStringLiteral("C1")}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// 31 rows at 15 per page make ceil(31/15) = 3 pages, holding 15, 15 and 1 rows.
TEST(LookupPaging, ThirtyOneRowsGiveFifteenFifteenAndOne)
{
    DbConnection cn(customerDb(QStringLiteral("paging31"), 31));
    ASSERT_TRUE(OpenConnection(cn)) << cn.lastError().description.toStdString();
    const ClsDatAnz def = test::customerLookup(QStringLiteral("Paging"));
    LookupPager pager(cn, def);
    ASSERT_TRUE(pager.run()) << pager.error().description.toStdString();
    EXPECT_EQ(pager.total(), 31);
    EXPECT_EQ(pager.pageCount(), 3);
    EXPECT_FALSE(pager.cut());
    EXPECT_EQ(pager.rows().size(), 15);
    EXPECT_EQ(codes(pager).first(), QStringLiteral("C00001"));
    EXPECT_FALSE(pager.hasPrevious());
    // Page 2 starts at row 16, so its first code is C00016.
    ASSERT_TRUE(pager.next());
    EXPECT_EQ(codes(pager).first(), QStringLiteral("C00016"));
    ASSERT_TRUE(pager.last());
    EXPECT_EQ(codes(pager), QStringList{QStringLiteral("C00031")});
    EXPECT_TRUE(pager.hasPrevious());
    EXPECT_FALSE(pager.hasNext());
    EXPECT_FALSE(pager.next()) << "no page after the last";
    ASSERT_TRUE(pager.previous());
    // Pages are numbered from 1, so going back from page 3 lands on page 2.
    EXPECT_EQ(pager.page(), 2);
    ASSERT_TRUE(pager.first());
    EXPECT_EQ(codes(pager).size(), 15);
}

TEST(LookupPaging, SearchesStartFromTheBaseStatementAndTheCutIsTold)
{
    // 10050 rows exceed MaxRecs of 10000, so the read stops at 10000 and cut() reports it.
    DbConnection cn(customerDb(QStringLiteral("paging-cut"), 10050));
    ASSERT_TRUE(OpenConnection(cn));
    const ClsDatAnz def = test::customerLookup(QStringLiteral("Cut"));
    LookupPager pager(cn, def);
    ASSERT_TRUE(pager.run());
    EXPECT_TRUE(pager.cut());
    EXPECT_EQ(pager.total(), 10000);
    ASSERT_TRUE(pager.last());
    // 10000 / 15 gives 666 full pages plus 10 rows, so the last page is 667 and holds C09991 to
    // C10000.
    EXPECT_EQ(pager.page(), 667);
    EXPECT_EQ(codes(pager).size(), 10) << "the last page ends at the read limit";
    EXPECT_EQ(codes(pager).last(), QStringLiteral("C10000"));

    // Operators of each kind, each search from the base statement.
    const struct {
        int col, op;
        const char *value;
        qint64 count;
    } cases[] = {
        {2, 7, "名前1000", 11},    // 名前1000 and 名前10000 to 名前10009
        {1, 3, "C00042", 1},       // equal on text
        {4, 1, "10040000", 10},    // credit > 10,040,000: 10041..10050
        {4, 5, "3000", 2},         // credit < 3000
        {3, 3, "2024/01/28", 358}, // date equal (every 28th row)
        {3, 2, "2024/01/28", 358}, // date at least
        {1, 6, "C00001", 10000},   // not equal: still cut
        // Around one page: a short first page is the whole result, a full
        // one is counted.
        {4, 5, "15000", 14},
        {4, 5, "16000", 15},
        {4, 5, "17000", 16},
        {1, 3, "none", 0},
    };
    // Each run replaces the previous condition rather than narrowing it, so every count is taken
    // over all 10050 rows and capped at 10000. Columns are 1-based: 1 code, 2 name, 3 since, 4
    // credit. For example, the date 2024/01/28 matches i = 28, 56 and so on up to 10024, which is
    // 358 rows.
    for (const auto &c : cases) {
        const QString cond = LookupCondition(def, c.col, c.op, QString::fromUtf8(c.value), cn.kind());
        ASSERT_FALSE(cond.isEmpty()) << c.value;
        ASSERT_TRUE(pager.run(cond)) << pager.error().description.toStdString();
        EXPECT_EQ(pager.total(), c.count) << c.col << " " << c.op << " " << c.value;
        // A cut is expected exactly when the count hits the 10000 limit.
        EXPECT_EQ(pager.cut(), c.count == 10000) << c.value;
        EXPECT_EQ(pager.rows().size(), std::min<qint64>(c.count, 15)) << c.value;
        // pageCount is ceil(count / 15): 16 rows give 2 pages, and 0 rows give 0.
        EXPECT_EQ(pager.pageCount(), (c.count + 14) / 15) << c.value;
        // An empty result is on page 0, not page 1.
        EXPECT_EQ(pager.page(), c.count > 0 ? 1 : 0) << c.value;
    }
    // An unreadable date gives an empty condition, and so does any value on the formula column.
    EXPECT_TRUE(LookupCondition(def, 3, 3, QStringLiteral("not a date"), cn.kind()).isEmpty());
    EXPECT_TRUE(LookupCondition(def, 5, 3, QStringLiteral("1"), cn.kind()).isEmpty()) << "formula column";
}

TEST(LookupChoice, ConditionGetsTheRawValueAndTheDisplayTheFormattedText)
{
    DbConnection cn(customerDb(QStringLiteral("choice"), 3));
    ASSERT_TRUE(OpenConnection(cn));
    const ClsDatAnz def = test::customerLookup(QStringLiteral("Choice"));
    LookupPager pager(cn, def);
    ASSERT_TRUE(pager.run());
    // The second row on the first page in code order, C00002.
    const DbRow row = pager.rows().at(1);
    // Each text follows its column's format: the date 2024-01-02 becomes 2024年01月02日 and the
    // credit 2000 becomes 2,000; the formula column gives an empty text.
    EXPECT_EQ(LookupRowTexts(def, row),
              (QStringList{QStringLiteral("C00002"), QStringLiteral("名前2"),
                           QStringLiteral("2024年01月02日"), QStringLiteral("2,000"), QString()}));

    const struct {
        const char *rtn, *dsp, *value, *display;
    } cases[] = {
        {"since", "since", "2024/01/02", "2024年01月02日"},
        {"credit", "credit", "2000", "2,000"},
        {"code", "name", "C00002", "名前2"},
        {"code", "", "C00002", ""},
    };
    // The value that goes to the condition is the raw field ("2024/01/02", "2000"), while the
    // display is the formatted text of the display field. An empty dsp leaves both display table
    // and field empty, and the display then comes back empty.
    for (const auto &c : cases) {
        const LookupBinding b{QStringLiteral("Choice"), QStringLiteral("customers"), QString::fromUtf8(c.rtn),
                              *c.dsp ? QStringLiteral("customers") : QString(), QString::fromUtf8(c.dsp)};
        const auto choice = LookupChoose(def, b, row);
        ASSERT_TRUE(choice) << c.rtn;
        EXPECT_EQ(choice->value, QString::fromUtf8(c.value)) << c.rtn;
        EXPECT_EQ(choice->display, QString::fromUtf8(c.display)) << c.rtn;
    }
}

TEST(LookupSilent, FindsTheFirstMatchOrNothing)
{
    DbConnection cn(customerDb(QStringLiteral("silent"), 20));
    ASSERT_TRUE(OpenConnection(cn));
    {
        // Adds a second row with code C00005 after the generated ones. The block ends the query
        // before the lookups run.
        QSqlQuery q(cn.database());
        ASSERT_TRUE(
            q.exec(QStringLiteral("INSERT INTO customers VALUES ('C00005', '後の行', '2024-02-01', 1)")));
    }
    test::customerLookup(QStringLiteral("Silent"));
    const LookupBinding b{QStringLiteral("Silent"), QStringLiteral("customers"), QStringLiteral("code"),
                          QStringLiteral("customers"), QStringLiteral("name")};
    QString error;
    auto found = SilentLookup(cn, b, QStringLiteral("C00005"), &error);
    ASSERT_TRUE(found) << error.toStdString();
    EXPECT_EQ(found->display, QStringLiteral("名前5")) << "two rows match: the first in the sort order";

    error.clear();
    // When nothing matches, the result is empty and the error stays empty.
    EXPECT_FALSE(SilentLookup(cn, b, QStringLiteral("C99999"), &error));
    EXPECT_TRUE(error.isEmpty()) << "not found is no error";
    // A value with quotes is compared as plain text; no code equals it, so nothing is found and no
    // error is set.
    EXPECT_FALSE(SilentLookup(cn, b, QStringLiteral("x' OR '1'='1"), &error));
    EXPECT_TRUE(error.isEmpty());

    LookupBinding missing = b;
    missing.file = QStringLiteral("Gone");
    // If the binding names a definition file that does not exist, the lookup fails with the
    // definition-file-not-found message.
    EXPECT_FALSE(SilentLookup(cn, missing, QStringLiteral("C00005"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("レポート定義ファイルが見つかりません。")))
        << error.toStdString();
}
