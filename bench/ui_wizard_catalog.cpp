// The new-report wizard's window over a SQLite catalog of 5,000 tables:
// opening it (the source list filled and filtered to tables) and entering
// step 2 on a table of 1,000 columns (the field grid filled), offscreen.
#include "db/DbConnection.h"
#include "design/ui/FrmTables.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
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

void OpenWizardOnFiveThousandTables(benchmark::State &state)
{
    DbConnection &c = connection();
    for (auto _ : state) {
        FrmTables wizard(c, folder().path(), folder().path(), 137.0, 0);
        wizard.show();
        QApplication::processEvents();
        if (wizard.LstTables->rowCount() != kTables + 1)
            state.SkipWithError("wrong table count");
        state.PauseTiming();
        wizard.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenWizardOnFiveThousandTables)->Unit(benchmark::kMillisecond);

void FieldGridOfAThousandColumns(benchmark::State &state)
{
    DbConnection &c = connection();
    FrmTables wizard(c, folder().path(), folder().path(), 137.0, 0);
    wizard.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        wizard.CmdBackClick();
        wizard.selectSource(QStringLiteral("TABLE"), QStringLiteral("表00001"));
        wizard.CmdNextClick(); // another source, so the wide table is listed anew
        wizard.CmdBackClick();
        wizard.selectSource(QStringLiteral("TABLE"), QStringLiteral("広い表"));
        state.ResumeTiming();
        wizard.CmdNextClick();
        QApplication::processEvents();
        if (wizard.FGrid->rowCount() != kColumns)
            state.SkipWithError("wrong column count");
    }
}
BENCHMARK(FieldGridOfAThousandColumns)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
