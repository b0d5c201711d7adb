/*
 * Runs a report query and streams or pages its rows into a GridTable through a ReportFiller, then
 * sorts and totals them with ApplySortAndTotals. start() picks one of three paths: a paged query
 * whose count comes first (limit set), page 1 at once with a second query counting meanwhile, or
 * one stream read in batches of kBatchRows. Results come back as signals from DbAsyncQuery.
 * Batches queue in m_pending and are written by drain(), while pages replace the grid in onPage().
 * completeFill() and fail() end every run, restore drawing, clear m_busy and emit finished or
 * failed; movePage, refill and followDefinition act only while no run is busy.
 */
#include "report/ReportRun.h"

#include "db/DbAsyncQuery.h"
#include "db/DbConnection.h"
#include "db/QueuedCall.h"
#include "definition/ClsDatAnz.h"
#include "query/ReportSql.h"
#include "report/GridTable.h"

#include <QEventLoop>

#include <limits>
#include <utility>

namespace orvalis
{

namespace
{
// Rows per batch asked of a streamed query.
constexpr int kBatchRows = 2048;
}

ReportRun::ReportRun(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<orvalis::DbError>();
}

// A run still busy left drawing suspended on the grid; it is switched back on here so the grid
// does not stay frozen.
ReportRun::~ReportRun()
{
    releaseQuery();
    if (m_busy && m_grid)
        m_grid->setRedraw(true);
}

bool ReportRun::start(const DbConnection &connection, const ClsDatAnz &def, GridTable &grid)
{
    // A second start while one runs is refused; everything below resets the state of the previous
    // run.
    if (m_busy)
        return false;
    releaseQuery();
    m_error = {};
    m_cancelled = false;
    m_total = m_found = m_written = m_expected = m_removed = 0;
    m_pageCount = m_currentPage = 0;
    m_ran = false;
    m_limitHit = false;
    m_reopenPage = 0;
    m_reopenSql.clear();
    m_countState = CountState::Known;
    m_countError = {};
    m_more = m_lastAwaits = m_countCut = m_firstPageComing = false;
    m_pageRows.clear();
    m_keptBlocks.clear();
    m_pending.clear();
    if (!connection.isOpen()) {
        m_error = DbError::noConnection();
        return false;
    }

    // The run works on its own clone, so later edits to the caller's definition do not change this
    // run's SQL or totals.
    m_def = std::make_unique<ClsDatAnz>(def.Clone());
    m_mode = reportModeOf(m_def->Mode);
    m_recsPerPage = std::max<qint32>(0, m_def->RecsPerPage);
    // A non-negative m_limitOverride wins over the definition's MaxRecs; negative values become 0,
    // which means no limit.
    m_limit = std::max<qint64>(0, m_limitOverride >= 0 ? m_limitOverride : m_def->MaxRecs);
    // Paging applies only to search mode with a positive page size and when one pass was not asked
    // for; every other case streams.
    m_paged = m_mode == ReportMode::Search && m_recsPerPage > 0 && !m_onePass;
    // The statement orders the rows whenever a limit applies, so that the
    // rows read are the first in the report's order.
    m_def->MaxRecs = qint32(std::min<qint64>(m_limit, std::numeric_limits<qint32>::max()));
    m_dialect = connection.dialect();
    m_sql = BuildReportSql(*m_def, CurrentPanelRows(*m_def), m_dialect);
    m_filler = std::make_unique<ReportFiller>(*m_def);
    m_grid = &grid;
    // Drawing stays off until completeFill or fail restores it.
    m_grid->setRedraw(false);
    m_filler->begin(grid);

    m_query = new DbAsyncQuery(connection, this);
    connect(m_query, &DbAsyncQuery::opened, this,
            [this](const QList<DbField> &, qint64 count) { onOpened(count); });
    connect(m_query, &DbAsyncQuery::rowsReady, this, &ReportRun::onRows);
    connect(m_query, &DbAsyncQuery::blockReady, this, &ReportRun::onBlock);
    connect(m_query, &DbAsyncQuery::finished, this, &ReportRun::onStreamFinished);
    connect(m_query, &DbAsyncQuery::pageReady, this, &ReportRun::onPage);

    // m_busy is set only after every connection is made, so signals reaching drain() before this
    // point would be ignored.
    m_busy = true;
    m_stop = false;
    m_streamDone = false;
    m_limitByCount = false;
    if (m_paged && m_limit > 0) {
        // The count stops one row past the limit: it comes first.
        m_query->startPaged(m_sql, m_recsPerPage);
    } else if (m_paged) {
        // Page 1 at once; the rows are counted meanwhile on a connection of
        // their own, so that the count never holds up a page.
        m_countState = CountState::Counting;
        m_firstPageComing = true;
        m_query->startFirstPage(m_sql, m_recsPerPage);
        m_counter = new DbAsyncQuery(connection, this);
        connect(m_counter, &DbAsyncQuery::counted, this, &ReportRun::onCounted);
        m_counter->startCount(m_sql);
    } else {
        QString sql = m_sql;
        if (m_limit > 0) {
            // One row more than the limit tells whether the limit cut the
            // result; without limit syntax the reading stops here.
            const QString limited = m_dialect.pageSql(m_sql, 0, m_limit + 1);
            if (!limited.isEmpty())
                sql = limited;
            // Set even when the dialect has no limit syntax: drain() then cuts the batches itself
            // and cancels the query at the limit.
            m_limitByCount = true;
        }
        m_query->startStream(sql, kBatchRows, true);
    }
    return true;
}

bool ReportRun::movePage(PageMove move)
{
    if (m_busy || !m_query || !m_paged)
        return false;
    // A move to the last page while the count is still pending is accepted only when more rows
    // follow and the count has not failed; onCounted then asks for the last page.
    if (move == PageMove::Last && m_countState != CountState::Known) {
        // Which page is last is known with the count: the move waits for it.
        if (!m_more || m_countState == CountState::Failed)
            return false;
        m_error = {};
        m_cancelled = false;
        m_stop = false;
        m_busy = true;
        m_lastAwaits = true;
        m_grid->setRedraw(false);
        return true;
    }
    // No bounds check here: gotoPage rejects targets outside 1..reachable, e.g. Previous on page 1
    // gives 0 and fails.
    int target = m_currentPage;
    switch (move) {
    case PageMove::Previous:
        target = m_currentPage - 1;
        break;
    case PageMove::Next:
        target = m_currentPage + 1;
        break;
    case PageMove::First:
        target = 1;
        break;
    case PageMove::Last:
        target = m_pageCount;
        break;
    }
    return gotoPage(target);
}

bool ReportRun::gotoPage(int target)
{
    // Until the count comes, the pages known are those read and the next.
    const int reachable = m_countState == CountState::Known ? m_pageCount : m_currentPage + (m_more ? 1 : 0);
    // With the count unknown, on page 3 with more rows, reachable is 4; with the count known it is
    // m_pageCount.
    if (m_busy || !m_query || !m_paged || target < 1 || target > reachable)
        return false;
    m_error = {};
    m_cancelled = false;
    m_stop = false;
    m_busy = true;
    m_grid->setRedraw(false);
    // A changed sort from followDefinition reopens the paged query with the new SQL; onOpened then
    // asks for the target page.
    if (!m_reopenSql.isEmpty()) {
        m_sql = std::exchange(m_reopenSql, QString());
        m_reopenPage = target;
        m_query->startPaged(m_sql, m_recsPerPage);
        return true;
    }
    requestPage(target);
    return true;
}

void ReportRun::requestPage(int page)
{
    // The worker pages by key from the end only with the count.
    if (m_countState == CountState::Known)
        m_query->requestPage(page, m_found, m_countCut);
    else
        m_query->requestPage(page);
}

// m_stop is read by the fill loops between rows, so a fill under way stops at the next row.
void ReportRun::cancel()
{
    m_stop = true;
    if (m_query)
        m_query->cancel();
    // The count goes on behind a page on screen; a cancel stops it only
    // while nothing is shown yet or a move waits for it.
    if (m_counter && (m_currentPage == 0 || m_lastAwaits))
        m_counter->cancel();
}

void ReportRun::close()
{
    if (m_busy) {
        cancel();
        m_busy = false;
        if (m_grid)
            m_grid->setRedraw(true);
    }
    releaseQuery();
}

bool ReportRun::isOpen() const
{
    return m_query && m_paged;
}

ReportCounts ReportRun::counts() const
{
    return ShowCountsTexts(m_mode, m_total, m_recsPerPage, m_currentPage, m_pageCount, runEnd(), m_limit,
                           m_countState, m_more);
}

// An interrupted run reports Interrupted even when the limit was also hit.
RunEnd ReportRun::runEnd() const
{
    if (!m_ran)
        return RunEnd::NotRun;
    if (m_cancelled)
        return RunEnd::Interrupted;
    return m_limitHit ? RunEnd::Capped : RunEnd::Complete;
}

void ReportRun::onOpened(qint64 recordCount)
{
    if (!m_paged) {
        // A stream has no count up front: -1 rows, one page.
        emit firstRowsReady(-1, 1);
        return;
    }
    // Whether page 1 is already on its way; if not, page 1 is requested at the end.
    const bool pageComing = std::exchange(m_firstPageComing, false);
    if (recordCount < 0) { // page 1 follows, the count later
        emit firstRowsReady(-1, 0);
        return;
    }
    // A count arriving with the open makes the separate counter redundant, so it is released.
    if (m_countState == CountState::Counting) {
        // Page 1 held every row, or the record set was counted anew: that
        // is the count.
        m_countState = CountState::Known;
        releaseCounter();
    }
    m_found = recordCount;
    // Example: 2500 rows counted with limit 2000 gives total 2000 and sets m_limitHit.
    m_total = m_limit > 0 ? std::min(recordCount, m_limit) : recordCount;
    m_limitHit = m_limit > 0 && recordCount > m_limit;
    const int reopenPage = std::exchange(m_reopenPage, 0);
    if (m_stop) {
        completeFill(true);
        return;
    }
    if (m_total <= 0) {
        m_total = 0;
        emit firstRowsReady(0, 0);
        completeFill(false);
        return;
    }
    // Ceiling division: 2000 rows at 100 per page give (2000 + 99) / 100 = 20 pages.
    m_pageCount = int((m_total + m_recsPerPage - 1) / m_recsPerPage);
    if (reopenPage > 0) {
        // A page past the new count is lowered to the last page.
        m_query->requestPage(std::min(reopenPage, m_pageCount));
        return;
    }
    emit firstRowsReady(m_total, m_pageCount);
    if (!pageComing)
        requestPage(1);
}

void ReportRun::onCounted(qint64 count, bool cut, const DbError &error)
{
    if (error.isError()) {
        m_countState = CountState::Failed;
        m_countError = error;
    } else {
        m_countState = CountState::Known;
        m_found = count;
        m_countCut = cut;
        // The count is clamped to the limit before rows removed by formula conditions are taken
        // off.
        const qint64 base = m_limit > 0 ? std::min(count, m_limit) : count;
        m_limitHit = cut || (m_limit > 0 && count > m_limit);
        m_total = base - m_removed;
        // Rows can vanish between page 1 and the count: the page on screen
        // stays a page.
        m_pageCount = std::max(m_currentPage, int((base + m_recsPerPage - 1) / m_recsPerPage));
    }
    releaseCounter(); // after the state: its answer is this one
    // A Last move waiting on this count either fetches the last page now or ends the move as it
    // began.
    if (std::exchange(m_lastAwaits, false)) {
        if (m_countState == CountState::Known && m_query && !m_stop) {
            requestPage(m_pageCount);
        } else {
            // The move ends where it started; the labels tell why.
            m_busy = false;
            if (m_grid)
                m_grid->setRedraw(true);
            emit finished(m_stop);
        }
    }
    emit countReady();
}

void ReportRun::onRows(const QList<QVariantList> &rows)
{
    // Every batch goes through m_pending so one order of writing holds for rows and blocks alike.
    m_pending.push_back({rows, nullptr, 0});
    drain();
}

void ReportRun::onBlock(const std::shared_ptr<const DbRowBlock> &block)
{
    m_pending.push_back({{}, block, block->rows()});
    drain();
}

// Blocks kept by drain() are turned into rows only when asked for, then moved into m_pageRows.
const QList<DbRow> &ReportRun::pageRows() const
{
    for (const Batch &b : m_keptBlocks)
        for (int r = 0; r < b.count; ++r)
            m_pageRows << b.block->row(r);
    m_keptBlocks.clear();
    return m_pageRows;
}

qint64 ReportRun::keptRowCount() const
{
    qint64 n = m_pageRows.size();
    for (const Batch &b : m_keptBlocks)
        n += b.count;
    return n;
}

void ReportRun::drain()
{
    // A call arriving while the loop runs, such as from a slot of progress, only leaves its batch
    // queued for the running loop.
    if (m_filling || !m_busy)
        return;
    m_filling = true;
    auto stop = [this] { return m_stop.load(std::memory_order_relaxed); };
    while (!m_pending.empty() && !stop()) {
        Batch batch = std::move(m_pending.front());
        m_pending.pop_front();
        // Example: limit 1000 and the query returns 1001 rows in one batch; room is 1000, the
        // 1001st row only proves the limit cut the result.
        if (m_limitByCount && m_written + batch.size() > m_limit) {
            const int room = int(m_limit - m_written);
            if (batch.block)
                batch.count = room;
            else
                batch.rows.resize(room);
            m_limitHit = true;
            // Later batches are dropped and the query stops once the limit is reached.
            m_pending.clear();
            m_query->cancel();
        }
        bool stopped = false;
        const qint64 before = m_written;
        const int size = batch.size();
        if (batch.block) {
            // appendBlock returns fewer rows than asked only when stop() ended it, which marks the
            // batch as stopped.
            const int taken = m_filler->appendBlock(*m_grid, *batch.block, size, stop, &m_removed);
            m_written += taken;
            stopped = taken < size;
        } else {
            for (int i = 0; i < size; ++i) {
                if (stop()) {
                    stopped = true;
                    break;
                }
                if (!m_filler->appendRow(*m_grid, batch.rows.at(i)))
                    ++m_removed;
                ++m_written;
            }
        }
        // Only rows actually taken are kept, so refill later rebuilds exactly what was written.
        if (m_keepRows) {
            const int done = int(m_written - before);
            if (batch.block)
                m_keptBlocks.push_back({{}, batch.block, done});
            else
                m_pageRows.append(batch.rows.mid(0, done));
        }
        emit progress(m_written, m_expected);
        if (stopped)
            break;
    }
    m_filling = false;
    // A stream that finished while the loop ran is completed now that the queue is drained.
    if (m_streamDone && m_busy)
        onStreamFinished(m_streamError);
}

// Paged runs end in onPage or onOpened; this signal matters for them only when the paged set could
// not open.
void ReportRun::onStreamFinished(const DbError &error)
{
    if (!m_busy || m_paged) {
        // A paged set that could not open ends here too.
        if (m_busy && m_paged) {
            if (error.isCancelled())
                completeFill(true);
            else
                fail(error.isError() ? error : DbError::noConnection());
        }
        return;
    }
    m_streamDone = true;
    m_streamError = error;
    // drain() calls back here when its loop ends, with the stored error.
    if (m_filling)
        return;
    // Queued batches are written before the run completes, unless a cancel asked to stop.
    if (!m_pending.empty() && !m_stop) {
        drain();
        return;
    }
    // Rows removed by formula conditions do not count toward the total.
    m_total = m_written - m_removed;
    m_pageCount = m_currentPage = m_total > 0 ? 1 : 0;
    // A stream cancelled by drain() at the limit ends as complete, not interrupted.
    if (m_limitHit)
        completeFill(false);
    else if (error.isCancelled() || m_stop)
        completeFill(true);
    else if (error.isError())
        fail(error);
    else
        completeFill(false);
}

void ReportRun::onPage(int page, const QList<QVariantList> &rows, const DbError &error, bool more)
{
    if (!m_busy)
        return;
    const bool known = m_countState == CountState::Known;
    // Whether a next page exists is taken from the page only while the count is unknown.
    if (!known)
        m_more = more;
    if (error.isError()) {
        if (error.isCancelled())
            completeFill(true);
        else
            fail(error);
        return;
    }
    // The read limit ends the last page early.
    const qint64 base = m_limit > 0 ? std::min(m_found, m_limit) : m_found;
    // Example: base 2450, 100 per page, page 25: room is 2450 - 2400 = 50, so only 50 of the
    // fetched rows are shown.
    const qint64 room = known ? std::max<qint64>(0, base - qint64(page - 1) * m_recsPerPage) : rows.size();
    m_pageRows = rows.mid(0, qsizetype(std::min<qint64>(room, rows.size())));
    m_filler->begin(*m_grid, m_pageRows.size());
    m_currentPage = page;
    m_expected = m_pageRows.size();
    m_written = m_removed = 0;
    bool stopped = false;
    m_removed = m_filler->appendRows(
        *m_grid, m_pageRows, [this] { return m_stop.load(std::memory_order_relaxed); }, &stopped);
    // Grid rows less the header row, plus the rows removed, give the rows read.
    m_written = m_grid->Rows() - 1 + m_removed;
    // Rows that a formula condition removes from the page shown lower the count.
    if (known)
        m_total = base - m_removed;
    emit progress(m_written, m_expected);
    completeFill(stopped);
}

void ReportRun::completeFill(bool cancelled)
{
    if (!cancelled && m_grid && m_def)
        ApplySortAndTotals(*m_grid, *m_def, m_mode, m_colors, m_limitHit);
    if (m_grid)
        m_grid->setRedraw(true);
    m_busy = false;
    m_ran = true;
    m_cancelled = cancelled;
    // A paged query stays open for page moves after a complete fill; streams and cancelled runs
    // release it.
    if (!m_paged || cancelled)
        releaseQuery();
    emit finished(cancelled);
}

void ReportRun::fail(const DbError &error)
{
    m_error = error;
    if (m_grid)
        m_grid->setRedraw(true);
    m_busy = false;
    releaseQuery();
    emit failed(error);
}

// Disconnecting first means no late count reaches onCounted after release.
void ReportRun::releaseCounter()
{
    if (!m_counter)
        return;
    m_counter->disconnect(this);
    m_counter->cancel();
    deleteLaterQueued(m_counter);
    m_counter = nullptr;
    if (m_countState == CountState::Counting) {
        m_countState = CountState::Failed;
        m_countError = DbError::cancelled();
        // Queued: this may run while the object goes away.
        postQueued(this, [this] { emit countReady(); });
    }
}

void ReportRun::releaseQuery()
{
    releaseCounter();
    if (!m_query)
        return;
    m_query->disconnect(this);
    m_query->cancel();
    deleteLaterQueued(m_query);
    m_query = nullptr;
}

// Rebuilds the grid from the kept rows with a new definition, without querying again.
void ReportRun::refill(const ClsDatAnz &def)
{
    if (m_busy || !m_grid)
        return;
    m_def = std::make_unique<ClsDatAnz>(def.Clone());
    m_filler = std::make_unique<ReportFiller>(*m_def);
    const bool redrawWas = m_grid->redraw();
    m_grid->setRedraw(false);
    const qint64 kept = keptRowCount();
    m_filler->begin(*m_grid, kept);
    m_removed = m_filler->appendRows(*m_grid, m_pageRows, [] { return false; });
    for (const Batch &b : m_keptBlocks)
        for (int r = 0; r < b.count; ++r)
            if (!m_filler->appendRow(*m_grid, *b.block, r))
                ++m_removed;
    // Paged totals come from the count; a stream's total comes from the rows kept.
    const qint64 base = m_paged ? (m_limit > 0 ? std::min(m_found, m_limit) : m_found) : kept;
    if (!m_paged || m_countState == CountState::Known)
        m_total = base - m_removed;
    ApplySortAndTotals(*m_grid, *m_def, m_mode, m_colors, m_limitHit);
    m_grid->setRedraw(redrawWas);
}

void ReportRun::followDefinition(const ClsDatAnz &def)
{
    if (m_busy || !m_def)
        return;
    // The SQL conditions stay those of the run; everything else is taken
    // from the definition as it is now.
    ClsDatAnz ordered = m_def->Clone();
    while (ordered.SrtCount() > 0)
        ordered.RmvSrtInfo(1);
    for (int i = 1; i <= def.SrtCount(); ++i)
        ordered.AddSrtInfo(0, *def.SrtInfo(i));
    const QList<CondPanelRow> panel = CurrentPanelRows(*m_def);
    m_def = std::make_unique<ClsDatAnz>(def.Clone());
    // The limit of the run is kept in the new definition, whatever its MaxRecs.
    m_def->MaxRecs = qint32(std::min<qint64>(m_limit, std::numeric_limits<qint32>::max()));
    m_filler = std::make_unique<ReportFiller>(*m_def);
    if (!m_paged || !m_query)
        return;
    const QString sql = BuildReportSql(ordered, panel, m_dialect);
    // Only a changed statement is kept; the next page move reopens with it.
    if (sql != m_sql)
        m_reopenSql = sql;
}

// Applies only the sort, merging and totals of a definition to the rows already in the grid.
void ReportRun::reformat(const ClsDatAnz &def)
{
    if (m_busy || !m_grid)
        return;
    ApplySortAndTotals(*m_grid, def, m_mode, m_colors, m_limitHit);
}

// Waits for the page, then for a count still running, so that the totals are final on return.
bool ReportRun::waitForDone()
{
    waitForPage();
    if (m_countState == CountState::Counting && m_counter) {
        QEventLoop loop;
        const auto a = connect(this, &ReportRun::countReady, &loop, &QEventLoop::quit);
        loop.exec();
        disconnect(a);
    }
    return !m_error.isError();
}

// Runs a local event loop until finished or failed; returns at once when nothing is busy.
bool ReportRun::waitForPage()
{
    if (m_busy) {
        QEventLoop loop;
        const auto a = connect(this, &ReportRun::finished, &loop, &QEventLoop::quit);
        const auto b = connect(this, &ReportRun::failed, &loop, &QEventLoop::quit);
        loop.exec();
        disconnect(a);
        disconnect(b);
    }
    return !m_error.isError();
}

} // namespace orvalis
