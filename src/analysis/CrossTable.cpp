#include "analysis/CrossTable.h"

#include "definition/ClsCross.h"
#include "definition/ClsDatAnz.h"
#include "report/ReportFill.h"

#include <QObject>

#include <limits>

namespace orvalis
{

namespace
{
// A hit whose value was left out (beyond the fixed-point range): no value
// read from a cell can be this.
constexpr qint64 kLostValue = std::numeric_limits<qint64>::min();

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

bool CrossTable::build(const GridTable &report, const ClsDatAnz &def, const ClsCross &s, double charUnit,
                       const BuildControl *control)
{
    table = GridTable();
    title.clear();
    error.clear();
    dataRows = outOfRange = 0;
    m_rowKeys.clear();
    m_colKeys.clear();
    m_cells.clear();
    m_rowTotals.clear();
    m_colTotals.clear();
    m_filled.clear();
    m_grand = ExactSum();
    m_lost.clear();
    m_rowLost.clear();
    m_colLost.clear();
    m_grandLost = false;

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

    title = analysisColumnName(colC ? *colC : *colP) + QLatin1Char(' ') +
            analysisColumnName(colB ? *colB : *colA) + QObject::tr("別 ") + analysisColumnName(*colE) +
            QObject::tr("集計表");

    // One pass: keys of both axes, their display-with texts at first
    // occurrence, and the sums into a sparse list by key index.
    KeyIndex rowIndex(report, a), colIndex(report, p);
    std::vector<QString> rowDsp, colDsp;
    CellNumberReader numbers(report, e);
    struct Hit {
        int r, c;
        qint64 v;
    };
    std::vector<Hit> hits;
    hits.reserve(size_t(std::max(0, report.Rows() - 1)));
    const bool walked = forEachDataRow(report, control, error, dataRows, [&](int row) {
        const int ri = rowIndex.indexOf(row);
        if (ri == int(rowDsp.size()))
            rowDsp.push_back(b >= 0 ? report.TextMatrix(row, b) : QString());
        const int ci = colIndex.indexOf(row);
        if (ci == int(colDsp.size()))
            colDsp.push_back(c >= 0 ? report.TextMatrix(row, c) : QString());
        const qint64 before = numbers.outOfRange;
        const qint64 v = numbers.read(row);
        hits.push_back({ri, ci, numbers.outOfRange == before ? v : kLostValue});
    });
    if (!walked)
        return false;
    outOfRange = numbers.outOfRange;

    std::vector<QString> rowTexts(size_t(rowIndex.count())), colTexts(size_t(colIndex.count()));
    for (int i = 0; i < rowIndex.count(); ++i)
        rowTexts[size_t(i)] = rowIndex.text(i);
    for (int j = 0; j < colIndex.count(); ++j)
        colTexts[size_t(j)] = colIndex.text(j);
    const std::vector<int> rowOrder = sortedKeyOrder(rowTexts);
    const std::vector<int> colOrder = sortedKeyOrder(colTexts);
    std::vector<int> rowPos(rowOrder.size()), colPos(colOrder.size());
    for (size_t i = 0; i < rowOrder.size(); ++i)
        rowPos[size_t(rowOrder[i])] = int(i);
    for (size_t j = 0; j < colOrder.size(); ++j)
        colPos[size_t(colOrder[j])] = int(j);

    const size_t m = rowOrder.size(), n = colOrder.size();
    for (size_t i = 0; i < m; ++i)
        m_rowKeys.push_back(rowTexts[size_t(rowOrder[i])]);
    for (size_t j = 0; j < n; ++j)
        m_colKeys.push_back(colTexts[size_t(colOrder[j])]);
    m_cells.assign(m * n, ExactSum());
    m_filled.assign(m * n, 0);
    m_rowTotals.assign(m, ExactSum());
    m_colTotals.assign(n, ExactSum());
    m_lost.assign(m * n, 0);
    m_rowLost.assign(m, 0);
    m_colLost.assign(n, 0);
    for (const Hit &h : hits) {
        const size_t i = size_t(rowPos[size_t(h.r)]), j = size_t(colPos[size_t(h.c)]);
        m_filled[i * n + j] = 1;
        if (h.v == kLostValue) {
            m_lost[i * n + j] = m_rowLost[i] = m_colLost[j] = 1;
            m_grandLost = true;
            continue;
        }
        m_cells[i * n + j].add(h.v);
        m_rowTotals[i].add(h.v);
        m_colTotals[j].add(h.v);
        m_grand.add(h.v);
    }

    // The result grid. A sum that lacks a value left out shows no number.
    const QString format = colE->FormatString;
    const auto put = [this, &format](int row, int col, const ExactSum &sum, bool lost) {
        if (lost)
            table.setTextMatrix(row, col, analysisOutOfRangeText());
        else
            table.setCell(row, col, sum.formatted(format), sum.toDouble());
    };
    const int lastCol = 3 + int(n);
    table.setCols(lastCol + 1);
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
    const int valueWidth = std::max(colP->Width + (colC ? colC->Width : 0), colE->Width);
    for (size_t j = 0; j < n; ++j) {
        const int col = 3 + int(j);
        const QString &key = m_colKeys[j];
        table.setTextMatrix(0, col, colC ? key + QLatin1Char(':') + colDsp[size_t(colOrder[j])] : key);
        table.setColKey(col, key);
        table.setColWidth(col, valueWidth);
    }
    table.setTextMatrix(0, lastCol, QObject::tr("計"));
    table.setColWidth(lastCol, valueWidth);
    for (int col = 3; col <= lastCol; ++col)
        table.setColAlignment(col, GridTable::Align::Right);

    for (size_t i = 0; i < m; ++i) {
        const int row = 1 + int(i);
        table.setTextMatrix(row, 1, m_rowKeys[i]);
        table.setRowData(row, m_rowKeys[i]);
        if (colB)
            table.setTextMatrix(row, 2, rowDsp[size_t(rowOrder[i])]);
        for (size_t j = 0; j < n; ++j) {
            if (m_filled[i * n + j])
                put(row, 3 + int(j), m_cells[i * n + j], m_lost[i * n + j]);
        }
        put(row, lastCol, m_rowTotals[i], m_rowLost[i]);
        table.setCellBackColor(row, lastCol, kTotalBack);
    }
    const int totalRow = int(m) + 1;
    table.setTextMatrix(totalRow, 1, QObject::tr("計"));
    for (size_t j = 0; j < n; ++j)
        put(totalRow, 3 + int(j), m_colTotals[j], m_colLost[j]);
    put(totalRow, lastCol, m_grand, m_grandLost);
    table.setRowColors(totalRow, kTotalBack, GridTable::kDefaultColor);
    int common = valueWidth;
    for (int col = 3; col <= lastCol; ++col)
        common = std::max(common, textWidth(table, col, charUnit));
    for (int col = 3; col <= lastCol; ++col)
        table.setColWidth(col, common);
    return true;
}

} // namespace orvalis
