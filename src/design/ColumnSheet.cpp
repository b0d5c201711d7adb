/*
 * Builds an editable table of a definition's columns and writes it back. The constructor turns
 * each column into a ColumnRow with its Width as digits and orders the rows by position.
 * movePosition, rename and writeFormula edit rows, while nameRefusal, lookUpFormulaName and
 * usersOf answer checks before an edit. applyTo then walks the rows in order, renumbering, adding
 * records for new formula rows and marking deleted ones.
 */
#include "design/ColumnSheet.h"
#include "definition/FieldVocabulary.h"

#include "definition/ClsDatAnz.h"
#include "design/FormulaCheck.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{
namespace
{

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool sameKey(const QString &table, const QString &field, const QString &key)
{
    // The key is compared as "table.field" without regard to case, so a formula column's key is
    // "." followed by its source name.
    return sameName(table + QLatin1Char('.') + field, key);
}

} // namespace

int DigitsFromWidth(qint32 width, double charWidth)
{
    // A zero or negative character width gives 0 digits rather than dividing by it.
    if (charWidth <= 0)
        return 0;
    const double x = width / charWidth - 1;
    // One character is taken off and the rest rounded up unless its fraction is under 0.1: width
    // 1600 at charWidth 120 gives 13.33 - 1 = 12.33, then 13.23, so 13 digits.
    return x > 0 ? int(x + 0.9) : 0;
}

qint32 WidthFromDigits(int digits, double charWidth)
{
    if (digits <= 0)
        return 0;
    // The reverse adds the character back: 13 digits at 120 give 14 × 120 = 1680, so a width does
    // not always survive the round trip.
    return qint32(std::lround((digits + 1) * charWidth));
}

ColumnSheet::ColumnSheet(const ClsDatAnz &def, double charWidth)
{
    for (int i = 1; i <= def.ColCount(); ++i) {
        const auto c = def.ColInfo(i);
        ColumnRow r;
        r.position = c->Position;
        r.tblName = c->TblName;
        r.srcName = c->SrcName;
        r.dspName = c->DspName;
        r.digits = DigitsFromWidth(c->Width, charWidth);
        r.format = c->FormatString;
        r.align = c->Align;
        r.shown = c->Visible == 1;
        r.fldType = c->FldType;
        r.formula = c->FormulaString;
        // Visible 1 alone means shown; Visible 2 also marks the row deleted, so a deleted row is
        // never shown and always grey.
        r.deleted = c->Visible == 2;
        r.grey = !r.shown;
        rows << r;
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ColumnRow &a, const ColumnRow &b) { return a.position < b.position; });
    renumber();
}

void ColumnSheet::renumber()
{
    for (int i = 0; i < rows.size(); ++i)
        rows[i].position = i + 1;
}

int ColumnSheet::rowOfKey(const QString &key) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (sameName(rows.at(i).key(), key))
            return i;
    return -1;
}

void ColumnSheet::movePosition(int s, int t)
{
    // Equal or out-of-range positions change nothing; the shift assumes positions 1 to n.
    if (s == t || s < 1 || t < 1 || s > rows.size() || t > rows.size())
        return;
    // Moving 4 to 2 puts the rows at 2 and 3 on 3 and 4; moving 2 to 4 puts the rows at 3 and 4 on
    // 2 and 3.
    for (ColumnRow &r : rows) {
        if (r.position == s)
            r.position = t;
        else if (t < s && r.position >= t && r.position < s)
            ++r.position;
        else if (t > s && r.position > s && r.position <= t)
            --r.position;
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ColumnRow &a, const ColumnRow &b) { return a.position < b.position; });
}

void ColumnSheet::setAllShown(bool shown)
{
    for (ColumnRow &r : rows)
        r.shown = shown;
}

QString ColumnSheet::nameRefusal(int row, const QString &name) const
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("表示名を空白にはできません。");
    if (HasReservedNameChars(name))
        return QStringLiteral("表示名に「{」「}」「~」は使えません。");
    for (int i = 0; i < rows.size(); ++i) {
        const ColumnRow &r = rows.at(i);
        // A formula row added and deleted again never reaches the definition.
        if (i == row || (r.added && r.deleted))
            continue;
        if (sameName(r.dspName, name))
            return QStringLiteral("他の表示名と重複しています。") + QLatin1Char('\n') + r.dspName;
    }
    return {};
}

void ColumnSheet::rename(int row, const QString &name)
{
    const QString old = rows.at(row).dspName;
    rows[row].dspName = name;
    // The rewrite runs on every row with a formula, deleted ones included; only an exactly equal
    // name skips it, so a change of letter case still rewrites.
    if (old == name)
        return;
    for (ColumnRow &r : rows)
        if (!r.formula.isEmpty())
            r.formula = RenameInFormula(r.formula, old, name);
}

