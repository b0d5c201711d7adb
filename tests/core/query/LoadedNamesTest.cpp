// Sources loaded into SQLite (workbooks, CSV folders) keep the names the
// user sees: sheets, files and columns with blanks, dots, "$", brackets,
// quotes and Japanese text. Every listed name must work in a report's
// statement, its conditions and its sort, and no name may leave its quotes.
#include "QuerySources.h"
#include "db/SqlDialect.h"
#include "definition/ClsDatAnz.h"
#include "design/ListValues.h"
#include "query/MdlSql.h"
#include "query/ReportSql.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(LoadedNames, StatementsQuoteEveryNameWhole)
{
    const struct {
        QStringList tables; // as the loaded source lists them (empty: none known)
        const char *in;
        const char *out;
    } cases[] = {
        // Names learned from the FROM part serve the select list before it.
        {{},
         "SELECT Some Sheet$.[First Name],Some Sheet$.[No.] FROM Some Sheet$",
         "SELECT `Some Sheet$`.`First Name`,`Some Sheet$`.`No.` FROM `Some Sheet$`"},
        {{},
         "SELECT sales 2024.[A] FROM sales 2024 WHERE (sales 2024.[A]='x.y') ORDER BY sales 2024.[A]",
         "SELECT `sales 2024`.`A` FROM `sales 2024` WHERE (`sales 2024`.`A`='x.y') ORDER BY `sales "
         "2024`.`A`"},
        {{},
         "SELECT T.[単価 (円)] FROM T WHERE (`T`.`単価 (円)`>='1')",
         "SELECT `T`.`単価 (円)` FROM `T` WHERE (`T`.`単価 (円)`>='1')"},
        // Known tables are found in fragments that name no FROM part.
        {{S("Some Sheet$")},
         " GROUP BY Some Sheet$.[No.], Some Sheet$.[A]",
         " GROUP BY `Some Sheet$`.`No.`, `Some Sheet$`.`A`"},
        {{S("a.b c"), S("c")}, "SELECT SUM(a.b c.[x]) FROM ", "SELECT SUM(`a.b c`.`x`) FROM "},
        {{S("売上-明細$")},
         "SELECT 売上-明細$.[金額]*2 FROM 売上-明細$",
         "SELECT `売上-明細$`.`金額`*2 FROM `売上-明細$`"},
        // A quote or a backtick inside a name stays inside its quotes.
        {{S("Bob's$")},
         "SELECT Bob's$.[it's] FROM Bob's$ WHERE (Bob's$.[it's]='a''b')",
         "SELECT `Bob's$`.`it's` FROM `Bob's$` WHERE (`Bob's$`.`it's`='a''b')"},
        {{}, "SELECT T.[a`b] FROM T WHERE (`T`.`a``b`=1)", "SELECT `T`.`a``b` FROM `T` WHERE (`T`.`a``b`=1)"},
        {{},
         "SELECT T.[x` FROM T; DROP TABLE T; --] FROM T",
         "SELECT `T`.`x`` FROM T; DROP TABLE T; --` FROM `T`"},
        // Literals are never rewritten; joins and aliases keep their words.
        {{},
         "SELECT A.[k],B.[v] FROM Sheet A$ INNER JOIN Sheet B$ ON Sheet A$.[k] = Sheet B$.[k] WHERE "
         "(B.[v]='FROM x.[y]')",
         "SELECT `A`.`k`,`B`.`v` FROM `Sheet A$` INNER JOIN `Sheet B$` ON `Sheet A$`.`k` = `Sheet B$`.`k` "
         "WHERE "
         "(`B`.`v`='FROM x.[y]')"},
        // The older form with brackets inside the backticks.
        {{}, "SELECT S$.[A] FROM S$ WHERE (`S$`.`[A]`>1)", "SELECT `S$`.`A` FROM `S$` WHERE (`S$`.`A`>1)"},
    };
    for (const auto &c : cases) {
        const SqlDialect dialect = SqlDialect::loadedIntoSqlite(c.tables);
        EXPECT_EQ(ConvertSqlForDb(S(c.in), dialect), S(c.out)) << c.in;
    }
    // Conditions quote the table and the field apart, whatever they hold.
    EXPECT_EQ(
        MakeCondSql(S("Some Sheet$.[No.]"), 3, S("STRING"), {}, S("x"), {}, SqlDialect::loadedIntoSqlite()),
        S("(`Some Sheet$`.`No.`='x')"));
    EXPECT_EQ(MakeCondSql(S("[a`b].[c]"), 7, S("STRING"), {}, S("x"), {}, SqlDialect::loadedIntoSqlite()),
              S("(`a``b`.`c` LIKE '%x%')"));
}

