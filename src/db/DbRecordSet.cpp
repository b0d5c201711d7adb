#include "DbRecordSet.h"

#include "DbCanceller.h"
#include "DbPagingSql.h"
#include "DbRowBlock.h"
#include "DbTypeNumbers.h"
#include "KeyPaging.h"
#include "ReadOnlyStatement.h"
#include "SqlDialect.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

namespace orvalis
{

int defaultDefinedSize(int type)
{
    switch (type) {
    case DbType::SmallInt:
    case DbType::Boolean:
        return 2;
    case DbType::Integer:
    case DbType::Single:
        return 4;
    case DbType::TinyInt:
    case DbType::UnsignedTinyInt:
        return 1;
    case DbType::BigInt:
    case DbType::Double:
    case DbType::Currency:
    case DbType::Date:
        return 8;
    case DbType::Numeric:
        return 19;
    case DbType::DbDate:
        return 6;
    case DbType::DbTime:
        return 6;
    case DbType::DbTimeStamp:
        return 16;
    case DbType::Guid:
        return 16;
    case DbType::VarChar:
    case DbType::VarWChar:
        return 255;
    case DbType::LongVarChar:
    case DbType::LongVarWChar:
    case DbType::LongVarBinary:
        return 2147483647;
    default:
        return 0;
    }
}

QList<DbField> fieldsOfQuery(const QSqlQuery &query, const QString &driverName)
{
    QList<DbField> out;
    const QSqlRecord record = query.record();
    const QSqlDriver::DbmsType dbms = query.driver() ? query.driver()->dbmsType() : QSqlDriver::UnknownDbms;
    sqlite3_stmt *statement = nullptr;
    if (dbms == QSqlDriver::SQLite && query.result()) {
        const QVariant h = query.result()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            statement = *static_cast<sqlite3_stmt *const *>(h.constData());
    }
    const bool odbc = driverName == QLatin1String("QODBC");
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        DbField field;
        field.name = f.name();
        int type = 0;
        if (odbc)
            type = typeNumberFromOdbcType(f.typeID());
        else if (dbms == QSqlDriver::PostgreSQL)
            type = typeNumberFromPostgresOid(f.typeID());
        else if (dbms == QSqlDriver::MySqlServer)
            type =
                typeNumberFromMySqlType(f.typeID(), f.metaType().id() == QMetaType::QByteArray, f.length());
        else if (statement) {
            const char *decl = sqlite3_column_decltype(statement, i);
            if (decl)
                type = typeNumberFromTypeName(QString::fromUtf8(decl));
        }
        if (type == 0 || type == DbType::Variant)
            type = typeNumberFromMetaType(f.metaType());
        field.type = type;
        field.definedSize = f.length() > 0 ? int(f.length()) : defaultDefinedSize(type);
        out << field;
    }
    return out;
}

DbRecordStream::DbRecordStream(QSqlDatabase db, const SqlDialect &dialect, QString secret,
                               DbCanceller *canceller)
    : m_db(std::move(db)), m_dialect(std::make_unique<SqlDialect>(dialect)), m_secret(std::move(secret)),
      m_canceller(canceller), m_frame(std::make_unique<ReadOnlyFrame>()), m_query(m_db)
{
}

DbRecordStream::~DbRecordStream()
{
    close();
}

bool DbRecordStream::fail()
{
    if (m_canceller && m_canceller->requested())
        m_error = DbError::cancelled();
    else
        m_error = toDbError(m_query.lastError(), m_secret);
    if (m_canceller)
        m_canceller->disarm();
    m_query.finish();
    m_frame->end();
    return false;
}

