#pragma once

#include "DbBackend.h"
#include "DbError.h"

#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

namespace orvalis
{

class SqlDialect;

// Every statement that reads data (reports, lookups, counts, analyses, list
// values, catalog probes) runs through DbRecordStream, which asks this seam
// twice: the text must be one statement, and it runs in a frame in which
// the database refuses writes. Definitions, views and lookup files are
// shared, so their FROM texts must not be able to change data.

// Where a second statement starts in `sql`: the first token after a ";"
// that lies outside literals, quoted names and comments; -1 when there is
// none (a single trailing ";" is not a second statement). Where engines or
// their settings read a text differently (MySQL's ANSI_QUOTES, an ODBC
// source of unknown kind), every reading is tried and the first finding
// counts.
qsizetype secondStatementAt(const QString &sql, SqlFlavor flavor, bool backslashEscapes);

// False, with the reason, when the text holds a NUL (drivers cut the
// statement there) or more than one statement.
bool checkOneStatement(const QString &sql, const SqlDialect &dialect, DbError &error);

// The read-only frame around one statement on one connection:
//  - PostgreSQL (QPSQL and ODBC): the statement runs in its own
//    "BEGIN READ ONLY" transaction, rolled back when its rows are read, so
//    that even a setting a function changes (set_config) is undone;
//  - MySQL/MariaDB: "START TRANSACTION READ ONLY" ... "ROLLBACK" (and the
//    connection refuses several statements in one text, see NativeBackend);
//  - ODBC: the connection's access mode is read-only while the statement
//    runs (drivers that ignore it rely on the other checks);
//  - SQLite (files and loaded sources): the prepared statement must be
//    read-only (sqlite3_stmt_readonly), checked by statementOnlyReads.
class ReadOnlyFrame
{
public:
    ReadOnlyFrame() = default;
    ~ReadOnlyFrame() { end(); }
    ReadOnlyFrame(const ReadOnlyFrame &) = delete;
    ReadOnlyFrame &operator=(const ReadOnlyFrame &) = delete;

    // Opens the frame on db; false with the error set when the database
    // would not take it (the statement must then not run).
    bool begin(const QSqlDatabase &db, SqlFlavor flavor, const QString &secret, DbError &error);
    // Closes it (after the statement's rows are read or it failed).
    void end();

private:
    QSqlDatabase m_db;
    bool m_transaction = false;
    bool m_accessMode = false;
};

// For a prepared SQLite statement: false, with the reason, when it would
// write. Other drivers: true (their frame refuses writes).
bool statementOnlyReads(const QSqlQuery &query, DbError &error);

} // namespace orvalis
