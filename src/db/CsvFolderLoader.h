#pragma once

#include <QString>

#include <string>
#include <string_view>

struct sqlite3;

namespace orvalis
{

// Loads every .csv and .txt file of a folder into the database as a table
// named by the file's base name. Each file is comma or tab separated (the
// first line decides; column types from the first 1,000 rows; a later row with more cells adds text
// columns F<n>, so no cell is dropped), UTF-8 (with or without mark) or CP932 (decided by whether the bytes
// are valid UTF-8). With header, the first row names the columns; otherwise they are F1, F2, ...
bool loadCsvFolder(sqlite3 *db, const QString &folder, bool header, QString &error);

// One file into the table `table`.
bool loadCsvFile(sqlite3 *db, const QString &file, const QString &table, bool header, QString &error);

// The text of one file, already read, into the table `table`.
bool loadCsvBytes(sqlite3 *db, std::string bytes, const QString &table, bool header, QString &error);

// The bytes as UTF-8: unchanged when they are valid UTF-8 (a byte order
// mark removed), else converted from CP932. False when neither fits.
bool toUtf8(std::string &bytes);

} // namespace orvalis