bool DbRecordStream::open(const QString &sql)
{
    m_error = {};
    m_rows = 0;
    m_statement = nullptr;
    m_firstRead = false;
    m_atEnd = false;
    if (!m_db.isOpen()) {
        m_error = DbError::noConnection();
        return false;
    }
    // Only reading: one statement, in a frame where the database refuses
    // writes (ReadOnlyStatement.h).
    if (!checkOneStatement(sql, *m_dialect, m_error))
        return false;
    if (!m_frame->begin(m_db, m_dialect->flavor(), m_secret, m_error))
        return false;
    m_query.setForwardOnly(true);
    // ODBC cancels a statement through its handle, which exists once the
    // statement is prepared, and SQLite's prepared statement tells whether
    // it writes; the servers run the text directly, so that no "?" in it is
    // taken for a placeholder (SQLite reads "?" itself either way).
    const QString driver = m_db.driverName();
    const bool prepared = driver == QLatin1String("QODBC") || driver == QLatin1String("QSQLITE");
    if (prepared && !m_query.prepare(sql))
        return fail();
    if (prepared && !statementOnlyReads(m_query, m_error)) {
        m_query.finish();
        m_frame->end();
        return false;
    }
    if (m_canceller) {
        m_canceller->arm(m_query);
        if (m_canceller->requested()) {
            m_canceller->disarm();
            m_error = DbError::cancelled();
            m_query.finish();
            m_frame->end();
            return false;
        }
    }
    if (!(prepared ? m_query.exec() : m_query.exec(sql)))
        return fail();
    m_fields = fieldsOfQuery(m_query, m_db.driverName());
    if (m_query.driver() && m_query.driver()->dbmsType() == QSqlDriver::SQLite && m_query.result()) {
        const QVariant h = m_query.result()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            m_statement = *static_cast<sqlite3_stmt *const *>(h.constData());
    }
    return true;
}

namespace
{

// Strict UTF-8 to UTF-16; false on anything but well-formed UTF-8 (the
// caller then lets SQLite convert, as the driver does, so that even broken
// bytes give the driver's text).
bool decodeUtf8(const unsigned char *s, size_t n, char16_t *out, qsizetype *written)
{
    char16_t *o = out;
    size_t i = 0;
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            *o++ = char16_t(c);
            ++i;
            continue;
        }
        char32_t cp;
        size_t len;
        char32_t min;
        if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, len = 2, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, len = 3, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, len = 4, min = 0x10000;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned t = s[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = char16_t(cp);
        }
        i += len;
    }
    *written = o - out;
    return true;
}

} // namespace

