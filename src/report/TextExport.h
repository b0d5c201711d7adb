#pragma once

#include "report/ExportKinds.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orvalis
{

class ClsDatAnz;
class GridTable;

enum class TextFileKind { Tab, Csv };

// Where encoded text goes, a buffer at a time; false ends the writing.
using ByteWriter = std::function<bool(const char *data, qint64 size)>;

struct TextExportResult {
    bool ok = false;
    QString error;       // the system's description on failure
    qint64 replaced = 0; // characters the code page could not hold, written as "?"
    qint64 lines = 0;    // lines written, the header's included
};

// Per grid column (index = grid column): 1 for the columns whose definition
// column has FldType "NUMBER", "INTEGER" or "CURRENCY", written as numbers.
std::vector<uint8_t> numericExportColumns(const GridTable &grid, const ClsDatAnz &def);

// Writes the grid as a tab-separated text or CSV file: the header row, then
// every data row that is shown (hidden, collapsed and total rows left out),
// the grid columns 1 to the last that are shown, CR LF after each line.
// Every line break inside a cell becomes "_". A tab file writes each cell
// as shown followed by a tab; a CSV file encloses each cell in double
// quotes with inner quotes doubled, followed by ",". The line's last
// separator is dropped.
//
// In data rows a cell of a numeric column is written, unquoted, from the
// number behind it in plain decimal (every digit, no grouping), not from
// its rounded display text; an empty cell stays empty, so does a text
// cell that shows the grid's one blank for an empty value; a cell with
// text but no number is read as a number from its text, and written as
// shown when it is none. No column shown or no data row fails with the
// reason: an export never writes headings alone.
//
// CP932 files hold what the code page can and "?" for each other character
// (counted in `replaced`); UTF-8 files start with a byte-order mark. The
// new file is streamed through a buffer and replaces an existing one only
// when complete (SafeFileWriter: permissions kept, the reason of a failure
// in Japanese).
TextExportResult writeTextFile(const GridTable &grid, const QString &path, TextFileKind kind,
                               TextEncoding encoding, const std::vector<uint8_t> &numericCols);

// The same file written in parts, for rows that arrive in batches (every
// row of a search streamed from the database): begin() with a grid whose
// header row and columns the file takes, writeRows() for each batch (rows
// from `first` on, up to `end` exclusive when given; the caller may empty
// the grid afterwards), finish() replaces the target. A failure in any step
// shows in finish(); a writer destroyed without finish() leaves the target
// as it was.
class TextFileWriter
{
public:
    TextFileWriter(const QString &path, TextFileKind kind, TextEncoding encoding,
                   std::vector<uint8_t> numericCols);
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter &) = delete;
    TextFileWriter &operator=(const TextFileWriter &) = delete;

    bool begin(const GridTable &grid);
    bool writeRows(const GridTable &grid, int first, int end = -1);
    TextExportResult finish();

private:
    struct State;
    std::unique_ptr<State> m;
};

// The rows a user sees as UTF-8 lines, for scripts (`orvalis-cli run` to
// standard output): the header and every shown row (total rows included),
// the shown columns from 1 separated by tabs, each cell as shown with a
// line break ("\r\n", "\r" or "\n") written "_" and a tab a blank, "\n"
// after each line. Streamed through the text writers' buffer into write;
// false when write failed. A big grid is formatted by two threads, so its
// formatter must be safe to call from both (the report's is); write is
// called from the calling thread only.
bool writeGridTsv(const GridTable &grid, const ByteWriter &write);

// The number in plain decimal form with the digits of DecimalFromDouble
// (every digit of 1234567890123456, 0.3 for 0.1 + 0.2), no exponent, no
// grouping, no trailing zeros ("1234.4", "-0.000125", "0"). Appends to out (at least 350
// bytes of room) and returns the bytes written.
int plainDecimal(double value, char *out);

} // namespace orvalis
