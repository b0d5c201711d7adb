#pragma once

#include <QString>

namespace orvalis
{

// The folder that holds definitions given by a bare name: the definitions
// folder of the settings, or the demo folder while the demo database is
// connected (the connection code switches demo mode).
QString definitionFolder();
void setDefinitionDemoMode(bool on);
bool definitionDemoMode();

} // namespace orvalis
