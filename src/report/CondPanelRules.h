#pragma once

#include <QString>

#include <memory>

namespace orvalis
{

class ClsDatAnz;
struct ClsDatAnzSel;

// The type by which a condition's typed value is read: its column's
// FldType (found by TblName "." SrcName), or the condition's own when the
// column is missing.
QString CondColumnType(const ClsDatAnz &def, const ClsDatAnzSel &sel);

// The search text with which a lookup finds the display value of a typed
// value: RtvWinRtnTbl "." RtvWinRtnFld "=" and the value (numbers by
// ValCur, dates by NormDate in quotes, other text in quotes with quotes
// doubled); empty text for an empty value.
QString CondSearchText(const QString &fldType, const ClsDatAnzSel &sel, const QString &text);

// A column heading dropped on the condition panel: a new "＝" condition on
// the column with empty values, inserted at `position` (0 or beyond the last
// condition: appended). Null when there is no such column.
std::shared_ptr<ClsDatAnzSel> InsertConditionFromColumn(ClsDatAnz &def, int colIndex, int position);

// The hint of the empty condition panel.
QString CondPanelHint();

} // namespace orvalis
