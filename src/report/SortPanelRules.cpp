/*
 * Keeps the sort panel's rows and the definition's sort records in step. Labels map to sort codes
 * and back. Row edits and column drops add, replace or remove records. Grouping keys pull their
 * columns to the grid's left edge, and each ColMove made is returned so the window can replay it.
 */
#include "SortPanelRules.h"

#include "definition/ClsDatAnz.h"

namespace orvalis
{

QString SortOrderList()
{
    return QStringLiteral("#1;昇順|#2;降順|#3;無し");
}

qint16 SortTypFromLabel(const QString &label)
{
    if (label == QStringLiteral("昇順"))
        return 1;
    if (label == QStringLiteral("降順"))
        return 2;
    return 3;
}

QString SortTypLabel(int sortTyp)
{
    switch (sortTyp) {
    case 1:
        return QStringLiteral("昇順");
    case 2:
        return QStringLiteral("降順");
    case 3:
        return QStringLiteral("無し");
    default:
        // Codes outside 1 to 3 give an empty label.
        return {};
    }
}

QList<ColumnMove> ApplySortRowChange(ClsDatAnz &def, int row, const ClsDatAnzSrt &record)
{
    if (row < 1)
        return {};
    if (record.SrcName.isEmpty()) {
        def.RmvSrtInfo(row);
        return {};
    }
    // AddSrtInfo with 0 appends, so a row past the end becomes the next record and leaves no gap:
    // row 5 with three records becomes record 4.
    if (row > def.SrtCount())
        def.AddSrtInfo(0, record);
    else
        *def.SrtInfo(row) = record;
    // Only a grouping record triggers the reshuffle; a record without grouping leaves every column
    // where it is.
    return record.Grouping ? MoveGroupedColumnsLeft(def) : QList<ColumnMove>{};
}

QList<ColumnMove> MoveGroupedColumnsLeft(ClsDatAnz &def)
{
    QList<ColumnMove> moves;
    int target = 1;
    for (int i = 1; i <= def.SrtCount(); ++i) {
        const std::shared_ptr<ClsDatAnzSrt> srt = def.SrtInfo(i);
        if (!srt->Grouping)
            continue;
        const std::shared_ptr<ClsDatAnzCol> col = def.ColInfo(srt->TblName + QLatin1Char('.') + srt->SrcName);
        if (!col)
            continue;
        // target advances only for grouping records whose column was found, so a missing column
        // leaves no gap. Each position is read after the earlier moves have been made.
        if (col->Position != target) {
            const int from = col->Position;
            def.ColMove(from, target);
            moves.append({from, target});
        }
        ++target;
    }
    return moves;
}

int SortRowOfColumn(const ClsDatAnz &def, const QString &tblName, const QString &srcName)
{
    for (int i = 1; i <= def.SrtCount(); ++i) {
        const std::shared_ptr<ClsDatAnzSrt> srt = def.SrtInfo(i);
        // Names match case-insensitively, so a key is found whatever the case of the names passed
        // in.
        if (srt->SrcName.compare(srcName, Qt::CaseInsensitive) == 0 &&
            srt->TblName.compare(tblName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

SortDropResult AddSortKeyByDrop(ClsDatAnz &def, int colIndex, int row)
{
    const std::shared_ptr<ClsDatAnzCol> col = def.ColInfo(colIndex);
    if (!col)
        return SortDropResult::NoColumn;
    // The duplicate check runs before the row check, so a listed column is refused even when
    // dropped outside the rows.
    if (SortRowOfColumn(def, col->TblName, col->SrcName) > 0)
        return SortDropResult::AlreadyListed;
    if (row < 1 || row > kSortKeyRows)
        return SortDropResult::Outside;
    ClsDatAnzSrt record;
    record.TblName = col->TblName;
    record.SrcName = col->SrcName;
    record.SortTyp = 1;
    // A row within the records inserts at that row; any later row appends.
    def.AddSrtInfo(row <= def.SrtCount() ? row : 0, record);
    return SortDropResult::Added;
}

QString SortDuplicateRowMessage(int row)
{
    return QString::number(row) + QStringLiteral("行目と重複しています。");
}

QString SortDuplicateRowTitle()
{
    return QStringLiteral("重複ｴﾗｰ");
}

QString SortKeyListedMessage(const QString &dspName)
{
    return dspName + QStringLiteral("は、既にリストされていますので、追加できません。") + QLatin1Char('\n') +
           QStringLiteral("リストから重複項目を削除後、再追加してください。");
}

} // namespace orvalis
