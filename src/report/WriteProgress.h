#pragma once

#include <QString>

#include <atomic>

namespace orvalis
{

// How far one file write has come, and whether the user asked to stop it:
// shared between the thread that writes and the window that shows the
// progress. The writer sets the total once it knows it (pages, rows) and
// the count done as it goes, and asks cancelled() between pieces of work;
// a cancelled writer discards what it wrote, so the old file stays.
class WriteProgress
{
public:
    void setTotal(qint64 total) { m_total.store(total, std::memory_order_relaxed); }
    void setDone(qint64 done) { m_done.store(done, std::memory_order_relaxed); }
    qint64 total() const { return m_total.load(std::memory_order_relaxed); }
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }

    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

    // The reason a cancelled write gives as its error.
    static QString cancelledText() { return QStringLiteral("保存を中止しました。"); }

private:
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_done{0};
    std::atomic<bool> m_cancelled{false};
};

// Progress of a piece of work that may have none to report to.
inline bool writeCancelled(const WriteProgress *progress)
{
    return progress && progress->cancelled();
}

} // namespace orvalis
