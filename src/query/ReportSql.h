#pragma once

#include <QList>
#include <QString>

namespace orvalis
{

class ClsDatAnz;
struct ClsDatAnzSel;
class SqlDialect;

// What the condition panel holds for one of its rows.
struct CondPanelRow {
    int selKind = 3;
    QString value1;
    QString value2;
};

// The panel rows as the definition holds them now (SelKind, CurValue1/2 of
// each panel condition, in list order).
QList<CondPanelRow> CurrentPanelRows(const ClsDatAnz &def);

// The report's SELECT statement in the dialect: select list, FROM
// text, fixed WHERE text, hidden conditions with their initial values, panel
// conditions with the panel's values (row i for condition i; missing rows
// count as empty), and the ORDER BY of the sort records in search mode with
// paging and under a read limit (MaxRecs above 0); rewritten by ConvertSqlForDb.
QString BuildReportSql(const ClsDatAnz &def, const QList<CondPanelRow> &panel, const SqlDialect &dialect);
// The same for a kind code's own engine (SqlDialect::forKind).
QString BuildReportSql(const ClsDatAnz &def, const QList<CondPanelRow> &panel, const QString &dbKind);

// A value typed into a condition box, as the box shows it after leaving it:
// numbers through FormatValue(T, "###0.####") (full-width digits, signs and
// separators read too); dates through the condition's format with date
// keywords, era dates, full-width forms and yymmdd forms normalised; other
// types through their format when they have one. fldType is the column's
// type. A number or date that cannot be read stays as typed, so that the run
// refuses it (UnusableCondValue) instead of running without it.
QString NormalizeCondValue(const QString &fldType, const QString &formatString, const QString &typed);

// A note on a value typed into a condition box that is used, but perhaps
// not as meant: a date typed in an era it does not belong to
// ("平成31年5月1日は令和元年5月1日です。"). Empty text when there is none.
QString CondValueNote(const QString &fldType, const QString &typed);

// Whether a condition value can be used as a value of the type: a date (or a
// date keyword) for "DATE", a number for the numeric types; empty text and
// other types always can.
bool CondValueUsable(const QString &fldType, const QString &value);

// The first condition whose value the run would have to drop or read as 0
// (only the values its operator uses): the panel conditions with their
// current values, then the hidden ones with their initial values. Gives the
// message naming it: DspName & "の値「" & value & "」は日付として使えません。"
// (or "数値として"), and its 1-based position in its list (`hidden`: in
// SelInfo2). An empty message when every value is usable.
struct CondValueProblem {
    int position = 0;
    bool hidden = false;
    QString message;
    explicit operator bool() const { return !message.isEmpty(); }
};
CondValueProblem UnusableCondValue(const ClsDatAnz &def);

// The current value a condition gets when the panel is reset: the initial
// value, with a date keyword expanded under a "YYYY/MM/DD" or "YY/MM/DD" format.
QString InitialCondValue(const ClsDatAnzSel &sel, const QString &initialValue);

// Resets CurValue1 and CurValue2 of every panel condition to its initial values.
void ResetCondValues(ClsDatAnz &def);

} // namespace orvalis
