#pragma once

#include "db/DbAsyncQuery.h"
#include "db/DbConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace orvalis::test
{

// Runs the event loop until done() or the time runs out; true when done.
inline bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// What an asynchronous query delivered.
struct AsyncRecorder {
    QList<DbField> fields;
    qint64 count = -2;
    qint64 rows = 0;
    QList<QVariantList> firstRows;
    bool finished = false;
    DbError error;
    QList<QVariantList> page;
    int pageNo = 0;
    bool openedBeforeRows = true;

    explicit AsyncRecorder(DbAsyncQuery &q)
    {
        QObject::connect(&q, &DbAsyncQuery::opened, [this](const QList<DbField> &f, qint64 n) {
            fields = f;
            count = n;
        });
        QObject::connect(&q, &DbAsyncQuery::rowsReady, [this](const QList<QVariantList> &batch) {
            if (fields.isEmpty())
                openedBeforeRows = false;
            if (firstRows.isEmpty())
                firstRows = batch;
            rows += batch.size();
        });
        QObject::connect(&q, &DbAsyncQuery::finished, [this](const DbError &e) {
            finished = true;
            error = e;
        });
        QObject::connect(&q, &DbAsyncQuery::pageReady,
                         [this](int n, const QList<QVariantList> &r, const DbError &e) {
                             pageNo = n;
                             page = r;
                             error = e;
                         });
    }
};

// Starts a long statement, cancels it after a moment and reports how long
// the cancel took to end it (ms), or -1 when it did not end within 5 s.
inline qint64 cancelLongQuery(DbAsyncQuery &query, AsyncRecorder &rec, const QString &sql)
{
    query.startStream(sql);
    QElapsedTimer started;
    started.start();
    waitFor([] { return false; }, 400); // let the statement reach the server
    QElapsedTimer timer;
    timer.start();
    query.cancel();
    if (!waitFor([&] { return rec.finished; }, 5000))
        return -1;
    return timer.elapsed();
}

} // namespace orvalis::test
