#include "query/MdlSql.h"
#include "definition/FieldVocabulary.h"
#include "query/SelKind.h"

#include "db/SqlDialect.h"

#include "query/MdlDate.h"
#include "query/MdlFormat.h"
#include "query/MdlNumber.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace orvalis
{
namespace
{

// One typed date as the statement compares it: the literal, the date text
// inside it (for "contains") and, for a column whose format shows a time on
// an engine that stores dates as text, the day alone when the moment is a
// midnight.
struct DateOperand {
    QString literal;
    QString text;
    QString dayAlone; // quoted 'yyyy-mm-dd', or empty
};

std::optional<DateOperand> dateOperand(const QString &value, const QString &format, const SqlDialect &dialect)
{
    if (value.isEmpty())
        return std::nullopt;
    QString text = value;
    if (const std::optional<QString> day = ExpandDateKeyword(text))
        text = *day;
    const std::optional<QDateTime> dt = ParseDateText(text);
    if (!dt)
        return std::nullopt;
    const bool withTime = format.contains(QLatin1Char(':'));
    DateOperand out;
    if (dialect.isoDates()) {
        out.text = FormatPattern(QVariant(*dt), withTime ? QStringLiteral("yyyy-mm-dd hh:nn:ss")
                                                         : QStringLiteral("yyyy-mm-dd"));
        out.literal = withTime ? dialect.dateTimeLiteral(out.text) : dialect.dateLiteral(out.text);
        if (withTime && dialect.datesAsText() && dt->time() == QTime(0, 0))
            out.dayAlone = dialect.dateLiteral(FormatPattern(QVariant(*dt), QStringLiteral("yyyy-mm-dd")));
        return out;
    }
    out.text = FormatPattern(QVariant(*dt), withTime ? format : QStringLiteral("yyyy/mm/dd"));
    // A format with literal text could put anything between the quotes.
    static const QRegularExpression plain(QStringLiteral("^[0-9/:. -]+$"));
    if (!plain.match(out.text).hasMatch())
        out.text = FormatPattern(QVariant(*dt), QStringLiteral("yyyy/mm/dd hh:nn:ss"));
    out.literal = dialect.dateLiteral(out.text);
    return out;
}

// field <op> date, with a stored day without a time counted as its
// midnight: it sorts just before "yyyy-mm-dd 00:00:00" as text, so only
// >=, <, = and <> against a midnight change. op is a SelKind code 1 to 6.
QString dateComparison(const QString &field, int op, const DateOperand &d)
{
    static const char *const ops[] = {"", ">", ">=", "=", "<=", "<", "<>"};
    if (!d.dayAlone.isEmpty()) {
        switch (op) {
        case SelGreaterEqual:
            return field + QStringLiteral(">=") + d.dayAlone;
        case SelLess:
            return field + QStringLiteral("<") + d.dayAlone;
        case SelEqual:
            return field + QStringLiteral(" IN (") + d.dayAlone + QLatin1Char(',') + d.literal +
                   QLatin1Char(')');
        case SelNotEqual:
            return field + QStringLiteral(" NOT IN (") + d.dayAlone + QLatin1Char(',') + d.literal +
                   QLatin1Char(')');
        default:
            break;
        }
    }
    return field + QLatin1String(ops[op]) + d.literal;
}

// A value of a type the builder does not convert: a plain number or a truth
// value goes in as it is, anything else only as a quoted text literal.
QString otherValue(const QString &value, const SqlDialect &dialect)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$|^(?i:TRUE|FALSE)$"));
    if (value.isEmpty() || plain.match(value).hasMatch())
        return value;
    return dialect.textLiteral(value);
}

// Inside-literal flags for each character of a statement.
QList<bool> literalMask(const QString &sql, const SqlDialect &dialect)
{
    const bool backslash = dialect.backslashEscapes();
    QList<bool> mask(sql.size(), false);
    bool inside = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!inside) {
            if (c == QLatin1Char('\'')) {
                inside = true;
                mask[i] = true;
            }
            continue;
        }
        mask[i] = true;
        if (backslash && c == QLatin1Char('\\') && i + 1 < sql.size()) {
            mask[++i] = true;
        } else if (c == QLatin1Char('\'')) {
            if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\''))
                mask[++i] = true;
            else
                inside = false;
        }
    }
    return mask;
}

