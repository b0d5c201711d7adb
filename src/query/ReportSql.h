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
// count as empty), and in search mode with paging the ORDER BY of the sort
// records; rewritten by ConvertSqlForDb.
QString BuildReportSql(const ClsDatAnz &def, const QList<CondPanelRow> &panel, const SqlDialect &dialect);
// The same for a kind code's own engine (SqlDialect::forKind).
QString BuildReportSql(const ClsDatAnz &def, const QList<CondPanelRow> &panel, const QString &dbKind);

// A value typed into a condition box, as the box shows it after leaving it:
// numbers through FormatValue(T, "###0.####"); dates through the condition's
// format with date keywords, era dates and yymmdd forms normalised; other
// types through their format when they have one. fldType is the column's type.
QString NormalizeCondValue(const QString &fldType, const QString &formatString, const QString &typed);

// The current value a condition gets when the panel is reset: the initial
// value, with a date keyword expanded under a "YYYY/MM/DD" or "YY/MM/DD" format.
QString InitialCondValue(const ClsDatAnzSel &sel, const QString &initialValue);

// Resets CurValue1 and CurValue2 of every panel condition to its initial values.
void ResetCondValues(ClsDatAnz &def);

} // namespace orvalis
