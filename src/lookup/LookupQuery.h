#pragma once

#include "db/SqlDialect.h"

#include "definition/ClsDatAnz.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace orvalis
{

struct ClsDatAnzSel;

// What a condition is bound to: a lookup-window definition and the columns
// whose values go back (the return column into the condition, the display
// column into the box beside it).
struct LookupBinding {
    QString file; // definition name without folder and extension
    QString rtnTbl, rtnFld;
    QString dspTbl, dspFld; // both empty for none

    static LookupBinding of(const ClsDatAnzSel &sel);
    bool hasDisplay() const { return !dspFld.isEmpty() || !dspTbl.isEmpty(); }
};

// The condition member that binds a condition to the calendar.
inline constexpr const char *kCalendarBinding = "@CALENDER";

// Fixed settings of a lookup window's definition.
inline constexpr int kLookupMaxRecs = 10000;
inline constexpr int kLookupRecsPerPage = 15;

// The definition file of a lookup window: the definitions folder (the demo
// folder in demo mode), the name and ".AZW".
QString LookupDefinitionPath(const QString &name);

// Loads the definition and applies the fixed settings (search mode, 15 rows
// a page, at most 10000 rows). False when the file is missing or unreadable.
bool LoadLookupDefinition(const QString &name, ClsDatAnz &def, QString *error = nullptr);

// The column of the definition with that table and source name (1-based
// index), 0 when it has none.
int LookupColumnIndex(const ClsDatAnz &def, const QString &tbl, const QString &fld);

// Why the binding cannot be served by the definition (a return or display
// column the definition does not have), empty when it can.
QString LookupBindingProblem(const ClsDatAnz &def, const LookupBinding &binding);

// A column offered in the field chooser. Formula columns have no table and
// cannot be searched in the database, so they are left out.
struct LookupSearchField {
    int colIndex = 0;
    QString name;
    QString fldType;
};
QList<LookupSearchField> LookupSearchFields(const ClsDatAnz &def);

// Operator codes offered for a field type: "含む" (7) for text first, then
// 1 to 6; and the one chosen when nothing was chosen before.
QList<int> LookupOperators(const QString &fldType);
int LookupDefaultOperator(const QString &fldType);
QString LookupOperatorText(int code);

// The base statement of the definition in three parts: select list and FROM
// text, WHERE text (fixed WHERE, hidden conditions and `extra`), ORDER BY of
// the sort records. `extra` is a condition already in SQL (from
// LookupCondition); sql() is the statement rewritten in the connection's
// dialect (sources loaded into SQLite speak SQLite; literals follow the
// server's settings).
struct LookupStatement {
    QString selectFrom;
    QString where;
    QString orderBy;
    SqlDialect dialect;
    // The statement with one more condition (empty: the base statement).
    QString sql(const QString &extra = {}) const;
};
LookupStatement BuildLookupStatement(const ClsDatAnz &def, const SqlDialect &dialect);
// The same for a kind code's own engine with its default settings.
LookupStatement BuildLookupStatement(const ClsDatAnz &def, const QString &dbKind);

// The condition on one column of the definition with a value (operator code
// as in the condition panel); the value only ever becomes a safe literal.
// Empty when it does not apply (e.g. not a date for a date column).
QString LookupCondition(const ClsDatAnz &def, int colIndex, int selKind, const QString &value,
                        const SqlDialect &dialect);
QString LookupCondition(const ClsDatAnz &def, int colIndex, int selKind, const QString &value,
                        const QString &dbKind);

// A value read from the database as the condition must receive it: dates as
// yyyy/mm/dd (with the time when there is one), numbers without separators,
// text unchanged. A format is for display only: the formatted text of a date
// or of a text in upper case would no longer match the data.
QString LookupRawText(const QVariant &value, const QString &fldType);

// The cell texts of one fetched row, one per definition column (formatted
// with the column's format; formula columns empty). Field values come in
// the order of the columns that have a table.
QStringList LookupRowTexts(const ClsDatAnz &def, const QVariantList &row);

// What choosing a row gives back.
struct LookupChoice {
    QString value;   // raw value of the return column
    QString display; // formatted text of the display column, empty for none
};
// Empty optional with *error set when the binding does not fit the definition.
std::optional<LookupChoice> LookupChoose(const ClsDatAnz &def, const LookupBinding &binding,
                                         const QVariantList &row, QString *error = nullptr);

} // namespace orvalis
