#pragma once

#include <QString>

class QWidget;

namespace orvalis
{

struct AppObjects;
class ClsDatAnz;
class GridTable;

// "印刷..." of a report window: the print preview of its grid in mode
// "LIST", modal over owner; with no data rows only the message that there
// is nothing to print. loadedFiles: the report data files the grid was read
// from, comma-separated (empty for database rows). The preview's "保存"
// writes every kind as the report window's "出力..." does (text files in
// the code page of the settings).
void OpenPrintPreview(QWidget *owner, const QString &caption, ClsDatAnz &def, const GridTable &grid,
                      const AppObjects &app, const QString &loadedFiles = {});

} // namespace orvalis
