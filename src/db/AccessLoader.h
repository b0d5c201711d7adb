#pragma once

#include <QString>

struct sqlite3;

namespace orvalis
{

// Loads the user tables of an Access database file (.mdb, .accdb) through
// mdbtools into the database, one table each, with the file's own column
// types (integers, money, numbers, dates, yes/no, text; binary as NULL).
// mdbtools' own SQL runs single-table queries only, so the program's SQL
// runs on the loaded copy instead.
bool loadAccessFile(sqlite3 *db, const QString &file, QString &error);

} // namespace orvalis
