#include "DefFolder.h"

#include "shell/AppHome.h"
#include "shell/ClsAnzini.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>

#include <atomic>

namespace orvalis
{
namespace
{
std::atomic<bool> g_demoMode{false};

// The folders as last read, with what they were read from: every window
// and lookup asks for them, and reading the settings file each time costs
// a parse of the whole file.
struct FolderCache {
    QString home;
    quint64 writes = 0;
    qint64 fileSize = -1;
    qint64 fileTime = -1;
    bool valid = false;
    QString defFolder;
    QString demoFolder;
};

QMutex g_cacheLock;
FolderCache g_cache;
} // namespace

QString definitionFolder()
{
    ClsAnzini settings;
    // Our own saves are counted; a change by another program is seen in
    // the file's size or time.
    const QFileInfo file(settings.iniFile());
    const quint64 writes = settingsWriteCount();
    const qint64 size = file.exists() ? file.size() : -1;
    const qint64 time = file.exists() ? file.lastModified().toMSecsSinceEpoch() : -1;
    QMutexLocker lock(&g_cacheLock);
    if (!g_cache.valid || g_cache.home != settings.home() || g_cache.writes != writes ||
        g_cache.fileSize != size || g_cache.fileTime != time) {
        settings.Load(true);
        // Before the first start has stored a folder, the one it would create.
        g_cache = {settings.home(),
                   writes,
                   size,
                   time,
                   true,
                   settings.DefFilePath.isEmpty() ? joinPath(settings.home(), QStringLiteral("Def"))
                                                  : settings.DefFilePath,
                   settings.DemFilePath};
    }
    return g_demoMode ? g_cache.demoFolder : g_cache.defFolder;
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
