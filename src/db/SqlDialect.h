#pragma once

#include "DbBackend.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace orvalis
{

// How a statement is written for the engine that runs it: names, text
// literals, date literals, LIKE escaping and paging. The statement builder
// and the literal writer ask the dialect instead of testing kind codes.
//
// An open connection gives its dialect (DbConnection::dialect()): sources
// loaded into SQLite (workbooks, CSV folders, Access files) speak SQLite
// whatever kind the user sees, and the servers' literal rules are the ones
// read from the connection when it opened. A kind code alone gives the
// kind's own engine with its default settings (orvalis-cli sql --kind).
class SqlDialect
{
public:
    // How the neutral names ([Table].[Field], see neutralName) are rewritten.
    enum class Names {
        Brackets,      // kept as they are (SQL Server, ODBC, the desktop engine)
        Backquoted,    // each [name] in backticks (MySQL and MariaDB, SQLite)
        Oracle,        // brackets removed, owner|table becomes owner.table
        DoubleQuotes,  // [name] becomes "name" (PostgreSQL)
        Backticks,     // every name part in backticks (sources loaded into SQLite)
        NoTablePrefix, // the table prefix of column names removed (CSV through the desktop engine)
    };

    SqlDialect() = default;

    // The neutral form of a table, alias or field name: in brackets, a "]"
    // inside doubled. Every writer of statements writes names this way,
    // whatever they hold (blanks, quotes, dots, SQL words); ConvertSqlForDb
    // then quotes each one for the engine. Check names with nameRefusal
    // first: a name no engine can quote must not reach a statement.
    static QString neutralName(const QString &name);
    // [table].[field]
    static QString neutralField(const QString &table, const QString &field);
    // Empty when the name can be written in a statement; else the message
    // that names it (control characters: no engine quotes them, and a NUL
    // would cut the statement).
    static QString nameRefusal(const QString &name);
    // Reads the neutral name whose "[" is at `at`: the name without its
    // brackets (a doubled "]" read as one) into *name, and the index just
    // past its closing "]"; -1 when it is not closed.
    static qsizetype readNeutralName(const QString &text, qsizetype at, QString *name);
    // The parts of a reference such as [a].[b], a.[b] or [a b], split at the
    // dots outside brackets, each without its brackets and trimmed.
    static QStringList neutralParts(const QString &reference);

    // The kind's own engine ("JET", "MYSQL", ...; empty is the neutral form).
    static SqlDialect forKind(const QString &kind);
    // A source read into SQLite (workbook, CSV folder, Access file). Its
    // table names may hold blanks, dots and "$", so every name is written in
    // backticks; tables are the names loaded, which lets a rewrite find them
    // in statements that do not name their FROM part.
    static SqlDialect loadedIntoSqlite(const QStringList &tables = {});
    // The same dialect with the server's rule for backslashes in literals.
    SqlDialect withBackslashEscapes(bool on) const;

    // The kind code whose rules apply ("SQLITE" for loaded sources).
    const QString &kind() const { return m_kind; }
    SqlFlavor flavor() const { return m_flavor; }
    Names names() const { return m_names; }
    // The tables of a loaded source (empty for other dialects).
    const QStringList &tableNames() const { return m_tables; }
    // True when a backslash inside '...' escapes the next character
    // (MySQL without NO_BACKSLASH_ESCAPES, PostgreSQL with
    // standard_conforming_strings off).
    bool backslashEscapes() const { return m_backslash; }

    // A quoted string literal that holds exactly the value.
    QString textLiteral(const QString &value) const;
    // True when dates are stored or compared as ISO text: a date literal is
    // then always yyyy-mm-dd or yyyy-mm-dd hh:nn:ss, whatever the column's
    // format, so that text comparison orders it like the stored values.
    bool isoDates() const { return m_dates == Dates::Iso; }
    // The date text (digits and separators only) as a literal: "#...#" for
    // the desktop engine, else quoted.
    QString dateLiteral(const QString &dateText) const;
    // A date with a time (yyyy-mm-dd hh:nn:ss when isoDates) as a literal
    // that compares as that moment with date and timestamp columns alike:
    // PostgreSQL would cut an untyped literal to its day against a date
    // column, so there it is TIMESTAMP '...'; elsewhere dateLiteral.
    QString dateTimeLiteral(const QString &dateText) const;
    // True when dates are stored as text that may lack the time (SQLite and
    // every source loaded into it): "2025-12-01" sorts just before
    // "2025-12-01 00:00:00", so a comparison with a midnight has to name
    // the day alone as well.
    bool datesAsText() const { return m_flavor == SqlFlavor::Sqlite; }
    // " LIKE " operand for "contains value": the quoted pattern with the
    // value's wildcards escaped and the ESCAPE clause when one is needed.
    QString containsPattern(const QString &value) const;
    // A name quoted for the engine.
    QString quoteName(const QString &name) const;
    // The statement limited to `limit` rows from `offset`; empty when the
    // engine has no syntax for it.
    QString pageSql(const QString &sql, qint64 offset, qint64 limit) const;

    // Where NULL sorts in an ascending ORDER BY: first (SQLite, MySQL and
    // MariaDB, SQL Server) or last (PostgreSQL, Oracle). A descending order
    // puts it at the other end.
    bool nullsFirst() const { return m_nullsFirst; }
    // A statement whose rows name the columns that tell one row of `table`
    // (as the statement writes it, quotes and all) from every other: its primary key, or
    // SQLite's rowid. Empty when the engine has no way known here; the
    // statement may also return no row (a view, a table without a key).
    QString uniqueKeySql(const QString &table) const;
    // `value` as a literal that compares equal to the stored value it was
    // read from, or empty when it cannot be written exactly here (a double
    // read from a server, a timestamp, bytes).
    QString keyLiteral(const QVariant &value) const;

private:
    enum class Dates { Slash, Iso, Hash };
    enum class Like { Brackets, Escape };

    QString m_kind;
    SqlFlavor m_flavor = SqlFlavor::Generic;
    Names m_names = Names::Brackets;
    Dates m_dates = Dates::Slash;
    Like m_like = Like::Escape;
    bool m_backslash = false;
    bool m_escapeBracket = false; // SQL Server's LIKE reads [...] as a set
    bool m_nullsFirst = true;
    QStringList m_tables;
};

} // namespace orvalis
