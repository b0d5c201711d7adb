#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace orvalis
{

class SqlDialect;

// Paging by key ("seek"): a sorted statement read one page at a time where
// the next page starts after the last row shown and the previous page ends
// before the first one, and the last page is the statement read backwards,
// so that no page makes the database skip the rows before it.
//
// The order is made total with the columns that tell rows apart (the
// table's primary key or rowid), added after the statement's own sort keys:
// equal keys then neither lose nor repeat rows between pages. Every page of
// a keyed statement, OFFSET pages included, uses that same order.
//
// Only a plain statement qualifies: SELECT (no DISTINCT) ... FROM one table
// [WHERE ...] ORDER BY expressions with ASC/DESC; others page by OFFSET.
class KeyedStatement
{
public:
    struct Term {
        QString expr;
        bool descending = false;
    };
    enum class Direction { Forward, Backward };

    // The parts of `sql`, or nothing when paging by key cannot apply.
    static std::optional<KeyedStatement> parse(const QString &sql);

    // The one table of the FROM part, as the statement writes it.
    const QString &table() const { return m_table; }
    const QList<Term> &terms() const { return m_terms; }

    // Adds the row-identifying columns (names, quoted by the dialect and
    // qualified by the table) after the sort keys.
    void setRowKey(const QStringList &columns, const SqlDialect &dialect);
    bool hasRowKey() const { return m_keyCount > 0; }
    // Columns appended to each row for the keys (sort keys and row key).
    int keyColumns() const { return int(m_terms.size()); }

    // The statement in the total order (or its reverse), limited to `limit`
    // rows from `offset`, continuing after the row whose key columns hold
    // `after` (walking in `direction`; empty: from the start). Each row has
    // keyColumns() values more at its end. Empty when a key value cannot be
    // written as a literal (the caller then pages by OFFSET).
    QString pageSql(const SqlDialect &dialect, Direction direction, const QVariantList &after, qint64 offset,
                    qint64 limit) const;

private:
    QString m_select; // between SELECT and FROM
    QString m_rest;   // FROM ... [WHERE ...], without ORDER BY
    QString m_table;
    QList<Term> m_terms; // sort keys, then the row key
    int m_keyCount = 0;  // of m_terms, the row key's
};

} // namespace orvalis
