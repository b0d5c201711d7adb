/*
 * Records which report data files fill a grid and reads them into it. readReportDataFiles loads
 * each file into a scratch GridTable and appends its data rows to the report grid by column key,
 * while LoadedDataFiles keeps each path split into folder, name and extension for the loaded-files
 * label and the print list. classifyDroppedFiles decides which dropped paths are a workbook and
 * which are data files.
 */
#include "report/ReportDataFiles.h"

#include "report/GridTable.h"

#include <QDir>
#include <QFileInfo>

namespace orvalis
{

void LoadedDataFiles::clear()
{
    m_files.clear();
}

void LoadedDataFiles::add(const QString &path)
{
    const QFileInfo info(path);
    File f;
    f.folder = QDir::toNativeSeparators(info.absolutePath());
    f.name = info.completeBaseName();
    f.extension = info.suffix();
    if (info.fileName().endsWith(QLatin1Char('.')))
        f.name = info.fileName(); // a trailing dot has no extension after it
    m_files.append(f);
}

QString LoadedDataFiles::labelText() const
{
    QStringList names;
    for (const File &f : m_files)
        names.append(f.fileName());
    return names.join(QStringLiteral(", "));
}

QString LoadedDataFiles::printList() const
{
    QStringList names;
    for (const File &f : m_files)
        names.append(f.fileName());
    return names.join(QLatin1Char(','));
}

bool hasDataRows(const GridTable &grid)
{
    for (int r = 1; r < grid.Rows(); ++r)
        if (!grid.isTotalRow(r))
            return true;
    return false;
}

DataFileReadResult readReportDataFiles(GridTable &grid, const QStringList &paths, bool replace,
                                       LoadedDataFiles &loaded)
{
    DataFileReadResult result;
    const bool redrawWas = grid.redraw();
    grid.setRedraw(false);
    // Totals go first, so both the data-row test and the appended rows see data rows only.
    grid.removeTotalRows();
    if (replace || !hasDataRows(grid)) {
        grid.setRows(1);
        loaded.clear();
        result.replaced = true;
    }
    for (const QString &path : paths) {
        // The path is listed before it is read, so a file that fails to load is still named in the
        // list.
        loaded.add(path);
        GridTable work;
        if (!work.LoadGrid(path, &result.error)) {
            result.ok = false;
            break;
        }
        work.removeTotalRows();
        // Total rows of the file are dropped before appending, and rowsAdded sums what each file
        // contributed.
        result.rowsAdded += grid.appendRowsByKey(work);
    }
    grid.setRedraw(redrawWas);
    return result;
}

DroppedFiles classifyDroppedFiles(const QStringList &paths)
{
    DroppedFiles dropped;
    auto suffixIs = [](const QString &path, const char *ext) {
        return QFileInfo(path).suffix().compare(QLatin1String(ext), Qt::CaseInsensitive) == 0;
    };
    // A workbook is taken only when it is the only path. Mixed with other files it is ignored,
    // like any extension other than ".orvd".
    if (paths.size() == 1 && (suffixIs(paths.first(), "xls") || suffixIs(paths.first(), "xlsx"))) {
        dropped.workbook = paths.first();
        return dropped;
    }
    for (const QString &path : paths)
        if (suffixIs(path, "orvd"))
            dropped.dataFiles.append(path);
    return dropped;
}

} // namespace orvalis
