/*
 * Finds files whatever the case of their names: ResolveFileName builds folder/name.extension and
 * hands it to ResolveExistingFile, which scans the folder only when that exact path does not
 * exist, and ListFileNames gives each matching name once.
 */
#include "definition/DefFileName.h"

#include <QDir>
#include <QFileInfo>

namespace orvalis
{

QString ResolveFileName(const QString &folder, const QString &name, const QString &extension)
{
    return ResolveExistingFile(QDir(folder).filePath(name + QLatin1Char('.') + extension));
}

QString ResolveExistingFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.exists())
        return path;
    const QDir folder = info.absoluteDir();
    const QString wanted = info.fileName();
    // The listing is sorted by name, so when several files differ only in case the first in that
    // order wins.
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return QDir(info.path()).filePath(entry);
    return path;
}

QStringList ListFileNames(const QString &folder, const QString &extension)
{
    const QString suffix = QLatin1Char('.') + extension;
    QStringList names;
    const QStringList entries = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.size() <= suffix.size() || !entry.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        const QString name = entry.left(entry.size() - suffix.size());
        bool listed = false;
        // Names are compared without case, so Sales.azd and SALES.AZD give one name, spelled as
        // the first met.
        for (const QString &n : std::as_const(names))
            listed = listed || n.compare(name, Qt::CaseInsensitive) == 0;
        if (!listed)
            names << name;
    }
    return names;
}

} // namespace orvalis
