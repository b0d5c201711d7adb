#pragma once

#include "analysis/AnalysisValues.h"
#include "report/GridTable.h"

#include <QRgb>
#include <QString>

#include <unordered_map>
#include <vector>

namespace orvalis
{

class ClsCross;
class ClsDatAnz;

// A cross table built from the rows a report grid shows: the vertical group
// column's texts give the table rows, the horizontal one's the table columns,
// and the value column is summed into each cell, with a "計" column of row
// totals, a "計" row of column totals and the grand total.
//
// The data rows are the grid's rows after the header that are not total
// rows (subtotals and the grand total alike). Sums are exact (ExactSum over
// the numbers behind the cells) and formatted once, with the value column's
// current format. The result grid:
//   column 0 hidden; 1 the vertical group values; 2 the vertical
//   display-with texts (hidden without one); 3 .. one per horizontal value
//   (header the value, or "value:display-with"); last "計".
//   row 0 the header; 1 .. m one per vertical value; last "計".
// Each value row carries its key as row data, each value column as its
// column key. Cells that received nothing stay empty; a cell, total or
// grand total that lacks a value ExactSum cannot hold shows
// analysisOutOfRangeText() instead of a number.
//
// The sums are kept only for the cells that receive values; the result grid
// holds every cell, so a table of more than kMaxCells cells (table rows x
// table columns of values) is refused before it is laid out, with a message
// that gives its size.
class CrossTable
{
public:
    static constexpr QRgb kTotalBack = qRgb(128, 255, 255);
    static constexpr qint64 kMaxCells = 4'000'000;

    // Builds the table; false (and error) when a column of the setting is
    // not in the definition or the grid. The value and total columns get
    // one common width that shows their widest text (charUnit: the width of
    // a half-width character in 1/20 point).
    // control: progress and a way to stop from another thread (stopped:
    // false with analysisCancelledText()).
    // The setting is checked first (crossSettingProblem: its message in error).
    bool build(const GridTable &report, const ClsDatAnz &def, const ClsCross &setting, double charUnit = 90,
               const BuildControl *control = nullptr);

    // Set before build when the report's rows stopped at the read limit: the
    // total row and column are then captioned "上限までの計", so that they
    // never pass for the totals of every matching row.
    bool capped = false;

    GridTable table;
    // "横 縦別 値集計表".
    QString title;
    QString error;
    qint64 dataRows = 0;
    // Value cells beyond the fixed-point range, left out of the sums.
    qint64 outOfRange = 0;

    // The exact sums: cell (row i, column j) of rows()*cols() keys (0 for a
    // cell that received nothing); row and column totals and the grand total.
    int rows() const { return int(m_rowKeys.size()); }
    int cols() const { return int(m_colKeys.size()); }
    const QString &rowKey(int i) const { return m_rowKeys.at(size_t(i)); }
    const QString &colKey(int j) const { return m_colKeys.at(size_t(j)); }
    ExactSum cell(int i, int j) const;
    bool cellFilled(int i, int j) const { return m_cells.count(cellKey(i, j)) != 0; }
    const ExactSum &rowTotal(int i) const { return m_rowTotals.at(size_t(i)); }
    const ExactSum &colTotal(int j) const { return m_colTotals.at(size_t(j)); }
    const ExactSum &grandTotal() const { return m_grand; }

    // The message to show beside the table when values were left out; empty
    // when none were.
    QString notice() const;

private:
    struct Cell {
        ExactSum sum;
        bool lost = false; // lacks a value left out for its range: "範囲外"
    };
    static quint64 cellKey(int i, int j) { return (quint64(uint32_t(i)) << 32) | uint32_t(j); }

    std::vector<QString> m_rowKeys, m_colKeys;
    // Only the cells that received values, by cellKey of their table position.
    std::unordered_map<quint64, Cell> m_cells;
    std::vector<ExactSum> m_rowTotals, m_colTotals;
    std::vector<uint8_t> m_rowLost, m_colLost;
    bool m_grandLost = false;
    ExactSum m_grand;
};

// Why a table of rows x cols cells is refused: its size and the limit.
QString crossTooLargeText(qint64 rows, qint64 cols);

} // namespace orvalis
