/*
 * Builds a cross table from a report grid in one walk over its data rows, then lays out the result
 * grid. `build` resets every result, checks the setting and resolves the grid columns. `KeyIndex`
 * and `CellNumberReader` then number both axes' keys in first-occurrence order and add each value
 * into its cell, row total, column total and grand total. After the size check, the keys are
 * sorted, every index is moved to its sorted position, and the grid is filled. The accessors read
 * the `m_` members that the last `build` left.
 */
#include "analysis/CrossTable.h"

#include "analysis/AnalysisChecks.h"
#include "definition/ClsCross.h"
#include "definition/ClsDatAnz.h"
#include "report/ReportFill.h"

#include <QLocale>
#include <QObject>

#include <limits>

namespace orvalis
{

namespace
{
// Code 1 centres and 2 right-aligns; every other code, 0 and negatives included, aligns left.
GridTable::Align alignOf(qint16 code)
{
    return code == 1 ? GridTable::Align::Center
                     : (code == 2 ? GridTable::Align::Right : GridTable::Align::Left);
}
} // namespace

QString CrossTable::notice() const
{
    return analysisOutOfRangeNotice(outOfRange);
}

// A cell that received nothing reads as zero here, the same as a filled cell summing to zero;
// `cellFilled` tells the two apart.
ExactSum CrossTable::cell(int i, int j) const
{
    const auto it = m_cells.find(cellKey(i, j));
    return it == m_cells.end() ? ExactSum() : it->second.sum;
}

QString crossTooLargeText(qint64 rows, qint64 cols)
{
    // The English locale groups digits with commas whatever the UI locale: 2000 and 2001 give
    // "2,000", "2,001" and "4,002,000".
    const QLocale c(QLocale::English); // grouped with commas
    return QObject::tr("クロス集計表が大きすぎます（縦 %1 × 横 %2 = %3 マス）。集計できるのは %4 "
                       "マスまでです。集計する項目か検索条件を見直してください。")
        .arg(c.toString(rows), c.toString(cols), c.toString(rows * cols), c.toString(CrossTable::kMaxCells));
}

bool CrossTable::build(const GridTable &report, const ClsDatAnz &def, const ClsCross &s, double charUnit,
                       const BuildControl *control)
{
    // Everything is cleared first, so a build that fails leaves no table, keys or sums from an
    // earlier one; `capped` is an input and is kept.
    table = GridTable();
    title.clear();
    error.clear();
    dataRows = outOfRange = 0;
    m_rowKeys.clear();
    m_colKeys.clear();
    m_cells.clear();
    m_rowTotals.clear();
    m_colTotals.clear();
    m_grand = ExactSum();
    m_rowLost.clear();
    m_colLost.clear();
    m_grandLost = false;

    error = crossSettingProblem(def, s);
    if (!error.isEmpty())
        return false;
    // The two group columns and the value column are required; the display-with columns b and c
    // are optional, and -1 means absent.
    const int a = analysisGridColumn(def, report, s.GrpTbl(0), s.GrpNam(0));
    const int p = analysisGridColumn(def, report, s.GrpTbl(1), s.GrpNam(1));
    const int e = analysisGridColumn(def, report, s.ValTbl, s.ValNam);
    const int b = analysisGridColumn(def, report, s.DspTbl(0), s.DspNam(0));
    const int c = analysisGridColumn(def, report, s.DspTbl(1), s.DspNam(1));
    if (a < 0 || p < 0 || e < 0) {
        error = QObject::tr("集計に使う項目がレポートにありません。");
        return false;
    }
    const auto colOf = [&def](const QString &tbl, const QString &nam) {
        return def.ColInfo(tbl + QLatin1Char('.') + nam);
    };
    const auto colA = colOf(s.GrpTbl(0), s.GrpNam(0));
    const auto colP = colOf(s.GrpTbl(1), s.GrpNam(1));
    const auto colE = colOf(s.ValTbl, s.ValNam);
    const auto colB = b >= 0 ? colOf(s.DspTbl(0), s.DspNam(0)) : nullptr;
    const auto colC = c >= 0 ? colOf(s.DspTbl(1), s.DspNam(1)) : nullptr;

    // Each axis is named by its display-with column when there is one, with the horizontal axis
    // first.
    title = analysisColumnName(colC ? *colC : *colP) + QLatin1Char(' ') +
            analysisColumnName(colB ? *colB : *colA) + QObject::tr("別 ") + analysisColumnName(*colE) +
            QObject::tr("集計表");

    // One pass: keys of both axes, their display-with texts at first
    // occurrence, and the sums of the cells that receive values, by key
    // index; the totals by key index.
    KeyIndex rowIndex(report, a), colIndex(report, p);
    std::vector<QString> rowDsp, colDsp;
    CellNumberReader numbers(report, e);
    std::unordered_map<quint64, Cell> byIndex;
    std::vector<ExactSum> rowSums, colSums;
    std::vector<uint8_t> rowLost, colLost;
    const bool walked = forEachDataRow(report, control, error, dataRows, [&](int row) {
        const int ri = rowIndex.indexOf(row);
        // `KeyIndex` gives a new text the next number, so an index equal to the count so far marks
        // a first occurrence. The display-with text is therefore taken from the first row of each
        // key.
        if (ri == int(rowDsp.size())) {
            rowDsp.push_back(b >= 0 ? report.TextMatrix(row, b) : QString());
            rowSums.emplace_back();
            rowLost.push_back(0);
        }
        const int ci = colIndex.indexOf(row);
        if (ci == int(colDsp.size())) {
            colDsp.push_back(c >= 0 ? report.TextMatrix(row, c) : QString());
            colSums.emplace_back();
            colLost.push_back(0);
        }
        // The reader counts a value it cannot hold in `outOfRange` and returns 0. Comparing the
        // count before and after tells whether this row's value was read.
        const qint64 before = numbers.outOfRange;
        const ExactSum v = numbers.read(row);
        const bool read = numbers.outOfRange == before;
        // A sum that cannot take a value shows "範囲外" from then on; the
        // value is counted once as left out.
        bool dropped = false;
        // A sum marked lost is never added to again. An unreadable value marks all four sums lost;
        // a read value marks only the sums that overflow.
        const auto into = [&](ExactSum &sum, auto &lost) {
            if (lost)
                return;
            if (!read || !sum.add(v)) {
                lost = true;
                dropped = true;
            }
        };
        // `operator[]` creates the cell even when its value is lost, so the cell counts as filled
        // and shows "範囲外".
        Cell &cell = byIndex[cellKey(ri, ci)];
        into(cell.sum, cell.lost);
        into(rowSums[size_t(ri)], rowLost[size_t(ri)]);
        into(colSums[size_t(ci)], colLost[size_t(ci)]);
        into(m_grand, m_grandLost);
        // A value that was not read was already counted by the reader. A read value that one of
        // its sums refused is counted here, once however many sums refused it.
        if (dropped && read)
            ++numbers.outOfRange;
    });
    if (!walked)
        return false;
    outOfRange = numbers.outOfRange;

    // The size is known before anything of the table is laid out.
    const qint64 m = rowIndex.count(), n = colIndex.count();
    // The product is taken in 64 bits; 2000 × 2001 = 4,002,000 exceeds `kMaxCells` and is refused.
    if (m * n > kMaxCells) {
        error = crossTooLargeText(m, n);
        return false;
    }

    std::vector<QString> rowTexts(size_t(rowIndex.count())), colTexts(size_t(colIndex.count()));
    for (int i = 0; i < rowIndex.count(); ++i)
        rowTexts[size_t(i)] = rowIndex.text(i);
    for (int j = 0; j < colIndex.count(); ++j)
        colTexts[size_t(j)] = colIndex.text(j);
    const std::vector<int> rowOrder = sortedKeyOrder(rowTexts);
    const std::vector<int> colOrder = sortedKeyOrder(colTexts);
    // These are the inverse permutations. `rowOrder[i]` is the first-occurrence index shown at
    // sorted position i, and `rowPos` maps back: texts "b", "a" give order [1, 0] and pos [1, 0].
    std::vector<int> rowPos(rowOrder.size()), colPos(colOrder.size());
    for (size_t i = 0; i < rowOrder.size(); ++i)
        rowPos[size_t(rowOrder[i])] = int(i);
    for (size_t j = 0; j < colOrder.size(); ++j)
        colPos[size_t(colOrder[j])] = int(j);

    for (size_t i = 0; i < size_t(m); ++i) {
        m_rowKeys.push_back(rowTexts[size_t(rowOrder[i])]);
        m_rowTotals.push_back(rowSums[size_t(rowOrder[i])]);
        m_rowLost.push_back(rowLost[size_t(rowOrder[i])]);
    }
    for (size_t j = 0; j < size_t(n); ++j) {
        m_colKeys.push_back(colTexts[size_t(colOrder[j])]);
        m_colTotals.push_back(colSums[size_t(colOrder[j])]);
        m_colLost.push_back(colLost[size_t(colOrder[j])]);
    }
    m_cells.reserve(byIndex.size());
    for (const auto &[key, cell] : byIndex)
        m_cells.emplace(cellKey(rowPos[size_t(key >> 32)], colPos[size_t(key & 0xFFFFFFFFu)]), cell);

    // The result grid. A sum that lacks a value left out shows no number.
    const QString format = colE->FormatString;
    // A run cut at the read limit: its totals are those of the rows read.
    const QString totalCaption = capped ? QObject::tr("上限までの計") : QObject::tr("計");
    // A lost sum shows only the text; any other sum gets its formatted text plus its double value.
    const auto put = [this, &format](int row, int col, const ExactSum &sum, bool lost) {
        if (lost)
            table.setTextMatrix(row, col, analysisOutOfRangeText());
        else
            table.setCell(row, col, sum.formatted(format), sum.toDouble());
    };
    // Columns 0 to 2 are fixed, values start at 3 and the total is last: n = 4 gives `lastCol` 7
    // and 8 columns.
    const int lastCol = 3 + int(n);
    table.setCols(lastCol + 1);
    // One header row, m value rows and the total row.
    table.setRows(int(m) + 2);
    table.setFormatter(ReportCellFormat);
    table.setColWidth(0, 0);
    table.setColHidden(0, true);
    table.setColWidth(1, colA->Width);
    table.setColAlignment(1, alignOf(colA->Align));
    table.setTextMatrix(0, 1, analysisColumnName(*colA));
    table.setColKey(1, colA->Key());
    if (colB) {
        table.setColWidth(2, colB->Width);
        table.setColAlignment(2, alignOf(colB->Align));
        table.setTextMatrix(0, 2, analysisColumnName(*colB));
        table.setColKey(2, colB->Key());
    } else {
        table.setColHidden(2, true);
    }
    // A value column starts as wide as the horizontal column plus its display-with column, or as
    // the value column if that is wider.
    const int valueWidth = std::max(colP->Width + (colC ? colC->Width : 0), colE->Width);
    for (size_t j = 0; j < size_t(n); ++j) {
        const int col = 3 + int(j);
        const QString &key = m_colKeys[j];
        table.setTextMatrix(0, col, colC ? key + QLatin1Char(':') + colDsp[size_t(colOrder[j])] : key);
        table.setColKey(col, key);
        table.setColWidth(col, valueWidth);
    }
    table.setTextMatrix(0, lastCol, totalCaption);
    table.setColWidth(lastCol, valueWidth);
    for (int col = 3; col <= lastCol; ++col)
        table.setColAlignment(col, GridTable::Align::Right);

    for (size_t i = 0; i < size_t(m); ++i) {
        const int row = 1 + int(i);
        table.setTextMatrix(row, 1, m_rowKeys[i]);
        table.setRowData(row, m_rowKeys[i]);
        if (colB)
            table.setTextMatrix(row, 2, rowDsp[size_t(rowOrder[i])]);
        put(row, lastCol, m_rowTotals[i], m_rowLost[i]);
        table.setCellBackColor(row, lastCol, kTotalBack);
    }
    // Only filled cells are written; the others stay empty.
    for (const auto &[key, cell] : m_cells)
        put(1 + int(key >> 32), 3 + int(key & 0xFFFFFFFFu), cell.sum, cell.lost);
    const int totalRow = int(m) + 1;
    table.setTextMatrix(totalRow, 1, totalCaption);
    for (size_t j = 0; j < size_t(n); ++j)
        put(totalRow, 3 + int(j), m_colTotals[j], m_colLost[j]);
    put(totalRow, lastCol, m_grand, m_grandLost);
    table.setRowColors(totalRow, kTotalBack, GridTable::kDefaultColor);
    // All value and total columns share the widest text width found, and never less than
    // `valueWidth`.
    int common = valueWidth;
    for (int col = 3; col <= lastCol; ++col)
        common = std::max(common, textWidth(table, col, charUnit));
    for (int col = 3; col <= lastCol; ++col)
        table.setColWidth(col, common);
    return true;
}

} // namespace orvalis
