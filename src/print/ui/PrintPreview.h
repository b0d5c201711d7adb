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
// from, comma-separated (empty for database rows).
void OpenPrintPreview(QWidget *owner, const QString &caption, ClsDatAnz &def, const GridTable &grid,
                      const AppObjects &app, const QString &loadedFiles = {});

} // namespace orvalis
