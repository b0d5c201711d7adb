/*
 * Works out the application home from environment variables, and joins paths with the platform's
 * separator. appHome makes the folder owner-only on every call, then returns it with native
 * separators.
 */
#include "AppHome.h"

#include "SafeFileWriter.h"

#include <QDir>
#include <QStandardPaths>

namespace orvalis
{

QString appHome()
{
    QString home = qEnvironmentVariable("ORVALIS_HOME");
    if (home.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty())
            data = QDir::homePath() + QStringLiteral("/.local/share");
        home = data + QStringLiteral("/orvalis");
    }
    // cleanPath removes doubled separators and a trailing one, so "/a//b/" becomes "/a/b" before
    // the folder is made.
    home = QDir::cleanPath(home);
    makeOwnerOnlyFolder(home); // settings and connection strings live here
    return QDir::toNativeSeparators(home);
}

QString pathSeparator()
{
    return QString(QDir::separator());
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

} // namespace orvalis
