/*
 * Returns the version text that the build defines as ORVALIS_VERSION.
 */
#include "AppVersion.h"

namespace orvalis
{

QString appVersion()
{
    return QStringLiteral(ORVALIS_VERSION);
}

} // namespace orvalis
