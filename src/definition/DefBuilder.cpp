/*
 * Builds columns for definitions made in code: fieldTypeLayout picks a starting format and
 * alignment from the field type, and the two add functions fill a column record, place it after
 * the existing columns and hand it to AddColInfo; only field columns also extend the SQL field
 * list.
 */
#include "DefBuilder.h"
#include "definition/FieldVocabulary.h"

#include "db/SqlDialect.h"

namespace orvalis
{

FieldTypeLayout fieldTypeLayout(const QString &fldType)
{
    switch (fieldTypeOf(fldType)) {
    case FieldType::Integer:
        return {QStringLiteral("####"), 2};
    case FieldType::Double:
        return {QStringLiteral("#,###.##"), 2};
    case FieldType::Currency:
        return {QStringLiteral("#,###"), 2};
    case FieldType::Date:
        return {QStringLiteral("yyyy/mm/dd"), 0};
    default:
        return {};
    }
}

std::shared_ptr<ClsDatAnzCol> addFieldColumn(ClsDatAnz &def, const QString &table, const QString &field,
                                             const QString &fldType, const QString &dspName, qint32 width)
{
    const FieldTypeLayout layout = fieldTypeLayout(fldType);
    ClsDatAnzCol col;
    col.SrcName = field;
    col.TblName = table;
    col.DspName = dspName.isEmpty() ? field : dspName;
    col.FldType = fldType;
    col.FormatString = layout.format;
    col.Width = width;
    col.Align = layout.align;
    col.Visible = 1;
    // Position is taken from the count before adding, so the first column gets 1 and the next 2.
    col.Position = qint16(def.ColCount() + 1);
    auto added = def.AddColInfo(col);
    if (!added)
        return nullptr;
    // The comma only separates entries, and SqlCmd changes only after the column was accepted, so
    // a refused duplicate leaves the field list as it was.
    if (!def.SqlCmd.isEmpty())
        def.SqlCmd += QLatin1Char(',');
    def.SqlCmd += SqlDialect::neutralField(table, field);
    return added;
}

std::shared_ptr<ClsDatAnzCol> addFormulaColumn(ClsDatAnz &def, const QString &name, const QString &formula,
                                               const QString &fldType, const QString &dspName, qint32 width)
{
    ClsDatAnzCol col;
    col.SrcName = name;
    col.DspName = dspName.isEmpty() ? name : dspName;
    col.FldType = fldType;
    col.FormulaString = formula;
    col.Width = width;
    col.Visible = 1;
    col.Position = qint16(def.ColCount() + 1);
    return def.AddColInfo(col);
}

} // namespace orvalis