void DbRecordStream::readCells(DbRowBlock &block)
{
    sqlite3_stmt *st = m_statement;
    const int n = int(m_fields.size());
    for (int i = 0; i < n; ++i) {
        // One call per cell that takes the connection's lock (type, text and
        // length each took it): the value is read at once, on the one thread
        // that uses this connection, and only in its stored type.
        sqlite3_value *v = sqlite3_column_value(st, i);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            block.addInteger(sqlite3_value_int64(v));
            break;
        case SQLITE_FLOAT:
            block.addReal(sqlite3_value_double(v));
            break;
        case SQLITE_NULL:
            block.addNull();
            break;
        case SQLITE_BLOB:
            block.addBlob(
                QByteArrayView(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
            break;
        default: {
            const auto *utf8 = sqlite3_value_text(v);
            const int bytes = sqlite3_value_bytes(v);
            char16_t *to = block.addTextSpace(bytes);
            qsizetype length = 0;
            if (utf8 && decodeUtf8(utf8, size_t(bytes), to, &length)) {
                block.resizeText(length);
            } else {
                // Not UTF-8: SQLite converts it (with the connection's lock).
                const auto *utf16 = static_cast<const char16_t *>(sqlite3_column_text16(st, i));
                const qsizetype units = sqlite3_column_bytes16(st, i) / qsizetype(sizeof(char16_t));
                to = block.resizeText(units);
                if (units > 0)
                    std::copy(utf16, utf16 + units, to);
            }
            break;
        }
        }
    }
}

// A failed step, reported as the driver reports it.
bool DbRecordStream::failStep(int code)
{
    m_atEnd = true;
    sqlite3 *handle = sqlite3_db_handle(m_statement);
    if (code == SQLITE_ERROR)
        code = sqlite3_reset(m_statement); // the specific error
    const QString message =
        handle ? QString::fromUtf16(static_cast<const char16_t *>(sqlite3_errmsg16(handle))) : QString();
    if (code != SQLITE_ERROR)
        sqlite3_reset(m_statement);
    const QSqlError error(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"), message,
                          QSqlError::ConnectionError, QString::number(code));
    if (m_canceller && m_canceller->requested())
        m_error = DbError::cancelled();
    else
        m_error = toDbError(error, m_secret);
    if (m_canceller)
        m_canceller->disarm();
    return false;
}

int DbRecordStream::readBlock(DbRowBlock &block, int maxRows)
{
    int added = 0;
    if (!m_statement || m_atEnd)
        return 0;
    if (!m_firstRead) {
        // The driver has stepped to the first row already; take it from it.
        m_firstRead = true;
        if (!next()) {
            m_atEnd = true;
            return 0;
        }
        for (int i = 0; i < m_fields.size(); ++i)
            block.addValue(m_query.value(i));
        ++added;
    }
    while (added < maxRows) {
        if (m_canceller && m_canceller->requested()) {
            m_canceller->disarm();
            m_error = DbError::cancelled();
            m_query.finish();
            m_atEnd = true;
            break;
        }
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW) {
            ++m_rows;
            readCells(block);
            ++added;
            continue;
        }
        if (rc == SQLITE_DONE) {
            if (m_canceller)
                m_canceller->disarm();
            m_atEnd = true;
        } else {
            failStep(rc);
        }
        break;
    }
    return added;
}

bool DbRecordStream::next()
{
    if (m_canceller && m_canceller->requested()) {
        m_canceller->disarm();
        m_error = DbError::cancelled();
        m_query.finish();
        return false;
    }
    if (m_query.next()) {
        ++m_rows;
        return true;
    }
    if (m_query.lastError().isValid())
        return fail();
    if (m_canceller)
        m_canceller->disarm();
    return false;
}

DbRow DbRecordStream::values() const
{
    DbRow row;
    const int n = int(m_fields.size());
    row.reserve(n);
    for (int i = 0; i < n; ++i)
        row << m_query.value(i);
    return row;
}

void DbRecordStream::close()
{
    if (m_canceller)
        m_canceller->disarm();
    m_query.finish();
    m_frame->end();
}

DbPagedRecordSet::DbPagedRecordSet(QSqlDatabase db, SqlDialect dialect, QString secret,
                                   DbCanceller *canceller)
    : m_db(std::move(db)), m_dialect(std::make_unique<SqlDialect>(std::move(dialect))),
      m_secret(std::move(secret)), m_canceller(canceller)
{
}

DbPagedRecordSet::~DbPagedRecordSet() = default;

int DbPagedRecordSet::pageCount() const
{
    if (m_pageSize <= 0)
        return 0;
    return int((m_count + m_pageSize - 1) / m_pageSize);
}

void DbPagedRecordSet::reset(const QString &sql, int pageSize)
{
    m_sql = sql;
    m_pageSize = std::max(1, pageSize);
    m_count = 0;
    m_cut = false;
    m_countKnown = false;
    m_more = false;
    m_error = {};
    m_fetched = 0;
    m_shownPage = 0;
    m_firstKeys.clear();
    m_lastKeys.clear();
    planKeys();
}

// Pages by key when the statement is one table's rows in an order that
// the table's row key makes total.
void DbPagedRecordSet::planKeys()
{
    m_keyed.reset();
    std::optional<KeyedStatement> keyed = KeyedStatement::parse(m_sql);
    if (!keyed)
        return;
    const QString keySql = m_dialect->uniqueKeySql(keyed->table());
    if (keySql.isEmpty())
        return;
    DbRecordStream stream(m_db, *m_dialect, m_secret, m_canceller);
    if (!stream.open(keySql))
        return; // no key known: the pages use OFFSET
    QStringList columns;
    while (stream.next())
        columns << stream.value(0).toString();
    if (columns.isEmpty() || stream.error().isError())
        return;
    keyed->setRowKey(columns, *m_dialect);
    m_keyed = std::make_unique<KeyedStatement>(std::move(*keyed));
}

