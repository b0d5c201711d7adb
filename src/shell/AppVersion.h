#pragma once

#include <QString>

namespace orvalis
{

inline QString appName()
{
    return QStringLiteral("Orvalis");
}
// The project's version from CMakeLists.txt.
QString appVersion();
inline QString appVersionText()
{
    return appName() + QLatin1Char(' ') + appVersion();
}

} // namespace orvalis
