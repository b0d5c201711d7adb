#pragma once

#include "analysis/AnalysisValues.h"
#include "report/GridTable.h"

#include <QRgb>
#include <QString>

#include <array>
#include <vector>

namespace orvalis
{

class ClsDatAnz;
class ClsRanking;

// The name of a value kind, appended to a value column's name: 0 "の合計",
// 10 "の平均", 20 and 21 "の件数"; empty for any other kind.
QString rankValueKindName(int kind);

// "グループ集計 (順位項目の合計順10位まで)": the group column's name and
// "集計", then, with a rank column, its name, kind name, "順" and, with a
// count, the count and "位まで" in brackets.
QString rankingTitle(const ClsDatAnz &def, const ClsRanking &setting);

// A ranking built from the rows a report grid shows: one table row per
// group value (in first-occurrence order), up to three summed value
// columns, ordered by the rank column, numbered, optionally the groups after
// the output count folded into "その他", each value's share of its grand
// total, and "【総計】".
//
// Data rows are the grid's rows after the header that are not total rows.
// Sums are exact (ExactSum) and formatted once with the value column's
// current format; the order by a value column compares the exact sums.
// The rank column is the table column whose key equals the setting's rank
// table "." rank name; equal rank values are ordered by the group value
// (ascending, numbers by value), whatever the order of the rows. An output count of 0 hides nothing; a count
// N below the number of groups shows the top N (the rest hidden), with "その他" as rank N + 1 when RankOthers
// is set. "【総計】" holds the grand total of every data row, the base of the shares. Result grid columns as
// the result window shows them: 0 hidden, 1 "No", 2 group, 3-4 display-with, 5-7 values, 8 "構成比％", 9-10
// hidden shares of values 2 and 3.
class RankingTable
{
public:
    static constexpr QRgb kTotalBack = qRgb(255, 255, 0);
    static constexpr QRgb kTotalFore = qRgb(0, 0, 255);
    enum Column { ColNo = 1, ColGroup = 2, ColDsp1 = 3, ColValue1 = 5, ColShare1 = 8, ColCount = 11 };

    // charUnit: the width of one half-width character in 1/20 point (the
    // windows pass the grid font's unit; 90 fits a 9-point monospaced font).
    // control: progress and a way to stop from another thread (stopped:
    // false with analysisCancelledText()).
    // The setting is checked first (rankingSettingProblem: its message in error).
    bool build(const GridTable &report, const ClsDatAnz &def, const ClsRanking &setting, double charUnit = 90,
               const BuildControl *control = nullptr);

    // Set before build when the report's rows stopped at the read limit: the
    // total row is then "【上限までの総計】", never "【総計】".
    bool capped = false;

    GridTable table;
    QString title;
    QString error;
    qint64 dataRows = 0;
    qint64 outOfRange = 0;
    int groups = 0;                  // N, the distinct group values
    int othersRow = -1;              // the "その他" row, -1 when none
    int totalRow = -1;               // the "【総計】" row
    std::array<bool, 3> valueSet{};  // value slot i has a column
    std::array<int, 3> valueKind{};  // its kind (0 sum, 21 count, 10/20 not computed)
    std::array<ExactSum, 3> grand{}; // grand total per value slot

    // The rows a graph draws: table rows from 1 up to the total row that are
    // not hidden, in order.
    std::vector<int> drawnRows() const;
    // Value slot i (0-based) of a table row as a number (0 for empty).
    double valueOf(int row, int slot) const;

    QString notice() const;
};

} // namespace orvalis
