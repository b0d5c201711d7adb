/*
 * Wildcard file lookup, deletion and path splitting on top of QDir. FindFile and DeleteFile share
 * one matcher. It lists the folder part of the pattern, filtered by the last component and sorted
 * by name, and includes hidden and system files.
 */
#include "MdlFileOpr.h"

#include <QDir>
#include <QFileInfo>

namespace orvalis
{

namespace
{

QFileInfoList matches(const QString &pattern, int attributes)
{
    const QFileInfo info(pattern);
    const QString name = info.fileName();
    if (name.isEmpty())
        return {};
    QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
    // Folders are included only on request; "." and ".." never are.
    if (attributes & FindFoldersToo)
        filters |= QDir::Dirs | QDir::NoDotAndDotDot;
    QDir dir(info.path());
    dir.setNameFilters({name});
    dir.setFilter(filters);
    dir.setSorting(QDir::Name);
    return dir.entryInfoList();
}

qsizetype lastSeparator(const QString &path)
{
    const qsizetype at = path.lastIndexOf(QDir::separator());
    // A separator at index 0 counts as none, so "/a.txt" yields the whole path as its file name
    // and no extension.
    return at > 0 ? at : -1;
}

} // namespace

QString FindFile(const QString &pattern, int attributes)
{
    if (pattern.isEmpty())
        return {};
    const QFileInfoList found = matches(pattern, attributes);
    return found.isEmpty() ? QString() : found.first().fileName();
}

bool DeleteFile(const QString &pattern)
{
    if (pattern.isEmpty())
        return false;
    const QFileInfoList found = matches(pattern, FindFilesOnly);
    if (found.isEmpty())
        return false;
    bool ok = true;
    // Every match is tried even after a failure, because the removal is evaluated before ok; any
    // failed removal makes the result false.
    for (const QFileInfo &file : found)
        ok = QFile::remove(file.filePath()) && ok;
    return ok;
}

bool RenameFile(const QString &oldPath, const QString &newPath)
{
    if (oldPath.isEmpty() || newPath.isEmpty())
        return false;
    return QFile::rename(oldPath, newPath);
}

QString FileNameOfPath(const QString &path)
{
    const qsizetype at = lastSeparator(path);
    return at < 0 ? path : path.mid(at + 1);
}

QString FileExtension(const QString &path)
{
    const qsizetype sep = lastSeparator(path);
    if (sep < 0)
        return {};
    const QString name = path.mid(sep + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot does not start an extension: "/d/.bashrc" gives "" and "/d/a.tar.gz" gives
    // "gz".
    return dot > 0 ? name.mid(dot + 1) : QString();
}

} // namespace orvalis
