/*
 * Lists the report menu's rows by running CFindFile over a folder and its subfolders for ".azd"
 * files. Each find becomes one ReportMenuEntry in the order it is reported, and the search is
 * cancelled once kReportMenuLimit entries are held.
 */
#include "ReportMenuList.h"

#include "CFindFile.h"

#include <QDir>

namespace orvalis
{

QList<ReportMenuEntry> listReportMenu(const QString &folder, bool *limitReached)
{
    QList<ReportMenuEntry> entries;
    if (limitReached)
        *limitReached = false;
    // The root always ends in "/", so `where.mid(root.size())` below yields the path under it.
    QString root = QDir::fromNativeSeparators(folder);
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    CFindFile find;
    find.SearchFolder = root;
    find.SearchKind = QStringLiteral(".azd");
    find.SearchSubFlg = true;
    find.NowSearching = [&](const QString &where, const QString &name, bool isFolder, bool &cancel) {
        ReportMenuEntry e;
        e.path = where;
        e.folder = isFolder;
        if (isFolder) {
            e.text = QLatin1Char(' ') + name;
            // E.g. root "/r/", folder "b" found in "/r/a/": below is "a/b/", two slashes, so level
            // 3.
            const QString below = where.mid(root.size()) + name + QLatin1Char('/');
            e.level = 1 + int(below.count(QLatin1Char('/')));
        } else {
            // Drops the four characters of ".azd" from the shown text.
            e.text = QLatin1Char(' ') + name.left(name.size() - 4);
            e.fileName = name;
        }
        entries.append(e);
        // The entry that reaches the limit is kept; the cancel stops further finds.
        if (entries.size() >= kReportMenuLimit) {
            if (limitReached)
                *limitReached = true;
            cancel = true;
        }
    };
    find.Find();
    return entries;
}

} // namespace orvalis
