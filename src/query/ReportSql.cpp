/*
 * Builds a report's SELECT statement from a definition and the condition panel, and reads, checks
 * and resets the values typed into condition boxes. BuildReportSql takes the fixed select list and
 * WHERE text and adds one MakeCondSql condition for each hidden condition, using its initial
 * values, and for each panel condition, using the panel's values. It then adds an ORDER BY from
 * the sort records and passes the whole statement through ConvertSqlForDb. NormalizeCondValue,
 * CondValueUsable and UnusableCondValue use the same type tests, so a value the box keeps as typed
 * is the one the run later refuses.
 */
#include "query/ReportSql.h"
#include "definition/FieldVocabulary.h"
#include "query/SelKind.h"

#include "db/SqlDialect.h"
#include "definition/ClsDatAnz.h"
#include "query/MdlDate.h"
#include "query/MdlFormat.h"
#include "query/MdlNumber.h"
#include "query/MdlSql.h"

namespace orvalis
{
namespace
{

// Looks the condition's column up by "table.field"; a condition whose column is not in the
// definition gets an empty format.
QString columnFormat(const ClsDatAnz &def, const ClsDatAnzSel &sel)
{
    const std::shared_ptr<ClsDatAnzCol> col = def.ColInfo(sel.TblName + QLatin1Char('.') + sel.SrcName);
    return col ? col->FormatString : QString();
}

QString fieldRef(const QString &table, const QString &field)
{
    return SqlDialect::neutralField(table, field);
}

// Only these two formats count as day formats, with letter case ignored: "yyyy/mm/dd" matches,
// "YYYY-MM-DD" does not.
bool isDayFormat(const QString &format)
{
    const QString upper = format.toUpper();
    return upper == QStringLiteral("YYYY/MM/DD") || upper == QStringLiteral("YY/MM/DD");
}

} // namespace

// SelInfo is 1-based, so list entry i-1 holds condition i; this is the pairing BuildReportSql
// expects of its panel argument.
QList<CondPanelRow> CurrentPanelRows(const ClsDatAnz &def)
{
    QList<CondPanelRow> rows;
    for (int i = 1; i <= def.SelCount(); ++i) {
        const std::shared_ptr<ClsDatAnzSel> sel = def.SelInfo(i);
        rows.append({sel->SelKind, sel->CurValue1, sel->CurValue2});
    }
    return rows;
}

QString BuildReportSql(const ClsDatAnz &def, const QList<CondPanelRow> &panel, const QString &dbKind)
{
    return BuildReportSql(def, panel, SqlDialect::forKind(dbKind));
}

QString BuildReportSql(const ClsDatAnz &def, const QList<CondPanelRow> &panel, const SqlDialect &dialect)
{
    QString s = QStringLiteral("SELECT ") + def.SqlCmd + QStringLiteral(" FROM ") + def.TableName;
    // w stays empty when there is no fixed WHERE text; every later condition is then prefixed with
    // " AND ", which is repaired after both loops.
    QString w;
    if (!def.SQLWhere.isEmpty())
        w = QStringLiteral(" WHERE ") + def.SQLWhere;

    // Hidden conditions come first and always use their initial values (DftValue1/2). Conditions
    // without a table name are skipped, and an empty MakeCondSql result adds nothing.
    for (int i = 1; i <= def.SelCount2(); ++i) {
        const std::shared_ptr<ClsDatAnzSel> sel = def.SelInfo2(i);
        if (sel->TblName.isEmpty())
            continue;
        const QString c = MakeCondSql(fieldRef(sel->TblName, sel->SrcName), sel->SelKind, sel->FldType,
                                      columnFormat(def, *sel), sel->DftValue1, sel->DftValue2, dialect);
        if (!c.isEmpty())
            w += QStringLiteral(" AND ") + c;
    }
    for (int i = 1; i <= def.SelCount(); ++i) {
        const std::shared_ptr<ClsDatAnzSel> sel = def.SelInfo(i);
        if (sel->TblName.isEmpty())
            continue;
        // A condition with no panel row keeps its own operator and gets empty values, so a short
        // panel list never reads past its end.
        const CondPanelRow row = i <= panel.size() ? panel.at(i - 1) : CondPanelRow{sel->SelKind, {}, {}};
        const QString c = MakeCondSql(fieldRef(sel->TblName, sel->SrcName), row.selKind, sel->FldType,
                                      columnFormat(def, *sel), row.value1, row.value2, dialect);
        if (!c.isEmpty())
            w += QStringLiteral(" AND ") + c;
    }
    // With no fixed WHERE, " AND a=1 AND b=2" becomes " WHERE a=1 AND b=2". With a fixed WHERE, w
    // already starts with " WHERE " and is left alone.
    if (w.startsWith(QStringLiteral(" AND ")))
        w.replace(0, 5, QStringLiteral(" WHERE "));
    s += w;

    // The database sorts for search-mode pages, and whenever a read limit
    // applies: the limit then keeps the first rows in the report's order
    // (LIMIT comes after ORDER BY), never an arbitrary part of the table.
    if ((def.RecsPerPage > 0 && def.Mode == 1) || def.MaxRecs > 0) {
        QString order;
        // Only sort records with both names set and SortTyp 1 (ascending, no keyword) or 2 (DESC)
        // are used. Each key is led by a comma that mid(1) drops, and with no usable key no ORDER
        // BY is written.
        for (int i = 1; i <= def.SrtCount(); ++i) {
            const std::shared_ptr<ClsDatAnzSrt> srt = def.SrtInfo(i);
            if (srt->SrcName.isEmpty() || srt->TblName.isEmpty() || (srt->SortTyp != 1 && srt->SortTyp != 2))
                continue;
            order += QLatin1Char(',') + fieldRef(srt->TblName, srt->SrcName);
            if (srt->SortTyp == 2)
                order += QStringLiteral(" DESC");
        }
        if (!order.isEmpty())
            s += QStringLiteral(" ORDER BY ") + order.mid(1);
    }
    return ConvertSqlForDb(s, dialect);
}

QString NormalizeCondValue(const QString &fldType, const QString &formatString, const QString &typed)
{
    // Blank input clears number and date boxes, but other types keep the text exactly as typed,
    // spaces included.
    if (typed.trimmed().isEmpty())
        return isNumericType(fldType) || fieldTypeOf(fldType) == FieldType::Date ? QString() : typed;
    if (isNumericType(fldType)) {
        // A number that cannot be read is returned unchanged, so UnusableCondValue will refuse it
        // later.
        if (!ParseNumberText(typed))
            return typed;
        return FormatValue(QVariant(typed), QStringLiteral("###0.####"));
    }
    if (fieldTypeOf(fldType) == FieldType::Date) {
        QVariant value(typed);
        QString shown;
        // Day formats give the typed text straight to FormatValue. Other date formats first need a
        // complete date.
        if (isDayFormat(formatString)) {
            shown = FormatValue(value, formatString);
        } else {
            // Other date formats read only complete dates: keywords, era dates
            // and yymmdd forms are normalised first.
            QString text = typed;
            if (const std::optional<QString> day = ExpandDateKeyword(text))
                text = *day;
            // NormDate is only the fallback when the text, after keyword expansion, still does not
            // parse as a date.
            if (!ParseDateText(text))
                text = NormDate(text, true, 10);
            if (!text.isEmpty())
                shown = formatString.isEmpty() ? text : FormatValue(QVariant(text), formatString);
        }
        // The normalised text is shown only when it is non-blank and still usable as the type;
        // otherwise the box keeps the raw input, so the run stops instead of dropping the
        // condition.
        return CondValueUsable(fldType, shown) && !shown.trimmed().isEmpty() ? shown : typed;
    }
    return formatString.isEmpty() ? typed : FormatValue(QVariant(typed), formatString);
}

QString CondValueNote(const QString &fldType, const QString &typed)
{
    // Only date fields can get a note; every other type returns empty text.
    return fieldTypeOf(fldType) == FieldType::Date ? EraDateNote(typed) : QString();
}

bool CondValueUsable(const QString &fldType, const QString &value)
{
    // An empty value means "no condition", so it is usable for every type.
    if (value.isEmpty())
        return true;
    if (fieldTypeOf(fldType) == FieldType::Date)
        return ExpandDateKeyword(value).has_value() || ParseDateText(value).has_value();
    if (isNumericType(fldType))
        return ParseNumberText(value).has_value();
    return true;
}

CondValueProblem UnusableCondValue(const ClsDatAnz &def)
{
    // A range checks both values; every other operator checks only the first, so a leftover second
    // value under "＝" never blocks the run. Only date and numeric types can fail CondValueUsable,
    // which is why the message names only those two kinds.
    auto check = [](const ClsDatAnzSel &sel, const QString &v1, const QString &v2) -> QString {
        QStringList used{v1};
        if (sel.SelKind == SelRange)
            used << v2;
        for (const QString &value : used) {
            if (CondValueUsable(sel.FldType, value))
                continue;
            const QString kind =
                fieldTypeOf(sel.FldType) == FieldType::Date ? QStringLiteral("日付") : QStringLiteral("数値");
            return sel.DspName + QStringLiteral("の値「") + value + QStringLiteral("」は") + kind +
                   QStringLiteral("として使えません。");
        }
        return {};
    };
    for (int i = 1; i <= def.SelCount(); ++i) {
        const std::shared_ptr<ClsDatAnzSel> sel = def.SelInfo(i);
        // Panel conditions are checked before hidden ones, and the first failure wins. Its 1-based
        // position in its own list is returned with hidden set to false here and true below.
        if (QString message = check(*sel, sel->CurValue1, sel->CurValue2); !message.isEmpty())
            return {i, false, message};
    }
    // Hidden conditions on formula columns never apply; the others would be
    // dropped from the statement just the same.
    for (int i = 1; i <= def.SelCount2(); ++i) {
        const std::shared_ptr<ClsDatAnzSel> sel = def.SelInfo2(i);
        if (sel->TblName.isEmpty())
            continue;
        if (QString message = check(*sel, sel->DftValue1, sel->DftValue2); !message.isEmpty())
            return {i, true, message};
    }
    return {};
}

QString InitialCondValue(const ClsDatAnzSel &sel, const QString &initialValue)
{
    // Only values starting with '@' under a day format go through FormatValue; every other initial
    // value is copied as it stands.
    if (isDayFormat(sel.FormatString) && initialValue.startsWith(QLatin1Char('@')))
        return FormatValue(QVariant(initialValue), sel.FormatString);
    return initialValue;
}

void ResetCondValues(ClsDatAnz &def)
{
    // SelInfo hands out shared pointers, so assigning through sel changes the conditions held by
    // def.
    for (int i = 1; i <= def.SelCount(); ++i) {
        const std::shared_ptr<ClsDatAnzSel> sel = def.SelInfo(i);
        sel->CurValue1 = InitialCondValue(*sel, sel->DftValue1);
        sel->CurValue2 = InitialCondValue(*sel, sel->DftValue2);
    }
}

} // namespace orvalis
