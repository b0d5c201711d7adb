#pragma once

#include "definition/ClsCross.h"
#include "definition/ClsDatAnzCol.h"
#include "definition/ClsDatAnzSel.h"
#include "definition/ClsDatAnzSrt.h"
#include "definition/ClsPrnSet.h"
#include "definition/ClsRanking.h"
#include "definition/DefRecordList.h"
#include "definition/DefTable.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace orvalis
{

// The outcome of a save. On failure title and message are the texts a window
// shows in an error box; the core itself shows nothing.
struct DefSaveResult {
    bool ok = true;
    QString title;
    QString message;
    explicit operator bool() const { return ok; }
};

// A report definition: source, columns, conditions, sort records, saved
// analyses, print settings and grid options. The same model describes lookup
// windows and public layouts. Lists are 1-based; records are shared, so
// changing a record that a getter returned changes the definition.
//
// A new object already holds the values that loading an empty table gives.
class ClsDatAnz
{
public:
    // Highest read limit a user can set (the file stores a 32-bit number).
    static constexpr qint32 kMaxRecsLimit = 999999;
    // Longest select list and FROM text a loaded definition may hold (a
    // definition of 32767 columns needs far less); a longer one fails the load.
    static constexpr qsizetype kMaxSqlTextLength = 1024 * 1024;

    ClsDatAnz() = default;
    ClsDatAnz(const ClsDatAnz &) = delete; // records are shared: a copy would alias them
    ClsDatAnz &operator=(const ClsDatAnz &) = delete;
    ClsDatAnz(ClsDatAnz &&) = default;
    ClsDatAnz &operator=(ClsDatAnz &&) = default;

    // A deep copy: every record copied, nothing shared with this definition
    // (for instance to edit settings that may be cancelled).
    ClsDatAnz Clone() const;

    QString FileName; // full path, or a bare name in the definitions folder
    QString Title;
    QString Description;
    QString SqlCmd;          // select list, TblName ".[" SrcName "]" joined by ","
    QString TableName;       // FROM text
    QString SQLWhere;        // fixed WHERE text without the keyword; not stored
    qint16 Mode = 2;         // 1 search mode, 2 analysis mode
    qint32 RecsPerPage = 20; // 0: all rows on one page
    qint32 MaxRecs = 10000;  // read limit, 0 to kMaxRecsLimit; 0: no limit
    qint32 RowHeight = 0;    // 1/1440 inch; 0 until the user resizes a row
    qint32 RowHeightFixed = 0;
    qint32 RowHeightTotal = 230;
    bool WordWrap = true;
    qint16 FontSizeFg = 1; // 0 large, 1 medium, 2 small
    qint16 OutLineLvl = 0;
    bool HideFixedLefts = false;
    qint16 FrozenCols = 0;
    ClsPrnSet PrnSet;      // row list
    ClsPrnSet PrnSetGraph; // graphs
    ClsPrnSet PrnSetCross; // cross tables

    // The folder part of FileName with its final separator; for a bare name
    // the definitions folder (the demo folder in demo mode) and a separator.
    QString FileDir() const;
    // The name after the last separator, or FileName when it has none.
    QString FileSNam() const;
    bool IsTotalExist() const;
    // The sort list without the keyword: TblName ".[" SrcName "]" [" DESC"]
    // for each sort record with SortTyp 1 or 2, joined by ",".
    QString SQLOrderBy() const;

    // Columns: kept in the order added, also found by the key TblName "."
    // SrcName (without regard to case, fixed when the column is added).
    // Columns are never removed.
    qint16 ColCount() const { return qint16(m_cols.size()); }
    std::shared_ptr<ClsDatAnzCol> ColInfo(int position) const;
    std::shared_ptr<ClsDatAnzCol> ColInfo(const QString &key) const;
    // Appends the column under its key; null (nothing added) when the key is
    // present, the record is null or the list is full.
    std::shared_ptr<ClsDatAnzCol> AddColInfo(std::shared_ptr<ClsDatAnzCol> record);
    std::shared_ptr<ClsDatAnzCol> AddColInfo(const ClsDatAnzCol &record)
    {
        return AddColInfo(std::make_shared<ClsDatAnzCol>(record));
    }
    // Moves the column at grid position from to grid position to, shifting
    // the columns between; the list order does not change.
    void ColMove(int from, int to);

    // Conditions, sort records, rankings and cross settings. Add with
    // position 0 appends, with 1 to count + 1 inserts there (see
    // DefRecordList); getters and Add return null and Rmv false when the
    // position is outside the list.
    qint16 SelCount() const { return qint16(m_sels.count()); }
    std::shared_ptr<ClsDatAnzSel> SelInfo(int position) const { return m_sels.at(position); }
    std::shared_ptr<ClsDatAnzSel> AddSelInfo(int position, std::shared_ptr<ClsDatAnzSel> record)
    {
        return m_sels.add(position, std::move(record));
    }
    std::shared_ptr<ClsDatAnzSel> AddSelInfo(int position, const ClsDatAnzSel &record)
    {
        return AddSelInfo(position, std::make_shared<ClsDatAnzSel>(record));
    }
    bool RmvSelInfo(int position) { return m_sels.remove(position); }

    qint16 SelCount2() const { return qint16(m_sels2.count()); }
    std::shared_ptr<ClsDatAnzSel> SelInfo2(int position) const { return m_sels2.at(position); }
    std::shared_ptr<ClsDatAnzSel> AddSelInfo2(int position, std::shared_ptr<ClsDatAnzSel> record)
    {
        return m_sels2.add(position, std::move(record));
    }
    std::shared_ptr<ClsDatAnzSel> AddSelInfo2(int position, const ClsDatAnzSel &record)
    {
        return AddSelInfo2(position, std::make_shared<ClsDatAnzSel>(record));
    }
    bool RmvSelInfo2(int position) { return m_sels2.remove(position); }

    qint16 SrtCount() const { return qint16(m_srts.count()); }
    std::shared_ptr<ClsDatAnzSrt> SrtInfo(int position) const { return m_srts.at(position); }
    std::shared_ptr<ClsDatAnzSrt> AddSrtInfo(int position, std::shared_ptr<ClsDatAnzSrt> record)
    {
        return m_srts.add(position, std::move(record));
    }
    std::shared_ptr<ClsDatAnzSrt> AddSrtInfo(int position, const ClsDatAnzSrt &record)
    {
        return AddSrtInfo(position, std::make_shared<ClsDatAnzSrt>(record));
    }
    bool RmvSrtInfo(int position) { return m_srts.remove(position); }

    qint16 RnkCount() const { return qint16(m_rnks.count()); }
    std::shared_ptr<ClsRanking> RnkInfo(int position) const { return m_rnks.at(position); }
    std::shared_ptr<ClsRanking> AddRnkInfo(int position, std::shared_ptr<ClsRanking> record)
    {
        return m_rnks.add(position, std::move(record));
    }
    std::shared_ptr<ClsRanking> AddRnkInfo(int position, const ClsRanking &record)
    {
        return AddRnkInfo(position, std::make_shared<ClsRanking>(record));
    }
    bool RmvRnkInfo(int position) { return m_rnks.remove(position); }

    qint16 CrsCount() const { return qint16(m_crss.count()); }
    std::shared_ptr<ClsCross> CrsInfo(int position) const { return m_crss.at(position); }
    std::shared_ptr<ClsCross> AddCrsInfo(int position, std::shared_ptr<ClsCross> record)
    {
        return m_crss.add(position, std::move(record));
    }
    std::shared_ptr<ClsCross> AddCrsInfo(int position, const ClsCross &record)
    {
        return AddCrsInfo(position, std::make_shared<ClsCross>(record));
    }
    bool RmvCrsInfo(int position) { return m_crss.remove(position); }

    // Reads the definition from the table; unless skipFile, and when FileName
    // is not empty, the table is first filled from the file FileName. All or
    // nothing: on failure the definition keeps what it held, *error gets the
    // reason and the result is false.
    bool Load(DefTable &table, bool skipFile, QString *error = nullptr);
    // Load from FileName with a private work table.
    bool Load(QString *error = nullptr);

    // Empties the table, writes every key into it and stores it in fileName, or in
    // FileName when fileName is empty. The file is replaced atomically: it
    // holds the old or the new content, never a mix.
    DefSaveResult Save(DefTable &table, const QString &fileName);
    DefSaveResult Save(const QString &fileName = {});

    // Writes every key in file order into the table; dateText is the value of
    // the "//_DATE" row.
    void PutToTable(DefTable &table, const QString &dateText) const;

private:
    bool readFrom(const DefTable &table, QString *error);
    // False (with the key and the bound) when a text is longer than allowed.
    bool withinBounds(QString *error) const;

    QList<std::shared_ptr<ClsDatAnzCol>> m_cols;
    QHash<QString, int> m_colIndex; // case-folded key -> index in m_cols
    DefRecordList<ClsDatAnzSel> m_sels;
    DefRecordList<ClsDatAnzSel> m_sels2;
    DefRecordList<ClsDatAnzSrt> m_srts;
    DefRecordList<ClsRanking> m_rnks;
    DefRecordList<ClsCross> m_crss;
};

} // namespace orvalis
