/*
 * Builds the ranking result grid from a report grid. One pass over the report's data rows groups
 * them by the group column's text, keeps the last display-with texts and sums up to three value
 * columns exactly. The groups are then ordered by the rank column and written one row each,
 * followed by an optional "その他" row and the grand total row with shares. The title is set by
 * rankingTitle at the start of build. drawnRows and valueOf read the finished grid back for the
 * chart. build resets every result member first, while capped is read and must be set beforehand.
 */
#include "analysis/RankingTable.h"

#include "analysis/AnalysisChecks.h"
#include "definition/ClsDatAnz.h"
#include "definition/ClsRanking.h"
#include "report/ReportFill.h"

#include <QObject>

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{
// Code 1 means centre, 2 means right, and any other value means left.
GridTable::Align alignOf(qint16 code)
{
    return code == 1 ? GridTable::Align::Center
                     : (code == 2 ? GridTable::Align::Right : GridTable::Align::Left);
}

// Column keys are "table.name", for example "T.A". build compares them without regard to case.
QString keyOf(const QString &tbl, const QString &nam)
{
    return tbl + QLatin1Char('.') + nam;
}

// The share of part in whole in tenths of a percent, truncated toward zero,
// as plain text: 2 of 3 gives "66.6", a half "50".
QString shareText(const ExactSum &part, const ExactSum &whole)
{
    // The sign is split off so that the magnitude is formatted alone: tenths of -666 give "-66.6",
    // and 500 gives "50" with no decimal.
    const qint64 tenths = ExactSum::shareTenths(part, whole);
    const bool negative = tenths < 0;
    const qint64 mag = negative ? -tenths : tenths;
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(qulonglong(mag / 10));
    if (mag % 10 != 0)
        text += QLatin1Char('.') + QString::number(int(mag % 10));
    return text;
}
} // namespace

QString rankValueKindName(int kind)
{
    switch (kind) {
    case 0:
        return QObject::tr("の合計");
    case 10:
        return QObject::tr("の平均");
    case 20:
    case 21:
        return QObject::tr("の件数");
    default:
        return {};
    }
}

// The group column's name starts the title only when the definition knows that column. An unknown
// rank column is named by its raw RankFldNam.
QString rankingTitle(const ClsDatAnz &def, const ClsRanking &s)
{
    QString title;
    if (s.GrpCntMax >= 1) {
        if (const auto g = def.ColInfo(keyOf(s.GrpNamTbl(1), s.GrpNam(1))))
            title = analysisColumnName(*g);
    }
    title += QObject::tr("集計");
    if (s.RankFldNam.isEmpty())
        return title;
    const auto r = def.ColInfo(keyOf(s.RankFldNamTbl, s.RankFldNam));
    title += QStringLiteral(" (") + (r ? analysisColumnName(*r) : s.RankFldNam) +
             rankValueKindName(s.RankValTyp) + QObject::tr("順");
    if (s.RankCnt > 0)
        title += QString::number(s.RankCnt) + QObject::tr("位まで");
    title += QLatin1Char(')');
    return title;
}

QString RankingTable::notice() const
{
    return analysisOutOfRangeNotice(outOfRange);
}

std::vector<int> RankingTable::drawnRows() const
{
    std::vector<int> rows;
    // Row 0 is the header. The loop stops before the total row, so a visible "その他" row is included
    // and hidden group rows are skipped. After a failed build totalRow is -1 and the list is
    // empty.
    for (int r = 1; r < totalRow; ++r)
        if (!table.rowHidden(r))
            rows.push_back(r);
    return rows;
}

double RankingTable::valueOf(int row, int slot) const
{
    // An empty cell (NaN) reads as 0. Other values are rounded to three decimals, so 1.23456
    // becomes 1.235.
    const double v = table.value(row, ColValue1 + slot);
    return std::isnan(v) ? 0.0 : std::round(v * 1000.0) / 1000.0;
}