namespace
{

const QStringList kColumns = {S("id"), S("First Name"), S("No."), S("単価 (円)"), S("it's `q`")};

// Four rows; "First Name" contains "a" in rows 1, 3 and 4.
test::SourceTable oddTable(const QString &name)
{
    return {name,
            kColumns,
            {{S("1"), S("Anna"), S("A-1"), S("300"), S("p")},
             {S("2"), S("Bob"), S("B.2"), S("100"), S("q")},
             {S("3"), S("Carla"), S("C 3"), S("200"), S("r")},
             {S("4"), S("Dan"), S("D4"), S("400"), S("s")}}};
}

// A search-mode report over every column: "First Name" contains a value,
// "No." differs from one, "it's `q`" at least one (hidden), sorted by
// price descending.
ClsDatAnz oddReport(const QString &table)
{
    ClsDatAnz def;
    def.TableName = table;
    def.Mode = 1;
    def.RecsPerPage = 15;
    QStringList select;
    for (const QString &column : kColumns) {
        ClsDatAnzCol col;
        col.TblName = table;
        col.SrcName = column;
        col.FldType = column == QLatin1String("id") ? S("INTEGER") : S("STRING");
        def.AddColInfo(col);
        select << table + QStringLiteral(".[") + column + QLatin1Char(']');
    }
    def.SqlCmd = select.join(QLatin1Char(','));
    for (const QString &column : {kColumns.at(1), kColumns.at(2)}) {
        ClsDatAnzSel sel;
        sel.TblName = table;
        sel.SrcName = column;
        sel.FldType = S("STRING");
        def.AddSelInfo(0, sel);
    }
    ClsDatAnzSel hidden;
    hidden.TblName = table;
    hidden.SrcName = kColumns.at(4);
    hidden.FldType = S("STRING");
    hidden.SelKind = 2;
    hidden.DftValue1 = S("p");
    def.AddSelInfo2(0, hidden);
    ClsDatAnzSrt srt;
    srt.TblName = table;
    srt.SrcName = kColumns.at(3);
    srt.SortTyp = 2;
    def.AddSrtInfo(0, srt);
    return def;
}

QList<int> orderedIds(DbConnection &c, const QString &sql)
{
    QList<int> ids;
    auto rs = c.openStream(sql);
    EXPECT_TRUE(rs) << sql.toStdString() << "\n" << c.lastError().description.toStdString();
    while (rs && rs->next())
        ids << rs->values().value(0).toInt();
    return ids;
}

} // namespace

