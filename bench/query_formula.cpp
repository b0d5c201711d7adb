// Per-cell costs of the report grid: a formula cell, a formatted number and
// date, and the statement of a report with conditions.
#include "definition/ClsDatAnz.h"
#include "formula/MdlCalc.h"
#include "query/MdlFormat.h"
#include "query/ReportSql.h"

#include <QDate>

#include <benchmark/benchmark.h>

using namespace orvalis;

namespace
{
// Thirty columns C0 to C29, alternating by index: even ones are STRING and odd ones NUMBER, so the
// formulas below read numbers from C1, C3, C5 and C29.
QList<FormulaColumn> columns()
{
    QList<FormulaColumn> cols;
    for (int i = 0; i < 30; ++i)
        cols.append(
            {QStringLiteral("C%1").arg(i), i % 2 ? QStringLiteral("NUMBER") : QStringLiteral("STRING")});
    return cols;
}

// One row matching columns() by position: odd i holds 1234.5 + i (C1 = 1235.5, C29 = 1263.5), even
// i holds "text" + i (C0 = "text0").
QVariantList row()
{
    QVariantList r;
    for (int i = 0; i < 30; ++i)
        r.append(i % 2 ? QVariant(1234.5 + i) : QVariant(QStringLiteral("text%1").arg(i)));
    return r;
}
} // namespace

static void NumericFormulaCell(benchmark::State &state)
{
    const QList<FormulaColumn> cols = columns();
    const QVariantList r = row();
    // The formula is put into its stored form once, before the loop, so each iteration times only
    // EvalFormula.
    const QString stored = SplitFormula(QStringLiteral("({C29}-{C1})*{C3}/100+{C5}"));
    for (auto _ : state)
        benchmark::DoNotOptimize(EvalFormula(QStringLiteral("NUMBER"), stored, cols, r, QString()));
}
BENCHMARK(NumericFormulaCell);

static void ConditionalFormulaCell(benchmark::State &state)
{
    const QList<FormulaColumn> cols = columns();
    const QVariantList r = row();
    // C0 holds "text0" in row(), so the comparison is made against the value the row actually has.
    const QString stored = SplitFormula(QStringLiteral("@IF({C0}='text0',{C1}*2,{C3})"));
    for (auto _ : state)
        benchmark::DoNotOptimize(EvalFormula(QStringLiteral("NUMBER"), stored, cols, r, QString()));
}
BENCHMARK(ConditionalFormulaCell);

static void FormatNumberCell(benchmark::State &state)
{
    const QVariant value(1234567.891);
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatValue(value, QStringLiteral("#,##0.00")));
}
BENCHMARK(FormatNumberCell);

static void FormatDateCell(benchmark::State &state)
{
    const QVariant value(QDate(2026, 4, 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatValue(value, QStringLiteral("yyyy/mm/dd")));
}
BENCHMARK(FormatDateCell);

static void ReportStatement(benchmark::State &state)
{
    ClsDatAnz def;
    QStringList select;
    // Each of the 30 columns also gets a condition. Every third one (F0, F3, …) is a DATE with two
    // date values. The others are STRING with SelKind 7 and a value holding '_' and '%'.
    for (int i = 0; i < 30; ++i) {
        ClsDatAnzCol c;
        c.TblName = QStringLiteral("Orders");
        c.SrcName = QStringLiteral("F%1").arg(i);
        c.FldType = i % 3 ? QStringLiteral("STRING") : QStringLiteral("DATE");
        def.AddColInfo(c);
        select.append(QStringLiteral("Orders.[F%1]").arg(i));
        ClsDatAnzSel s;
        s.TblName = c.TblName;
        s.SrcName = c.SrcName;
        s.FldType = c.FldType;
        s.SelKind = i % 3 ? 7 : 0;
        s.CurValue1 = i % 3 ? QStringLiteral("a_b%") : QStringLiteral("2001/04/01");
        s.CurValue2 = QStringLiteral("2001/04/30");
        def.AddSelInfo(0, s);
    }
    // The select list is the 30 bracketed names joined by commas, Orders.[F0] through
    // Orders.[F29].
    def.SqlCmd = select.join(QLatin1Char(','));
    def.TableName = QStringLiteral("Orders");
    // The panel rows are built once outside the loop, so the timed part is only BuildReportSql for
    // POSTGRES.
    const QList<CondPanelRow> panel = CurrentPanelRows(def);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildReportSql(def, panel, QStringLiteral("POSTGRES")));
}
BENCHMARK(ReportStatement);

BENCHMARK_MAIN();
