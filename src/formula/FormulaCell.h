#pragma once

#include "formula/MdlCalc.h"

#include <QList>
#include <QVariant>

namespace orvalis
{

class ClsDatAnz;
struct ClsDatAnzCol;

// The columns of a definition in list order, as EvalFormula reads them.
QList<FormulaColumn> FormulaColumnsOf(const ClsDatAnz &def);

// The text of one formula cell as the report grid shows it: a formula
// without "_" is evaluated unformatted and its result formatted with the
// column's format; a formula with "_" formats each line itself. An empty
// result shows as one blank.
QString FormulaCellText(const ClsDatAnzCol &column, const QList<FormulaColumn> &columns,
                        const QVariantList &row);

} // namespace orvalis
