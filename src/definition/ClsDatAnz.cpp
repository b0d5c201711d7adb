/*
 * Copies an analysis definition, splits its file path, builds its ORDER BY clause and manages its
 * columns. Columns live in m_cols in insertion order, and m_colIndex maps each case-folded key to
 * a list index. AddColInfo is the only place shown that appends, and it updates both together.
 * Display order is held separately in each column's Position, which ColMove renumbers without
 * reordering the list.
 */
#include "ClsDatAnz.h"
#include "definition/FieldVocabulary.h"

#include "db/SqlDialect.h"
#include "definition/DefFolder.h"
#include "shell/AppHome.h"

namespace orvalis
{

// Columns get new shared_ptrs, so the clone edits its own copies. Copying m_colIndex as-is is
// valid because the clone's list keeps the same order.
ClsDatAnz ClsDatAnz::Clone() const
{
    ClsDatAnz copy;
    copy.FileName = FileName;
    copy.Title = Title;
    copy.Description = Description;
    copy.SqlCmd = SqlCmd;
    copy.TableName = TableName;
    copy.SQLWhere = SQLWhere;
    copy.Mode = Mode;
    copy.RecsPerPage = RecsPerPage;
    copy.MaxRecs = MaxRecs;
    copy.RowHeight = RowHeight;
    copy.RowHeightFixed = RowHeightFixed;
    copy.RowHeightTotal = RowHeightTotal;
    copy.WordWrap = WordWrap;
    copy.FontSizeFg = FontSizeFg;
    copy.OutLineLvl = OutLineLvl;
    copy.HideFixedLefts = HideFixedLefts;
    copy.FrozenCols = FrozenCols;
    copy.PrnSet = PrnSet;
    copy.PrnSetGraph = PrnSetGraph;
    copy.PrnSetCross = PrnSetCross;
    for (const auto &col : m_cols)
        copy.m_cols.append(std::make_shared<ClsDatAnzCol>(*col));
    copy.m_colIndex = m_colIndex;
    copy.m_sels = m_sels.deepCopy();
    copy.m_sels2 = m_sels2.deepCopy();
    copy.m_srts = m_srts.deepCopy();
    copy.m_rnks = m_rnks.deepCopy();
    copy.m_crss = m_crss.deepCopy();
    return copy;
}

// Returns the folder with its trailing separator, so "a/b.x" with "/" gives "a/". A name without a
// separator falls back to the definition folder, with a separator added if it is missing.
QString ClsDatAnz::FileDir() const
{
    const QString separator = pathSeparator();
    const qsizetype last = FileName.lastIndexOf(separator);
    if (last >= 0)
        return FileName.left(last + separator.size());
    QString folder = definitionFolder();
    if (!folder.endsWith(separator))
        folder += separator;
    return folder;
}

// The part after the last separator, or the whole name when there is none.
QString ClsDatAnz::FileSNam() const
{
    const QString separator = pathSeparator();
    const qsizetype last = FileName.lastIndexOf(separator);
    return last >= 0 ? FileName.mid(last + separator.size()) : FileName;
}

// Returns false when there are no columns.
bool ClsDatAnz::IsTotalExist() const
{
    for (const auto &col : m_cols) {
        if (col->ToTalFlg != TotalNone)
            return true;
    }
    return false;
}

// m_srts is read from 1 to count. SortTyp 1 adds the field, 2 adds it followed by " DESC", and any
// other value is skipped. Parts are joined by commas with no spaces, and the result is empty when
// nothing sorts.
QString ClsDatAnz::SQLOrderBy() const
{
    QStringList parts;
    for (int i = 1; i <= m_srts.count(); ++i) {
        const ClsDatAnzSrt &srt = *m_srts.at(i);
        if (srt.SortTyp != 1 && srt.SortTyp != 2)
            continue;
        QString part = SqlDialect::neutralField(srt.TblName, srt.SrcName);
        if (srt.SortTyp == 2)
            part += QStringLiteral(" DESC");
        parts.append(part);
    }
    return parts.join(QLatin1Char(','));
}

// position is 1-based, and values outside 1..size give null.
std::shared_ptr<ClsDatAnzCol> ClsDatAnz::ColInfo(int position) const
{
    if (position < 1 || position > m_cols.size())
        return nullptr;
    return m_cols.at(position - 1);
}

// Lookup ignores case because both stored and searched keys are case-folded.
std::shared_ptr<ClsDatAnzCol> ClsDatAnz::ColInfo(const QString &key) const
{
    const auto it = m_colIndex.constFind(key.toCaseFolded());
    return it == m_colIndex.cend() ? nullptr : m_cols.at(*it);
}

// Returns null without adding when record is null, the list already holds kMaxCount, or the
// case-folded key exists. The stored index is the size before appending, which is the new
// element's index.
std::shared_ptr<ClsDatAnzCol> ClsDatAnz::AddColInfo(std::shared_ptr<ClsDatAnzCol> record)
{
    if (!record || m_cols.size() >= DefRecordList<ClsDatAnzCol>::kMaxCount)
        return nullptr;
    const QString key = record->Key().toCaseFolded();
    if (m_colIndex.contains(key))
        return nullptr;
    m_colIndex.insert(key, int(m_cols.size()));
    m_cols.append(record);
    return record;
}

// Works on Position values, not list order. Columns between the two positions shift by one to
// close the gap, and then the moved column takes to. For example, moving 4 to 2 among 1..4 turns 2
// and 3 into 3 and 4, and 4 into 2.
void ClsDatAnz::ColMove(int from, int to)
{
    std::shared_ptr<ClsDatAnzCol> moving;
    for (const auto &col : m_cols) {
        if (col->Position == from && !moving)
            moving = col;
    }
    for (const auto &col : m_cols) {
        if (to < from) {
            if (col->Position >= to && col->Position < from)
                ++col->Position;
        } else if (col->Position > from && col->Position <= to) {
            --col->Position;
        }
    }
    if (moving)
        moving->Position = qint16(to);
}

} // namespace orvalis
