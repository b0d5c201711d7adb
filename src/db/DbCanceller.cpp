/*
 * Keeps arm, disarm and cancel under one mutex: a cancel always records the request but calls
 * onCancel only while armed.
 */
#include "DbCanceller.h"

namespace orvalis
{

void DbCanceller::arm(QSqlQuery &query)
{
    std::lock_guard lock(m_mutex);
    m_armed = true;
    onArm(query);
}

void DbCanceller::disarm()
{
    std::lock_guard lock(m_mutex);
    m_armed = false;
}

void DbCanceller::cancel()
{
    std::lock_guard lock(m_mutex);
    m_requested = true;
    if (m_armed)
        onCancel();
}

} // namespace orvalis
