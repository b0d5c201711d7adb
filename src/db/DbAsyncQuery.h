#pragma once

#include "DbBackend.h"
#include "DbError.h"
#include "DbRecordSet.h"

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
//     pageReady(n, rows, error). A failing open emits finished(error).
//   query.cancel() from the user interface thread at any time stops the
//   running statement on the server (PostgreSQL cancel request, MySQL
//   KILL QUERY, ODBC SQLCancel, SQLite interrupt); the worker's connection
//   stays usable, so further pages can be requested after a cancel.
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

    void startStream(const QString &sql, int batchRows = 256);
    void startPaged(const QString &sql, int pageSize);
    void requestPage(int page);
    void cancel();

    // True from a start or page request until its last signal.
    bool isBusy() const;

signals:
    void opened(const QList<orvalis::DbField> &fields, qint64 recordCount);
    void rowsReady(const QList<QVariantList> &rows);
    void progress(qint64 rowsRead);
    void pageReady(int page, const QList<QVariantList> &rows, const orvalis::DbError &error);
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
