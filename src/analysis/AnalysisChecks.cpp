/*
 * Checks a cross-table or ranking setting against the report's definition and returns the first
 * problem as a message, or an empty text when the setting can be used. Every named column is
 * looked up through columnOf, which joins table and name with a dot and asks the definition's
 * ColInfo. The shared helpers give missing columns and unsummable value columns the same wording
 * in both checks. The checks run in the order the settings window shows its choosers, so the first
 * failure found is the one reported.
 */
#include "analysis/AnalysisChecks.h"

#include "analysis/AnalysisValues.h"
#include "definition/ClsCross.h"
#include "definition/ClsDatAnz.h"
#include "definition/ClsRanking.h"
#include "definition/FieldVocabulary.h"

#include <QObject>

#include <algorithm>

namespace orvalis
{

namespace
{
std::shared_ptr<ClsDatAnzCol> columnOf(const ClsDatAnz &def, const QString &tbl, const QString &nam)
{
    // An empty name gives null without a lookup, so a caller can pass empty strings to mean "no
    // column".
    return nam.isEmpty() ? nullptr : def.ColInfo(tbl + QLatin1Char('.') + nam);
}

QString missing(const QString &what, const QString &nam)
{
    return QObject::tr("%1「%2」がレポートにありません。").arg(what, nam);
}

QString notSummable(const QString &what, const ClsDatAnzCol &col)
{
    return QObject::tr("%1「%2」は数値の項目ではないため合計できません。").arg(what, analysisColumnName(col));
}
} // namespace

QString crossSettingProblem(const ClsDatAnz &def, const ClsCross &s, bool unsetAllowed)
{
    const QString axis[2] = {QObject::tr("縦軸"), QObject::tr("横軸")};
    // The vertical axis is checked before the horizontal one. Each axis needs its group column
    // chosen (unless unsetAllowed) and present, and needs its display-with column present if one
    // is named.
    for (int i = 0; i < 2; ++i) {
        const QString group = axis[i] + QObject::tr("の集計する項目");
        if (s.GrpNam(i).isEmpty() && !unsetAllowed)
            return QObject::tr("%1が設定されていません。").arg(group);
        if (!s.GrpNam(i).isEmpty() && !columnOf(def, s.GrpTbl(i), s.GrpNam(i)))
            return missing(group, s.GrpNam(i));
        if (!s.DspNam(i).isEmpty() && !columnOf(def, s.DspTbl(i), s.DspNam(i)))
            return missing(axis[i] + QObject::tr("の一緒に表示する項目"), s.DspNam(i));
    }
    const QString value = QObject::tr("集計する値");
    // An unset value column passes only when unset is allowed. A set one must exist and have a
    // numeric field type, because the cross table sums it.
    if (s.ValNam.isEmpty())
        return unsetAllowed ? QString() : QObject::tr("%1が設定されていません。").arg(value);
    const auto col = columnOf(def, s.ValTbl, s.ValNam);
    if (!col)
        return missing(value, s.ValNam);
    if (!isNumericType(col->FldType))
        return notSummable(value, *col);
    return {};
}

QString rankingSettingProblem(const ClsDatAnz &def, const ClsRanking &s, bool unsetAllowed)
{
    // Unreadable numbers come before every other check. The loop returns on its first entry, so
    // only one is named.
    for (const auto &[key, text] : s.UnreadNumbers)
        return QObject::tr("ランキングの設定 %1 の値「%2」は整数ではありません。").arg(key, text);
    const QString group = QObject::tr("集計グループの項目");
    // A group count below 1 counts as unset, just like an empty first group name.
    if (s.GrpCntMax < 1 || s.GrpNam(1).isEmpty()) {
        if (!unsetAllowed)
            return QObject::tr("%1が設定されていません。").arg(group);
    }
    // With GrpCntMax below 1 both strings are empty, so colG is null and the missing-group check
    // below is skipped.
    const auto colG = columnOf(def, s.GrpCntMax < 1 ? QString() : s.GrpNamTbl(1),
                               s.GrpCntMax < 1 ? QString() : s.GrpNam(1));
    if (!colG && s.GrpCntMax >= 1 && !s.GrpNam(1).isEmpty())
        return missing(group, s.GrpNam(1));
    // The columns the rank column may be: the group, the display-with and
    // the value columns of the setting.
    std::vector<std::shared_ptr<ClsDatAnzCol>> used{colG};
    // Only display slots 1 to 2 and value slots 1 to 3 are examined, however large the setting's
    // counts are. Empty slots are skipped.
    for (int i = 1; i <= std::min<int>(s.DspCntMax, 2); ++i) {
        if (s.DspNam(i).isEmpty())
            continue;
        const auto col = columnOf(def, s.DspNamTbl(i), s.DspNam(i));
        if (!col)
            return missing(QObject::tr("一緒に表示する項目"), s.DspNam(i));
        used.push_back(col);
    }
    for (int i = 1; i <= std::min<int>(s.ValCntMax, 3); ++i) {
        if (s.ValNam(i).isEmpty())
            continue;
        const QString value = QObject::tr("集計する項目");
        const auto col = columnOf(def, s.ValNamTbl(i), s.ValNam(i));
        if (!col)
            return missing(value, s.ValNam(i));
        // Averages and the other kinds have no computation yet.
        if (s.ValTyp(i) != 0 && s.ValTyp(i) != 21)
            return QObject::tr("「%1」の集計方法はまだ使えません。合計または件数を選んでください。")
                .arg(analysisColumnName(*col));
        // Type 0 sums the column, so the column must be numeric. Type 21 is accepted for any
        // column type.
        if (s.ValTyp(i) == 0 && !isNumericType(col->FldType))
            return notSummable(value, *col);
        used.push_back(col);
    }
    if (!s.RankFldNam.isEmpty()) {
        const QString rank = QObject::tr("並び替えの項目");
        const auto col = columnOf(def, s.RankFldNamTbl, s.RankFldNam);
        if (!col)
            return missing(rank, s.RankFldNam);
        // Columns are compared by shared pointer, not by name.
        if (std::find(used.begin(), used.end(), col) == used.end())
            return QObject::tr(
                       "%1「%2」は集計グループ、一緒に表示する項目、集計する項目のどれでもありません。")
                .arg(rank, analysisColumnName(*col));
    }
    // Zero is an accepted output count; only negative counts are refused.
    if (s.RankCnt < 0)
        return QObject::tr("出力件数「%1」は 0 以上の整数で指定してください。").arg(s.RankCnt);
    return {};
}

} // namespace orvalis
