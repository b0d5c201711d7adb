#pragma once

#include <QString>

namespace orvalis
{

class ClsDatAnz;
struct DbError;

// The run mode of a report (`Mode` of the definition): search mode fetches
// one page at a time and the database sorts; analysis mode reads every row
// and the grid sorts, merges and totals. Any value other than 1 is analysis.
enum class ReportMode { Search = 1, Analysis = 2 };
inline ReportMode reportModeOf(int mode)
{
    return mode == 1 ? ReportMode::Search : ReportMode::Analysis;
}

// What the count label, the page label and the four page buttons show after
// a run or a page move. The window only copies these into its controls.
struct ReportCounts {
    QString countLabel;        // "該当件数: 45" ("該当件数: " for 0)
    QString pageLabel;         // "1/3 ページを表示"; empty in analysis mode or before a run
    QString prevCaption;       // "<前の20件"; empty in analysis mode
    QString nextCaption;       // "次の20件>"; empty in analysis mode
    bool prevEnabled = false;  // previous page button (CmdPage 0)
    bool nextEnabled = false;  // next page button (CmdPage 1)
    bool firstEnabled = false; // "|▲" (CmdPage 2)
    bool lastEnabled = false;  // "▼|" (CmdPage 3)
};

// The texts and states of the counters (`ShowCounts`).
ReportCounts ShowCountsTexts(ReportMode mode, qint64 totalCount, qint32 recsPerPage, int currentPage,
                             int pageCount);

// How the window reports a failed run: the message box text and whether it
// is a warning (no open connection, 3709) rather than an error.
struct RunErrorText {
    QString message;
    bool warning = false;
};
RunErrorText RunErrorMessage(const DbError &error);

// The first panel condition that must be filled in and is not (1-based
// position in SelInfo), 0 when every required value is there.
int MissingRequiredCondition(const ClsDatAnz &def);
// DspName & "は、必ず入力してください。" for that condition.
QString RequiredConditionMessage(const ClsDatAnz &def, int position);

} // namespace orvalis
