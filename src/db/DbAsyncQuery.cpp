/*
 * Runs database requests on one worker thread with its own connection, so the owner's thread only
 * posts requests and receives results as the owner's queued signals. Each start or request method
 * increments Shared::pending and posts a call to the Worker, and the request's last queued signal
 * decrements it; isBusy reads this count. Shared also holds the canceller of the running
 * statement, the stopping flag set by the destructor, the count of stream batches in flight that
 * holds the worker back, and spare row blocks reused within a stream. A paged set opened by
 * startPaged or startFirstPage stays on the worker for later requestPage calls.
 */
#include "DbAsyncQuery.h"

#include "DbCanceller.h"
#include "DbConnection.h"
#include "QueuedCall.h"
#include "SqlDialect.h"

#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvalis
{

// What the user interface thread and the worker share: the canceller of the
// statement that runs now, and how many requests are pending.
struct DbAsyncQuery::Shared {
    // Guards current and cancelNext; pending and stopping are atomics read without it.
    std::mutex mutex;
    std::shared_ptr<DbCanceller> current;
    std::atomic<int> pending{0};
    std::atomic<bool> stopping{false};
    // A cancel that came while no statement ran stops the next one.
    bool cancelNext = false;
    // Batches of a stream sent but not yet handed to the owner. The worker
    // waits while this many are on their way, so that a reader faster than
    // the rows' consumer does not pile the whole result up in the event
    // queue.
    static constexpr int kMaxBatchesAhead = 4;
    std::mutex aheadMutex;
    std::condition_variable aheadFreed;
    int ahead = 0;

    // Row blocks the owner is done with, kept for the next ones of a
    // stream: a block used again is memory already in place, where a new
    // one costs the reader a page fault every few rows.
    std::mutex spareMutex;
    std::vector<std::unique_ptr<DbRowBlock>> spare;
    void recycle(DbRowBlock *block)
    {
        std::unique_ptr<DbRowBlock> owned(block);
        std::lock_guard lock(spareMutex);
        // At most kMaxBatchesAhead + 2 spares are kept, six here; any block beyond that is freed
        // when owned leaves scope.
        if (spare.size() < kMaxBatchesAhead + 2)
            spare.push_back(std::move(owned));
    }
    std::unique_ptr<DbRowBlock> takeSpare()
    {
        std::lock_guard lock(spareMutex);
        if (spare.empty())
            return nullptr;
        std::unique_ptr<DbRowBlock> block = std::move(spare.back());
        spare.pop_back();
        return block;
    }

    void batchSent()
    {
        std::lock_guard lock(aheadMutex);
        ++ahead;
    }
    void batchTaken()
    {
        {
            std::lock_guard lock(aheadMutex);
            --ahead;
        }
        aheadFreed.notify_one();
    }
    // Until there is room for one more batch, or the statement is given up
    // (a cancel or the owner going away: nobody will take the batches).
    void waitForRoom(const DbCanceller &canceller)
    {
        std::unique_lock lock(aheadMutex);
        // The 50 ms timed wait lets the loop notice stopping or a cancel, since neither of them
        // notifies aheadFreed.
        while (ahead >= kMaxBatchesAhead && !stopping && !canceller.requested())
            aheadFreed.wait_for(lock, std::chrono::milliseconds(50));
    }

    // Setting a canceller consumes a remembered cancel and issues it outside the lock; clearing
    // with null keeps cancelNext for the next statement.
    void setCurrent(std::shared_ptr<DbCanceller> c)
    {
        bool cancelNow = false;
        {
            std::lock_guard lock(mutex);
            current = c;
            if (c) {
                cancelNow = cancelNext;
                cancelNext = false;
            }
        }
        if (cancelNow)
            c->cancel();
    }
    void cancel()
    {
        std::shared_ptr<DbCanceller> c;
        {
            std::lock_guard lock(mutex);
            c = current;
            // A cancel while no statement runs is remembered only when a request is pending, so an
            // idle cancel does not stop a later request.
            if (!c && pending.load() > 0)
                cancelNext = true;
        }
        if (c)
            c->cancel();
    }
};

class DbAsyncQuery::Worker : public QObject
{
public:
    Worker(std::shared_ptr<DbBackend> backend, SqlDialect dialect, std::shared_ptr<Shared> shared,
           DbAsyncQuery *owner)
        : m_backend(std::move(backend)), m_dialect(std::move(dialect)), m_shared(std::move(shared)),
          m_owner(owner)
    {
        // A process-wide counter gives each worker its own connection name, since QSqlDatabase
        // registers connections by name.
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("orvalis-worker-%1").arg(++counter);
    }

    void stream(const QString &sql, int batchRows, bool blocks)
    {
        // Once the destructor has set stopping, a queued request returns without connecting or
        // emitting anything.
        if (m_shared->stopping)
            return;
        DbError error;
        if (connect(error)) {
            auto canceller = begin();
            DbRecordStream rs(m_db, m_dialect, m_backend->secret(), canceller.get());
            if (rs.open(sql)) {
                // A stream reports -1 as its count because its row count is not known in advance.
                emitQueued([o = m_owner, f = rs.fields()] { emit o->opened(f, -1); });
                if (blocks && rs.canReadBlocks())
                    streamBlocks(rs, batchRows, *canceller);
                else
                    streamRows(rs, batchRows, *canceller);
            }
            error = rs.error();
            rs.close();
            end();
        }
        // finished ends every stream request that was not skipped for stopping, carrying the error
        // of connecting or of the stream; as the last signal it lowers pending.
        emitQueued([o = m_owner, error] { emit o->finished(error); }, true);
    }

    void streamRows(DbRecordStream &rs, int batchRows, const DbCanceller &canceller)
    {
        QList<QVariantList> batch;
        while (rs.next()) {
            batch << rs.values();
            // A full batch is moved into the queued call and batch starts again empty. The worker
            // then waits until fewer than kMaxBatchesAhead batches are in flight.
            if (batch.size() >= batchRows) {
                const qint64 n = rs.rowsRead();
                emitBatch([o = m_owner, b = std::move(batch), n] {
                    emit o->rowsReady(b);
                    emit o->progress(n);
                });
                batch = {};
                m_shared->waitForRoom(canceller);
            }
        }
        if (!batch.isEmpty()) {
            const qint64 n = rs.rowsRead();
            emitBatch([o = m_owner, b = std::move(batch), n] {
                emit o->rowsReady(b);
                emit o->progress(n);
            });
        }
    }

    void streamBlocks(DbRecordStream &rs, int batchRows, const DbCanceller &canceller)
    {
        const int columns = int(rs.fields().size());
        // textUnits keeps the text size of the previous block, and the next block reserves an
        // eighth more: 8000 units gives 9000.
        size_t textUnits = 0;
        while (!rs.atEnd()) {
            m_shared->waitForRoom(canceller);
            std::unique_ptr<DbRowBlock> made = m_shared->takeSpare();
            if (made)
                made->reset(columns, batchRows, textUnits + textUnits / 8);
            else
                made = std::make_unique<DbRowBlock>(columns, batchRows, textUnits + textUnits / 8);
            // The deleter puts the block back among Shared's spares when the last holder drops it,
            // or frees it when Shared is gone. The weak pointer keeps the deleter from holding
            // Shared alive.
            std::shared_ptr<DbRowBlock> block(made.release(),
                                              [shared = std::weak_ptr<Shared>(m_shared)](DbRowBlock *b) {
                                                  if (const auto s = shared.lock())
                                                      s->recycle(b);
                                                  else
                                                      delete b;
                                              });
            // A read of no rows sends nothing, the block returns to the spares, and the loop
            // checks atEnd again.
            if (rs.readBlock(*block, batchRows) == 0)
                continue;
            textUnits = block->textUnits();
            const qint64 n = rs.rowsRead();
            // The block goes out shared and const, so receivers can read it and the last one to
            // let go returns it.
            emitBatch([o = m_owner, b = std::shared_ptr<const DbRowBlock>(std::move(block)), n] {
                emit o->blockReady(b);
                emit o->progress(n);
            });
        }
    }

    void openPaged(const QString &sql, int pageSize)
    {
        keepPagedSet([&](DbPagedRecordSet &set) { return set.open(sql, pageSize); },
                     [&](const DbPagedRecordSet &set) {
                         emitQueued([o = m_owner, fields = set.fields(),
                                     count = set.recordCount()] { emit o->opened(fields, count); },
                                    true);
                     });
    }

    void openFirstPage(const QString &sql, int pageSize)
    {
        QList<QVariantList> rows;
        keepPagedSet([&](DbPagedRecordSet &set) { return set.openFirstPage(sql, pageSize, rows, false); },
                     [&](const DbPagedRecordSet &set) {
                         // The first page may be read before the full count is known; the count is
                         // then -1.
                         const qint64 count = set.countKnown() ? set.recordCount() : -1;
                         emitQueued(
                             [o = m_owner, fields = set.fields(), count] { emit o->opened(fields, count); });
                         emitQueued([o = m_owner, rows = std::move(rows),
                                     more = set.hasMore()] { emit o->pageReady(1, rows, {}, more); },
                                    true);
                     });
    }

    // Opens the paged set that later page requests read: `open` reads what
    // the request needs (the count, the first page), `announce` tells the
    // owner once the set is kept; a set that cannot open ends the request.
    template <typename Open, typename Announce> void keepPagedSet(Open &&open, Announce &&announce)
    {
        if (m_shared->stopping)
            return;
        DbError error;
        // The set of an earlier request is dropped first, so after a failed open no set is left
        // for page requests.
        m_paged.reset();
        if (connect(error)) {
            auto canceller = begin();
            auto set =
                std::make_unique<DbPagedRecordSet>(m_db, m_dialect, m_backend->secret(), canceller.get());
            const bool ok = open(*set);
            set->setCanceller(nullptr); // each page request brings its own
            end();
            if (ok) {
                m_paged = std::move(set);
                announce(*m_paged);
                return;
            }
            error = set->error();
        }
        // finished is sent only on failure; on success, announce's last queued signal ends the
        // request.
        emitQueued([o = m_owner, error] { emit o->finished(error); }, true);
    }

    void count(const QString &sql, qint64 limit)
    {
        if (m_shared->stopping)
            return;
        DbError error;
        qint64 n = 0;
        bool cut = false;
        if (connect(error)) {
            auto canceller = begin();
            DbPagedRecordSet set(m_db, m_dialect, m_backend->secret(), canceller.get());
            set.setRowLimit(limit);
            set.openForCount(sql);
            if (set.count()) {
                n = set.recordCount();
                cut = set.cut();
            }
            error = set.error();
            end();
        }
        emitQueued([o = m_owner, n, cut, error] { emit o->counted(n, cut, error); }, true);
    }

    void page(int page, qint64 count, bool cut)
    {
        if (m_shared->stopping)
            return;
        QList<QVariantList> rows;
        DbError error;
        bool more = false;
        if (!m_paged) {
            // Without a kept paged set, a page request answers with a no-connection error.
            error = DbError::noConnection();
        } else {
            auto canceller = begin();
            // The paged set reads through the canceller of this request.
            DbPagedRecordSet &set = *m_paged;
            // A count of 0 or more, with its cut flag, is handed to the set before the read; a
            // negative count leaves the set's own count.
            if (count >= 0)
                set.setRecordCount(count, cut);
            set.setCanceller(canceller.get());
            set.readPage(page, rows);
            error = set.error();
            more = set.hasMore();
            set.setCanceller(nullptr);
            end();
        }
        emitQueued([o = m_owner, page, rows = std::move(rows), error,
                    more] { emit o->pageReady(page, rows, error, more); },
                   true);
    }

    // Runs on the worker thread, where the connection was opened. The handle is released before
    // removeDatabase, so no copy of the connection is still held when its name is removed.
    void shutdown()
    {
        m_paged.reset();
        if (m_db.isValid()) {
            m_db.close();
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
        }
    }

private:
    bool connect(DbError &error)
    {
        // The connection is opened on the first request and kept open for later ones.
        if (m_db.isValid() && m_db.isOpen())
            return true;
        if (!m_backend) {
            error = DbError::noConnection();
            return false;
        }
        // After a failed open the handle is dropped and the name unregistered, so the next request
        // tries to open again from scratch.
        if (!m_backend->open(m_name, m_db, error)) {
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            return false;
        }
        return true;
    }

    std::shared_ptr<DbCanceller> begin()
    {
        // The backend's canceller is turned into shared ownership, so Shared::cancel on the
        // owner's thread can keep it alive while it calls it.
        std::shared_ptr<DbCanceller> c(m_backend->makeCanceller(m_db).release());
        m_shared->setCurrent(c);
        return c;
    }

    void end() { m_shared->setCurrent(nullptr); }

    // Signals go out through the owner's thread; `last` ends the request.
    template <typename F> void emitQueued(F &&f, bool last = false)
    {
        std::shared_ptr<Shared> shared = m_shared;
        // Runs on the owner's thread. The pending count drops even when stopping suppresses the
        // signal.
        postQueued(m_owner, [f = std::forward<F>(f), shared, last]() mutable {
            if (last)
                --shared->pending;
            if (!shared->stopping)
                f();
        });
    }

    // A batch of a stream: counted until the owner's thread has handed it on.
    template <typename F> void emitBatch(F &&f)
    {
        m_shared->batchSent();
        // batchTaken runs after the signals, so a batch counts as in flight until its receivers
        // have returned. When stopping suppresses the call, the count stays up, but waitForRoom
        // stops waiting once stopping is set.
        emitQueued([f = std::forward<F>(f), shared = m_shared]() mutable {
            f();
            shared->batchTaken();
        });
    }

    std::shared_ptr<DbBackend> m_backend;
    SqlDialect m_dialect;
    std::shared_ptr<Shared> m_shared;
    DbAsyncQuery *m_owner;
    QString m_name;
    QSqlDatabase m_db;
    std::unique_ptr<DbPagedRecordSet> m_paged;
};

// Registers the types carried by queued signals, then moves the parentless worker to a new thread.
// The destructor deletes the worker on that thread.
DbAsyncQuery::DbAsyncQuery(const DbConnection &connection, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    qRegisterMetaType<orvalis::DbError>();
    qRegisterMetaType<orvalis::DbField>();
    qRegisterMetaType<QList<orvalis::DbField>>();
    qRegisterMetaType<QList<QVariantList>>();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("orvalis-db-worker"));
    m_worker = new Worker(connection.backend(), connection.dialect(), m_shared, this);
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

DbAsyncQuery::~DbAsyncQuery()
{
    // stopping is set first, so requests still queued return at once and pending signals are
    // dropped; then the running statement is cancelled.
    m_shared->stopping = true;
    m_shared->cancel();
    Worker *worker = m_worker;
    QThread *thread = m_thread;
    // The copy keeps Shared alive for the wait loop below, whatever the worker thread releases
    // meanwhile.
    std::shared_ptr<Shared> shared = m_shared;
    // After whatever is queued (each request started is cancelled at once),
    // the worker closes its connection on its own thread and ends the
    // thread's event loop.
    postQueued(worker, [worker, thread] {
        worker->shutdown();
        delete worker;
        thread->quit();
    });
    // Cancels again every 20 ms until the thread ends, since a request the worker took after the
    // first cancel would otherwise run its statement in full.
    while (!m_thread->wait(20))
        shared->cancel();
    delete m_thread;
}

void DbAsyncQuery::startStream(const QString &sql, int batchRows, bool blocks)
{
    ++m_shared->pending;
    Worker *w = m_worker;
    // A batch size below 1 is raised to 1.
    postQueued(w, [w, sql, batchRows, blocks] { w->stream(sql, std::max(1, batchRows), blocks); });
}

void DbAsyncQuery::startPaged(const QString &sql, int pageSize)
{
    ++m_shared->pending;
    Worker *w = m_worker;
    postQueued(w, [w, sql, pageSize] { w->openPaged(sql, pageSize); });
}

void DbAsyncQuery::startFirstPage(const QString &sql, int pageSize)
{
    ++m_shared->pending;
    Worker *w = m_worker;
    postQueued(w, [w, sql, pageSize] { w->openFirstPage(sql, pageSize); });
}

void DbAsyncQuery::startCount(const QString &sql, qint64 limit)
{
    ++m_shared->pending;
    Worker *w = m_worker;
    postQueued(w, [w, sql, limit] { w->count(sql, limit); });
}

void DbAsyncQuery::requestPage(int page, qint64 count, bool cut)
{
    ++m_shared->pending;
    Worker *w = m_worker;
    postQueued(w, [w, page, count, cut] { w->page(page, count, cut); });
}

void DbAsyncQuery::cancel()
{
    m_shared->cancel();
}

// True from the moment a request is posted until its last signal has been delivered.
bool DbAsyncQuery::isBusy() const
{
    return m_shared->pending.load() > 0;
}

} // namespace orvalis