bool DbPagedRecordSet::open(const QString &sql, int pageSize)
{
    reset(sql, pageSize);
    if (!count())
        return false;
    // The fields, from a statement that returns no row.
    const QString none = pageSql(m_dialect->flavor(), sql, 0, 0);
    DbRecordStream head(m_db, *m_dialect, m_secret, m_canceller);
    if (!head.open(none.isEmpty() ? sql : none)) {
        m_error = head.error();
        return false;
    }
    m_fields = head.fields();
    return true;
}

bool DbPagedRecordSet::openFirstPage(const QString &sql, int pageSize, QList<DbRow> &rows, bool countNow)
{
    reset(sql, pageSize);
    rows.clear();
    const qint64 take = m_limit > 0 ? std::min<qint64>(m_pageSize, m_limit) : m_pageSize;
    // One row more tells whether a page 2 exists.
    if (!fetch(1, take + 1, rows))
        return false;
    m_more = rows.size() > take;
    if (m_more)
        rows.removeLast();
    keepEnds(1, rows);
    if (!m_more) {
        // The statement has no more rows than these: nothing was cut.
        m_count = rows.size();
        m_countKnown = true;
        return true;
    }
    return countNow ? count() : true;
}

void DbPagedRecordSet::openForCount(const QString &sql)
{
    m_sql = sql;
    m_keyed.reset();
    m_count = 0;
    m_cut = false;
    m_countKnown = false;
    m_error = {};
}

void DbPagedRecordSet::setRecordCount(qint64 count, bool cut)
{
    m_count = count;
    m_cut = cut;
    m_countKnown = true;
}

// Sets m_count (and m_cut) from a COUNT over m_sql.
bool DbPagedRecordSet::count()
{
    const QString &sql = m_sql;
    // With a limit the count reads at most one row past it, so a large
    // table costs no more than the rows that can be shown.
    const SqlFlavor flavor = m_dialect->flavor();
    QString counting = countSql(flavor, sql);
    if (m_limit > 0) {
        const QString capped = pageSql(flavor, withoutTrailingOrderBy(sql), 0, m_limit + 1);
        if (!capped.isEmpty())
            counting = QStringLiteral("SELECT COUNT(*) FROM (") + capped + QStringLiteral(") q");
    }
    DbRecordStream counter(m_db, *m_dialect, m_secret, m_canceller);
    if (!counter.open(counting) || !counter.next()) {
        m_error = counter.error().isError() ? counter.error()
                                            : DbError::failed(QStringLiteral("件数を読めません。"));
        return false;
    }
    m_count = counter.value(0).toLongLong();
    m_cut = false;
    if (m_limit > 0 && m_count > m_limit) {
        m_count = m_limit;
        m_cut = true;
    }
    m_countKnown = true;
    counter.close();
    return true;
}

bool DbPagedRecordSet::readPage(int page, QList<DbRow> &rows)
{
    rows.clear();
    m_fetched = 0;
    m_error = {};
    if (page < 1)
        page = 1;
    const qint64 offset = qint64(page - 1) * m_pageSize;
    qint64 take = m_pageSize;
    if (m_limit > 0)
        take = std::max<qint64>(0, std::min<qint64>(take, m_limit - offset));
    if (m_countKnown)
        take = std::max<qint64>(0, std::min<qint64>(take, m_count - offset));
    if (take == 0) {
        m_shownPage = 0;
        m_more = false;
        return true;
    }
    // While the count is unknown one row more tells whether a page follows.
    const bool peek = !m_countKnown;
    bool backward = false;
    if (!fetch(page, take + (peek ? 1 : 0), rows, &backward))
        return false;
    if (peek) {
        // Read backwards, the extra row lies before the page, and the page
        // moved from follows.
        m_more = backward || rows.size() > take;
        if (rows.size() > take) {
            if (backward)
                rows.removeFirst();
            else
                rows.removeLast();
        }
    }
    keepEnds(page, rows);
    return true;
}

