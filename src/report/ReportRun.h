#pragma once

#include "db/DbError.h"
#include "db/DbRecordSet.h"
#include "db/SqlDialect.h"
#include "report/ReportCounts.h"
#include "report/ReportFill.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace orvalis
{

class ClsDatAnz;
class DbAsyncQuery;
class DbConnection;
class GridTable;

// One report run of the report window, and of `orvalis-cli run`: builds the
// statement from the definition and its condition values, runs it on a
// worker thread (the user interface thread keeps its event loop: the
// progress dialog and its cancel button work) and fills the grid as rows
// arrive, on the thread that owns this object.
//
// Window use:
//   SetupGridColumns(grid, def);                // once per layout
//   run.start(connection, def, grid);           // then show the progress dialog
//   firstRowsReady  -> dialog text "表を作成中...  しばらくお待ちください。",
//                      show the bar (progress total 0 = unknown: busy bar)
//   progress(row, total) -> the bar
//   finished(cancelled) / failed(error) -> close the dialog; ShowCounts from
//                      counts(); RunErrorMessage(error) for the message box
//   "中止(&C)"      -> run.cancel(): stops the statement on the server, or
//                      the fill after the row being written; rows filled so
//                      far stay (unsorted, no totals, as an interrupted fill)
//   countReady      -> ShowCounts again (search mode shows page 1 before the
//                      rows are counted; countState() says where the count is)
//   page buttons    -> run.movePage(PageMove::Next) ... (same signals)
//   "再表示(&R)"     -> run.reformat()  (or ApplySortAndTotals directly)
//   column settings -> SetupGridColumns, then run.refill()
//   "クリア(&C)"     -> run.close() and cut the grid
//
// Exactly one of finished / failed ends each start() and movePage(). The
// grid must outlive the run; its drawing is suspended during the fill and
// restored at the end. Search mode keeps the record set (the worker and its
// connection) open for paging until close(), the next start() or the
// object's end; analysis mode releases it when the rows are in.
class ReportRun : public QObject
{
    Q_OBJECT
public:
    enum class PageMove { Previous = 0, Next = 1, First = 2, Last = 3 }; // CmdPage index

    explicit ReportRun(QObject *parent = nullptr);
    ~ReportRun() override;

    // Starts a run with the definition as it is now: Mode, RecsPerPage,
    // MaxRecs (0 = no limit; the database returns at most that many rows)
    // and the conditions' SelKind / CurValue1 / CurValue2. The definition is
    // copied; later changes do not reach this run. Returns false (no signal
    // follows) while another request runs or when the connection is closed
    // (lastError() 3709).
    bool start(const DbConnection &connection, const ClsDatAnz &def, GridTable &grid);

    // Moves to another page in search mode. False (nothing happens) when no
    // record set is open: the window shows "データ接続していません。" ... and
    // disables the page buttons; or when the move goes nowhere.
    bool movePage(PageMove move);
    // Shows page `page` (1 to pageCount) in search mode; false as movePage.
    bool gotoPage(int page);

    // Cancel button (on the thread of this object).
    void cancel();
    // Releases the record set (clearing, switching report, unloading).
    void close();

    bool isOpen() const;
    bool isBusy() const { return m_busy; }
    bool wasCancelled() const { return m_cancelled; }
    const DbError &lastError() const { return m_error; }

    ReportMode mode() const { return m_mode; }
    qint64 totalCount() const { return m_total; }
    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    qint32 recsPerPage() const { return m_recsPerPage; }
    ReportCounts counts() const;
    // How the rows of the last start() or page move ended (NotRun before
    // the first); a run cut at the read limit stays Capped while paging.
    RunEnd runEnd() const;
    // True when more rows matched than the read limit let in.
    bool limitReached() const { return m_limitHit; }
    qint64 readLimit() const { return m_limit; }
    // The statement as sent to the database.
    const QString &sql() const { return m_sql; }
    // The fetched rows of the current page (all rows in analysis mode unless
    // keepRows is off), one value per select-list item.
    const QList<DbRow> &pageRows() const;
    void setKeepRows(bool keep) { m_keepRows = keep; }
    // Reads every row in one pass even when the definition pages, with the
    // statement still sorted by the database as its pages are (exports of
    // all rows in search mode keep the order the pages show).
    void setOnePass(bool onePass) { m_onePass = onePass; }
    // The read limit of the next start(): -1 (default) takes MaxRecs of the
    // definition; 0 means no limit. Lets the window pass limits above the
    // 16-bit range of the stored value.
    void setReadLimit(qint64 limit) { m_limitOverride = limit; }

    // Search mode: the pages that follow are filled with `def` as it is now
    // (column positions and formats, formula columns and their conditions,
    // sorting). When the sort records changed, the record set is opened
    // again in the new order with the run's own condition values; the next
    // page move then reads from it.
    void followDefinition(const ClsDatAnz &def);

    // FillGrid from the rows already fetched (after the column settings),
    // with the definition as it is now; then sorting and totals.
    void refill(const ClsDatAnz &def);
    // "再表示(&R)": sorting, merging and totals again on the rows in the grid.
    void reformat(const ClsDatAnz &def);

    void setTotalColors(const TotalColors &colors) { m_colors = colors; }

    // Runs the event loop until the current request ends and the row count
    // is known (or could not be made); for programs without a window
    // (orvalis-cli, tests). False when it failed.
    bool waitForDone();
    // Runs the event loop until the current request ends, whether or not the
    // count has come (the window: page 1 is there to see).
    bool waitForPage();

    // Search mode shows page 1 before the rows are counted (without a read
    // limit; a limit makes the count cheap, so it comes first): the count
    // runs on a connection of its own and countReady() tells when it has
    // come. Until then totalCount() and pageCount() are not known, the
    // labels say so, and a move to the last page waits for the count.
    CountState countState() const { return m_countState; }
    // Why the count failed (CountState::Failed).
    const DbError &countError() const { return m_countError; }

signals:
    // The first move: the statement is open and rows follow. totalCount is
    // -1 when it is known only at the end (analysis mode).
    void firstRowsReady(qint64 totalCount, int pageCount);
    // Rows written so far; total 0 when not known in advance.
    void progress(qint64 row, qint64 total);
    void finished(bool cancelled);
    void failed(const orvalis::DbError &error);
    // The row count of a search-mode run has come (or failed: countState()).
    void countReady();

private:
    void onCounted(qint64 count, bool cut, const DbError &error);
    void requestPage(int page);
    void releaseCounter();
    void onOpened(qint64 recordCount);
    void onRows(const QList<QVariantList> &rows);
    void onBlock(const std::shared_ptr<const DbRowBlock> &block);
    void onStreamFinished(const DbError &error);
    void onPage(int page, const QList<QVariantList> &rows, const DbError &error, bool more);
    void drain();
    void completeFill(bool cancelled);
    void fail(const DbError &error);
    void releaseQuery();
    qint64 keptRowCount() const;

    // A batch of fetched rows: QVariant rows, or the first `count` rows of
    // a block (SQLite).
    struct Batch {
        QList<QVariantList> rows;
        std::shared_ptr<const DbRowBlock> block;
        int count = 0;
        int size() const { return block ? count : int(rows.size()); }
    };

    std::unique_ptr<ClsDatAnz> m_def;
    std::unique_ptr<ReportFiller> m_filler;
    DbAsyncQuery *m_query = nullptr;
    DbAsyncQuery *m_counter = nullptr; // counts while page 1 is shown
    GridTable *m_grid = nullptr;
    TotalColors m_colors;
    ReportMode m_mode = ReportMode::Analysis;
    QString m_sql;
    DbError m_error;
    mutable QList<DbRow> m_pageRows;
    mutable std::vector<Batch> m_keptBlocks; // rows kept as blocks; pageRows() turns them into rows
    std::deque<Batch> m_pending;             // batches waiting to be written
    qint64 m_total = 0;                      // rows found (after the read limit and formula conditions)
    qint64 m_found = 0;                      // rows the database reported (search mode)
    qint64 m_limit = 0;                      // read limit, 0 none
    qint64 m_limitOverride = -1;
    qint64 m_written = 0;  // rows fetched and written by this fill
    qint64 m_removed = 0;  // of them, removed by formula conditions
    qint64 m_expected = 0; // rows expected by this fill, 0 unknown
    int m_pageCount = 0;
    int m_currentPage = 0;
    qint32 m_recsPerPage = 0;
    bool m_paged = false; // search mode with pages
    bool m_busy = false;
    std::atomic<bool> m_stop{false}; // cancel asked
    bool m_cancelled = false;
    bool m_filling = false;
    bool m_streamDone = false;
    bool m_limitByCount = false; // read limit applied here, not by the database
    bool m_limitHit = false;
    bool m_keepRows = true;
    bool m_onePass = false;
    bool m_ran = false;   // a start() has ended
    int m_reopenPage = 0; // page to show once the reopened record set is counted
    CountState m_countState = CountState::Known;
    DbError m_countError;
    bool m_more = false;            // a page follows the current one (count not known)
    bool m_lastAwaits = false;      // a move to the last page waits for the count
    bool m_countCut = false;        // the count stopped at the read limit
    bool m_firstPageComing = false; // page 1 follows the open unasked
    SqlDialect m_dialect;           // the connection's, for rebuilding the statement
    QString m_reopenSql;            // the statement in a changed order, opened at the next page move
    DbError m_streamError;
};

} // namespace orvalis