bool RankingTable::build(const GridTable &report, const ClsDatAnz &def, const ClsRanking &s, double charUnit,
                         const BuildControl *control)
{
    // Every result member is cleared, so a failed or repeated build keeps nothing from an earlier
    // build.
    table = GridTable();
    title = rankingTitle(def, s);
    error.clear();
    dataRows = outOfRange = 0;
    groups = 0;
    othersRow = totalRow = -1;
    valueSet = {};
    valueKind = {};
    grand = {};

    error = rankingSettingProblem(def, s);
    if (!error.isEmpty())
        return false;
    // Only the first group column is used, and it must be in the report.
    const int g = s.GrpCntMax >= 1 ? analysisGridColumn(def, report, s.GrpNamTbl(1), s.GrpNam(1)) : -1;
    if (g < 0) {
        error = QObject::tr("集計グループの項目がレポートにありません。");
        return false;
    }
    const auto colG = def.ColInfo(keyOf(s.GrpNamTbl(1), s.GrpNam(1)));
    std::array<int, 2> dsp{-1, -1};
    std::array<std::shared_ptr<ClsDatAnzCol>, 2> colD;
    // At most two display-with columns and three value columns are used. A column missing from the
    // report leaves its slot empty, and the slot's column is hidden later.
    for (int i = 0; i < 2 && i < s.DspCntMax; ++i) {
        dsp[size_t(i)] = analysisGridColumn(def, report, s.DspNamTbl(i + 1), s.DspNam(i + 1));
        if (dsp[size_t(i)] >= 0)
            colD[size_t(i)] = def.ColInfo(keyOf(s.DspNamTbl(i + 1), s.DspNam(i + 1)));
    }
    std::array<int, 3> val{-1, -1, -1};
    std::array<std::shared_ptr<ClsDatAnzCol>, 3> colV;
    for (int i = 0; i < 3 && i < s.ValCntMax; ++i) {
        val[size_t(i)] = analysisGridColumn(def, report, s.ValNamTbl(i + 1), s.ValNam(i + 1));
        if (val[size_t(i)] >= 0) {
            colV[size_t(i)] = def.ColInfo(keyOf(s.ValNamTbl(i + 1), s.ValNam(i + 1)));
            valueSet[size_t(i)] = true;
            valueKind[size_t(i)] = s.ValTyp(i + 1);
        }
    }

    // One pass: groups by key, the last display-with texts, exact sums.
    KeyIndex groupIndex(report, g);
    std::vector<std::array<QString, 2>> dspText;
    std::vector<std::array<ExactSum, 3>> sums;
    // Per group and slot: a value was left out for its range.
    std::vector<std::array<bool, 3>> lost;
    std::array<bool, 3> grandLost{};
    std::vector<CellNumberReader> readers;
    // There is one reader per slot. Slots without a column read column 0 but are never called, so
    // they add nothing at the sum of outOfRange.
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(report, std::max(val[size_t(i)], 0));
    const bool walked = forEachDataRow(report, control, error, dataRows, [&](int row) {
        const int k = groupIndex.indexOf(row);
        // A group seen for the first time gets the next index, equal to sums.size(). The three
        // vectors therefore grow together and stay indexed by group in first-occurrence order.
        if (k == int(sums.size())) {
            sums.emplace_back();
            lost.emplace_back();
            dspText.emplace_back();
        }
        // Display-with texts are overwritten on each row, so each group keeps the texts of its
        // last row.
        for (int i = 0; i < 2; ++i)
            if (dsp[size_t(i)] >= 0)
                dspText[size_t(k)][size_t(i)] = report.TextMatrix(row, dsp[size_t(i)]);
        for (size_t i = 0; i < 3; ++i) {
            if (!valueSet[i])
                continue;
            // A sum that cannot take a value shows "範囲外" from then on.
            const auto into = [&](const ExactSum &v) {
                // Once a group's or the grand total's sum fails to take a value, no later value is
                // added to it.
                if (!lost[size_t(k)][i] && !sums[size_t(k)][i].add(v))
                    lost[size_t(k)][i] = true;
                if (!grandLost[i] && !grand[i].add(v))
                    grandLost[i] = true;
            };
            // Kind 0 sums the cell's number and kind 21 adds 1 per row. Kinds 10 and 20 are not
            // computed, and their cells stay empty.
            if (valueKind[i] == 0) {
                // A value the reader cannot represent raises its outOfRange count. That marks both
                // the group sum and the grand sum lost, and nothing is added.
                const qint64 before = readers[i].outOfRange;
                const ExactSum v = readers[i].read(row);
                if (readers[i].outOfRange != before)
                    lost[size_t(k)][i] = grandLost[i] = true;
                else
                    into(v);
            } else if (valueKind[i] == 21) {
                into(ExactSum::whole(1));
            }
        }
    });
    if (!walked)
        return false;
    for (const CellNumberReader &r : readers)
        outOfRange += r.outOfRange;
    groups = int(sums.size());

    // The order: by the rank column's key.
    const QString rankKey = keyOf(s.RankFldNamTbl, s.RankFldNam);
    // rankCol 0 means no reordering, so the groups keep their first-occurrence order. The rank key
    // is matched against the group column, then the display-with columns, then the value columns;
    // the first match wins.
    int rankCol = 0;
    if (!s.RankFldNam.isEmpty()) {
        if (colG->Key().compare(rankKey, Qt::CaseInsensitive) == 0)
            rankCol = ColGroup;
        for (int i = 0; i < 2 && rankCol == 0; ++i)
            if (colD[size_t(i)] && colD[size_t(i)]->Key().compare(rankKey, Qt::CaseInsensitive) == 0)
                rankCol = ColDsp1 + i;
        for (int i = 0; i < 3 && rankCol == 0; ++i)
            if (colV[size_t(i)] && colV[size_t(i)]->Key().compare(rankKey, Qt::CaseInsensitive) == 0)
                rankCol = ColValue1 + i;
    }
    std::vector<int> order(static_cast<size_t>(groups));
    for (int k = 0; k < groups; ++k)
        order[size_t(k)] = k;
    if (rankCol != 0) {
        const bool desc = s.RankDescending;
        // Equal rank values are ordered by the group value, ascending, so
        // that the order does not depend on the order of the rows (the
        // database gives its groups in an order of its own).
        const auto groupLess = [&](int x, int y) {
            const QString &a = groupIndex.text(x), &b = groupIndex.text(y);
            const int c = compareKeyTexts(a, b);
            // When compareKeyTexts calls two texts equal, plain string order decides, so distinct
            // group texts never tie.
            return c != 0 ? c < 0 : a < b;
        };
        if (rankCol >= ColValue1) {
            const size_t slot = size_t(rankCol - ColValue1);
            // A rank by a slot of kind 10 or 20 has no sums to compare, and the order is left
            // unchanged.
            const bool computed = valueKind[slot] == 0 || valueKind[slot] == 21;
            if (computed)
                std::sort(order.begin(), order.end(), [&](int x, int y) {
                    const int c = sums[size_t(x)][slot].compare(sums[size_t(y)][slot]);
                    if (c != 0)
                        return desc ? c > 0 : c < 0;
                    return groupLess(x, y);
                });
        } else {
            const auto textOf = [&](int k) -> const QString & {
                return rankCol == ColGroup ? groupIndex.text(k)
                                           : dspText[size_t(k)][size_t(rankCol - ColDsp1)];
            };
            std::sort(order.begin(), order.end(), [&](int x, int y) {
                const int c = compareKeyTexts(textOf(x), textOf(y));
                if (c != 0)
                    return desc ? c > 0 : c < 0;
                return groupLess(x, y);
            });
        }
    }

    // The result grid.
    const int limit = (s.RankCnt > 0 && s.RankCnt < groups) ? s.RankCnt : groups;
    const bool withOthers = s.RankOthers && limit < groups;
    table.setCols(ColCount);
    // One row for the header, one per group (hidden groups included), an optional "その他" row and
    // the total row; 10 groups with "その他" give 13 rows.
    table.setRows(1 + groups + (withOthers ? 1 : 0) + 1);
    table.setFormatter(ReportCellFormat);
    table.setColWidth(0, 0);
    table.setColHidden(0, true);
    table.setColAlignment(0, GridTable::Align::Center);
    table.setTextMatrix(0, ColNo, QObject::tr("No"));
    table.setColWidth(ColNo, 500);
    table.setColAlignment(ColNo, GridTable::Align::Center);
    table.setTextMatrix(0, ColGroup, analysisColumnName(*colG));
    table.setColKey(ColGroup, colG->Key());
    table.setColWidth(ColGroup, colG->Width);
    table.setColAlignment(ColGroup, alignOf(colG->Align));
    for (int i = 0; i < 2; ++i) {
        const int col = ColDsp1 + i;
        if (const auto &d = colD[size_t(i)]) {
            table.setTextMatrix(0, col, analysisColumnName(*d));
            table.setColKey(col, d->Key());
            table.setColWidth(col, d->Width);
            table.setColAlignment(col, alignOf(d->Align));
        } else {
            table.setColHidden(col, true);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int col = ColValue1 + i;
        table.setColAlignment(col, GridTable::Align::Right);
        if (const auto &v = colV[size_t(i)]) {
            const QString header = analysisColumnName(*v) + rankValueKindName(valueKind[size_t(i)]);
            table.setTextMatrix(0, col, header);
            table.setColKey(col, v->Key());
            // Each value column is at least as wide as its header text in bytes plus one, times
            // charUnit. A 10-byte header at 90 gives 990.
            table.setColWidth(
                col, std::max<int>(v->Width, int(std::lround((analysisTextBytes(header) + 1) * charUnit))));
        } else {
            table.setColHidden(col, true);
        }
    }
    table.setTextMatrix(0, ColShare1, QObject::tr("構成比％"));
    table.setColWidth(ColShare1, 850);
    // All share columns are right-aligned. Columns 9 and 10 are still written but kept hidden at
    // zero width.
    for (int col = ColShare1; col < ColCount; ++col) {
        table.setColAlignment(col, GridTable::Align::Right);
        if (col > ColShare1) {
            table.setColWidth(col, 0);
            table.setColHidden(col, true);
        }
    }

    const auto valueText = [&](size_t slot, const ExactSum &sum, bool total) {
        // Counts always use "#,###". The total row uses the setting's format for the slot when one
        // is given, and every other row uses the column's own format.
        QString format = colV[slot]->FormatString;
        if (valueKind[slot] == 21)
            format = QStringLiteral("#,###");
        else if (total && !s.ValFmtStr(int(slot) + 1).isEmpty())
            format = s.ValFmtStr(int(slot) + 1);
        return sum.formatted(format);
    };
    const auto computed = [&](size_t slot) { return valueKind[slot] == 0 || valueKind[slot] == 21; };
    // A sum lacking a value left out for its range shows no number, nor a
    // share; nor does any share of a grand total that lacks one.
    const auto writeValues = [&](int row, const std::array<ExactSum, 3> &v, const std::array<bool, 3> &gone,
                                 bool total) {
        for (size_t i = 0; i < 3; ++i) {
            if (!valueSet[i] || !computed(i))
                continue;
            if (gone[i]) {
                table.setTextMatrix(row, ColValue1 + int(i), analysisOutOfRangeText());
                continue;
            }
            table.setCell(row, ColValue1 + int(i), valueText(i, v[i], total), v[i].toDouble());
            // Shares appear only outside the total row. They are left out when the grand total is
            // zero, which avoids a zero divisor, or when the grand total lost a value.
            if (!total && valueKind[i] != 10 && !grand[i].isZero() && !grandLost[i])
                table.setTextMatrix(row, ColShare1 + int(i), shareText(v[i], grand[i]));
        }
    };

    std::array<ExactSum, 3> others{};
    std::array<bool, 3> othersLost{};
    for (int n = 0; n < groups; ++n) {
        const int row = 1 + n;
        const int k = order[size_t(n)];
        table.setTextMatrix(row, ColNo, QString::number(n + 1));
        table.setTextMatrix(row, ColGroup, groupIndex.text(k));
        table.setRowData(row, groupIndex.text(k));
        for (int i = 0; i < 2; ++i)
            if (colD[size_t(i)])
                table.setTextMatrix(row, ColDsp1 + i, dspText[size_t(k)][size_t(i)]);
        // Hidden rows past the limit still receive their values, and their sums are folded into
        // others.
        writeValues(row, sums[size_t(k)], lost[size_t(k)], false);
        if (n >= limit) {
            table.setRowHidden(row, true);
            for (size_t i = 0; i < 3; ++i)
                othersLost[i] = othersLost[i] || lost[size_t(k)][i] || !others[i].add(sums[size_t(k)][i]);
        }
    }
    int row = 1 + groups;
    if (withOthers) {
        othersRow = row++;
        // The "その他" row is numbered as rank limit + 1, for example 4 when the limit is 3.
        table.setTextMatrix(othersRow, ColNo, QString::number(limit + 1));
        table.setTextMatrix(othersRow, ColGroup, QObject::tr("その他"));
        writeValues(othersRow, others, othersLost, false);
    }
    totalRow = row;
    // A run cut at the read limit: the total of the rows read, captioned as
    // the report's own grand total of such a run is.
    table.setTextMatrix(totalRow, ColGroup,
                        capped ? QObject::tr("【上限までの総計】") : QObject::tr("【総計】"));
    writeValues(totalRow, grand, grandLost, true);
    table.setRowColors(totalRow, kTotalBack, kTotalFore);
    // Last, each visible value column widens to fit the widest text written into it.
    for (int col = ColValue1; col < ColValue1 + 3; ++col)
        if (!table.colHidden(col))
            table.setColWidth(col, std::max(table.colWidth(col), textWidth(table, col, charUnit)));
    return true;
}

} // namespace orvalis
