#pragma once

#include <QString>

namespace orvalis
{

class SqlDialect;

// Kind codes ("JET", "ODBC-JET", "SQLSERVER", "ORACLE", "MYSQL", "JET-EXCEL",
// "EXCEL", "JET-CSV", "ODBC", "SQLITE", "POSTGRES" or empty) that name a
// workbook or a CSV folder.
bool IsExcelKind(const QString &dbKind);
bool IsCsvKind(const QString &dbKind);

// A name in backticks, an embedded backtick doubled (SQLite reads it as
// one name whatever it holds).
QString BacktickName(const QString &name);

// A text as a quoted SQL string literal of the dialect. The value can never
// end the literal.
QString SqlTextLiteral(const QString &value, const SqlDialect &dialect);

// One search condition as SQL text in parentheses, or empty text when it
// does not apply. fieldRef is the neutral reference Table.[Field]; selKind the
// operator code 0 to 7; fldType the field type name; format the column's
// format text (write it with SqlDialect::neutralField). Values can never change what the statement does: text
// is quoted safely, dates and numbers are normalised, "contains" escapes the wildcards of the typed text.
QString MakeCondSql(const QString &fieldRef, int selKind, const QString &fldType, const QString &format,
                    const QString &value1, const QString &value2, const SqlDialect &dialect);

// The neutral statement rewritten for the dialect: each neutral name
// (SqlDialect::neutralName) quoted for the engine (double quotes on
// PostgreSQL, backticks on MySQL, MariaDB and SQLite, brackets kept where
// the engine reads them), the engine's quote character doubled inside.
// Names and punctuation are rewritten only outside string literals.
QString ConvertSqlForDb(const QString &sql, const SqlDialect &dialect);

// The same for a kind code's own engine with its default settings
// (SqlDialect::forKind); a connection's statements use its dialect().
QString SqlTextLiteral(const QString &value, const QString &dbKind);
QString MakeCondSql(const QString &fieldRef, int selKind, const QString &fldType, const QString &format,
                    const QString &value1, const QString &value2, const QString &dbKind);
QString ConvertSqlForDb(const QString &sql, const QString &dbKind);

} // namespace orvalis
