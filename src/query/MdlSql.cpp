#include "query/MdlSql.h"

#include "query/MdlDate.h"
#include "query/MdlFormat.h"
#include "query/MdlNumber.h"

#include <QList>
#include <QRegularExpression>

namespace orvalis
{
namespace
{

const QString kMysql = QStringLiteral("MYSQL");
const QString kOracle = QStringLiteral("ORACLE");
const QString kPostgres = QStringLiteral("POSTGRES");
const QString kSqlite = QStringLiteral("SQLITE");
const QString kSqlServer = QStringLiteral("SQLSERVER");

bool isNumberType(const QString &type)
{
    return type == QStringLiteral("NUMBER") || type == QStringLiteral("INTEGER") ||
           type == QStringLiteral("DOUBLE") || type == QStringLiteral("CURRENCY");
}

bool isJetEngine(const QString &dbKind)
{
    return dbKind.contains(QStringLiteral("JET")) || IsExcelKind(dbKind) || IsCsvKind(dbKind);
}

// Date literal of one value, or empty text when the value is no date.
QString dateValue(const QString &value, const QString &format, const QString &dbKind)
{
    if (value.isEmpty())
        return QString();
    QString text = value;
    if (const std::optional<QString> day = ExpandDateKeyword(text))
        text = *day;
    const std::optional<QDateTime> dt = ParseDateText(text);
    if (!dt)
        return QString();
    const bool isoDates = dbKind == kSqlite || dbKind == kPostgres;
    const bool withTime = format.contains(QLatin1Char(':'));
    QString pattern = withTime ? format : QStringLiteral("yyyy/mm/dd");
    if (isoDates)
        pattern.replace(QLatin1Char('/'), QLatin1Char('-'));
    QString out = FormatPattern(QVariant(*dt), pattern);
    // A format with literal text could put anything between the quotes.
    static const QRegularExpression plain(QStringLiteral("^[0-9/:. -]+$"));
    if (!plain.match(out).hasMatch()) {
        out = FormatPattern(QVariant(*dt), isoDates ? QStringLiteral("yyyy-mm-dd hh:nn:ss")
                                                    : QStringLiteral("yyyy/mm/dd hh:nn:ss"));
    }
    return out;
}

// A value of a type the builder does not convert: a plain number or a truth
// value goes in as it is, anything else only as a quoted text literal.
QString otherValue(const QString &value, const QString &dbKind)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$|^(?i:TRUE|FALSE)$"));
    if (value.isEmpty() || plain.match(value).hasMatch())
        return value;
    return SqlTextLiteral(value, dbKind);
}

// The typed text as the pattern of LIKE '%...%' with its wildcards escaped;
// the ESCAPE clause the dialect needs, or empty text when nothing needed it.
QString likeBody(const QString &value, const QString &dbKind, QString &escapeClause)
{
    escapeClause.clear();
    QString pattern;
    if (isJetEngine(dbKind)) {
        // The desktop engine has no ESCAPE clause; a bracket makes a
        // character literal.
        for (const QChar c : value) {
            if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
                pattern += QLatin1Char('[') + c + QLatin1Char(']');
            else
                pattern += c;
        }
        return pattern;
    }
    // Backslash is the default escape of these two; others get "!".
    const bool backslash = dbKind == kMysql || dbKind == kPostgres;
    const QChar escape = backslash ? QLatin1Char('\\') : QLatin1Char('!');
    QString special = QStringLiteral("%_") + escape;
    if (dbKind == kSqlServer)
        special += QLatin1Char('[');
    bool escaped = false;
    for (const QChar c : value) {
        if (special.contains(c)) {
            pattern += escape;
            escaped = true;
        }
        pattern += c;
    }
    if (escaped)
        escapeClause = QStringLiteral(" ESCAPE ") + SqlTextLiteral(QString(escape), dbKind);
    return pattern;
}

// Inside-literal flags for each character of a statement.
QList<bool> literalMask(const QString &sql, const QString &dbKind)
{
    const bool backslash = dbKind == kMysql;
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
template <typename F> QString mapOutside(const QString &sql, const QString &dbKind, F rewrite)
{
    const QList<bool> mask = literalMask(sql, dbKind);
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

QString removeBrackets(const QString &sql, const QString &dbKind)
{
    return mapOutside(sql, dbKind, [](const QString &s, qsizetype i) {
        const QChar c = s.at(i);
        return c == QLatin1Char('[') || c == QLatin1Char(']') ? QString() : QString(c);
    });
}

// Every occurrence of what outside literals replaced, from position from on.
QString replaceOutside(const QString &sql, const QString &dbKind, const QString &what, const QString &with,
                       qsizetype from = 0)
{
    const QList<bool> mask = literalMask(sql, dbKind);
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

QString excelChars(const QString &text, const QList<bool> &mask, qsizetype offset, bool fromPart)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (mask.at(offset + i)) {
            out += c;
        } else if (c == QLatin1Char(' ')) {
            const bool beforeParen = i + 1 < text.size() && text.at(i + 1) == QLatin1Char('(');
            out += beforeParen && !fromPart ? QStringLiteral(" ") : QStringLiteral(" `");
        } else if (c == QLatin1Char('[') || c == QLatin1Char(']')) {
            out += QLatin1Char('`');
        } else if (c == QLatin1Char('.')) {
            out += QStringLiteral("`.");
        } else if (c == QLatin1Char(',')) {
            out += QStringLiteral(",`");
        } else if (c == QLatin1Char('$')) {
            out += fromPart ? QStringLiteral("$`") : QStringLiteral("$");
        } else {
            out += c;
        }
    }
    return out;
}

QString convertExcel(const QString &sql, const QString &dbKind)
{
    const QList<bool> mask = literalMask(sql, dbKind);
    const qsizetype from = indexOutside(sql, mask, QStringLiteral(" FROM "));
    QString result = sql;
    if (from >= 0) {
        const QString head = sql.left(from);
        qsizetype tailEnd = sql.size();
        bool sheet = false;
        const qsizetype dollar = indexOutside(sql, mask, QStringLiteral("$"), from);
        if (dollar >= 0) {
            tailEnd = dollar + 1;
            sheet = true;
        } else {
            // A named range: the FROM part ends where the next clause begins.
            for (const QString &clause :
                 {QStringLiteral(" WHERE "), QStringLiteral(" GROUP BY "), QStringLiteral(" ORDER BY ")}) {
                const qsizetype at = indexOutside(sql, mask, clause, from + 1);
                if (at >= 0 && at < tailEnd)
                    tailEnd = at;
            }
        }
        const QString tail = sql.mid(from, tailEnd - from);
        QString tailOut = QStringLiteral(" FROM") + excelChars(tail.mid(5), mask, from + 5, true);
        if (!sheet)
            tailOut += QLatin1Char('`');
        result = excelChars(head, mask, 0, false) + tailOut + sql.mid(tailEnd);
    }
    return removeBrackets(result, dbKind);
}

QString convertCsv(const QString &sql, const QString &dbKind)
{
    const QList<bool> mask = literalMask(sql, dbKind);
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
    return replaceOutside(sql, dbKind, name + QLatin1Char('.'), QString());
}

QString convertPostgres(const QString &sql, const QString &dbKind)
{
    const QList<bool> mask = literalMask(sql, dbKind);
    QString out;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!mask.at(i) && c == QLatin1Char('[')) {
            const qsizetype close = sql.indexOf(QLatin1Char(']'), i + 1);
            bool clear = close > i;
            for (qsizetype k = i + 1; clear && k <= close; ++k)
                clear = !mask.at(k);
            if (clear) {
                QString name = sql.mid(i + 1, close - i - 1);
                name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                out += QLatin1Char('"') + name + QLatin1Char('"');
                i = close;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

bool IsExcelKind(const QString &dbKind)
{
    return dbKind.contains(QStringLiteral("EXCEL"));
}

bool IsCsvKind(const QString &dbKind)
{
    return dbKind.contains(QStringLiteral("CSV"));
}

QString SqlTextLiteral(const QString &value, const QString &dbKind)
{
    QString body = value;
    if (dbKind == kMysql)
        body.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    body.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + body + QLatin1Char('\'');
}

QString MakeCondSql(const QString &fieldRef, int selKind, const QString &fldType, const QString &format,
                    const QString &value1, const QString &value2, const QString &dbKind)
{
    QString field = fieldRef;
    if (IsExcelKind(dbKind))
        field = QLatin1Char('`') + field.replace(QLatin1Char('.'), QStringLiteral("`.`")) + QLatin1Char('`');

    // Each value becomes a complete SQL operand (quotes included) or empty.
    auto operand = [&](const QString &value) -> QString {
        if (fldType == QStringLiteral("DATE")) {
            const QString day = dateValue(value, format, dbKind);
            if (day.isEmpty())
                return QString();
            const QString quote = dbKind == QStringLiteral("JET") || dbKind == QStringLiteral("ODBC-JET")
                                      ? QStringLiteral("#")
                                      : QStringLiteral("'");
            return quote + day + quote;
        }
        if (fldType == QStringLiteral("STRING"))
            return value.isEmpty() ? QString() : SqlTextLiteral(value, dbKind);
        if (isNumberType(fldType))
            return value.isEmpty() ? QString() : ValCur(value).toString();
        return otherValue(value, dbKind);
    };

    const QString a = operand(value1);
    if (selKind >= 1 && selKind <= 6) {
        static const char *const ops[] = {"", ">", ">=", "=", "<=", "<", "<>"};
        if (a.isEmpty())
            return QString();
        return QLatin1Char('(') + field + QLatin1String(ops[selKind]) + a + QLatin1Char(')');
    }
    if (selKind == 7) {
        if (value1.isEmpty() || a.isEmpty())
            return QString();
        if (fldType != QStringLiteral("STRING")) {
            // "Contains" keeps its wildcards on any type: the prepared value
            // (a number as plain decimal, a date as the statement writes it)
            // inside '%...%'. PostgreSQL compares only text with LIKE.
            QString body = a;
            if (body.size() >= 2 && (body.front() == QLatin1Char('\'') || body.front() == QLatin1Char('#')))
                body = fldType == QStringLiteral("DATE") ? body.mid(1, body.size() - 2) : value1;
            QString escapeClause;
            const QString pattern = likeBody(body, dbKind, escapeClause);
            const QString operandRef =
                dbKind == kPostgres ? QStringLiteral("CAST(") + field + QStringLiteral(" AS TEXT)") : field;
            return QLatin1Char('(') + operandRef + QStringLiteral(" LIKE ") +
                   SqlTextLiteral(QLatin1Char('%') + pattern + QLatin1Char('%'), dbKind) + escapeClause +
                   QLatin1Char(')');
        }
        QString escapeClause;
        const QString pattern = likeBody(value1, dbKind, escapeClause);
        return QLatin1Char('(') + field + QStringLiteral(" LIKE ") +
               SqlTextLiteral(QLatin1Char('%') + pattern + QLatin1Char('%'), dbKind) + escapeClause +
               QLatin1Char(')');
    }
    if (selKind == 0) {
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

QString ConvertSqlForDb(const QString &sql, const QString &dbKind)
{
    if (dbKind == kOracle) {
        // Owner and table are stored as owner "|" table.
        QString out = mapOutside(sql, dbKind, [](const QString &s, qsizetype i) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('|'))
                return QStringLiteral(".");
            return c == QLatin1Char('[') || c == QLatin1Char(']') ? QString() : QString(c);
        });
        const qsizetype join = indexOutside(out, literalMask(out, dbKind), QStringLiteral(" JOIN "), 1);
        if (join >= 1)
            out = replaceOutside(out, dbKind, QStringLiteral(" AS "), QStringLiteral(" "), join);
        return out;
    }
    if (dbKind == kMysql)
        return removeBrackets(sql, dbKind);
    if (IsExcelKind(dbKind))
        return convertExcel(sql, dbKind);
    if (IsCsvKind(dbKind))
        return convertCsv(sql, dbKind);
    if (dbKind == kPostgres)
        return convertPostgres(sql, dbKind);
    return sql;
}

} // namespace orvalis
