/*
 * Copies a definition's shown and then hidden search conditions into editable rows, and writes the
 * rows back as the definition's whole condition lists. Each row takes its caption from the
 * condition's column when the definition has one, and it keeps the condition's own type, alignment
 * and width for when it has none. The five lookup-window fields travel as one TAB-joined text that
 * joinLookup builds and LookupParts splits.
 */
#include "design/ConditionSheet.h"

#include "definition/ClsDatAnz.h"

namespace orvalis
{
namespace
{

QString joinLookup(const ClsDatAnzSel &s)
{
    const QStringList parts{s.RtvWinFileNm, s.RtvWinRtnTbl, s.RtvWinRtnFld, s.RtvWinDspTbl, s.RtvWinDspFld};
    // If every part is empty, the row's lookup stays empty; otherwise all five parts are joined,
    // empty ones included, so the text splits back into five.
    for (const QString &p : parts)
        if (!p.isEmpty())
            return parts.join(QLatin1Char('\t'));
    return {};
}

ConditionRow rowOf(const ClsDatAnz &def, const ClsDatAnzSel &s, bool hidden)
{
    ConditionRow r;
    r.tblName = s.TblName;
    r.srcName = s.SrcName;
    const auto col = def.ColInfo(s.TblName + QLatin1Char('.') + s.SrcName);
    r.dspName = col ? col->DspName : s.DspName;
    r.format = s.FormatString;
    r.selKind = s.SelKind;
    r.dftValue1 = s.DftValue1;
    r.dftValue2 = s.DftValue2;
    r.listValue = s.ListValue;
    r.lookup = joinLookup(s);
    r.required = s.HisInpFlg;
    r.hidden = hidden;
    r.fldType = s.FldType;
    r.align = s.Align;
    r.width = s.Width;
    r.columnGone = ConditionColumnGone(def, s.TblName, s.SrcName);
    return r;
}

} // namespace

bool ConditionColumnGone(const ClsDatAnz &def, const QString &tblName, const QString &srcName)
{
    const auto col = def.ColInfo(tblName + QLatin1Char('.') + srcName);
    return !col || col->Visible == 2;
}

QStringList LookupParts(const QString &binding)
{
    const QStringList parts = binding.split(QLatin1Char('\t'));
    // Any other count, including the single part of an empty text, gives five empty parts, so
    // callers can index 0 to 4 without checking.
    return parts.size() == 5 ? parts : QStringList(5, QString());
}

ConditionSheet::ConditionSheet(const ClsDatAnz &def)
{
    for (int i = 1; i <= def.SelCount(); ++i)
        rows << rowOf(def, *def.SelInfo(i), false);
    for (int i = 1; i <= def.SelCount2(); ++i)
        rows << rowOf(def, *def.SelInfo2(i), true);
}

bool ConditionSheet::addColumn(const ClsDatAnz &def, int colIndex)
{
    const auto col = def.ColInfo(colIndex);
    if (!col || rows.size() >= kMaxRows)
        return false;
    ConditionRow r;
    r.tblName = col->TblName;
    r.srcName = col->SrcName;
    r.dspName = col->DspName;
    r.format = col->FormatString;
    r.fldType = col->FldType;
    r.align = col->Align;
    r.width = col->Width;
    r.columnGone = col->Visible == 2;
    rows << r;
    return true;
}

void ConditionSheet::moveRow(int from, int to)
{
    // Invalid or equal indexes leave the rows as they are; QList::move shifts the rows between.
    if (from == to || from < 0 || to < 0 || from >= rows.size() || to >= rows.size())
        return;
    rows.move(from, to);
}

void ConditionSheet::applyTo(ClsDatAnz &def) const
{
    // Both lists are emptied from the last record down before any row is added.
    while (def.SelCount() > 0)
        def.RmvSelInfo(def.SelCount());
    while (def.SelCount2() > 0)
        def.RmvSelInfo2(def.SelCount2());
    for (const ConditionRow &r : rows) {
        if (r.srcName.isEmpty())
            continue;
        ClsDatAnzSel s;
        s.TblName = r.tblName;
        s.SrcName = r.srcName;
        s.DspName = r.dspName;
        // A record for the key, a deleted column included, supplies caption, type, alignment and
        // width; only a key without any record falls back to the row's own values.
        if (const auto col = def.ColInfo(r.key())) {
            s.DspName = col->DspName;
            s.FldType = col->FldType;
            s.Align = col->Align;
            s.Width = col->Width;
        } else {
            s.FldType = r.fldType;
            s.Align = r.align;
            s.Width = r.width;
        }
        s.SelKind = qint16(r.selKind);
        s.FormatString = r.format;
        s.DftValue1 = r.dftValue1;
        s.DftValue2 = r.dftValue2;
        s.CurValue1 = r.dftValue1;
        s.CurValue2 = r.dftValue2;
        s.ListValue = r.listValue;
        const QStringList parts = LookupParts(r.lookup);
        s.RtvWinFileNm = parts.at(0);
        s.RtvWinRtnTbl = parts.at(1);
        s.RtvWinRtnFld = parts.at(2);
        s.RtvWinDspTbl = parts.at(3);
        s.RtvWinDspFld = parts.at(4);
        s.HisInpFlg = r.required;
        if (r.hidden)
            def.AddSelInfo2(0, s);
        else
            def.AddSelInfo(0, s);
    }
}

} // namespace orvalis
