/*
 * Turns a lookup-window definition (ClsDatAnz) into SQL, and its fetched rows back into condition
 * values and cell texts. A definition is loaded with fixed settings and checked against a binding;
 * its base statement is assembled from the select list, the fixed WHERE, hidden conditions from
 * selection records and the sort records; searches add one column condition. Field references stay
 * dialect-neutral until LookupStatement::sql() converts the whole text. Fetched rows hold values
 * only for columns with a table, so column numbers are mapped onto row positions by skipping
 * formula columns.
 */
#include "lookup/LookupQuery.h"
#include "definition/FieldVocabulary.h"

#include "db/SqlDialect.h"
#include "definition/ClsDatAnzSel.h"
#include "definition/DefFileName.h"
#include "definition/DefFolder.h"
#include "query/MdlDate.h"
#include "query/MdlFormat.h"
#include "query/MdlSql.h"
#include "query/SelKind.h"
#include "report/TextExport.h"

#include <QDateTime>
#include <QFileInfo>

namespace orvalis
{
namespace
{

QString fieldRef(const QString &table, const QString &field)
{
    return SqlDialect::neutralField(table, field);
}

// Index of the column's value in a fetched row, -1 for a formula column.
int fieldIndex(const ClsDatAnz &def, int colIndex)
{
    // n counts the table columns before colIndex, which is the value's position in the row: with
    // columns 1 (table), 2 (formula), 3 (table), column 3 is at row index 1.
    int n = 0;
    for (int i = 1; i <= def.ColCount(); ++i) {
        const auto col = def.ColInfo(i);
        if (col->TblName.isEmpty()) {
            if (i == colIndex)
                return -1;
            continue;
        }
        if (i == colIndex)
            return n;
        ++n;
    }
    // colIndex 0 or past the last column also gives -1.
    return -1;
}

} // namespace

LookupBinding LookupBinding::of(const ClsDatAnzSel &sel)
{
    return {sel.RtvWinFileNm, sel.RtvWinRtnTbl, sel.RtvWinRtnFld, sel.RtvWinDspTbl, sel.RtvWinDspFld};
}

QString LookupDefinitionPath(const QString &name)
{
    return ResolveFileName(definitionFolder(), name, QStringLiteral("AZW"));
}

bool LoadLookupDefinition(const QString &name, ClsDatAnz &def, QString *error)
{
    const QString path = LookupDefinitionPath(name);
    // An empty name is refused before any file check; in both failing cases *error receives the
    // path that was tried.
    if (name.isEmpty() || !QFileInfo(path).isFile()) {
        if (error)
            *error = path;
        return false;
    }
    def.FileName = path;
    if (!def.Load(error))
        return false;
    // These settings are assigned after Load(), so they replace whatever the file held.
    def.Mode = 1;
    def.RecsPerPage = kLookupRecsPerPage;
    def.MaxRecs = kLookupMaxRecs;
    // A definition with an empty select list cannot form a statement, so it fails even though it
    // loaded.
    return !def.SqlCmd.isEmpty();
}

int LookupColumnIndex(const ClsDatAnz &def, const QString &tbl, const QString &fld)
{
    // Both names match without regard to case, and the first match wins.
    for (int i = 1; i <= def.ColCount(); ++i) {
        const auto col = def.ColInfo(i);
        if (col->TblName.compare(tbl, Qt::CaseInsensitive) == 0 &&
            col->SrcName.compare(fld, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

QString LookupBindingProblem(const ClsDatAnz &def, const LookupBinding &binding)
{
    // The return column is checked first, so when both columns are missing only its message is
    // given.
    if (LookupColumnIndex(def, binding.rtnTbl, binding.rtnFld) == 0)
        return QStringLiteral("戻り項目 %1.%2 が検索ウィンドウ %3 にありません。")
            .arg(binding.rtnTbl, binding.rtnFld, binding.file);
    // The display column is checked only when the binding names one.
    if (binding.hasDisplay() && LookupColumnIndex(def, binding.dspTbl, binding.dspFld) == 0)
        return QStringLiteral("表示項目 %1.%2 が検索ウィンドウ %3 にありません。")
            .arg(binding.dspTbl, binding.dspFld, binding.file);
    return {};
}

QList<LookupSearchField> LookupSearchFields(const ClsDatAnz &def)
{
    QList<LookupSearchField> fields;
    for (int i = 1; i <= def.ColCount(); ++i) {
        const auto col = def.ColInfo(i);
        // Formula columns (empty TblName) are left out; colIndex keeps the 1-based definition
        // number, so a search can find the column again.
        if (!col->TblName.isEmpty())
            fields.append({i, col->DspName, col->FldType});
    }
    return fields;
}

QList<int> LookupOperators(const QString &fldType)
{
    QList<int> codes;
    // Only text fields get the contains code, listed first; every type gets codes 1 to 6, so a
    // numeric field offers six entries and a text field seven.
    if (fieldTypeOf(fldType) == FieldType::String)
        codes << SelContains;
    codes << SelGreater << SelGreaterEqual << SelEqual << SelLessEqual << SelLess << SelNotEqual;
    return codes;
}

int LookupDefaultOperator(const QString &fldType)
{
    return fieldTypeOf(fldType) == FieldType::String ? SelContains : SelGreaterEqual;
}

QString LookupOperatorText(int code)
{
    // The table is indexed by code; slot 0 is unused, so any code outside 1..7 gives an empty
    // text.
    static const char16_t *const texts[] = {u"", u"＞", u"≧", u"＝", u"≦", u"＜", u"≠", u"含む"};
    return code >= 1 && code <= 7 ? QString::fromUtf16(texts[code]) : QString();
}

QString LookupStatement::sql(const QString &extra) const
{
    // where starts with " WHERE " when the definition has a fixed WHERE; otherwise it is empty or
    // a chain of " AND ..." parts from hidden conditions.
    QString w = where;
    if (!extra.isEmpty())
        w += QStringLiteral(" AND ") + extra;
    // The leading " AND " (5 characters) becomes " WHERE " when no fixed WHERE came first: an
    // empty where with extra "x=1" gives " AND x=1", then " WHERE x=1".
    if (w.startsWith(QStringLiteral(" AND ")))
        w.replace(0, 5, QStringLiteral(" WHERE "));
    // Only here is the whole statement, written with neutral field references, converted for the
    // statement's dialect.
    return ConvertSqlForDb(selectFrom + w + orderBy, dialect);
}

LookupStatement BuildLookupStatement(const ClsDatAnz &def, const QString &dbKind)
{
    return BuildLookupStatement(def, SqlDialect::forKind(dbKind));
}

LookupStatement BuildLookupStatement(const ClsDatAnz &def, const SqlDialect &dialect)
{
    LookupStatement st;
    st.dialect = dialect;
    // The select list is the definition's SqlCmd text as it stands.
    st.selectFrom = QStringLiteral("SELECT ") + def.SqlCmd + QStringLiteral(" FROM ") + def.TableName;
    if (!def.SQLWhere.isEmpty())
        st.where = QStringLiteral(" WHERE ") + def.SQLWhere;
    // Each selection record with a table adds a condition from its default values, joined by " AND
    // "; sql() turns the first into WHERE when needed, and an empty MakeCondSql result adds
    // nothing.
    for (int i = 1; i <= def.SelCount2(); ++i) {
        const auto sel = def.SelInfo2(i);
        if (sel->TblName.isEmpty())
            continue;
        // The column is found by "table.field" only for its format; a selection without such a
        // column gets no format.
        const auto col = def.ColInfo(sel->TblName + QLatin1Char('.') + sel->SrcName);
        const QString c =
            MakeCondSql(fieldRef(sel->TblName, sel->SrcName), sel->SelKind, sel->FldType,
                        col ? col->FormatString : QString(), sel->DftValue1, sel->DftValue2, dialect);
        if (!c.isEmpty())
            st.where += QStringLiteral(" AND ") + c;
    }
    QString order;
    for (int i = 1; i <= def.SrtCount(); ++i) {
        const auto srt = def.SrtInfo(i);
        // Only sort types 1 and 2 count; 2 adds DESC, 1 relies on SQL's default ascending order.
        if (srt->SrcName.isEmpty() || srt->TblName.isEmpty() || (srt->SortTyp != 1 && srt->SortTyp != 2))
            continue;
        order += QLatin1Char(',') + fieldRef(srt->TblName, srt->SrcName);
        if (srt->SortTyp == 2)
            order += QStringLiteral(" DESC");
    }
    if (!order.isEmpty())
        st.orderBy = QStringLiteral(" ORDER BY ") + order.mid(1);
    return st;
}

QString LookupCondition(const ClsDatAnz &def, int colIndex, int selKind, const QString &value,
                        const QString &dbKind)
{
    return LookupCondition(def, colIndex, selKind, value, SqlDialect::forKind(dbKind));
}

QString LookupCondition(const ClsDatAnz &def, int colIndex, int selKind, const QString &value,
                        const SqlDialect &dialect)
{
    const auto col = def.ColInfo(colIndex);
    // An unknown index or a formula column gives no condition, which callers treat as no match or
    // no filter.
    if (!col || col->TblName.isEmpty())
        return {};
    // The value goes in as the first value; the second is always empty here.
    return MakeCondSql(fieldRef(col->TblName, col->SrcName), selKind, col->FldType, col->FormatString, value,
                       {}, dialect);
}

QString LookupRawText(const QVariant &value, const QString &fldType)
{
    // A null or invalid value gives an empty text.
    if (value.isNull() || !value.isValid())
        return {};
    if (fieldTypeOf(fldType) == FieldType::Date) {
        QDateTime dt;
        // A plain QDate carries no time, so it is written as a date alone.
        if (value.metaType().id() == QMetaType::QDate)
            return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
        if (value.metaType().id() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else if (const auto parsed = ParseDateText(value.toString()))
            dt = *parsed;
        // A time of exactly 00:00 counts as no time: such a value gives "yyyy/MM/dd", any other
        // time adds " HH:mm:ss".
        if (dt.isValid())
            return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy/MM/dd"))
                                            : dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        // Date text that cannot be parsed is passed on as it came.
        return value.toString();
    }
    if (isNumericType(fldType)) {
        // Every digit the number has: a rounded value would match another row.
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return value.toString();
        // plainDecimal's return value is taken as the number of characters it wrote into the
        // buffer.
        char digits[400];
        return QString::fromLatin1(digits, plainDecimal(number, digits));
    }
    return value.toString();
}

QStringList LookupRowTexts(const ClsDatAnz &def, const QVariantList &row)
{
    QStringList texts;
    // n walks the fetched row and advances only for table columns; a row shorter than expected
    // gives empty QVariants for the rest.
    int n = 0;
    for (int i = 1; i <= def.ColCount(); ++i) {
        const auto col = def.ColInfo(i);
        if (col->TblName.isEmpty()) {
            // Formula columns get an empty text, so the list keeps one entry per definition
            // column, at index i - 1.
            texts << QString();
            continue;
        }
        const QVariant value = n < row.size() ? row.at(n) : QVariant();
        ++n;
        texts << FormatValue(value, col->FormatString);
    }
    return texts;
}

std::optional<LookupChoice> LookupChoose(const ClsDatAnz &def, const LookupBinding &binding,
                                         const QVariantList &row, QString *error)
{
    // Checking first guarantees that rtn, and dsp when a display column is named, are real columns
    // before ColInfo is used on them below.
    const QString problem = LookupBindingProblem(def, binding);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    LookupChoice choice;
    const int rtn = LookupColumnIndex(def, binding.rtnTbl, binding.rtnFld);
    const int at = fieldIndex(def, rtn);
    // A return value outside the row leaves choice.value empty instead of failing.
    if (at >= 0 && at < row.size())
        choice.value = LookupRawText(row.at(at), def.ColInfo(rtn)->FldType);
    if (binding.hasDisplay()) {
        const int dsp = LookupColumnIndex(def, binding.dspTbl, binding.dspFld);
        const int d = fieldIndex(def, dsp);
        if (d >= 0 && d < row.size())
            choice.display = FormatValue(row.at(d), def.ColInfo(dsp)->FormatString);
    }
    return choice;
}

} // namespace orvalis
