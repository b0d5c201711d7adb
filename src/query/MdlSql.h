#pragma once

#include <QString>

namespace orvalis
{

// Dialect rules by database kind code ("JET", "ODBC-JET", "SQLSERVER",
// "ORACLE", "MYSQL", "JET-EXCEL", "EXCEL", "JET-CSV", "ODBC", "SQLITE",
// "POSTGRES" or empty).
bool IsExcelKind(const QString &dbKind);
bool IsCsvKind(const QString &dbKind);

// A text as a quoted SQL string literal of the dialect: the quote doubled,
// for "MYSQL" the backslash doubled too. The value can never end the literal.
QString SqlTextLiteral(const QString &value, const QString &dbKind);

// One search condition as SQL text in parentheses, or empty text when it
// does not apply. fieldRef is the neutral reference Table.[Field]; selKind the
// operator code 0 to 7; fldType the field type name; format the column's
// format text. Values can never change what the statement does: text is
// quoted safely, dates and numbers are normalised, "contains" escapes the
// wildcards of the typed text.
QString MakeCondSql(const QString &fieldRef, int selKind, const QString &fldType, const QString &format,
                    const QString &value1, const QString &value2, const QString &dbKind);

// The neutral statement rewritten for the database kind. Names and
// punctuation are rewritten only outside string literals.
QString ConvertSqlForDb(const QString &sql, const QString &dbKind);

} // namespace orvalis
