/*
 * Start-up helpers: building the report name from the command-line arguments, deciding where a
 * bare report name is looked up, and deleting leftover "@WDAT" work files in the home.
 */
#include "AppObjects.h"

#include "AppHome.h"
#include "MdlFileOpr.h"

#include <QDir>

namespace orvalis
{

QString reportNameFromArguments(const QStringList &arguments)
{
    return arguments.join(QLatin1Char(' '));
}

QString resolveReportFileName(const QString &name, const QString &defFilePath)
{
    if (name.isEmpty() || name.contains(QDir::separator()))
        return name;
    return joinPath(defFilePath, name);
}

void deleteWorkFiles(const QString &home)
{
    const QString pattern = joinPath(home, QStringLiteral("@WDAT*.*"));
    // DeleteFile treats a pattern that matches nothing as an error, so the lookup first skips the
    // case with nothing to remove.
    if (!FindFile(pattern).isEmpty())
        DeleteFile(pattern);
}

} // namespace orvalis
