/*
 * Resets a cross-tabulation's axes and value settings, keeping CrsLstNam.
 */
#include "ClsCross.h"

namespace orvalis
{

void ClsCross::Inz()
{
    m_grpNam = {};
    m_grpTbl = {};
    m_dspNam = {};
    m_dspTbl = {};
    ValNam.clear();
    ValTbl.clear();
    ValFmtStr.clear();
}

} // namespace orvalis
