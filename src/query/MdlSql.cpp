#include "query/MdlSql.h"
#include "definition/FieldVocabulary.h"

#include "db/SqlDialect.h"

#include "query/MdlDate.h"
#include "query/MdlFormat.h"
#include "query/MdlNumber.h"

#include <QList>
#include <QRegularExpression>

namespace orvalis
{
namespace
{

// Date literal of one value, or empty text when the value is no date.
QString dateValue(const QString &value, const QString &format, const SqlDialect &dialect)
{
    if (value.isEmpty())
        return QString();
    QString text = value;
    if (const std::optional<QString> day = ExpandDateKeyword(text))
        text = *day;
    const std::optional<QDateTime> dt = ParseDateText(text);
    if (!dt)
        return QString();
    const bool withTime = format.contains(QLatin1Char(':'));
    if (dialect.isoDates()) {
        return dialect.dateLiteral(FormatPattern(
            QVariant(*dt), withTime ? QStringLiteral("yyyy-mm-dd hh:nn:ss") : QStringLiteral("yyyy-mm-dd")));
    }
    QString out = FormatPattern(QVariant(*dt), withTime ? format : QStringLiteral("yyyy/mm/dd"));
    // A format with literal text could put anything between the quotes.
    static const QRegularExpression plain(QStringLiteral("^[0-9/:. -]+$"));
    if (!plain.match(out).hasMatch())
        out = FormatPattern(QVariant(*dt), QStringLiteral("yyyy/mm/dd hh:nn:ss"));
    return dialect.dateLiteral(out);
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

QString removeBrackets(const QString &sql, const SqlDialect &dialect)
{
    return mapOutside(sql, dialect, [](const QString &s, qsizetype i) {
        const QChar c = s.at(i);
        return c == QLatin1Char('[') || c == QLatin1Char(']') ? QString() : QString(c);
    });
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

QString convertExcel(const QString &sql, const SqlDialect &dialect)
{
    const QList<bool> mask = literalMask(sql, dialect);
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
    return removeBrackets(result, dialect);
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
    return replaceOutside(sql, dialect, name + QLatin1Char('.'), QString());
}

QString convertPostgres(const QString &sql, const SqlDialect &dialect)
{
    const QList<bool> mask = literalMask(sql, dialect);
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
    if (dialect.names() == SqlDialect::Names::Backticks)
        field = QLatin1Char('`') + field.replace(QLatin1Char('.'), QStringLiteral("`.`")) + QLatin1Char('`');

    // Each value becomes a complete SQL operand (quotes included) or empty.
    auto operand = [&](const QString &value) -> QString {
        if (fldType == QStringLiteral("DATE"))
            return dateValue(value, format, dialect);
        if (fldType == QStringLiteral("STRING"))
            return value.isEmpty() ? QString() : dialect.textLiteral(value);
        if (isNumericType(fldType))
            return value.isEmpty() ? QString() : ValCur(value).toString();
        return otherValue(value, dialect);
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
            const QString operandRef = dialect.flavor() == SqlFlavor::Postgres
                                           ? QStringLiteral("CAST(") + field + QStringLiteral(" AS TEXT)")
                                           : field;
            return QLatin1Char('(') + operandRef + QStringLiteral(" LIKE ") + dialect.containsPattern(body) +
                   QLatin1Char(')');
        }
        return QLatin1Char('(') + field + QStringLiteral(" LIKE ") + dialect.containsPattern(value1) +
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
    case SqlDialect::Names::NoBrackets:
        return removeBrackets(sql, dialect);
    case SqlDialect::Names::Backticks:
        return convertExcel(sql, dialect);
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
