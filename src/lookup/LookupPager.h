#pragma once

#include "db/DbError.h"
#include "db/DbRecordSet.h"
#include "lookup/LookupQuery.h"

#include <memory>

namespace orvalis
{

class DbConnection;

// The rows of a lookup window: one statement paged by the database (15
// rows a page, at most 10000 rows; never all rows read), on the connection's
// own thread. Searches start again from the base statement.
class LookupPager
{
public:
    LookupPager(DbConnection &connection, const ClsDatAnz &def);

    const LookupStatement &statement() const { return m_statement; }

    // Runs the base statement with one more condition (empty: none) and
    // reads page 1. False with error() set when the statement fails.
    bool run(const QString &extra = {});

    bool first() { return readPage(1); }
    bool previous() { return readPage(m_page - 1); }
    bool next() { return readPage(m_page + 1); }
    bool last() { return readPage(pageCount()); }

    int page() const { return m_page; }
    int pageCount() const;
    qint64 total() const;
    // The statement had more rows than the read limit.
    bool cut() const;
    bool hasPrevious() const { return m_page > 1; }
    bool hasNext() const { return m_page < pageCount(); }
    const QList<DbRow> &rows() const { return m_rows; }
    const DbError &error() const { return m_error; }

private:
    bool readPage(int page);

    DbConnection &m_connection;
    LookupStatement m_statement;
    std::unique_ptr<DbPagedRecordSet> m_set;
    QList<DbRow> m_rows;
    int m_page = 0;
    DbError m_error;
};

// The silent lookup: the row whose return column equals `value` (the first
// one in the definition's order). Nothing found gives an empty optional and
// no error; a missing file, a binding the definition does not fit or a
// failing statement gives an empty optional with *error set.
std::optional<LookupChoice> SilentLookup(DbConnection &connection, const LookupBinding &binding,
                                         const QString &value, QString *error = nullptr);

} // namespace orvalis
