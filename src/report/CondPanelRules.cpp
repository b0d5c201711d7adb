/*
 * Rules for one panel condition: the type its typed value is read by, the lookup text for its
 * display value, and a new "＝" condition built from a dropped column heading.
 */
#include "CondPanelRules.h"
#include "definition/FieldVocabulary.h"
#include "query/SelKind.h"

#include "definition/ClsDatAnz.h"
#include "query/MdlDate.h"
#include "query/MdlNumber.h"
#include "report/PanelLists.h"

namespace orvalis
{

QString CondColumnType(const ClsDatAnz &def, const ClsDatAnzSel &sel)
{
    // The column's current type wins over the type stored in the condition; the condition's own
    // type is used only when the column is gone.
    if (const std::shared_ptr<ClsDatAnzCol> col = def.ColInfo(sel.TblName + QLatin1Char('.') + sel.SrcName))
        return col->FldType;
    return sel.FldType;
}

QString CondSearchText(const QString &fldType, const ClsDatAnzSel &sel, const QString &text)
{
    if (text.isEmpty())
        return {};
    const QString field = sel.RtvWinRtnTbl + QLatin1Char('.') + sel.RtvWinRtnFld;
    // Numbers are written unquoted after ValCur. Empty text was already turned away above, so it
    // never reaches this point.
    if (isNumericType(fldType))
        return field + QLatin1Char('=') + ValCur(text).toString();
    // The value is quoted; a quote inside it is doubled so that it stays a literal.
    QString quoted = fieldTypeOf(fldType) == FieldType::Date ? NormDate(text) : text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return field + QStringLiteral("='") + quoted + QLatin1Char('\'');
}

std::shared_ptr<ClsDatAnzSel> InsertConditionFromColumn(ClsDatAnz &def, int colIndex, int position)
{
    const std::shared_ptr<ClsDatAnzCol> col = def.ColInfo(colIndex);
    if (!col)
        return nullptr;
    // The new condition copies the column's name and display settings; both of its values start
    // empty.
    ClsDatAnzSel sel;
    sel.SrcName = col->SrcName;
    sel.TblName = col->TblName;
    sel.FldType = col->FldType;
    sel.DspName = col->DspName;
    sel.Align = col->Align;
    sel.FormatString = col->FormatString;
    sel.Width = col->Width;
    sel.SelKind = SelEqual;
    // With 3 conditions, a position of 5 or 0 becomes 0, which AddSelInfo takes as "append".
    if (position < 1 || position > def.SelCount())
        position = 0;
    return def.AddSelInfo(position, sel);
}

QString CondPanelHint()
{
    return QStringLiteral("検索項目に追加するには、下表の小見出しをこのエリアにドラッグ＆ドロップします。");
}

} // namespace orvalis
