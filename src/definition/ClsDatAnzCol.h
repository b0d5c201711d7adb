#pragma once

#include "definition/FieldVocabulary.h"

#include <QString>

namespace orvalis
{

// One column of a report. A new record holds the values a definition file
// gives a column whose keys are missing.
struct ClsDatAnzCol {
    QString SrcName; // field name; for a formula column the formula's name
    QString TblName; // source table; empty for a formula column
    QString DspName; // display name ("_" becomes a line break in the caption)
    QString FldType = fieldTypeText(FieldType::String);
    QString FormatString;  // display format of the cells
    QString FormulaString; // stored formula of a formula column
    qint32 Width = 0;      // 1/1440 inch
    qint16 Align = 0;      // 0 left, 1 centre, 2 right
    qint16 Visible = 0;    // 1 shown, 0 hidden in the grid, 2 removed from the report
    qint16 Position = 0;   // 1-based position in the report grid
    qint16 ToTalFlg = 0;   // total method, 0 none

    // The key under which the definition keeps the column: TblName "." SrcName.
    QString Key() const { return TblName + QLatin1Char('.') + SrcName; }
};

} // namespace orvalis