qsizetype indexOutside(const QString &sql, const QList<bool> &mask, const QString &what, qsizetype from = 0)
{
    for (qsizetype at = sql.indexOf(what, from); at >= 0; at = sql.indexOf(what, at + 1)) {
        bool clear = true;
        for (qsizetype k = at; k < at + what.size() && clear; ++k)
            clear = !mask.at(k);
        if (clear)
            return at;
    }
    return -1;
}

// Applies a character rewrite to the text outside literals.
template <typename F> QString mapOutside(const QString &sql, const SqlDialect &dialect, F rewrite)
{
    const QList<bool> mask = literalMask(sql, dialect);
    QString out;
    out.reserve(sql.size() + 16);
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (mask.at(i))
            out += sql.at(i);
        else
            out += rewrite(sql, i);
    }
    return out;
}

// Every occurrence of what outside literals replaced, from position from on.
QString replaceOutside(const QString &sql, const SqlDialect &dialect, const QString &what,
                       const QString &with, qsizetype from = 0)
{
    const QList<bool> mask = literalMask(sql, dialect);
    QString out = sql.left(from);
    qsizetype pos = from;
    for (qsizetype at = indexOutside(sql, mask, what, from); at >= 0;
         at = indexOutside(sql, mask, what, pos)) {
        out += QStringView(sql).mid(pos, at - pos);
        out += with;
        pos = at + what.size();
    }
    out += QStringView(sql).mid(pos);
    return out;
}

// Characters that end a bare name in a statement.
bool endsName(QChar c)
{
    return c.isSpace() || QStringView(u",()=<>+-*/|&;!").contains(c);
}

// Index just past the literal that opens at `at`.
qsizetype literalEnd(const QString &sql, qsizetype at, bool backslash)
{
    for (qsizetype i = at + 1; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (backslash && c == QLatin1Char('\\'))
            ++i;
        else if (c == QLatin1Char('\'')) {
            if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\''))
                ++i;
            else
                return i + 1;
        }
    }
    return sql.size();
}

// Each neutral name ([name], "]" doubled inside) outside literals and
// quoted names written by `quote`; the rest of the statement as it is.
template <typename F> QString quoteNeutralNames(const QString &sql, const SqlDialect &dialect, F quote)
{
    QString out;
    out.reserve(sql.size() + 16);
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        qsizetype end = -1;
        if (c == QLatin1Char('\'')) {
            end = literalEnd(sql, i, dialect.backslashEscapes());
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // A name the statement's author quoted for the engine.
            end = sql.size();
            for (qsizetype k = i + 1; k < sql.size(); ++k) {
                if (sql.at(k) != c)
                    continue;
                if (k + 1 < sql.size() && sql.at(k + 1) == c) {
                    ++k;
                    continue;
                }
                end = k + 1;
                break;
            }
        } else if (c == QLatin1Char('[')) {
            QString name;
            end = SqlDialect::readNeutralName(sql, i, &name);
            if (end < 0) {
                // The engine refuses the open bracket; nothing after it
                // becomes a name.
                out += QStringView(sql).mid(i);
                break;
            }
            out += quote(name);
            i = end - 1;
            continue;
        }
        if (end < 0) {
            out += c;
            continue;
        }
        out += QStringView(sql).mid(i, end - i);
        i = end - 1;
    }
    return out;
}

// True when the text before `at` ends with the word FROM or JOIN and blanks.
bool afterFromOrJoin(const QString &sql, qsizetype at)
{
    qsizetype j = at;
    while (j > 0 && sql.at(j - 1) == QLatin1Char(' '))
        --j;
    if (j == at || j < 4)
        return false;
    const QStringView word = QStringView(sql).mid(j - 4, 4);
    if (word.compare(u"FROM", Qt::CaseInsensitive) != 0 && word.compare(u"JOIN", Qt::CaseInsensitive) != 0)
        return false;
    return j == 4 || endsName(sql.at(j - 5));
}

// End of an unquoted table name that starts at `at` in a FROM or JOIN part:
// the next clause word, alias, join, list separator or quote.
qsizetype fromNameEnd(const QString &sql, qsizetype at)
{
    qsizetype end = sql.size();
    for (const char16_t *stop :
         {u" WHERE ", u" GROUP BY ", u" HAVING ", u" ORDER BY ", u" INNER JOIN ", u" LEFT ", u" RIGHT ",
          u" CROSS JOIN ", u" JOIN ", u" ON ", u" AS ", u" UNION "}) {
        const qsizetype found = sql.indexOf(QStringView(stop), at, Qt::CaseInsensitive);
        if (found >= 0 && found < end)
            end = found;
    }
    for (qsizetype i = at; i < end; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char(',') || c == QLatin1Char('(') || c == QLatin1Char(')') ||
            c == QLatin1Char('\'') || c == QLatin1Char('[') || c == QLatin1Char('`'))
            return i;
    }
    return end;
}

