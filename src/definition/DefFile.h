#pragma once

#include "definition/DefTable.h"

#include <QByteArray>
#include <QString>

namespace orvalis
{

// The stored form of a definition table: UTF-8 text without byte-order mark,
// one line per row from row 1 on: the key, a TAB, the value. In key and value
// a backslash is written "\\", a TAB "\t", a CR "\r" and an LF "\n". Lines end
// with LF; CR LF and a last line without LF are read too.

// Bounds that keep a damaged or hostile file from exhausting memory; a real
// definition stays far below them.
inline constexpr qint64 kMaxDefFileBytes = 32 * 1024 * 1024;
inline constexpr int kMaxDefTableRows = 1 << 20;

QByteArray encodeDefTable(const DefTable &table);

// Replaces the table's rows with those of the text. False with a reason for
// text that is not valid UTF-8, a line without TAB, a raw TAB in a value, an
// unknown escape or more rows than kMaxDefTableRows.
bool decodeDefTable(const QByteArray &text, DefTable &table, QString *error = nullptr);

// Reads a whole file into the table.
bool readDefTableFile(const QString &path, DefTable &table, QString *error = nullptr);

} // namespace orvalis
