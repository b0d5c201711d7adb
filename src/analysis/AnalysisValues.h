#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

namespace orvalis
{

class ClsDatAnz;
struct ClsDatAnzCol;
class GridTable;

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

// An exact sum of fixed-point numbers with four decimal places, held as a
// 128-bit count of ten-thousandths. Each cell must lie within the fixed-point
// range (+-922,337,203,685,477.5807); the sum itself cannot overflow for any
// grid the engine can hold (2^31 rows of the largest cell stay below 2^127).
struct ExactSum {
    __int128 scaled = 0;

    void add(qint64 tenThousandths) { scaled += tenThousandths; }
    void add(const ExactSum &other) { scaled += other.scaled; }
    bool isZero() const { return scaled == 0; }
    // Plain decimal text without grouping or trailing zeros: "-1234.5", "0".
    QString toPlainText() const;
    double toDouble() const { return double(scaled) / 10000.0; }
    // The text under a display format, formatted from the exact decimal.
    QString formatted(const QString &format) const;
};

// Reads the numbers of one grid column as fixed-point values: the exact
// number behind a cell when it has one, else its text read as a number
// (thousands separators allowed); text that is no number gives 0. Values
// beyond the fixed-point range are not added and counted in outOfRange.
class CellNumberReader
{
public:
    CellNumberReader(const GridTable &grid, int col) : m_grid(grid), m_col(col) {}
    // Ten-thousandths; 0 (and outOfRange counted) when out of range.
    qint64 read(int row);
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
