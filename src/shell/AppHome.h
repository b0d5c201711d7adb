#pragma once

#include <QString>

namespace orvalis
{

// The application home ("program folder"): $ORVALIS_HOME when set, else
// $XDG_DATA_HOME/orvalis (normally ~/.local/share/orvalis). Created on demand.
QString appHome();

// folder & separator & name, with the platform's separator.
QString joinPath(const QString &folder, const QString &name);

// The platform's path separator as text.
QString pathSeparator();

} // namespace orvalis
