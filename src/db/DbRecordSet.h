#pragma once

#include "DbBackend.h"
#include "DbError.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <memory>

struct sqlite3_stmt;

namespace orvalis
{

class DbCanceller;
class DbRowBlock;
class KeyedStatement;
class ReadOnlyFrame;
class SqlDialect;

// A field of a record set or column list: its name, OLE DB type number
// (see DbTypeNumbers.h; FieldTypeText gives its display text) and defined
// size (characters for text, bytes otherwise).
struct DbField {
    QString name;
    int type = 0;
    int definedSize = 0;
};
using DbRow = QVariantList;

// The defined size a type has when the database does not say.
int defaultDefinedSize(int type);

// The fields of an executed query, with type numbers by the driver.
QList<DbField> fieldsOfQuery(const QSqlQuery &query, const QString &driverName);

// A forward-only, read-only record set: the rows of a statement in order,
// one at a time, never held together. Used on the thread that owns db.
// Values are QVariant: null for NULL, numbers, QString, QDate/QDateTime
// where the driver gives them, text dates of SQLite as QString.
class DbRecordStream
{
public:
    // dialect: the connection's, by which the statement text is read (it
    // must be one statement; it runs read-only, see ReadOnlyStatement.h).
    // canceller: may be null; when set, cancel() on it from another thread
    // stops the statement and next() then fails with error 3712.
    DbRecordStream(QSqlDatabase db, const SqlDialect &dialect, QString secret,
                   DbCanceller *canceller = nullptr);
    ~DbRecordStream();

    bool open(const QString &sql);
    const QList<DbField> &fields() const { return m_fields; }
    // Moves to the next row; false at the end of data or on an error
    // (error() tells which).
    bool next();
    QVariant value(int column) const { return m_query.value(column); }
    DbRow values() const;
    // SQLite statements can also be read a block of rows at a time straight
    // from the library, without a QVariant per cell (the values are those
    // the driver would give). Use either next() or readBlock(), not both.
    bool canReadBlocks() const { return m_statement != nullptr; }
    // Appends up to maxRows rows to the block; returns the rows appended.
    // atEnd() becomes true at the end of data or on an error (error()).
    int readBlock(DbRowBlock &block, int maxRows);
    bool atEnd() const { return m_atEnd; }
    qint64 rowsRead() const { return m_rows; }
    const DbError &error() const { return m_error; }
    void close();

private:
    bool fail();
    bool failStep(int code);
    void readCells(DbRowBlock &block);

    QSqlDatabase m_db;
    std::unique_ptr<SqlDialect> m_dialect;
    QString m_secret;
    DbCanceller *m_canceller;
    std::unique_ptr<ReadOnlyFrame> m_frame;
    QSqlQuery m_query;
    QList<DbField> m_fields;
    DbError m_error;
    qint64 m_rows = 0;
    sqlite3_stmt *m_statement = nullptr;
    bool m_firstRead = false; // readBlock has taken the row the driver fetched
    bool m_atEnd = false;
};

// A record set for search mode: a row count and any page of rows, each
// page read by its own statement that the database limits to that page, so
// that page 1 and the last page of a huge table cost the same. Used on the
// thread that owns db.
//
// A sorted statement over one table with a row key is paged by key
// (KeyPaging.h): the page after or before the one read last continues from
// its last or first row, and the last page is read backwards, so no page
// makes the database skip the rows before it. Other moves, and statements
// that cannot be paged by key, use LIMIT/OFFSET (or skip rows on engines
// without paging syntax).
class DbPagedRecordSet
{
public:
    DbPagedRecordSet(QSqlDatabase db, SqlDialect dialect, QString secret, DbCanceller *canceller = nullptr);
    ~DbPagedRecordSet();

    // Counts the rows of the statement and reads its fields.
    bool open(const QString &sql, int pageSize);
    // Reads page 1 and the fields first. With `countNow` the count follows
    // when page 1 is full (a short page is all there is, so a search that
    // finds a few rows reads the table once instead of twice); without it
    // the count stays unknown (countKnown() false; count() or
    // setRecordCount() later) and hasMore() tells whether a page 2 exists.
    bool openFirstPage(const QString &sql, int pageSize, QList<DbRow> &rows, bool countNow = true);
    // A read limit for the next open (0: none): counting stops one row past
    // it, the record set holds at most `limit` rows and cut() tells whether
    // the statement had more.
    void setRowLimit(qint64 limit) { m_limit = limit; }
    // Counts the rows of the open statement (recordCount(), cut()).
    bool count();
    // Takes the statement for count() alone (no page is read).
    void openForCount(const QString &sql);
    // The count found elsewhere (another connection counted).
    void setRecordCount(qint64 count, bool cut);
    bool countKnown() const { return m_countKnown; }
    bool hasMore() const { return m_more; }
    bool cut() const { return m_cut; }
    qint64 recordCount() const { return m_count; }
    int pageSize() const { return m_pageSize; }
    int pageCount() const;
    const QList<DbField> &fields() const { return m_fields; }
    // Reads page `page` (1-based); pages past the end are empty.
    bool readPage(int page, QList<DbRow> &rows);
    // Rows that the last readPage fetched from the database (for checks:
    // a page is one page of rows, whatever its number).
    qint64 rowsFetched() const { return m_fetched; }
    // True when the statement is paged by key.
    bool pagesByKey() const { return m_keyed != nullptr; }
    const DbError &error() const { return m_error; }
    // The canceller for the statements from here on (may be null).
    void setCanceller(DbCanceller *canceller) { m_canceller = canceller; }

private:
    void reset(const QString &sql, int pageSize);
    void planKeys();
    bool fetch(int page, qint64 take, QList<DbRow> &rows, bool *readBackward = nullptr);
    bool readRows(const QString &sql, qint64 take, qint64 skip, int keyColumns, QList<DbRow> &rows);
    void keepEnds(int page, QList<DbRow> &rows);

    QSqlDatabase m_db;
    std::unique_ptr<SqlDialect> m_dialect;
    QString m_secret;
    DbCanceller *m_canceller;
    QString m_sql;
    std::unique_ptr<KeyedStatement> m_keyed; // null: pages by OFFSET
    int m_keyColumns = 0;                    // key values at the end of the rows read last
    int m_shownPage = 0;                     // the page read last, with the keys of its ends
    QVariantList m_firstKeys, m_lastKeys;
    int m_pageSize = 0;
    qint64 m_count = 0;
    qint64 m_fetched = 0;
    qint64 m_limit = 0;
    bool m_cut = false;
    bool m_countKnown = false;
    bool m_more = false;
    QList<DbField> m_fields;
    DbError m_error;
};

} // namespace orvalis
