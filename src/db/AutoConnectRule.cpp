/*
 * Decides whether the user must be asked for a connection, and whether the demo database is the
 * default.
 */
#include "AutoConnectRule.h"

#include "db/ConnectionString.h"

namespace orvalis
{

bool MustAskForConnection(const QString &connectionString, bool autoOn)
{
    // A JET connection string must name a Data Source, even when autoOn is set. The "JET" test
    // ignores case.
    if (connectionString.toUpper().contains(QLatin1String("JET"))) {
        const ConnectionString cs(connectionString);
        return connectionProperty(cs, QStringLiteral("Data Source")).isEmpty() || !autoOn;
    }
    return !autoOn || connectionString.isEmpty();
}

bool DemoIsTheDefault(const ClsAnzini &settings, const QString &defCnnStrings)
{
    return settings.fileProblem().isEmpty() &&
           settings.defaultConnectionState() == DefaultConnectionState::None && defCnnStrings.isEmpty();
}

} // namespace orvalis
