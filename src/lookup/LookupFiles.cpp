/*
 * Collects lookup-window definition names by scanning a folder's files for an ".AZW" ending and
 * cutting it off.
 */
#include "lookup/LookupFiles.h"

#include <QDir>

namespace orvalis
{

QStringList LookupFileNames(const QString &folder)
{
    QStringList names;
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    for (const QString &file : files) {
        const qsizetype at = file.indexOf(QStringLiteral(".AZW"), 0, Qt::CaseInsensitive);
        // at > 0 refuses a file named only ".azw", and at + 4 == size requires the ending to be
        // last, so "A.AZW.bak" is skipped.
        if (at > 0 && at + 4 == file.size())
            names << file.left(at);
    }
    return names;
}

} // namespace orvalis
