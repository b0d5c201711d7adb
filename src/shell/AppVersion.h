#pragma once

#include <QString>

namespace orvalis
{

inline QString appName()
{
    return QStringLiteral("Orvalis");
}
inline QString appVersionText()
{
    return QStringLiteral("Orvalis 0.1.0");
}

} // namespace orvalis
