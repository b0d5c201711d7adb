/*
 * Sizes and repairs the one-based slot lists of a ranking: Inz rebuilds them empty at the sizes
 * the counts give, and NormaliseSlots raises counts and lists together so accessor indexes up to
 * each count stay valid.
 */
#include "ClsRanking.h"

#include <algorithm>

namespace orvalis
{

void ClsRanking::Inz()
{
    const auto sized = [](QList<QString> &list, qint16 count) {
        // A negative count gives an empty list rather than a negative size.
        list = QList<QString>(std::max<qint16>(count, 0));
    };
    sized(m_grpNam, GrpCntMax);
    sized(m_grpNamTbl, GrpCntMax);
    sized(m_dspNam, DspCntMax);
    sized(m_dspNamTbl, DspCntMax);
    sized(m_valNam, ValCntMax);
    sized(m_valNamTbl, ValCntMax);
    sized(m_valFmtStr, ValCntMax);
    m_valTyp = QList<qint16>(std::max<qint16>(ValCntMax, 0), 0);
    RankCnt = 0;
    RankFldNam.clear();
    RankFldNamTbl.clear();
    RankValTyp = -1;
    RankDescending = true;
    RankOthers = false;
    UnreadNumbers.clear();
}

void ClsRanking::NormaliseSlots()
{
    const auto grow = [](qint16 &count, qint16 least, auto &...lists) {
        // Slots already there keep their values; added ones are empty strings or 0.
        count = std::max(count, least);
        (lists.resize(count), ...);
    };
    grow(GrpCntMax, 1, m_grpNam, m_grpNamTbl);
    grow(DspCntMax, 2, m_dspNam, m_dspNamTbl);
    grow(ValCntMax, 3, m_valNam, m_valNamTbl, m_valFmtStr, m_valTyp);
}

} // namespace orvalis
