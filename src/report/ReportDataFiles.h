#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvalis
{

class GridTable;

// The report data files (".orvd") read into a report window's grid: each
// file's folder, name and extension in load order, and whether the grid
// holds file data.
class LoadedDataFiles
{
public:
    struct File {
        QString folder; // without a final separator
        QString name;   // without the extension
        QString extension;
        QString fileName() const { return extension.isEmpty() ? name : name + QLatin1Char('.') + extension; }
    };

    void clear();
    void add(const QString &path);
    const QList<File> &files() const { return m_files; }
    bool hasFileData() const { return !m_files.isEmpty(); }
    // The hidden label of loaded files: their names joined by ", ".
    QString labelText() const;
    // The list handed to the print preview: the names joined by ",".
    QString printList() const;

private:
    QList<File> m_files;
};

struct DataFileReadResult {
    bool ok = true;
    QString error;         // why reading stopped (the window shows nothing)
    qint64 rowsAdded = 0;  // data rows appended by all files read
    bool replaced = false; // the grid was cut to its header row first
};

// Reads report data files into the grid: total rows are removed; when the
// grid has no data rows or replace is set it is cut to its header row and
// the list of loaded files is emptied. Then each file in turn is added to
// the list and its data rows (total rows dropped) are appended, each file
// column giving its texts and numbers to the grid column with the same key
// (other file columns ignored; grid columns missing in the file stay
// empty). Stops at the first file that cannot be read: rows already
// appended stay. Drawing is suspended meanwhile and restored.
DataFileReadResult readReportDataFiles(GridTable &grid, const QStringList &paths, bool replace,
                                       LoadedDataFiles &loaded);

// The files of a drop that the grid takes: exactly one workbook (".xls" or
// ".xlsx", letter case ignored) gives it as `workbook`; otherwise every
// ".orvd" file in the order dropped.
struct DroppedFiles {
    QString workbook;
    QStringList dataFiles;
};
DroppedFiles classifyDroppedFiles(const QStringList &paths);

// The grid has rows below its header that are not total rows.
bool hasDataRows(const GridTable &grid);

} // namespace orvalis