// Writes every name of the statement in backticks: bracketed and backticked
// names whole, the table before ".[" and the tables of FROM and JOIN parts.
// Known names are matched first, so a table holding blanks, dots or quotes
// stays one name. Unquoted tables of FROM parts are added to `learned`.
QString backtickNames(const QString &sql, const SqlDialect &dialect, const QStringList &known,
                      QStringList *learned)
{
    QString out;
    out.reserve(sql.size() + 32);
    qsizetype wordStart = -1; // start in `out` of the bare word being copied
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // Known names first: one may begin with a quote or a bracket.
        if (i == 0 || endsName(sql.at(i - 1))) {
            const bool fromPart = afterFromOrJoin(sql, i);
            const QString *match = nullptr;
            for (const QString &name : known) {
                if (!QStringView(sql).mid(i).startsWith(name))
                    continue;
                const qsizetype k = i + name.size();
                const bool qualifies =
                    k + 1 < sql.size() && sql.at(k) == QLatin1Char('.') &&
                    (sql.at(k + 1) == QLatin1Char('[') || sql.at(k + 1) == QLatin1Char('`'));
                if (qualifies || (fromPart && (k == sql.size() || endsName(sql.at(k))))) {
                    match = &name;
                    break;
                }
            }
            if (match) {
                out += BacktickName(*match);
                i += match->size() - 1;
                wordStart = -1;
                continue;
            }
            if (fromPart && !endsName(c)) {
                const QString name = sql.mid(i, fromNameEnd(sql, i) - i).trimmed();
                if (!name.isEmpty()) {
                    if (learned)
                        learned->append(name);
                    out += BacktickName(name);
                    i += name.size() - 1;
                    wordStart = -1;
                    continue;
                }
            }
        }
        if (c == QLatin1Char('\'')) {
            const qsizetype end = literalEnd(sql, i, dialect.backslashEscapes());
            out += QStringView(sql).mid(i, end - i);
            i = end - 1;
            wordStart = -1;
            continue;
        }
        if (c == QLatin1Char('[') || c == QLatin1Char('`')) {
            QString name;
            qsizetype k = i + 1;
            bool closed = false;
            if (c == QLatin1Char('[')) {
                const qsizetype end = SqlDialect::readNeutralName(sql, i, &name);
                closed = end >= 0;
                k = closed ? end - 1 : sql.size();
            } else {
                for (; k < sql.size(); ++k) {
                    if (sql.at(k) != QLatin1Char('`')) {
                        name += sql.at(k);
                    } else if (k + 1 < sql.size() && sql.at(k + 1) == QLatin1Char('`')) {
                        name += QLatin1Char('`');
                        ++k;
                    } else {
                        closed = true;
                        break;
                    }
                }
                // An older form kept the field's brackets inside the quotes.
                if (name.size() >= 2 && name.front() == QLatin1Char('[') && name.back() == QLatin1Char(']'))
                    name = name.mid(1, name.size() - 2);
            }
            if (!closed) {
                // SQLite refuses the open quote; nothing after it becomes a name.
                out += QStringView(sql).mid(i);
                break;
            }
            out += BacktickName(name);
            i = k;
            wordStart = -1;
            continue;
        }
        if (c == QLatin1Char('.') && wordStart >= 0 && i + 1 < sql.size() &&
            (sql.at(i + 1) == QLatin1Char('[') || sql.at(i + 1) == QLatin1Char('`'))) {
            // A table or alias without blanks that no FROM part names.
            const QString word = out.mid(wordStart);
            out.truncate(wordStart);
            out += BacktickName(word);
            wordStart = -1;
        }
        if (endsName(c))
            wordStart = -1;
        else if (wordStart < 0 && c != QLatin1Char('.'))
            wordStart = out.size();
        out += c;
    }
    return out;
}

QString convertLoaded(const QString &sql, const SqlDialect &dialect)
{
    // The longest first, so that "Sales 2024" wins over "Sales".
    const auto longestFirst = [](QStringList &names) {
        names.removeDuplicates();
        std::stable_sort(names.begin(), names.end(),
                         [](const QString &a, const QString &b) { return a.size() > b.size(); });
    };
    // The select list comes before the FROM part that names its tables: a
    // first pass learns them.
    QStringList known = dialect.tableNames();
    longestFirst(known);
    QStringList learned;
    backtickNames(sql, dialect, known, &learned);
    known += learned;
    longestFirst(known);
    return backtickNames(sql, dialect, known, nullptr);
}

