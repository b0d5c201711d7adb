#include "DefFolder.h"

#include "shell/ClsAnzini.h"

#include <atomic>

namespace orvalis
{
namespace
{
std::atomic<bool> g_demoMode{false};
} // namespace

QString definitionFolder()
{
    ClsAnzini settings;
    settings.Load(true);
    return g_demoMode ? settings.DemFilePath : settings.DefFilePath;
}

void setDefinitionDemoMode(bool on)
{
    g_demoMode = on;
}

bool definitionDemoMode()
{
    return g_demoMode;
}

} // namespace orvalis
