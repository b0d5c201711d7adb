#include "SqlDialect.h"

#include "DbKind.h"
#include "DbPagingSql.h"

namespace orvalis
{

SqlDialect SqlDialect::forKind(const QString &kind)
{
    SqlDialect d;
    d.m_kind = kind;
    if (kind == DbKindCode::Jet || kind == DbKindCode::OdbcJet) {
        d.m_dates = Dates::Hash;
        d.m_like = Like::Brackets;
    } else if (kind.contains(QLatin1String("EXCEL"))) {
        d.m_names = Names::Backticks;
        d.m_like = Like::Brackets;
    } else if (kind.contains(QLatin1String("CSV"))) {
        d.m_names = Names::NoTablePrefix;
        d.m_like = Like::Brackets;
    } else if (kind == DbKindCode::MySql) {
        d.m_flavor = SqlFlavor::MySql;
        d.m_names = Names::NoBrackets;
        d.m_backslash = true; // the server's default sql_mode
    } else if (kind == DbKindCode::Oracle) {
        d.m_flavor = SqlFlavor::Oracle;
        d.m_names = Names::Oracle;
    } else if (kind == DbKindCode::Postgres) {
        d.m_flavor = SqlFlavor::Postgres;
        d.m_names = Names::DoubleQuotes;
        d.m_dates = Dates::Iso;
    } else if (kind == DbKindCode::Sqlite) {
        d.m_flavor = SqlFlavor::Sqlite;
        d.m_dates = Dates::Iso;
    } else if (kind == DbKindCode::SqlServer) {
        d.m_flavor = SqlFlavor::SqlServer;
        d.m_escapeBracket = true;
    }
    return d;
}

SqlDialect SqlDialect::loadedIntoSqlite(const QStringList &tables)
{
    SqlDialect d = forKind(DbKindCode::Sqlite);
    // Whatever kind is shown (an .xlsm, a CSV folder), SQLite reads
    // backticks as name quotes.
    d.m_names = Names::Backticks;
    d.m_tables = tables;
    return d;
}

SqlDialect SqlDialect::withBackslashEscapes(bool on) const
{
    SqlDialect d = *this;
    d.m_backslash = on;
    return d;
}

QString SqlDialect::textLiteral(const QString &value) const
{
    QString body = value;
    if (m_backslash)
        body.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    body.replace(QLatin1Char('\''), QStringLiteral("''"));
    // PostgreSQL reads E'...' with backslash escapes whatever its setting and
    // does not warn about them there.
    if (m_backslash && m_flavor == SqlFlavor::Postgres)
        return QStringLiteral("E'") + body + QLatin1Char('\'');
    return QLatin1Char('\'') + body + QLatin1Char('\'');
}

QString SqlDialect::dateLiteral(const QString &dateText) const
{
    const QChar quote = m_dates == Dates::Hash ? QLatin1Char('#') : QLatin1Char('\'');
    return quote + dateText + quote;
}

QString SqlDialect::containsPattern(const QString &value) const
{
    QString pattern;
    if (m_like == Like::Brackets) {
        // The desktop engine has no ESCAPE clause; a bracket makes a
        // character literal.
        for (const QChar c : value) {
            if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
                pattern += QLatin1Char('[') + c + QLatin1Char(']');
            else
                pattern += c;
        }
        return textLiteral(QLatin1Char('%') + pattern + QLatin1Char('%'));
    }
    // "!" is an ordinary character in every engine's literals. PostgreSQL
    // and MySQL read a backslash in a pattern as their default escape, so a
    // pattern holding one names its escape character too.
    const QChar escape = QLatin1Char('!');
    bool clause = false;
    for (const QChar c : value) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == escape ||
            (m_escapeBracket && c == QLatin1Char('['))) {
            pattern += escape;
            clause = true;
        } else if (c == QLatin1Char('\\')) {
            clause = true;
        }
        pattern += c;
    }
    QString out = textLiteral(QLatin1Char('%') + pattern + QLatin1Char('%'));
    if (clause)
        out += QStringLiteral(" ESCAPE '!'");
    return out;
}

QString SqlDialect::quoteName(const QString &name) const
{
    return quoteSqlName(m_flavor, name);
}

QString SqlDialect::pageSql(const QString &sql, qint64 offset, qint64 limit) const
{
    return orvalis::pageSql(m_flavor, sql, offset, limit);
}

} // namespace orvalis
