/*
 * Guards report statements so that they only read. It finds a second statement in a text, sets up
 * a read-only frame around execution, and rejects SQLite statements that write. secondStatementAt
 * scans the text once for each way the engine may read quotes and comments, and keeps the earliest
 * token that follows a semicolon; checkOneStatement adds a NUL check and turns a finding into an
 * error. ReadOnlyFrame::begin sets ODBC read-only access and opens a read-only transaction on
 * PostgreSQL or MySQL, and end rolls it back and restores read-write access, so each begin needs a
 * later end.
 */
#include "ReadOnlyStatement.h"

#include "SqlDialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <libpq-fe.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <vector>

namespace orvalis
{

namespace
{

// How one engine (with one setting) reads quotes and comments.
struct Reading {
    bool backslash = false;         // "\" escapes the next character inside '...'
    bool doubleQuoteIsText = false; // "..." is a literal (MySQL without ANSI_QUOTES)
    // `...` quotes a name (MySQL, SQLite).
    bool backticks = false;
    // [...] quotes a name (SQL Server, SQLite).
    bool brackets = false;
    bool dollarQuotes = false;    // PostgreSQL $tag$...$tag$
    bool escapeStrings = false;   // PostgreSQL E'...' (backslashes always escape)
    bool nestedComments = false;  // PostgreSQL, SQL Server
    bool hashComments = false;    // MySQL "#"
    bool dashNeedsBlank = false;  // MySQL: "--" starts a comment only before a blank
    bool versionComments = false; // MySQL "/*! ... */" holds code
};

bool isNameChar(QChar c)
{
    // Every code unit from 0x80 counts, so non-ASCII letters and surrogate halves stay inside one
    // name token.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80;
}

// Past the closing quote of a literal or quoted name opened at `i`; the
// end of the text when it is never closed.
qsizetype skipQuoted(const QString &s, qsizetype i, QChar close, bool backslash)
{
    const qsizetype n = s.size();
    for (++i; i < n; ++i) {
        const QChar c = s[i];
        // With backslash escapes, the character after "\" is skipped, so 'it\'s' closes only at
        // its last quote.
        if (backslash && c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == close) {
            if (i + 1 < n && s[i + 1] == close) { // doubled: part of the text
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    // An unclosed quote runs to the end of the text, so nothing after it can count as a second
    // statement.
    return n;
}

// The tag of a dollar quote starting at `i` ("$$", "$tag$"), or empty.
QString dollarTag(const QString &s, qsizetype i)
{
    qsizetype j = i + 1;
    if (j < s.size() && (s[j].isDigit()))
        return {}; // $1 is a parameter
    // Tag characters are name characters other than $. "$body$x" gives the tag "$body$", while
    // "$x" with no second dollar gives empty, and the $ is read as an ordinary character.
    while (j < s.size() && isNameChar(s[j]) && s[j] != QLatin1Char('$'))
        ++j;
    if (j < s.size() && s[j] == QLatin1Char('$'))
        return s.mid(i, j - i + 1);
    return {};
}

// Returns the index of the first token after a semicolon, or -1. Blanks and comments after the
// last ";" do not count: "SELECT 1; -- done" gives -1, while "SELECT 1; SELECT 2" gives 10.
qsizetype scan(const QString &s, const Reading &r)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    bool afterSemicolon = false;
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // With dashNeedsBlank, "--" opens a comment only before a blank, a control character or
        // the end, so "1--2" is read as tokens.
        const bool dashComment =
            c == QLatin1Char('-') && next == QLatin1Char('-') &&
            (!r.dashNeedsBlank || i + 2 >= n || s[i + 2].isSpace() || s[i + 2].unicode() < 0x20);
        if (dashComment || (r.hashComments && c == QLatin1Char('#'))) {
            while (i < n && s[i] != QLatin1Char('\n') && s[i] != QLatin1Char('\r'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const bool code = r.versionComments && i + 2 < n &&
                              (s[i + 2] == QLatin1Char('!') ||
                               (s[i + 2] == QLatin1Char('M') && i + 3 < n && s[i + 3] == QLatin1Char('!')));
            if (!code) {
                int depth = 1;
                i += 2;
                while (i < n && depth > 0) {
                    if (s[i] == QLatin1Char('*') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
                        --depth;
                        i += 2;
                    } else if (r.nestedComments && s[i] == QLatin1Char('/') && i + 1 < n &&
                               s[i + 1] == QLatin1Char('*')) {
                        ++depth;
                        i += 2;
                    } else {
                        ++i;
                    }
                }
                continue;
            }
            // Code the server runs: read on as text of the statement.
        }
        // Anything else is a token: after a ";" it begins another statement.
        if (afterSemicolon)
            return i;
        if (c == QLatin1Char(';')) {
            afterSemicolon = true;
            ++i;
        } else if (c == QLatin1Char('\'')) {
            i = skipQuoted(s, i, c, r.backslash);
        } else if (c == QLatin1Char('"')) {
            // Double quotes take backslash escapes only where they hold text (MySQL without
            // ANSI_QUOTES); as quoted names, a backslash inside them is plain.
            i = skipQuoted(s, i, c, r.doubleQuoteIsText && r.backslash);
        } else if (c == QLatin1Char('`') && r.backticks) {
            i = skipQuoted(s, i, c, false);
        } else if (c == QLatin1Char('[') && r.brackets) {
            i = skipQuoted(s, i, QLatin1Char(']'), false);
        } else if (c == QLatin1Char('$') && r.dollarQuotes && !dollarTag(s, i).isEmpty()) {
            const QString tag = dollarTag(s, i);
            const qsizetype end = s.indexOf(tag, i + tag.size());
            // An unclosed dollar quote puts the rest of the text inside it.
            i = end < 0 ? n : end + tag.size();
        } else if (isNameChar(c)) {
            const qsizetype start = i;
            while (i < n && isNameChar(s[i]))
                ++i;
            const qsizetype length = i - start;
            // A one-letter name directly followed by a quote is PostgreSQL's E'...' or U&'...'
            // prefix. E'...' takes backslash escapes whatever the setting; a longer name leaves
            // its quote to the next pass of the loop.
            if (i < n && length == 1 && r.escapeStrings) {
                const QChar first = s[start].toUpper();
                if (first == QLatin1Char('E') && s[i] == QLatin1Char('\''))
                    i = skipQuoted(s, i, QLatin1Char('\''), true);
                else if (first == QLatin1Char('U') && s[i] == QLatin1Char('&') && i + 1 < n &&
                         (s[i + 1] == QLatin1Char('\'') || s[i + 1] == QLatin1Char('"')))
                    i = skipQuoted(s, i + 1, s[i + 1], false); // U&'...' never takes "\" as a quote escape
            }
        } else {
            ++i;
        }
    }
    return -1;
}

// MySQL gets two readings because ANSI_QUOTES, which decides whether "..." is text or a name, is
// not read from the server. Oracle gets the plain reading with no extras.
std::vector<Reading> readingsOf(SqlFlavor flavor, bool backslash)
{
    Reading sqlite;
    sqlite.backticks = sqlite.brackets = true;
    Reading postgres;
    postgres.backslash = backslash;
    postgres.dollarQuotes = postgres.escapeStrings = postgres.nestedComments = true;
    Reading mysql;
    mysql.backslash = backslash;
    mysql.doubleQuoteIsText = true;
    mysql.backticks = mysql.hashComments = mysql.dashNeedsBlank = mysql.versionComments = true;
    Reading mysqlAnsiQuotes = mysql;
    mysqlAnsiQuotes.doubleQuoteIsText = false;
    Reading sqlServer;
    sqlServer.brackets = sqlServer.nestedComments = true;
    switch (flavor) {
    case SqlFlavor::Sqlite:
        return {sqlite};
    case SqlFlavor::Postgres:
        return {postgres};
    case SqlFlavor::MySql:
        return {mysql, mysqlAnsiQuotes};
    case SqlFlavor::SqlServer:
        return {sqlServer};
    case SqlFlavor::Oracle:
        return {Reading{}};
    case SqlFlavor::Generic:
        break;
    }
    // A source of unknown kind: every engine's reading, with and without
    // backslash escapes.
    std::vector<Reading> all{sqlite, sqlServer, Reading{}};
    // The Generic list ends with 9 readings: the three that have no backslash setting, then
    // PostgreSQL, MySQL and MySQL with ANSI_QUOTES, once without and once with backslash escapes.
    // Each insert copies the values as they stand.
    for (const bool on : {false, true}) {
        postgres.backslash = mysql.backslash = mysqlAnsiQuotes.backslash = on;
        all.insert(all.end(), {postgres, mysql, mysqlAnsiQuotes});
    }
    return all;
}

template <typename T> T handleOf(const QVariant &v, const char *typeName)
{
    if (!v.isValid() || qstrcmp(v.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<const T *>(v.constData());
}

SQLHANDLE odbcConnection(const QSqlDatabase &db)
{
    // Only a QODBC connection yields an ODBC handle; any other driver gives null, which leaves the
    // ODBC steps out.
    if (db.driverName() != QLatin1String("QODBC") || !db.driver())
        return nullptr;
    return handleOf<SQLHANDLE>(db.driver()->handle(), "void*");
}

} // namespace

qsizetype secondStatementAt(const QString &sql, SqlFlavor flavor, bool backslashEscapes)
{
    qsizetype first = -1;
    for (const Reading &reading : readingsOf(flavor, backslashEscapes)) {
        const qsizetype at = scan(sql, reading);
        // The earliest finding over all readings wins, so a text counts as holding two statements
        // if any one reading sees a second statement.
        if (at >= 0 && (first < 0 || at < first))
            first = at;
    }
    return first;
}

bool checkOneStatement(const QString &sql, const SqlDialect &dialect, DbError &error)
{
    // Any NUL character fails the check before scanning, and the message gives its 1-based
    // position.
    const qsizetype nul = sql.indexOf(QChar(0));
    if (nul >= 0) {
        error = DbError::failed(
            QStringLiteral("検索文の %1 文字目に NUL 文字があるため実行しません。").arg(nul + 1));
        return false;
    }
    const qsizetype at = secondStatementAt(sql, dialect.flavor(), dialect.backslashEscapes());
    if (at >= 0) {
        // The message shows the text from the second statement on, with whitespace collapsed and
        // cut to 40 characters plus an ellipsis, and gives a 1-based position.
        QString rest = sql.mid(at).simplified();
        if (rest.size() > 40)
            rest = rest.left(40) + QStringLiteral("…");
        error =
            DbError::failed(QStringLiteral("検索文に二つ目の文があるため実行しません（%1 文字目から: %2）。")
                                .arg(at + 1)
                                .arg(rest));
        return false;
    }
    return true;
}

bool ReadOnlyFrame::begin(const QSqlDatabase &db, SqlFlavor flavor, const QString &secret, DbError &error)
{
    // A frame still open is ended first, so begin may be called again on the same object.
    end();
    m_db = db;
    // Read-only ODBC access is best effort: a driver refusing the attribute does not fail begin,
    // and m_accessMode records whether end must restore read-write.
    if (const SQLHANDLE dbc = odbcConnection(db)) {
        if (SQL_SUCCEEDED(SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE,
                                            reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0)))
            m_accessMode = true;
    }
    QString start;
    if (flavor == SqlFlavor::Postgres) {
        // An explicit transaction already open (a caller's own) is left
        // alone: it is not ours to end.
        if (db.driverName() == QLatin1String("QPSQL") && db.driver()) {
            PGconn *conn = handleOf<PGconn *>(db.driver()->handle(), "pg_conn*");
            // In that case m_transaction stays false, so end sends no ROLLBACK into the caller's
            // transaction.
            if (conn && PQtransactionStatus(conn) != PQTRANS_IDLE)
                return true;
        }
        start = QStringLiteral("BEGIN READ ONLY");
    } else if (flavor == SqlFlavor::MySql) {
        start = QStringLiteral("START TRANSACTION READ ONLY");
    }
    // Other flavors get no transaction, only the ODBC attribute where it applies.
    if (start.isEmpty())
        return true;
    QSqlQuery q(db);
    if (!q.exec(start)) {
        error = toDbError(q.lastError(), secret);
        if (error.description.isEmpty())
            error = DbError::failed(QStringLiteral("読み取り専用のトランザクションを始められません。"));
        // end undoes the access mode already set before the failure is returned.
        end();
        return false;
    }
    m_transaction = true;
    return true;
}

void ReadOnlyFrame::end()
{
    // The rollback is sent only when begin opened the transaction and the connection is still
    // open.
    if (m_transaction && m_db.isOpen())
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    if (m_accessMode) {
        if (const SQLHANDLE dbc = odbcConnection(m_db))
            SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_WRITE),
                              0);
    }
    m_transaction = m_accessMode = false;
    // The frame's connection is dropped and both flags are cleared, so a repeated end does
    // nothing.
    m_db = QSqlDatabase();
}

bool statementOnlyReads(const QSqlQuery &query, DbError &error)
{
    if (!query.result())
        return true;
    // Only SQLite statements are checked, through sqlite3_stmt_readonly on the prepared statement.
    // A query without a result, or with another driver's handle, passes, so the check needs an
    // already prepared query to have any effect.
    sqlite3_stmt *statement = handleOf<sqlite3_stmt *>(query.result()->handle(), "sqlite3_stmt*");
    if (!statement || sqlite3_stmt_readonly(statement))
        return true;
    error = DbError::failed(QStringLiteral("データを変更する文は実行しません。"));
    return false;
}

} // namespace orvalis