// Reads `take` rows of page `page` into rows, each with the key columns at
// its end when the statement pages by key.
bool DbPagedRecordSet::fetch(int page, qint64 take, QList<DbRow> &rows, bool *readBackward)
{
    const qint64 offset = qint64(page - 1) * m_pageSize;
    if (m_keyed) {
        using Direction = KeyedStatement::Direction;
        QString sql;
        bool backward = false;
        if (page == m_shownPage + 1 && !m_lastKeys.isEmpty()) {
            sql = m_keyed->pageSql(*m_dialect, Direction::Forward, m_lastKeys, 0, take);
        } else if (page == m_shownPage - 1 && !m_firstKeys.isEmpty()) {
            sql = m_keyed->pageSql(*m_dialect, Direction::Backward, m_firstKeys, 0, take);
            backward = true;
        } else if (page > 1 && m_countKnown && !m_cut && offset + take == m_count) {
            // The last page: the order read backwards, as many rows as it holds.
            sql = m_keyed->pageSql(*m_dialect, Direction::Backward, {}, 0, take);
            backward = true;
        }
        if (sql.isEmpty()) { // a jump, or a key value without an exact literal
            sql = m_keyed->pageSql(*m_dialect, Direction::Forward, {}, offset, take);
            backward = false;
        }
        if (!sql.isEmpty()) {
            if (readRows(sql, take, 0, m_keyed->keyColumns(), rows)) {
                if (backward)
                    std::reverse(rows.begin(), rows.end());
                if (readBackward)
                    *readBackward = backward;
                return true;
            }
            if (m_error.isCancelled())
                return false;
            // The engine refused the keyed form (a select list that a derived
            // table cannot hold, say): the pages use OFFSET from here on.
            m_keyed.reset();
        }
    }
    const QString limited = pageSql(m_dialect->flavor(), m_sql, offset, take);
    return readRows(limited.isEmpty() ? m_sql : limited, take, limited.isEmpty() ? offset : 0, 0, rows);
}

bool DbPagedRecordSet::readRows(const QString &sql, qint64 take, qint64 skip, int keyColumns,
                                QList<DbRow> &rows)
{
    rows.clear();
    m_error = {};
    DbRecordStream stream(m_db, *m_dialect, m_secret, m_canceller);
    if (!stream.open(sql)) {
        m_error = stream.error();
        return false;
    }
    m_fields = stream.fields();
    m_fields.resize(std::max<qsizetype>(0, m_fields.size() - keyColumns));
    m_keyColumns = keyColumns;
    // No paging syntax: skip to the page on the forward-only cursor.
    for (qint64 i = 0; i < skip; ++i)
        if (!stream.next()) {
            m_error = stream.error();
            return !m_error.isError();
        }
    while (rows.size() < take && stream.next())
        rows << stream.values();
    m_fetched = stream.rowsRead() - skip;
    m_error = stream.error();
    return !m_error.isError();
}

// Takes the key columns off the rows, keeping those of the first and the
// last row for the moves to the pages beside this one.
void DbPagedRecordSet::keepEnds(int page, QList<DbRow> &rows)
{
    m_firstKeys.clear();
    m_lastKeys.clear();
    m_shownPage = page;
    if (m_keyColumns == 0 || rows.isEmpty())
        return;
    const qsizetype fields = m_fields.size();
    m_firstKeys = rows.front().mid(fields);
    m_lastKeys = rows.back().mid(fields);
    for (DbRow &row : rows)
        row.resize(fields);
}

} // namespace orvalis
