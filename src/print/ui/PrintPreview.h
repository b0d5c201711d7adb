#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace orvalis
{

struct AppObjects;
class ClsDatAnz;
class GridTable;

// "印刷..." of a report window: the print preview of its grid in mode
// "LIST", modal over owner; with no data rows only the message that there
// is nothing to print. loadedFiles: the report data files the grid was read
// from, comma-separated (empty for database rows). saveText writes the
// text kinds ("TXT", "CSV") of the preview's "保存" as the report window's
// "出力..." writes them.
using PreviewTextSaver = std::function<bool(const QString &kind, const QString &fileName, QString *error)>;
void OpenPrintPreview(QWidget *owner, const QString &caption, ClsDatAnz &def, const GridTable &grid,
                      const AppObjects &app, const QString &loadedFiles = {}, PreviewTextSaver saveText = {});

} // namespace orvalis
