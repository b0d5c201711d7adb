#pragma once

#include "WorkbookModel.h"

#include <QString>

struct sqlite3;

namespace orvalis
{

// Loads every worksheet of a workbook (.xlsx/.xlsm packages, .xls of Excel
// 97-2003 and 5/95; the file's content decides, not its extension) into the
// database as a table named sheet & "$", in workbook order. With header,
// the first used row names the columns; otherwise they are F1, F2, ...
// Columns get INTEGER, DOUBLE, DATE, BOOLEAN or TEXT by their cells; a cell
// typed as text stays text. On failure `error` says which file and why.
bool loadWorkbook(sqlite3 *db, const QString &file, bool header, QString &error,
                  const workbook::Limits &limits = {});

} // namespace orvalis
