#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis::workbook
{

// Why a workbook cannot be read; the readers throw it and the loader turns
// it into the connection's error text.
struct ReadError {
    QString reason;
};

// Limits that keep a hostile or broken file from taking the machine's
// memory: bytes unpacked from a package, and cells kept in memory.
struct Limits {
    std::uint64_t unpackedBytes = 1024ull * 1024 * 1024;
    std::size_t cells = 20'000'000;
};

// Texts of one workbook in one buffer: a cell refers to its text by index,
// so a million cells cost no allocation each.
class StringPool
{
public:
    std::uint32_t add(std::string_view text);
    std::string_view at(std::uint32_t index) const
    {
        const Span &s = m_spans[index];
        return std::string_view(m_bytes).substr(s.offset, s.size);
    }
    std::size_t size() const { return m_spans.size(); }

private:
    struct Span {
        std::uint64_t offset;
        std::uint32_t size;
    };
    std::string m_bytes;
    std::vector<Span> m_spans;
};

// One cell as the file stores it. Date and Time hold the serial number as
// the workbook stores it; the cell's number format made it a date or a time
// of day. An error value (#DIV/0!, #N/A) is a Text cell of its error text.
// Blank holds its place in the sheet without a value the table can show (a
// picture in a cell).
struct Cell {
    enum Kind : std::uint8_t { Number, Text, Bool, Date, Time, Blank };
    std::uint32_t row = 0;
    std::uint16_t col = 0;
    Kind kind = Number;
    union {
        double number = 0;  // Number, Bool (0/1), Date, Time
        std::uint32_t text; // Text: index into the workbook's strings
    };
};

struct Sheet {
    QString name;
    std::vector<Cell> cells;
};

// What a number format shows: by its code when the workbook gives one, else
// by its built-in id.
enum class NumberShape : std::uint8_t { Number, Date, Time };
NumberShape numberShape(int id, const QString &code);

// Everything the loader needs from a workbook, in workbook order.
struct Workbook {
    std::vector<Sheet> sheets;
    StringPool strings;
    bool date1904 = false;
    std::size_t cellCount = 0;
    // Texts 0 .. sharedStringCount-1 are the workbook's shared strings.
    std::size_t sharedStringCount = 0;

    Limits limits;

    // Adds a cell to the last sheet; ReadError past limits.cells.
    void addCell(const Cell &cell);
    // Adds a Text cell of an error value's text ("#DIV/0!"); each error text
    // is kept once however many cells show it.
    void addError(std::uint32_t row, std::uint16_t col, std::string_view text);

private:
    std::vector<std::pair<std::string, std::uint32_t>> m_errorTexts;
};

// The text a spreadsheet program shows for a serial date/time:
// "YYYY-MM-DD", or "YYYY-MM-DD HH:MM:SS" when it has a time of day. False
// for serials that are no date (negative, or past the year 9999).
bool serialToDateText(double serial, bool date1904, std::string &out);
// "HH:MM:SS" of the time of day of a serial.
std::string serialToTimeText(double serial);
// The serial of an ISO 8601 date, date and time, or time of day
// ("2021-01-01", "2021-01-01T10:10:10", "10:10:10"); `time` tells a time of
// day alone. False when the text is none of them.
bool isoToSerial(std::string_view text, bool date1904, double &serial, bool &time);

} // namespace orvalis::workbook