QStringList ColumnSheet::usersOf(int row, const ClsDatAnz &def) const
{
    const ColumnRow &col = rows.at(row);
    const QString key = col.key();
    QStringList users;
    for (int i = 0; i < rows.size(); ++i) {
        const ColumnRow &r = rows.at(i);
        // Formula users are matched on the exact display name among the names FormulaNames gives;
        // deleted rows and the row itself are left out.
        if (i != row && !r.deleted && FormulaNames(r.formula).contains(col.dspName))
            users << QStringLiteral("式項目: ") + r.dspName;
    }
    for (int i = 1; i <= def.SelCount(); ++i)
        if (const auto s = def.SelInfo(i); sameKey(s->TblName, s->SrcName, key))
            users << QStringLiteral("検索条件: ") + s->DspName + QStringLiteral("（OKで削除されます）");
    for (int i = 1; i <= def.SelCount2(); ++i)
        if (const auto s = def.SelInfo2(i); sameKey(s->TblName, s->SrcName, key))
            users << QStringLiteral("非表示の検索条件: ") + s->DspName;
    for (int i = 1; i <= def.SrtCount(); ++i)
        if (const auto s = def.SrtInfo(i); sameKey(s->TblName, s->SrcName, key))
            users << QStringLiteral("並び替え（OKで削除されます）");
    // A cross table or ranking is listed once when any of its value, group or display fields has
    // the column's key.
    for (int i = 1; i <= def.CrsCount(); ++i) {
        const auto c = def.CrsInfo(i);
        bool uses = sameKey(c->ValTbl, c->ValNam, key);
        for (int a = 0; a < 2; ++a)
            uses =
                uses || sameKey(c->GrpTbl(a), c->GrpNam(a), key) || sameKey(c->DspTbl(a), c->DspNam(a), key);
        if (uses)
            users << QStringLiteral("クロス集計: ") + c->CrsLstNam;
    }
    for (int i = 1; i <= def.RnkCount(); ++i) {
        const auto k = def.RnkInfo(i);
        bool uses = sameKey(k->RankFldNamTbl, k->RankFldNam, key);
        for (int j = 1; j <= k->GrpCntMax; ++j)
            uses = uses || sameKey(k->GrpNamTbl(j), k->GrpNam(j), key);
        for (int j = 1; j <= k->DspCntMax; ++j)
            uses = uses || sameKey(k->DspNamTbl(j), k->DspNam(j), key);
        for (int j = 1; j <= k->ValCntMax; ++j)
            uses = uses || sameKey(k->ValNamTbl(j), k->ValNam(j), key);
        if (uses)
            users << QStringLiteral("ランキング: ") + k->RankLstNam;
    }
    return users;
}

ColumnSheet::FormulaName ColumnSheet::lookUpFormulaName(const QString &name) const
{
    // The table's header row counts as a data row: its captions cannot be
    // formula names either.
    if (sameName(name, QStringLiteral("項目名")) || sameName(name, QStringLiteral("SRCNAME")))
        return {FormulaName::Refused, -1, name + QStringLiteral(" は、既に存在しています。")};
    // The first row whose display or source name matches in any case decides; no match gives the
    // default, New with row -1.
    for (int i = 0; i < rows.size(); ++i) {
        const ColumnRow &r = rows.at(i);
        if (!sameName(r.dspName, name) && !sameName(r.srcName, name))
            continue;
        if (!r.isFormula())
            return {FormulaName::Refused, i, name + QStringLiteral(" は、既に存在しています。")};
        return {FormulaName::Existing, i, {}};
    }
    return {};
}

int ColumnSheet::writeFormula(int row, const QString &name, const QString &type, const QString &format,
                              const QString &stored)
{
    // A new row goes last with 10 digits and the name as both source and display name; an existing
    // row keeps its names.
    if (row < 0) {
        ColumnRow r;
        r.position = int(rows.size()) + 1;
        r.srcName = name;
        r.dspName = name;
        r.digits = 10;
        r.added = true;
        rows << r;
        row = int(rows.size()) - 1;
    }
    ColumnRow &r = rows[row];
    r.deleted = false;
    r.shown = true;
    // Clearing the table name makes the row a formula row; numeric types align right (2), the rest
    // left (0).
    r.tblName.clear();
    r.fldType = type;
    r.format = format;
    r.formula = stored;
    r.align = isNumericType(type) ? 2 : 0;
    return row;
}

bool ColumnSheet::applyTo(ClsDatAnz &def, double charWidth) const
{
    bool deletedMet = false;
    int position = 0;
    for (const ColumnRow &row : rows) {
        const ColumnRow *r = &row;
        const QString key = r->key();
        auto col = def.ColInfo(key);
        if (r->deleted) {
            // A formula column added and deleted in this opening has no
            // record and takes no position.
            if (!col)
                continue;
            deletedMet = true;
            col->Visible = 2;
            // A deleted column keeps a position, so the positions of the columns after it still
            // count it.
            col->Position = qint16(++position);
            // Shown conditions and sort records on a deleted column are removed from the last
            // down, so a removal does not shift those still to check; hidden conditions are kept.
            for (int i = def.SelCount(); i >= 1; --i)
                if (const auto s = def.SelInfo(i); sameKey(s->TblName, s->SrcName, key))
                    def.RmvSelInfo(i);
            for (int i = def.SrtCount(); i >= 1; --i)
                if (const auto s = def.SrtInfo(i); sameKey(s->TblName, s->SrcName, key))
                    def.RmvSrtInfo(i);
            continue;
        }
        if (!col) {
            ClsDatAnzCol added;
            added.TblName.clear();
            added.SrcName = r->srcName;
            added.FldType = r->fldType;
            col = def.AddColInfo(added);
            if (!col)
                continue;
        }
        col->DspName = r->dspName;
        col->Position = qint16(++position);
        col->Width = WidthFromDigits(r->digits, charWidth);
        col->FormatString = r->format;
        col->Align = qint16(r->align);
        col->Visible = r->shown ? 1 : 0;
        col->FormulaString = r->formula;
        // Only formula rows pass on the row's type; a data column keeps the type it has.
        if (!r->formula.isEmpty())
            col->FldType = r->fldType;
    }
    return deletedMet;
}

} // namespace orvalis
