#pragma once

#include "TestEnvironment.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace orvalis::test
{

// A report filled the way a run fills it: formatted numbers with their
// exact values behind them, a two-line caption, a hidden column, a hidden
// row and a grand total row. Grid rows 1-4 are shown, 5 is hidden, 6 is
// the total row.
//   grid col: 1 NAME (STRING, caption "品名" CR LF "コード")
//             2 QTY (INTEGER "#,##0", summed)   3 RATE (DOUBLE "#,##0.0")
//             4 PRICE (CURRENCY "#,##0")         5 MEMO (STRING, hidden)
//             6 SCORE (NUMBER "0.00")
inline void buildSalesReport(ClsDatAnz &def, GridTable &grid)
{
    const QString t = QStringLiteral("T");
    addFieldColumn(def, t, QStringLiteral("NAME"), QStringLiteral("STRING"), QStringLiteral("品名_コード"));
    auto qty =
        addFieldColumn(def, t, QStringLiteral("QTY"), QStringLiteral("INTEGER"), QStringLiteral("数量"));
    qty->FormatString = QStringLiteral("#,##0");
    qty->ToTalFlg = 1;
    addFieldColumn(def, t, QStringLiteral("RATE"), QStringLiteral("DOUBLE"), QStringLiteral("率"))
        ->FormatString = QStringLiteral("#,##0.0");
    addFieldColumn(def, t, QStringLiteral("PRICE"), QStringLiteral("CURRENCY"), QStringLiteral("単価"))
        ->FormatString = QStringLiteral("#,##0");
    addFieldColumn(def, t, QStringLiteral("MEMO"), QStringLiteral("STRING"), QStringLiteral("メモ"))
        ->Visible = 0;
    addFieldColumn(def, t, QStringLiteral("SCORE"), QStringLiteral("NUMBER"), QStringLiteral("点"))
        ->FormatString = QStringLiteral("0.00");
    ASSERT_TRUE(SetupGridColumns(grid, def));
    ReportFiller filler(def);
    filler.begin(grid);
    const QVariant null;
    filler.appendRow(grid, {QStringLiteral("ab\"c"), 1234.4, 2.5, 1000.5, QStringLiteral("x"), 0.125});
    filler.appendRow(grid, {QStringLiteral("髙橋～〜①"), null, null, 0, QStringLiteral("y"), -3});
    filler.appendRow(
        grid, {QStringLiteral("line1\r\nline2\nend"), 5, 1234567.8, 12.3456, QStringLiteral("z"), 1e-7});
    filler.appendRow(grid,
                     {QStringLiteral("€😀x, \"q\""), qint64(123456789012), 1.0, 7, QStringLiteral("w"), 2.5});
    filler.appendRow(grid, {QStringLiteral("hidden row"), 9, 9.0, 9, QStringLiteral("h"), 9});
    ApplySortAndTotals(grid, def, ReportMode::Analysis);
    ASSERT_EQ(grid.Rows(), 7);
    ASSERT_TRUE(grid.isTotalRow(6));
    grid.setRowHidden(5, true);
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace orvalis::test
