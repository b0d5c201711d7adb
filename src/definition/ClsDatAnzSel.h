#pragma once

#include "definition/FieldVocabulary.h"

#include <QString>

namespace orvalis
{

// One search condition, shown in the condition panel or applied hidden. A new
// record holds the values a definition file gives a condition whose keys are
// missing.
struct ClsDatAnzSel {
    QString SrcName;
    QString TblName;
    QString DspName; // caption of the condition
    QString FldType = fieldTypeText(FieldType::String);
    QString FormatString;
    qint32 Width = 0;   // width of the value boxes, 1/1440 inch
    qint16 Align = 0;   // as for columns
    qint16 SelKind = 1; // operator code 0 to 7
    QString DftValue1;  // initial values; value 2 only for the range operator
    QString DftValue2;
    QString CurValue1; // current values, not stored in the file
    QString CurValue2;
    QString ListValue;    // choices separated by TAB; empty for free input
    QString RtvWinFileNm; // lookup window file, "@CALENDER" for the calendar
    QString RtvWinRtnTbl;
    QString RtvWinRtnFld;
    QString RtvWinDspTbl;
    QString RtvWinDspFld;
    bool HisInpFlg = false; // a value must be entered before the report runs
};

} // namespace orvalis