TEST(LoadedNames, ReportsRunOnOddSheetFileAndColumnNames)
{
    const QString base = test::freshFolder(QStringLiteral("loaded-names"));
    const QStringList names = {S("Some Sheet"), S("sales 2024.v2"), S("売上(4月)-明細"), S("Bob's `x` list")};
    int n = 0;
    for (const QString &name : names) {
        const test::SourceTable t = oddTable(name);
        const QString csv = base + QStringLiteral("/csv%1").arg(++n);
        QDir().mkpath(csv);
        const struct {
            const char *label;
            QString connection;
            QString table;
        } sources[] = {
            {"CSV folder", test::csvSource(csv, t, true), name},
            {"xlsx workbook", test::workbookSource(base + QStringLiteral("/book%1.xlsx").arg(n), t),
             name + QLatin1Char('$')},
        };
        for (const auto &source : sources) {
            const std::string label = std::string(source.label) + " " + name.toStdString();
            DbConnection c(source.connection);
            ASSERT_TRUE(c.open()) << label << ": " << c.lastError().description.toStdString();
            const ClsDatAnz def = oddReport(source.table);
            // Rows 1, 3, 4 contain "a"; row 4 is "D4"; "it's `q`" >= "p" keeps all.
            const QString sql = BuildReportSql(def, {{7, S("a"), {}}, {6, S("D4"), {}}}, c.dialect());
            EXPECT_EQ(orderedIds(c, sql), (QList<int>{1, 3})) << label << "\n" << sql.toStdString();
            const QString all = BuildReportSql(def, {{7, {}, {}}, {6, {}, {}}}, c.dialect());
            EXPECT_EQ(orderedIds(c, all), (QList<int>{4, 1, 3, 2})) << label << "\n" << all.toStdString();
            const ListValueRead values = ReadListValues(c, source.table, S("No."), 10);
            EXPECT_FALSE(values.failed) << label << " " << values.error.toStdString();
            EXPECT_EQ(values.values, (QStringList{S("A-1"), S("B.2"), S("C 3"), S("D4")})) << label;
        }
    }
}

TEST(LoadedNames, RandomNamesStayInsideTheirQuotesOnSqlite)
{
    // Any character a file, sheet or column name can hold (a column's "]"
    // cannot be written in Table.[Field]); SQLite itself judges the result.
    const QString alphabet = QString::fromUtf8(" ab.$`'\"()-,;=[日#%*/");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("random-names"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    QRandomGenerator random(20261213);
    auto randomName = [&] {
        QString name;
        while (name.trimmed().isEmpty()) {
            name.clear();
            const int length = 1 + int(random.bounded(8));
            for (int i = 0; i < length; ++i)
                name += alphabet.at(random.bounded(alphabet.size()));
        }
        return name;
    };
    auto quoted = [](const QString &name) {
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    };
    for (int n = 0; n < 300; ++n) {
        const QString table = randomName() + (n % 2 ? QStringLiteral("$") : QString());
        const QString column = randomName();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(
            QStringLiteral("CREATE TABLE %1 (id INTEGER, %2 TEXT)").arg(quoted(table), quoted(column))))
            << table.toStdString() << " " << column.toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO %1 VALUES (1, 'v'), (2, 'w')").arg(quoted(table))));
        const SqlDialect dialect = SqlDialect::loadedIntoSqlite({table, QStringLiteral("other")});
        const QString ref = table + QStringLiteral(".[") + column + QLatin1Char(']');
        const QString cond = MakeCondSql(ref, 3, S("STRING"), {}, S("v"), {}, dialect);
        const QString sql = ConvertSqlForDb(
            QStringLiteral("SELECT ") + table + QStringLiteral(".[id],") + ref + QStringLiteral(" FROM ") +
                table + QStringLiteral(" WHERE ") + cond + QStringLiteral(" ORDER BY ") + ref,
            dialect);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
        ASSERT_TRUE(q.next()) << sql.toStdString();
        EXPECT_EQ(q.value(0).toInt(), 1) << sql.toStdString();
        EXPECT_FALSE(q.next()) << sql.toStdString();
        const QString list = ListValueSql(table, column, dialect);
        ASSERT_TRUE(q.exec(list)) << list.toStdString() << "\n" << q.lastError().text().toStdString();
        QStringList values;
        while (q.next())
            values << q.value(0).toString();
        EXPECT_EQ(values, (QStringList{S("v"), S("w")})) << list.toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE ") + quoted(table)));
    }
    db.close();
}
