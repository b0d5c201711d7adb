#pragma once

#include <QString>

struct sqlite3;

namespace orvalis
{

// Loads every sheet of a workbook (.xls through libfreexl, .xlsx through
// liborcus) into the database as a table named sheet & "$". With header,
// the sheet's first row names the columns; otherwise they are F1, F2, ...
// Columns get INTEGER, DOUBLE, DATE, BOOLEAN or TEXT by their cells.
bool loadWorkbook(sqlite3 *db, const QString &file, bool header, QString &error);

} // namespace orvalis