QString convertCsv(const QString &sql, const SqlDialect &dialect)
{
    const QList<bool> mask = literalMask(sql, dialect);
    const qsizetype from = indexOutside(sql, mask, QStringLiteral(" FROM "));
    if (from < 0)
        return sql;
    const qsizetype start = from + 6;
    qsizetype end = indexOutside(sql, mask, QStringLiteral(" WHERE "), start);
    if (end < 0)
        end = indexOutside(sql, mask, QStringLiteral(" GROUP BY "), start);
    if (end < 0)
        end = indexOutside(sql, mask, QStringLiteral(" ORDER BY "), start);
    if (end < 0)
        end = sql.size();
    const QString name = sql.mid(start, end - start);
    if (name.isEmpty())
        return sql;
    // The table's columns may be written with the table bare or bracketed.
    const QStringList parts = SqlDialect::neutralParts(name);
    QString out = replaceOutside(sql, dialect, name + QLatin1Char('.'), QString());
    if (parts.size() == 1) {
        for (const QString &other : {parts.constFirst(), SqlDialect::neutralName(parts.constFirst())})
            if (other != name)
                out = replaceOutside(out, dialect, other + QLatin1Char('.'), QString());
    }
    return out;
}

QString convertPostgres(const QString &sql, const SqlDialect &dialect)
{
    return quoteNeutralNames(sql, dialect, [](const QString &name) {
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    });
}

} // namespace

QString BacktickName(const QString &name)
{
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QStringLiteral("``")) +
           QLatin1Char('`');
}

bool IsExcelKind(const QString &dbKind)
{
    return dbKind.contains(QStringLiteral("EXCEL"));
}

bool IsCsvKind(const QString &dbKind)
{
    return dbKind.contains(QStringLiteral("CSV"));
}

QString SqlTextLiteral(const QString &value, const SqlDialect &dialect)
{
    return dialect.textLiteral(value);
}

QString SqlTextLiteral(const QString &value, const QString &dbKind)
{
    return SqlTextLiteral(value, SqlDialect::forKind(dbKind));
}

