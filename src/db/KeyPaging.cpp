/*
 * Parses a plain sorted SELECT into its select list, its FROM/WHERE part, its one table and its
 * sort terms, then writes page statements that seek past a boundary row instead of skipping rows.
 * parse() comes first, and setRowKey() then appends the row-identifying columns as ascending
 * terms. pageSql() wraps the original statement so that each term becomes an aliased extra column,
 * orders by those aliases and, when given boundary values, adds the seek condition. It then hands
 * the statement to the dialect for offset and limit.
 */
#include "KeyPaging.h"

#include "DbPagingSql.h"
#include "SqlDialect.h"

namespace orvalis
{

namespace
{
bool startsWithWord(const QString &s, QLatin1String word)
{
    // A word matches only when it is followed by the end of the string or by a character that
    // cannot continue a name. "SELECT *" matches, but "SELECTED" and "SELECT_X" do not.
    return s.startsWith(word, Qt::CaseInsensitive) &&
           (s.size() == word.size() || !(s.at(word.size()).isLetterOrNumber() || s.at(word.size()) == '_'));
}

// Clauses after which the rows are no longer those of one table read in
// order (or that fix their own paging).
bool hasClauseAgainstKeys(const QString &s)
{
    static const char *const words[] = {"GROUP", "HAVING", "UNION",   "INTERSECT", "EXCEPT",
                                        "MINUS", "LIMIT",  "OFFSET",  "FETCH",     "WINDOW",
                                        "FOR",   "TOP",    "COLLATE", "NULLS"};
    for (const char *w : words)
        if (topLevelWordAt(s, QLatin1String(w)) >= 0)
            return true;
    return false;
}

QString alias(int i)
{
    // The aliases are numbered from one: term 0 becomes orvalis_k1 and term 1 becomes orvalis_k2.
    return QStringLiteral("orvalis_k%1").arg(i + 1);
}
} // namespace

std::optional<KeyedStatement> KeyedStatement::parse(const QString &sql)
{
    const QString s = trimmedStatement(sql);
    if (!startsWithWord(s, QLatin1String("SELECT")))
        return std::nullopt;
    // Cuts off the six characters of SELECT. A leading DISTINCT, DISTINCTROW, ALL or TOP then
    // rejects the statement.
    const QString afterSelect = s.mid(6).trimmed();
    for (const char *w : {"DISTINCT", "DISTINCTROW", "ALL", "TOP"})
        if (startsWithWord(afterSelect, QLatin1String(w)))
            return std::nullopt;
    const qsizetype from = topLevelWordAt(s, QLatin1String("FROM"));
    const qsizetype order = trailingOrderByAt(s);
    // A missing FROM, or an ORDER BY that sits before the FROM, rejects the statement.
    if (from < 0 || order < from)
        return std::nullopt;
    KeyedStatement k;
    k.m_select = s.mid(6, from - 6).trimmed();
    k.m_rest = s.mid(from, order - from).trimmed();
    // Skips the five letters of ORDER and then the two of BY, which leaves the comma-separated
    // sort terms.
    QString orderList = s.mid(order + 5).trimmed().mid(2).trimmed(); // after ORDER BY
    if (k.m_select.isEmpty() || orderList.isEmpty() || hasClauseAgainstKeys(k.m_rest) ||
        hasClauseAgainstKeys(orderList))
        return std::nullopt;

    // One table, written as one name: its row key qualifies the order.
    const QString tables = k.m_rest.mid(4).trimmed();
    const qsizetype where = topLevelWordAt(tables, QLatin1String("WHERE"));
    // The FROM part, up to any WHERE, must be one name. A space (as in an alias or a join) or a
    // top-level comma rejects it.
    const QString table = (where < 0 ? tables : tables.left(where)).trimmed();
    if (table.isEmpty() || hasTopLevelSpace(table) || splitTopLevel(table, QLatin1Char(',')).size() != 1)
        return std::nullopt;
    k.m_table = table;

    for (QString term : splitTopLevel(orderList, QLatin1Char(','))) {
        term = term.trimmed();
        Term t;
        for (const auto &[word, descending] :
             {std::pair{QLatin1String(" DESC"), true}, std::pair{QLatin1String(" ASC"), false}}) {
            if (term.endsWith(word, Qt::CaseInsensitive)) {
                term = term.left(term.size() - word.size()).trimmed();
                t.descending = descending;
                break;
            }
        }
        bool position = false;
        term.toInt(&position);
        if (term.isEmpty() || position) // "ORDER BY 2" names a select-list item, not a value
            return std::nullopt;
        t.expr = term;
        k.m_terms << t;
    }
    return k;
}

void KeyedStatement::setRowKey(const QStringList &columns, const SqlDialect &dialect)
{
    // First drops the row-key terms added by an earlier call, so calling again replaces the key
    // instead of appending a second one.
    m_terms.resize(m_terms.size() - m_keyCount);
    m_keyCount = 0;
    for (const QString &c : columns) {
        // Row-key terms are always ascending, and each is the table as the statement writes it, a
        // dot, then the column as quoted by the dialect.
        m_terms << Term{m_table + QLatin1Char('.') + dialect.quoteName(c), false};
        ++m_keyCount;
    }
}

QString KeyedStatement::pageSql(const SqlDialect &dialect, Direction direction, const QVariantList &after,
                                qint64 offset, qint64 limit) const
{
    const bool backward = direction == Direction::Backward;
    QString keys;
    QString order;
    for (int i = 0; i < m_terms.size(); ++i) {
        keys += QStringLiteral(", ") + m_terms.at(i).expr + QStringLiteral(" AS ") + alias(i);
        // Walking backward flips every term: an ascending term gets DESC and a descending one
        // loses it. The last page is then the first page of the reversed order.
        order += (i ? QStringLiteral(", ") : QString()) + alias(i) +
                 (m_terms.at(i).descending != backward ? QStringLiteral(" DESC") : QString());
    }
    // The original statement runs as a subquery with every term as an extra aliased column. That
    // lets the outer WHERE and ORDER BY name expressions by alias, and the key values come back at
    // the end of each row.
    QString sql = QStringLiteral("SELECT * FROM (SELECT ") + m_select + keys + QLatin1Char(' ') + m_rest +
                  QStringLiteral(") orvalis_q");

    if (!after.isEmpty()) {
        // The boundary needs exactly one value per term. Otherwise the result is empty, just as
        // when a literal cannot be written.
        if (after.size() != m_terms.size())
            return {};
        // Rows after the boundary in the walking order, key by key from the
        // last: "k1 after v1, or k1 equal and (k2 after v2, or ...)". NULL
        // sits where the engine sorts it, so "after" and "equal" name it.
        QString seek;
        QString bound;
        for (int i = int(m_terms.size()) - 1; i >= 0; --i) {
            const QString k = alias(i);
            const QVariant &v = after.at(i);
            const bool ascending = m_terms.at(i).descending == backward;
            // True when NULL comes before every value in this walking direction: the dialect's own
            // placement for ascending order, and the reverse of it for descending.
            const bool nullsFirst = ascending == dialect.nullsFirst();
            QString equal, past;
            if (v.isNull()) {
                equal = k + QStringLiteral(" IS NULL");
                // With a NULL boundary, the non-NULL values come after it only when NULLs sort
                // first. When NULLs sort last, nothing follows it and past stays empty.
                if (nullsFirst)
                    past = k + QStringLiteral(" IS NOT NULL");
            } else {
                const QString literal = dialect.keyLiteral(v);
                if (literal.isEmpty())
                    return {};
                equal = k + QStringLiteral(" = ") + literal;
                past = k + (ascending ? QStringLiteral(" > ") : QStringLiteral(" < ")) + literal;
                // When NULLs sort last, they follow every value, so "after" includes them. The
                // index bound is added only in the other case, because ">=" would drop those NULL
                // rows.
                if (!nullsFirst)
                    past = QLatin1Char('(') + past + QStringLiteral(" OR ") + k + QStringLiteral(" IS NULL)");
                else if (i == 0) // lets the engine start from the boundary on an index
                    bound = k + (ascending ? QStringLiteral(" >= ") : QStringLiteral(" <= ")) + literal +
                            QStringLiteral(" AND ");
            }
            // Example with two ascending keys, NULLs first and boundary (5, 9): seek starts as
            // "orvalis_k2 > 9" and becomes "(orvalis_k1 > 5 OR (orvalis_k1 = 5 AND orvalis_k2 >
            // 9))", with bound "orvalis_k1 >= 5 AND " in front. An empty past on the last key
            // leaves no row after it, which is why "1 = 0" is used.
            if (seek.isEmpty())
                seek = past.isEmpty() ? QStringLiteral("1 = 0") : past;
            else if (past.isEmpty())
                seek = QLatin1Char('(') + equal + QStringLiteral(" AND ") + seek + QLatin1Char(')');
            else
                seek = QLatin1Char('(') + past + QStringLiteral(" OR (") + equal + QStringLiteral(" AND ") +
                       seek + QStringLiteral("))");
        }
        sql += QStringLiteral(" WHERE ") + bound + seek;
    }
    sql += QStringLiteral(" ORDER BY ") + order;
    // The dialect adds the offset and limit to the ordered statement in its own syntax.
    return dialect.pageSql(sql, offset, limit);
}

} // namespace orvalis
