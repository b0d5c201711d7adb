#pragma once

#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"

#include <gtest/gtest.h>

#include <ostream>
#include <variant>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace orvalis::test
{

// A small sales report: 支店, 月, 担当, 金額 (CURRENCY "#,###"), 数量
// (INTEGER), laid out as the report window lays out its grid.
inline ClsDatAnz salesDefinition()
{
    ClsDatAnz def;
    def.Title = QStringLiteral("売上");
    const QString t = QStringLiteral("T");
    addFieldColumn(def, t, QStringLiteral("支店"), QStringLiteral("STRING"));
    addFieldColumn(def, t, QStringLiteral("月"), QStringLiteral("STRING"));
    addFieldColumn(def, t, QStringLiteral("担当"), QStringLiteral("STRING"));
    addFieldColumn(def, t, QStringLiteral("金額"), QStringLiteral("CURRENCY"));
    addFieldColumn(def, t, QStringLiteral("数量"), QStringLiteral("INTEGER"));
    return def;
}

using Cell = std::variant<QString, double>;

// Appends rows as the report filler writes them: numbers as values behind
// lazily formatted cells, texts as texts.
inline void fillRows(GridTable &grid, const QList<QList<Cell>> &rows)
{
    for (const QList<Cell> &cells : rows) {
        const int r = grid.addRow();
        for (int c = 0; c < cells.size(); ++c) {
            if (const auto *text = std::get_if<QString>(&cells[c]))
                grid.setTextMatrix(r, c + 1, *text);
            else
                grid.setValue(r, c + 1, std::get<double>(cells[c]));
        }
    }
}

inline GridTable reportGrid(const ClsDatAnz &def, const QList<QList<Cell>> &rows)
{
    GridTable grid;
    EXPECT_TRUE(SetupGridColumns(grid, def));
    grid.setFormatter(ReportCellFormat);
    fillRows(grid, rows);
    return grid;
}

// The shown texts of a table: shown rows, shown columns from 1, joined by "|".
inline QStringList shownRows(const GridTable &table)
{
    QStringList rows;
    for (int r = 0; r < table.Rows(); ++r) {
        if (table.rowHidden(r))
            continue;
        QStringList cells;
        for (int c = 1; c < table.Cols(); ++c)
            if (!table.colHidden(c))
                cells << table.TextMatrix(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace orvalis::test
