#pragma once

#include "DbBackend.h"
#include "DbError.h"
#include "DbRecordSet.h"
#include "DbRowBlock.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace orvalis
{

class DbConnection;

// Runs statements of a connection on a worker thread with a connection of
// its own, so that the user interface thread keeps running its event loop
// (the progress dialog, its cancel button) while the database works.
//
// Use, on the user interface thread:
//   DbAsyncQuery query(connection);            // connection must be open
//   connect(&query, &DbAsyncQuery::opened, ...);     // first move: fields,
//                                                    // row count (paged) or -1
//   Analysis mode, every row in order:
//     connect rowsReady (batches), progress (rows so far), finished (end,
//     failure or cancel: DbError, isCancelled() for a cancel);
//     query.startStream(sql);
//   Search mode, one page at a time:
//     query.startPaged(sql, pageSize); on opened(fields, count) call
//     query.requestPage(n) for any 1-based page; each answer arrives as
//     pageReady(n, rows, error, more). A failing open emits finished(error).
//   Search mode, page 1 before the count:
//     query.startFirstPage(sql, pageSize): opened(fields, count), count -1
//     while not known (page 1 was full), then pageReady(1, rows, error,
//     more); a count from elsewhere (startCount on a second query object,
//     whose answer is counted(count, cut, error)) goes with the page
//     requests: requestPage(n, count, cut). Pages read while the count is
//     unknown say in `more` whether another page follows.
//   query.cancel() from the user interface thread at any time stops the
//   running statement on the server (PostgreSQL cancel request, MySQL
//   KILL QUERY, ODBC SQLCancel, SQLite interrupt); the worker's connection
//   stays usable, so further pages can be requested after a cancel.
//
// With blocks asked for (startStream), a SQLite statement's rows come as
// blockReady(DbRowBlock), read straight from the library without a QVariant
// per cell; other databases still give rowsReady.
//
// Rows are lists of QVariant, one per field, null for NULL; the fields give
// name, OLE DB type number (FieldTypeText) and defined size. SQLite and the
// loaded file sources give dates as ISO text ("2024-01-05"), the servers as
// QDate/QDateTime. Requests run one after another in the order made.
//
// Signals arrive queued on the thread that created the object. Destroying
// the object cancels what runs and waits for the worker to stop. The
// connection object must outlive it only until the constructor returns: the
// worker keeps its own reference to the back end.
class DbAsyncQuery : public QObject
{
    Q_OBJECT
public:
    explicit DbAsyncQuery(const DbConnection &connection, QObject *parent = nullptr);
    ~DbAsyncQuery() override;

    void startStream(const QString &sql, int batchRows = 256, bool blocks = false);
    void startPaged(const QString &sql, int pageSize);
    void startFirstPage(const QString &sql, int pageSize);
    // Counts the rows of the statement, stopping one past `limit` (0: no
    // limit): counted(rows, whether more than limit, error).
    void startCount(const QString &sql, qint64 limit = 0);
    // `count` -1: as known on the worker.
    void requestPage(int page, qint64 count = -1, bool cut = false);
    void cancel();

    // True from a start or page request until its last signal.
    bool isBusy() const;

signals:
    void opened(const QList<orvalis::DbField> &fields, qint64 recordCount);
    void rowsReady(const QList<QVariantList> &rows);
    void blockReady(const std::shared_ptr<const orvalis::DbRowBlock> &block);
    void progress(qint64 rowsRead);
    void pageReady(int page, const QList<QVariantList> &rows, const orvalis::DbError &error, bool more);
    void counted(qint64 count, bool cut, const orvalis::DbError &error);
    void finished(const orvalis::DbError &error);

private:
    class Worker;
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QThread *m_thread = nullptr;
    Worker *m_worker = nullptr;
};

} // namespace orvalis

Q_DECLARE_METATYPE(orvalis::DbError)
Q_DECLARE_METATYPE(orvalis::DbField)