QString MakeCondSql(const QString &fieldRef, int selKind, const QString &fldType, const QString &format,
                    const QString &value1, const QString &value2, const SqlDialect &dialect)
{
    QString field = fieldRef;
    // The table of the neutral form ends at its closing bracket; a bare one
    // at the first ".[" unless a known table holds one itself.
    QString table;
    qsizetype split = -1;
    if (fieldRef.startsWith(QLatin1Char('['))) {
        const qsizetype end = SqlDialect::readNeutralName(fieldRef, 0, &table);
        if (end > 0 && QStringView(fieldRef).mid(end).startsWith(u".["))
            split = end;
    } else {
        split = fieldRef.indexOf(QStringLiteral(".["));
        for (const QString &known : dialect.tableNames())
            if (known.size() > split && fieldRef.startsWith(known + QStringLiteral(".[")))
                split = known.size();
        table = fieldRef.left(split);
    }
    if (dialect.names() == SqlDialect::Names::Backticks && split > 0 && fieldRef.endsWith(QLatin1Char(']'))) {
        // Quoted here, where the table and the field are still known apart.
        QString name;
        if (SqlDialect::readNeutralName(fieldRef, split + 1, &name) == fieldRef.size())
            field = BacktickName(table) + QLatin1Char('.') + BacktickName(name);
    }

    const FieldType type = fieldTypeOf(fldType);
    if (type == FieldType::Date) {
        const std::optional<DateOperand> a = dateOperand(value1, format, dialect);
        if (selKind >= SelGreater && selKind <= SelNotEqual)
            return a ? QLatin1Char('(') + dateComparison(field, selKind, *a) + QLatin1Char(')') : QString();
        if (selKind == SelContains) {
            // "Contains" keeps its wildcards on a date: the date as the
            // statement writes it inside '%...%'. PostgreSQL compares only
            // text with LIKE.
            if (!a)
                return QString();
            const QString operandRef = dialect.flavor() == SqlFlavor::Postgres
                                           ? QStringLiteral("CAST(") + field + QStringLiteral(" AS TEXT)")
                                           : field;
            return QLatin1Char('(') + operandRef + QStringLiteral(" LIKE ") +
                   dialect.containsPattern(a->text) + QLatin1Char(')');
        }
        if (selKind == SelRange) {
            const std::optional<DateOperand> b = dateOperand(value2, format, dialect);
            if (a && b)
                return QLatin1Char('(') + dateComparison(field, SelGreaterEqual, *a) +
                       QStringLiteral(" AND ") + dateComparison(field, SelLessEqual, *b) + QLatin1Char(')');
            if (a)
                return QLatin1Char('(') + dateComparison(field, SelGreaterEqual, *a) + QLatin1Char(')');
            if (b)
                return QLatin1Char('(') + dateComparison(field, SelLessEqual, *b) + QLatin1Char(')');
        }
        return QString();
    }

    // Each value becomes a complete SQL operand (quotes included) or empty.
    auto operand = [&](const QString &value) -> QString {
        if (type == FieldType::String)
            return value.isEmpty() ? QString() : dialect.textLiteral(value);
        if (isNumericType(type))
            return value.isEmpty() ? QString() : ValCur(value).toString();
        return otherValue(value, dialect);
    };

    const QString a = operand(value1);
    if (selKind >= SelGreater && selKind <= SelNotEqual) {
        static const char *const ops[] = {"", ">", ">=", "=", "<=", "<", "<>"};
        if (a.isEmpty())
            return QString();
        return QLatin1Char('(') + field + QLatin1String(ops[selKind]) + a + QLatin1Char(')');
    }
    if (selKind == SelContains) {
        if (value1.isEmpty() || a.isEmpty())
            return QString();
        if (type != FieldType::String) {
            // "Contains" keeps its wildcards on any type: a number as plain
            // decimal inside '%...%'. PostgreSQL compares only text with LIKE.
            QString body = a;
            if (body.size() >= 2 && body.front() == QLatin1Char('\''))
                body = value1;
            const QString operandRef = dialect.flavor() == SqlFlavor::Postgres
                                           ? QStringLiteral("CAST(") + field + QStringLiteral(" AS TEXT)")
                                           : field;
            return QLatin1Char('(') + operandRef + QStringLiteral(" LIKE ") + dialect.containsPattern(body) +
                   QLatin1Char(')');
        }
        return QLatin1Char('(') + field + QStringLiteral(" LIKE ") + dialect.containsPattern(value1) +
               QLatin1Char(')');
    }
    if (selKind == SelRange) {
        const QString b = operand(value2);
        if (!a.isEmpty() && !b.isEmpty())
            return QLatin1Char('(') + field + QStringLiteral(">=") + a + QStringLiteral(" AND ") + field +
                   QStringLiteral("<=") + b + QLatin1Char(')');
        if (!a.isEmpty())
            return QLatin1Char('(') + field + QStringLiteral(">=") + a + QLatin1Char(')');
        if (!b.isEmpty())
            return QLatin1Char('(') + field + QStringLiteral("<=") + b + QLatin1Char(')');
    }
    return QString();
}

QString MakeCondSql(const QString &fieldRef, int selKind, const QString &fldType, const QString &format,
                    const QString &value1, const QString &value2, const QString &dbKind)
{
    return MakeCondSql(fieldRef, selKind, fldType, format, value1, value2, SqlDialect::forKind(dbKind));
}

QString ConvertSqlForDb(const QString &sql, const SqlDialect &dialect)
{
    switch (dialect.names()) {
    case SqlDialect::Names::Oracle: {
        // Owner and table are stored as owner "|" table.
        QString out = mapOutside(sql, dialect, [](const QString &s, qsizetype i) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('|'))
                return QStringLiteral(".");
            return c == QLatin1Char('[') || c == QLatin1Char(']') ? QString() : QString(c);
        });
        const qsizetype join = indexOutside(out, literalMask(out, dialect), QStringLiteral(" JOIN "), 1);
        if (join >= 1)
            out = replaceOutside(out, dialect, QStringLiteral(" AS "), QStringLiteral(" "), join);
        return out;
    }
    case SqlDialect::Names::Backquoted:
        return quoteNeutralNames(sql, dialect, BacktickName);
    case SqlDialect::Names::Backticks:
        return convertLoaded(sql, dialect);
    case SqlDialect::Names::NoTablePrefix:
        return convertCsv(sql, dialect);
    case SqlDialect::Names::DoubleQuotes:
        return convertPostgres(sql, dialect);
    case SqlDialect::Names::Brackets:
        break;
    }
    return sql;
}

QString ConvertSqlForDb(const QString &sql, const QString &dbKind)
{
    return ConvertSqlForDb(sql, SqlDialect::forKind(dbKind));
}

} // namespace orvalis
