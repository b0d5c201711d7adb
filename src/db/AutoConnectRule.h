#pragma once

#include "shell/ClsAnzini.h"

#include <QString>

namespace orvalis
{

// Whether the first activation must ask the user for a connection instead
// of connecting at once: automatic connection off, no default string, or a
// database-file string ("JET") without its "Data Source".
bool MustAskForConnection(const QString &connectionString, bool autoConnect);

// Whether the demo database stands in as the default connection: only when
// no default is configured. A configured default that cannot be read (or
// whose keyring password cannot), or a settings file that cannot be read,
// is reported instead, never replaced.
bool DemoIsTheDefault(const ClsAnzini &settings, const QString &defCnnStrings);

} // namespace orvalis
