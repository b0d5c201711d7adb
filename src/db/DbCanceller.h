#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class QSqlQuery;

namespace orvalis
{

// Stops a query that runs on another thread, on the server, so that the
// connection stays usable. The worker that runs the query calls arm() once
// the statement is prepared and disarm() when it has finished; cancel() may
// be called from any thread at any time. A cancel before arm() is
// remembered: the worker then does not start the statement.
class DbCanceller
{
public:
    virtual ~DbCanceller() = default;

    void arm(QSqlQuery &query);
    void disarm();
    void cancel();
    bool requested() const { return m_requested.load(); }

protected:
    // Called with the lock held.
    virtual void onArm(QSqlQuery &query) {}
    virtual void onCancel() = 0;

private:
    std::mutex m_mutex;
    bool m_armed = false;
    std::atomic<bool> m_requested{false};
};

// For back ends without a way to stop the server: the worker stops at the
// next row.
class FlagCanceller : public DbCanceller
{
protected:
    void onCancel() override {}
};

} // namespace orvalis
