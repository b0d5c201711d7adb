#include "SqlDialect.h"

#include "DbKind.h"
#include "DbPagingSql.h"

#include <QDate>

#include <cmath>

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
        d.m_names = Names::Backquoted;
        d.m_backslash = true; // the server's default sql_mode
    } else if (kind == DbKindCode::Oracle) {
        d.m_flavor = SqlFlavor::Oracle;
        d.m_names = Names::Oracle;
        d.m_nullsFirst = false;
    } else if (kind == DbKindCode::Postgres) {
        d.m_flavor = SqlFlavor::Postgres;
        d.m_names = Names::DoubleQuotes;
        d.m_dates = Dates::Iso;
        d.m_nullsFirst = false;
    } else if (kind == DbKindCode::Sqlite) {
        d.m_flavor = SqlFlavor::Sqlite;
        // Not double quotes: SQLite reads a double-quoted name that names
        // no column as a text literal, so a misspelt column would give its
        // own name as every row's value instead of an error.
        d.m_names = Names::Backquoted;
        d.m_dates = Dates::Iso;
    } else if (kind == DbKindCode::SqlServer) {
        d.m_flavor = SqlFlavor::SqlServer;
        d.m_escapeBracket = true;
    }
    return d;
}

QString SqlDialect::neutralName(const QString &name)
{
    return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QStringLiteral("]]")) +
           QLatin1Char(']');
}

QString SqlDialect::neutralField(const QString &table, const QString &field)
{
    return neutralName(table) + QLatin1Char('.') + neutralName(field);
}

QString SqlDialect::nameRefusal(const QString &name)
{
    QString shown;
    bool refused = false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            refused = true;
            shown += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    if (!refused)
        return {};
    return QStringLiteral("名前「%1」は制御文字を含むため、SQL に書けません。").arg(shown);
}

qsizetype SqlDialect::readNeutralName(const QString &text, qsizetype at, QString *name)
{
    QString out;
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char(']')) {
            out += text.at(i);
        } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char(']')) {
            out += QLatin1Char(']');
            ++i;
        } else {
            if (name)
                *name = out;
            return i + 1;
        }
    }
    return -1;
}

QStringList SqlDialect::neutralParts(const QString &reference)
{
    QStringList parts;
    QString current;
    bool quoted = false; // the part is a bracketed name: blanks inside it stay
    for (qsizetype i = 0; i < reference.size(); ++i) {
        const QChar c = reference.at(i);
        if (c == QLatin1Char('[')) {
            QString name;
            const qsizetype end = readNeutralName(reference, i, &name);
            if (end > 0) {
                current = quoted ? current + name : current.trimmed() + name;
                quoted = true;
                i = end - 1;
                continue;
            }
        }
        if (c == QLatin1Char('.')) {
            parts.append(quoted ? current : current.trimmed());
            current.clear();
            quoted = false;
            continue;
        }
        if (!(quoted && c.isSpace()))
            current += c;
    }
    parts.append(quoted ? current : current.trimmed());
    return parts;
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

QString SqlDialect::dateTimeLiteral(const QString &dateText) const
{
    if (m_flavor == SqlFlavor::Postgres)
        return QStringLiteral("TIMESTAMP ") + dateLiteral(dateText);
    return dateLiteral(dateText);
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

namespace
{
// A name as written in a statement, without its quotes.
QString unquotedName(const QString &written)
{
    const QString s = written.trimmed();
    if (s.size() < 2)
        return s;
    const QChar open = s.front(), close = s.back();
    if ((open == QLatin1Char('`') && close == open) || (open == QLatin1Char('"') && close == open)) {
        QString inner = s.mid(1, s.size() - 2);
        return inner.replace(QString(2, open), QString(open));
    }
    if (open == QLatin1Char('[') && close == QLatin1Char(']'))
        return s.mid(1, s.size() - 2).replace(QStringLiteral("]]"), QStringLiteral("]"));
    return s;
}
} // namespace

QString SqlDialect::uniqueKeySql(const QString &table) const
{
    const QString name = textLiteral(unquotedName(table));
    switch (m_flavor) {
    case SqlFlavor::Sqlite:
        // Only a table with rowids, and only when no column of its own takes
        // the name.
        return QStringLiteral(
                   "SELECT 'rowid' FROM sqlite_master WHERE type = 'table' AND name = %1 "
                   "COLLATE NOCASE AND sql NOT LIKE '%WITHOUT ROWID%' AND NOT EXISTS "
                   "(SELECT 1 FROM pragma_table_info(%1) WHERE name IN ('rowid', '_rowid_', 'oid'))")
            .arg(name);
    case SqlFlavor::Postgres:
        return QStringLiteral(
                   "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                   "AND a.attnum = ANY(i.indkey) WHERE i.indisprimary AND i.indrelid = "
                   "to_regclass(%1) ORDER BY array_position(i.indkey, a.attnum)")
            .arg(textLiteral(table));
    case SqlFlavor::MySql:
        return QStringLiteral("SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE "
                              "CONSTRAINT_NAME = 'PRIMARY' AND TABLE_SCHEMA = DATABASE() AND TABLE_NAME = %1 "
                              "ORDER BY ORDINAL_POSITION")
            .arg(name);
    default:
        return {};
    }
}

QString SqlDialect::keyLiteral(const QVariant &value) const
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    case QMetaType::QString:
        return textLiteral(value.toString());
    case QMetaType::QDate:
        return value.toDate().isValid() ? textLiteral(value.toDate().toString(Qt::ISODate)) : QString();
    case QMetaType::Double:
        // SQLite stores the double it gave; 17 digits read back the same one.
        // A server's double may stand for a decimal it rounded.
        if (m_flavor == SqlFlavor::Sqlite && std::isfinite(value.toDouble()))
            return QString::number(value.toDouble(), 'g', 17);
        return {};
    default:
        return {};
    }
}

} // namespace orvalis
