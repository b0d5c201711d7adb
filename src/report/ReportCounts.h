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

// How the rows on screen came to be: before any run, a complete result,
// a result cut at the read limit, or rows kept from a cancelled run.
enum class RunEnd { NotRun, Complete, Capped, Interrupted };

// Whether the row count of a search-mode run is known: page 1 is shown
// before the count, which follows in the background (or could not be made).
enum class CountState { Known, Counting, Failed };

// What the count label, the page label and the four page buttons show after
// a run or a page move. The window only copies these into its controls.
struct ReportCounts {
    QString countLabel;  // "該当件数: 45"; "該当件数: 0" for no rows, "該当件数: " before a run
    QString pageLabel;   // "1/3 ページを表示"; empty in analysis mode or before a run
    QString prevCaption; // "<前の20件"; empty in analysis mode
    QString nextCaption; // "次の20件>"; empty in analysis mode
    bool prevEnabled = false;  // previous page button (CmdPage 0)
    bool nextEnabled = false;  // next page button (CmdPage 1)
    bool firstEnabled = false; // "|▲" (CmdPage 2)
    bool lastEnabled = false;  // "▼|" (CmdPage 3)
};

// The texts and states of the counters (`ShowCounts`). A capped run names
// the read limit (`readLimit`) in the count label and an interrupted run says
// that its rows are partial, so neither passes for a whole result. While the
// count is not known the labels say so instead of showing a number, and
// `more` (another page follows the current one) enables the next and last
// buttons.
ReportCounts ShowCountsTexts(ReportMode mode, qint64 totalCount, qint32 recsPerPage, int currentPage,
                             int pageCount, RunEnd end = RunEnd::Complete, qint64 readLimit = 0,
                             CountState count = CountState::Known, bool more = false);

// What the end of a run says when it stopped at the read limit: the rows,
// counts and totals are those of the rows read, not of every matching row.
QString ReadLimitMessage(qint64 readLimit);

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
