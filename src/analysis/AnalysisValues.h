#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace orvalis
{

class ClsDatAnz;
struct ClsDatAnzCol;
class GridTable;
struct Decimal;

// Lets a caller on another thread follow a table build and stop it. The
// build calls step() as it walks the report rows: progress (when set) gets
// the share of rows done in percent now and then, and step() gives false
// once cancel (when set) is true, after which the build gives up.
struct BuildControl {
    std::function<void(int percent)> progress;
    const std::atomic<bool> *cancel = nullptr;

    bool step(int row, int rows) const
    {
        if (row != 1 && (row & 0x3FFF) != 0)
            return true;
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        if (progress)
            progress(rows > 1 ? int(qint64(row - 1) * 100 / (rows - 1)) : 100);
        return true;
    }
};

// The error text of a build given up through BuildControl.
QString analysisCancelledText();

// The walk of a table build over the report's data rows (total rows left
// out), stepping control: each data row (its grid row) goes to each and is
// counted in dataRows; false, with the cancel text in error, when control
// stopped the walk.
template <typename Grid, typename Each>
bool forEachDataRow(const Grid &report, const BuildControl *control, QString &error, qint64 &dataRows,
                    Each each)
{
    for (int row = 1; row < report.Rows(); ++row) {
        if (control && !control->step(row, report.Rows())) {
            error = analysisCancelledText();
            return false;
        }
        if (report.isTotalRow(row))
            continue;
        ++dataRows;
        each(row);
    }
    return true;
}

// What a table cell shows instead of a number when a value it should hold
// lay beyond the fixed-point range and was left out: "範囲外". The cell's
// row and column totals and the grand total show it too.
QString analysisOutOfRangeText();
// What the user is told after a build that left count values out for their
// range; empty when none was.
QString analysisOutOfRangeNotice(qint64 count);

// An exact decimal number or sum: digits x 10^-scale, held in 128 bits, so
// that values with any number of decimals the database holds add up to the
// last decimal and are formatted once. A value is read as the digits its
// cell shows (the number behind it, as the screen and the exports write it),
// never rounded to a fixed number of places first. Adding aligns the scales;
// a sum that 128 bits cannot hold (more than 38 significant digits, for
// example 10^30 plus 10^-10) is refused: add() gives false and leaves the
// sum unchanged, and the caller shows analysisOutOfRangeText().
struct ExactSum {
    // The most decimals a value may have; a number with non-zero digits
    // further right is out of range.
    static constexpr int kMaxScale = 30;

    __int128 digits = 0;
    int scale = 0;

    static ExactSum whole(qint64 n) { return {__int128(n), 0}; }
    // The exact value of a decimal's digits; nothing when 128 bits or
    // kMaxScale decimals cannot hold it.
    static std::optional<ExactSum> fromDecimal(const Decimal &value);
    // The digits a number shows (shownDigits), as CellNumberReader reads a
    // cell's number; nothing when it is not finite or cannot be held.
    static std::optional<ExactSum> fromDouble(double value);

    [[nodiscard]] bool add(const ExactSum &other);
    bool isZero() const { return digits == 0; }
    // -1, 0 or 1: this below, equal to or above other.
    int compare(const ExactSum &other) const;
    // Plain decimal text without grouping or trailing zeros: "-1234.5", "0".
    QString toPlainText() const;
    double toDouble() const;
    // The text under a display format, formatted from the exact decimal.
    QString formatted(const QString &format) const;
    // part / whole in tenths of a percent, truncated toward zero (whole not
    // zero): 2 of 3 gives 666.
    static qint64 shareTenths(const ExactSum &part, const ExactSum &whole);
};

// Reads the numbers of one grid column as exact decimals: the digits of the
// number behind a cell when it has one (shownDigits: the digits the screen
// shows), else its text read as a number (thousands separators allowed);
// text that is no number gives 0. A value ExactSum cannot hold reads as 0
// and is counted in outOfRange.
class CellNumberReader
{
public:
    CellNumberReader(const GridTable &grid, int col) : m_grid(grid), m_col(col) {}
    ExactSum read(int row);
    qint64 outOfRange = 0;

private:
    const GridTable &m_grid;
    int m_col;
};

// Maps the display texts of one grid column to small numbers, one per
// distinct text, in the order they first occur. Numbers behind lazily
// formatted cells are formatted once per distinct number.
class KeyIndex
{
public:
    KeyIndex(const GridTable &grid, int col) : m_grid(grid), m_col(col) {}
    // The index of the row's text (a new one when the text is new).
    int indexOf(int row);
    int count() const { return int(m_texts.size()); }
    const QString &text(int index) const { return m_texts.at(size_t(index)); }

private:
    struct ViewHash {
        size_t operator()(QStringView v) const noexcept { return qHash(v); }
    };
    int intern(QStringView text);

    const GridTable &m_grid;
    int m_col;
    std::deque<QString> m_texts; // stable addresses: the map's views point here
    std::unordered_map<QStringView, int, ViewHash> m_byText;
    // The grid interns its texts: a text's storage identifies it while the
    // grid is unchanged, so most rows are found by address alone.
    std::unordered_map<const QChar *, int> m_byAddress;
    std::unordered_map<double, int> m_byValue;
};

// Orders texts as the analysis tables do: texts that read as numbers by
// value (before all other texts), other texts by code points. Returns the
// indexes of texts in that order (stable for equal keys).
std::vector<int> sortedKeyOrder(const std::deque<QString> &texts);
std::vector<int> sortedKeyOrder(const std::vector<QString> &texts);

// -1, 0 or 1: a before, equal to or after b in the order above.
int compareKeyTexts(const QString &a, const QString &b);

// A column's name as the analysis windows and titles show it: the display
// name with its line-break marks ("_") removed.
QString analysisColumnName(const ClsDatAnzCol &col);

// The grid column (Position) of the definition column with key
// table "." source; -1 when the definition has no such column or its
// position lies outside the grid.
int analysisGridColumn(const ClsDatAnz &def, const GridTable &grid, const QString &table,
                       const QString &source);

// The width of a text in a fixed-pitch font, in half-width characters:
// half-width characters count 1, all others 2.
int analysisTextBytes(const QString &text);
// The width (1/20 point) that shows every text of a table column, header
// included, with one character to spare; charUnit: one half-width character.
int textWidth(const GridTable &table, int col, double charUnit);

// The table as text for the clipboard: every shown row, every shown column
// from 1 on, each cell followed by a tab, each row ending in CR LF; cells
// cleaned as the report grid's copy cleans them (gridCopyText).
QString analysisCopyText(const GridTable &table);

} // namespace orvalis
