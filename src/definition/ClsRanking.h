#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace orvalis
{

// One saved ranking analysis. The three counts size the indexed members:
// set them, call Inz, then use indexes 1 to the count (the accessors assert
// the range; out of range is a programming error).
class ClsRanking
{
public:
    ClsRanking() { Inz(); }

    QString RankLstNam;
    qint16 GrpCntMax = 0;
    qint16 DspCntMax = 0;
    qint16 ValCntMax = 0;

    qint32 RankCnt = 0; // number of ranks output
    bool RankDescending = true;
    QString RankFldNam; // the column ranked by
    QString RankFldNamTbl;
    qint16 RankValTyp = -1; // aggregate of the ranked column; -1 for a group or display column
    bool RankOthers = false;
    // Numbers of the file that were no whole numbers, as (key, text): the
    // setting is refused with their names rather than run with a guess.
    QList<std::pair<QString, QString>> UnreadNumbers;

    // Sizes the indexed members to the counts (all empty or 0) and resets the
    // rank settings; the name and the counts stay.
    void Inz();

    // Raises the counts to at least one group, two display-with and three
    // value slots, keeping the slots already filled: settings from older or
    // hand-edited files then hold every slot the windows use.
    void NormaliseSlots();

    QString &GrpNam(int i) { return at(m_grpNam, i); }
    QString &GrpNamTbl(int i) { return at(m_grpNamTbl, i); }
    QString &DspNam(int i) { return at(m_dspNam, i); }
    QString &DspNamTbl(int i) { return at(m_dspNamTbl, i); }
    QString &ValNam(int i) { return at(m_valNam, i); }
    QString &ValNamTbl(int i) { return at(m_valNamTbl, i); }
    QString &ValFmtStr(int i) { return at(m_valFmtStr, i); }
    qint16 &ValTyp(int i) { return at(m_valTyp, i); }

    const QString &GrpNam(int i) const { return m_grpNam.at(i - 1); }
    const QString &GrpNamTbl(int i) const { return m_grpNamTbl.at(i - 1); }
    const QString &DspNam(int i) const { return m_dspNam.at(i - 1); }
    const QString &DspNamTbl(int i) const { return m_dspNamTbl.at(i - 1); }
    const QString &ValNam(int i) const { return m_valNam.at(i - 1); }
    const QString &ValNamTbl(int i) const { return m_valNamTbl.at(i - 1); }
    const QString &ValFmtStr(int i) const { return m_valFmtStr.at(i - 1); }
    qint16 ValTyp(int i) const { return m_valTyp.at(i - 1); }

private:
    template <typename T> static T &at(QList<T> &list, int i)
    {
        Q_ASSERT(i >= 1 && i <= list.size());
        return list[i - 1];
    }

    QList<QString> m_grpNam, m_grpNamTbl;
    QList<QString> m_dspNam, m_dspNamTbl;
    QList<QString> m_valNam, m_valNamTbl, m_valFmtStr;
    QList<qint16> m_valTyp;
};

} // namespace orvalis
