#include "CFindFile.h"

#include <QDir>

namespace orvalis
{

namespace
{
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

void CFindFile::Find()
{
    if (StrSearching)
        StrSearching();
    if (!SearchFolder.isEmpty())
        search(withSlash(QDir::fromNativeSeparators(SearchFolder)));
    if (EndSearching)
        EndSearching();
}

bool CFindFile::search(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return true; // an unreadable folder ends quietly
    // Hidden, system and read-only files count; names in a stable order so
    // that the menu lists the same way each time.
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    const QStringList files =
        dir.entryList({QLatin1Char('*') + SearchKind}, QDir::Files | QDir::Hidden | QDir::System, order);
    bool cancel = false;
    for (const QString &name : files) {
        if (NowSearching)
            NowSearching(folder, name, false, cancel);
        if (cancel)
            return false;
    }
    if (!SearchSubFlg)
        return true;
    // Links to folders are not followed, so that a loop cannot hold the search.
    const QStringList subfolders =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, order);
    for (const QString &name : subfolders) {
        if (NowSearching)
            NowSearching(folder, name, true, cancel);
        if (cancel || !search(folder + name + QLatin1Char('/')))
            return false;
    }
    return true;
}

} // namespace orvalis
