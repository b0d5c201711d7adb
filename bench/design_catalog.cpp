// The new-report wizard's catalog work on SQLite: listing a database of
// 5,000 tables (ListTables), and the field rows of a table of 1,000
// columns (ListColumns, then the grid rows FieldsFromColumns makes). The
// wizard does exactly this before it shows step 1 and step 2.
#include "db/DbConnection.h"
#include "db/DbSchema.h"
#include "design/NewReport.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace orvalis;

namespace
{
constexpr int kTables = 5000;
constexpr int kColumns = 1000;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

DbConnection &connection()
{
    static DbConnection *c = [] {
        const QString file = folder().filePath(QStringLiteral("catalog.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            db.setDatabaseName(file);
            db.open();
            QSqlQuery q(db);
            db.transaction();
            for (int i = 1; i <= kTables; ++i)
                q.exec(QStringLiteral("CREATE TABLE 表%1 (番号 INTEGER, 名前 VARCHAR(20))")
                           .arg(i, 5, 10, QLatin1Char('0')));
            QStringList cols;
            for (int i = 1; i <= kColumns; ++i)
                cols << QStringLiteral("項目%1 VARCHAR(%2)").arg(i, 4, 10, QLatin1Char('0')).arg(i % 40 + 1);
            q.exec(QStringLiteral("CREATE TABLE 広い表 (") + cols.join(QLatin1Char(',')) + QLatin1Char(')'));
            db.commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        auto *conn = new DbConnection(QStringLiteral("Provider=SQLite;Data Source=") + file);
        conn->open();
        return conn;
    }();
    return *c;
}

void ListFiveThousandTables(benchmark::State &state)
{
    DbConnection &c = connection();
    for (auto _ : state) {
        const QList<ClsTblListItem> list = ListTables(c);
        if (list.size() != kTables + 1)
            state.SkipWithError("wrong table count");
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(ListFiveThousandTables)->Unit(benchmark::kMillisecond);

void FieldRowsOfAThousandColumns(benchmark::State &state)
{
    DbConnection &c = connection();
    for (auto _ : state) {
        QList<DbColumnListItem> columns;
        ListColumns(c, QStringLiteral("広い表"), ColumnListPurpose::NewReport, columns);
        const QList<WizardField> rows = FieldsFromColumns(QStringLiteral("広い表"), columns);
        if (rows.size() != kColumns)
            state.SkipWithError("wrong column count");
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(FieldRowsOfAThousandColumns)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
