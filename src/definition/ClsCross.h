#pragma once

#include <QString>

#include <array>

namespace orvalis
{

// One saved cross-tabulation. Axis index 0 is the vertical axis (table rows),
// 1 the horizontal axis (table columns).
class ClsCross
{
public:
    QString CrsLstNam;
    QString ValNam; // the column that is summed
    QString ValTbl;
    QString ValFmtStr; // display format of the sums

    // Empties the axis and value members; the name stays.
    void Inz();

    QString &GrpNam(int i) { return m_grpNam.at(i); }
    QString &GrpTbl(int i) { return m_grpTbl.at(i); }
    QString &DspNam(int i) { return m_dspNam.at(i); }
    QString &DspTbl(int i) { return m_dspTbl.at(i); }
    const QString &GrpNam(int i) const { return m_grpNam.at(i); }
    const QString &GrpTbl(int i) const { return m_grpTbl.at(i); }
    const QString &DspNam(int i) const { return m_dspNam.at(i); }
    const QString &DspTbl(int i) const { return m_dspTbl.at(i); }

private:
    std::array<QString, 2> m_grpNam, m_grpTbl, m_dspNam, m_dspTbl;
};

} // namespace orvalis
