/*
 * Builds the name and type list that formulas look columns up in, and writes one formula cell's
 * text for a row.
 */
#include "formula/FormulaCell.h"

#include "definition/ClsDatAnz.h"
#include "query/MdlFormat.h"

namespace orvalis
{

QList<FormulaColumn> FormulaColumnsOf(const ClsDatAnz &def)
{
    QList<FormulaColumn> columns;
    columns.reserve(def.ColCount());
    for (int i = 1; i <= def.ColCount(); ++i) {
        const std::shared_ptr<ClsDatAnzCol> col = def.ColInfo(i);
        // Entry i-1 is definition column i, so a formula's column index is one below the
        // definition's.
        columns.append({col->DspName, col->FldType});
    }
    return columns;
}

QString FormulaCellText(const ClsDatAnzCol &column, const QList<FormulaColumn> &columns,
                        const QVariantList &row)
{
    QString text;
    if (column.FormulaString.contains(QLatin1Char('_'))) {
        text = EvalFormula(column.FldType, column.FormulaString, columns, row, column.FormatString);
    } else {
        QVariant value = EvalFormula(column.FldType, column.FormulaString, columns, row, QString());
        text = FormatValue(value, column.FormatString);
    }
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

} // namespace orvalis
