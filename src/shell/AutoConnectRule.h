#pragma once

#include <QString>

namespace orvalis
{

// Whether the first activation must ask the user for a connection instead
// of connecting at once: automatic connection off ("1" is on), no default
// string, or a database-file string ("JET") without its "Data Source".
bool MustAskForConnection(const QString &connectionString, const QString &dbCnAuto);

} // namespace orvalis
