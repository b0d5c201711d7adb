#include "DefFolder.h"

#include "shell/AppHome.h"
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
    if (g_demoMode)
        return settings.DemFilePath;
    // Before the first start has stored a folder, the one it would create.
    return settings.DefFilePath.isEmpty() ? joinPath(settings.home(), QStringLiteral("Def"))
                                          : settings.DefFilePath;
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
