/*
 * Runs a lookup definition's statement through a paged record set on the given connection, keeping
 * the shown page's rows, its number and the last error. The statement is built once in the
 * constructor, so each run() only appends its own extra condition to the same base. run() must
 * come before any page move, since readPage refuses while no record set exists. SilentLookup
 * chains definition loading, binding check, an equality condition and one run to return a row's
 * values without a window.
 */
#include "lookup/LookupPager.h"

#include "db/DbConnection.h"

namespace orvalis
{

LookupPager::LookupPager(DbConnection &connection, const ClsDatAnz &def)
    : m_connection(connection), m_statement(BuildLookupStatement(def, connection.dialect()))
{
}

bool LookupPager::run(const QString &extra)
{
    // Everything is cleared first, so a failed run leaves no rows, page 0 and pageCount() 0, and
    // the window's page buttons go off.
    m_rows.clear();
    m_page = 0;
    m_set.reset();
    m_error = {};
    if (!m_connection.isOpen()) {
        m_error = DbError::noConnection();
        return false;
    }
    m_set = std::make_unique<DbPagedRecordSet>(m_connection.database(), m_connection.dialect(),
                                               m_connection.secret());
    m_set->setRowLimit(kLookupMaxRecs);
    // Page 1 before the count: a search with few matches is then one pass
    // over the table, not two.
    QList<DbRow> rows;
    if (!m_set->openFirstPage(m_statement.sql(extra), kLookupRecsPerPage, rows)) {
        m_error = m_set->error();
        m_set.reset();
        return false;
    }
    // With no matching row the page stays 0, which callers read as nothing open.
    if (!rows.isEmpty()) {
        m_rows = rows;
        m_page = 1;
    }
    return true;
}

bool LookupPager::readPage(int page)
{
    // Bounds come from pageCount(): previous() on page 1 asks for page 0 and is refused, leaving
    // the shown rows and page as they were.
    if (!m_set || page < 1 || page > pageCount())
        return false;
    QList<DbRow> rows;
    if (!m_set->readPage(page, rows)) {
        m_error = m_set->error();
        return false;
    }
    m_rows = rows;
    m_page = page;
    return true;
}

int LookupPager::pageCount() const
{
    return m_set ? m_set->pageCount() : 0;
}

qint64 LookupPager::total() const
{
    return m_set ? m_set->recordCount() : 0;
}

bool LookupPager::cut() const
{
    return m_set && m_set->cut();
}

std::optional<LookupChoice> SilentLookup(DbConnection &connection, const LookupBinding &binding,
                                         const QString &value, QString *error)
{
    ClsDatAnz def;
    QString why;
    if (!LoadLookupDefinition(binding.file, def, &why)) {
        if (error)
            *error = QStringLiteral("レポート定義ファイルが見つかりません。\n") +
                     LookupDefinitionPath(binding.file);
        return std::nullopt;
    }
    const QString problem = LookupBindingProblem(def, binding);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    const int rtn = LookupColumnIndex(def, binding.rtnTbl, binding.rtnFld);
    // Operator code 3 is "＝" in LookupOperatorText, so the typed value must equal the return
    // column exactly.
    const QString cond = LookupCondition(def, rtn, 3, value, connection.dialect());
    if (cond.isEmpty())
        return std::nullopt; // a value the column cannot hold matches no row
    LookupPager pager(connection, def);
    if (!pager.run(cond)) {
        if (error)
            *error = pager.error().description;
        return std::nullopt;
    }
    if (pager.rows().isEmpty())
        return std::nullopt;
    // Only the first row of page 1 is used, so the definition's sort order decides which row wins
    // among duplicates.
    return LookupChoose(def, binding, pager.rows().first(), error);
}

} // namespace orvalis
