/*
 * Holds a grid column by column: each column keeps a row-indexed vector of text ids into one
 * shared GridStringPool, plus value, check, picture and colour vectors that stay empty until a
 * cell first needs them, while row-wide vectors keep flags, levels, colours, heights and data.
 * Every non-empty per-row vector is kept as long as the row count, so shape changes go through
 * helpers that skip empty vectors. A cell given by setValue stores kLazyText and has its text
 * formatted from its value on each read. Changes reach the listener through the notify methods
 * only while redraw is on; otherwise they fold into one reset when redraw returns.
 */
#include "report/GridTable.h"

#include <QLocale>

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>
#include <type_traits>

namespace orvalis
{

namespace
{

// NaN marks a row without a number in a value vector; every test for it uses std::isnan, since NaN
// equals nothing.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Keeps an optional per-row vector in step with the row count.
template <typename T> void resizeIfUsed(std::vector<T> &v, size_t rows, const T &fill)
{
    // An empty vector stands for a feature no row of the grid uses, and it stays empty rather than
    // being filled with defaults.
    if (!v.empty())
        v.resize(rows, fill);
}

template <typename T> void eraseIfUsed(std::vector<T> &v, size_t row, size_t count)
{
    if (!v.empty())
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(row),
                v.begin() + static_cast<std::ptrdiff_t>(row + count));
}

// v[i] becomes v[source[i]] (fill for newRow). Consecutive source rows are
// copied as one block, so that inserting total rows between sorted groups
// moves whole groups at once.
template <typename T>
void gatherIfUsed(std::vector<T> &v, const std::vector<uint32_t> &source, uint32_t newRow, const T &fill)
{
    if (v.empty())
        return;
    const size_t n = source.size();
    std::vector<T> out(n, fill);
    // Example: source {0, 1, 2, newRow, 3, 4} copies rows 0 to 2 as one block, leaves place 3 at
    // fill and copies rows 3 and 4 as a second block into places 4 and 5.
    size_t i = 0;
    while (i < n) {
        const uint32_t from = source[i];
        if (from == newRow) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < n && source[end] == from + (end - i))
            ++end;
        if (end == i + 1)
            out[i] = v[from];
        else
            std::copy(v.begin() + from, v.begin() + from + std::ptrdiff_t(end - i),
                      out.begin() + std::ptrdiff_t(i));
        i = end;
    }
    v.swap(out);
}

// The rows stay in order and fresh rows (newRow) come between them: the
// vector grows in place and each run of rows moves down once, from the last
// (the room for total rows is reserved when rows are sorted).
template <typename T>
void insertIfUsed(std::vector<T> &v, const std::vector<uint32_t> &source, uint32_t newRow, const T &fill)
{
    if (v.empty())
        return;
    // Needs the old rows in rising order: walking from the end, each run moves to places at or
    // after its old ones, so no row is overwritten before it is read. Example: source {0, 1,
    // newRow, 2, 3} moves rows 2 and 3 to places 3 and 4, sets place 2 to fill, and stops at row
    // 1.
    v.resize(source.size(), fill);
    size_t i = source.size();
    while (i > 0) {
        --i;
        const uint32_t from = source[i];
        if (from == newRow) {
            v[i] = fill;
            continue;
        }
        if (from == i)
            break; // the rows above have not moved
        size_t first = i;
        while (first > 0 && source[first - 1] != newRow && source[first - 1] + (i - first + 1) == from)
            --first;
        const size_t count = i - first + 1;
        // move_backward copies from the top of the run down, which the overlap of the old and new
        // ranges needs.
        std::move_backward(v.begin() + std::ptrdiff_t(from + 1 - count), v.begin() + std::ptrdiff_t(from + 1),
                           v.begin() + std::ptrdiff_t(i + 1));
        i = first;
    }
}

// The vectors a lane has moved rows out of, kept for its next column of the
// same element type: scattering into memory already in place spares a fresh
// vector per column, its zeroing and its page faults.
struct SpareVectors {
    std::vector<uint32_t> u32;
    std::vector<double> f64;
    std::vector<uint8_t> u8;
    std::vector<int32_t> i32;

    // Other element types get nullptr, so scatterIfUsed builds a fresh vector for them each time.
    template <typename T> std::vector<T> *of()
    {
        if constexpr (std::is_same_v<T, uint32_t>)
            return &u32;
        else if constexpr (std::is_same_v<T, double>)
            return &f64;
        else if constexpr (std::is_same_v<T, uint8_t>)
            return &u8;
        else if constexpr (std::is_same_v<T, int32_t>)
            return &i32;
        else
            return nullptr;
    }
};

// v[target[i]] becomes v[i]: the same move as a gather by the inverse
// order, but reading in order, which a sorted million rows (each row from
// some far place) make several times faster. target is a permutation, so
// every place of the result is written.
template <typename T>
void scatterIfUsed(std::vector<T> &v, const std::vector<uint32_t> &target, SpareVectors &spares)
{
    if (v.empty())
        return;
    const size_t n = v.size();
    // Room for the total rows that usually follow a sort.
    const size_t room = n + n / 64 + 64;
    std::vector<T> fresh;
    std::vector<T> *spare = spares.of<T>();
    std::vector<T> &out = spare ? *spare : fresh;
    // A spare of another length or with too little room is rebuilt. Example: a million rows
    // reserve 1,000,000 + 15,625 + 64 places, so total rows inserted after the sort grow in place.
    if (out.size() != n || out.capacity() < room) {
        out.clear();
        out.reserve(room);
        out.resize(n);
    }
    for (size_t i = 0; i < target.size(); ++i)
        out[target[i]] = std::move(v[i]);
    // The old vector becomes the spare for the lane's next column of this type; its stale contents
    // are harmless because target writes every place.
    v.swap(out);
}

// One column's move, given its lane's spare vectors.
using RowJob = std::function<void(SpareVectors &)>;

// Runs the jobs on this thread and one more when there is enough to do:
// the row vectors of a grid are independent of each other.
void runOnTwoThreads(std::vector<std::pair<size_t, RowJob>> &jobs, bool parallel)
{
    // With one job or parallel off, everything runs here in order, sharing one set of spares.
    if (!parallel || jobs.size() < 2) {
        SpareVectors spares;
        for (auto &job : jobs)
            job.second(spares);
        return;
    }
    // The largest first, each to the lane with less work so far.
    std::sort(jobs.begin(), jobs.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<RowJob> lanes[2];
    size_t load[2] = {0, 0};
    for (auto &job : jobs) {
        // Ties go to lane 0. Example: weights 8, 4, 4 put 8 on lane 0, then 4 on lane 1, then the
        // last 4 on lane 1, whose load 4 is below 8.
        const int lane = load[1] < load[0] ? 1 : 0;
        load[lane] += job.first;
        lanes[lane].push_back(std::move(job.second));
    }
    const auto runLane = [&lanes](int lane) {
        SpareVectors spares;
        for (auto &job : lanes[lane])
            job(spares);
    };
    // Lane 1 goes to the helper thread while this thread runs lane 0; each lane builds its own
    // spares.
    std::thread helper;
    try {
        helper = std::thread(runLane, 1);
    } catch (const std::system_error &) {
        runLane(1); // no thread to be had: the same work, one after the other
    }
    runLane(0);
    // Joined before returning, so the lanes the helper reads by reference are still alive.
    if (helper.joinable())
        helper.join();
}

} // namespace

GridTable::GridTable() : m_formatter(&GridTable::defaultFormat)
{
    // Starts with one entry of -1, the same state setRows gives back when the grid is cut to its
    // header.
    m_totalGroupCols.push_back(-1);
    setCols(2);
    setRows(2);
}

GridTable::~GridTable() = default;
GridTable::GridTable(GridTable &&) noexcept = default;
GridTable &GridTable::operator=(GridTable &&) noexcept = default;

// ---------------------------------------------------------------- shape

void GridTable::resizeRowVectors(size_t rows)
{
    // Text ids exist for every row of every column; new rows get id 0, the empty text.
    for (Column &c : m_cols) {
        c.text.resize(rows, 0);
        resizeIfUsed(c.value, rows, kNoValue);
        resizeIfUsed(c.check, rows, uint8_t(NoCheck));
        resizeIfUsed(c.picture, rows, 0u);
        resizeIfUsed(c.back, rows, kDefaultColor);
    }
    // Flags and levels are always as long as the row count, so isTotalRow and the other flag reads
    // can index them directly.
    m_rowFlags.resize(rows, 0);
    m_rowLevel.resize(rows, 0);
    resizeIfUsed(m_rowBack, rows, kDefaultColor);
    resizeIfUsed(m_rowFore, rows, kDefaultColor);
    resizeIfUsed(m_rowHeight, rows, -1);
    resizeIfUsed(m_rowData, rows, QVariant());
}

void GridTable::setRows(int rows)
{
    // Negative counts clamp to 0; an unchanged count sends no notification.
    rows = std::max(0, rows);
    if (rows == m_rows)
        return;
    m_rows = rows;
    resizeRowVectors(static_cast<size_t>(rows));
    if (rows <= 1) {
        // Cutting to the header is how a grid is emptied: give memory back.
        for (Column &c : m_cols) {
            c.text.shrink_to_fit();
            c.value.shrink_to_fit();
            c.check.shrink_to_fit();
            c.picture.shrink_to_fit();
            c.back.shrink_to_fit();
        }
        m_rowFlags.shrink_to_fit();
        m_rowLevel.shrink_to_fit();
        m_rowBack.shrink_to_fit();
        m_rowFore.shrink_to_fit();
        m_rowHeight.shrink_to_fit();
        m_rowData.shrink_to_fit();
        // The per-level grouping columns go back to the constructor's single -1 entry.
        m_totalGroupCols.assign(1, -1);
        // Drops the texts only the removed rows used, and the picture list when no remaining cell
        // refers to it.
        compactTexts();
    }
    notifyReset();
}

void GridTable::reserveRows(int rows)
{
    // Only text, value, flag and level vectors are reserved; the other per-row vectors grow when
    // used.
    const auto n = static_cast<size_t>(std::max(0, rows));
    for (Column &c : m_cols) {
        c.text.reserve(n);
        if (!c.value.empty())
            c.value.reserve(n);
    }
    m_rowFlags.reserve(n);
    m_rowLevel.reserve(n);
}

int GridTable::addRow()
{
    // Returns the new row's index; each call resizes every used vector, so reserveRows first when
    // adding many rows.
    setRows(m_rows + 1);
    return m_rows - 1;
}

void GridTable::setCols(int cols)
{
    cols = std::max(0, cols);
    if (cols == Cols())
        return;
    const auto old = static_cast<size_t>(Cols());
    m_cols.resize(static_cast<size_t>(cols));
    // New columns get only text ids, all empty; their optional vectors start empty.
    for (size_t i = old; i < m_cols.size(); ++i)
        m_cols[i].text.assign(static_cast<size_t>(m_rows), 0);
    // Example: cutting 5 columns to 3 turns grouping entries 3 and 4 into -2.
    for (int &g : m_totalGroupCols)
        if (g >= cols)
            g = -2; // the grouping column is gone; its level stays reserved
    notifyReset();
}

void GridTable::removeRow(int row)
{
    removeRows(row, 1);
}

void GridTable::removeRows(int first, int count)
{
    if (!rowOk(first) || count <= 0)
        return;
    const auto r = static_cast<size_t>(first);
    // The count is clipped to the rows that exist: with 10 rows, removeRows(8, 5) removes rows 8
    // and 9.
    const auto n = static_cast<size_t>(std::min(count, m_rows - first));
    forEachRowVector([&](auto &v, const auto &) { eraseIfUsed(v, r, n); });
    m_rows -= static_cast<int>(n);
    notifyReset();
}

void GridTable::moveColumn(int from, int to)
{
    const int n = Cols();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    Column moving = std::move(m_cols[static_cast<size_t>(from)]);
    m_cols.erase(m_cols.begin() + from);
    m_cols.insert(m_cols.begin() + to, std::move(moving));
    // Grouping columns follow their columns. Example: moving column 1 to 3 makes 1 into 3 and
    // shifts 2 and 3 down to 1 and 2; columns outside that range keep their index.
    for (int &g : m_totalGroupCols) {
        if (g == from)
            g = to;
        else if (from < to && g > from && g <= to)
            --g;
        else if (from > to && g >= to && g < from)
            ++g;
    }
    notifyReset();
}

void GridTable::rebuildRows(const std::vector<uint32_t> &source)
{
    // Rows kept in order with new ones between them (total rows) grow in
    // place; a reordering of every row (a sort) moves each row to its place.
    uint32_t next = 0;
    // next counts the old rows met in order from 0, ignoring kNewRow, and stops at the first row
    // out of place.
    for (const uint32_t from : source) {
        if (from == kNewRow)
            continue;
        if (from != next)
            break;
        ++next;
    }
    // In order means every old row appears once, in order, and all else is kNewRow. Example: 4
    // rows and source {0, 1, kNewRow, 2, 3, kNewRow} give next 4 and 2 new rows, 6 in all.
    const bool inOrder = next == static_cast<uint32_t>(m_rows) &&
                         size_t(std::count(source.begin(), source.end(), kNewRow)) + next == source.size();
    std::vector<uint32_t> target;
    // A scatter needs a permutation of all rows; target is its inverse, target[source[i]] = i. A
    // new row, an index out of range or a row taken twice drops target, leaving the gather.
    if (!inOrder && source.size() == static_cast<size_t>(m_rows)) {
        target.assign(source.size(), kNewRow);
        for (size_t i = 0; i < source.size(); ++i) {
            const uint32_t from = source[i];
            if (from == kNewRow || from >= target.size() || target[from] != kNewRow) {
                target.clear();
                break;
            }
            target[from] = static_cast<uint32_t>(i);
        }
    }
    std::vector<std::pair<size_t, RowJob>> jobs;
    // One job per used vector, weighed by its bytes; the jobs keep references to source and
    // target, which live until runOnTwoThreads returns.
    forEachRowVector([&](auto &v, const auto &fill) {
        if (v.empty())
            return;
        if (inOrder)
            jobs.emplace_back(v.size() * sizeof(fill), [&v, &source, fill](SpareVectors &) {
                insertIfUsed(v, source, kNewRow, fill);
            });
        else if (!target.empty())
            jobs.emplace_back(v.size() * sizeof(fill),
                              [&v, &target](SpareVectors &spares) { scatterIfUsed(v, target, spares); });
        else
            jobs.emplace_back(v.size() * sizeof(fill), [&v, &source, fill](SpareVectors &) {
                gatherIfUsed(v, source, kNewRow, fill);
            });
    });
    // A sort of a million rows gathers every column at random places.
    runOnTwoThreads(jobs, source.size() >= 65536);
    // The row count changes only after every vector has moved; no notification is sent here, so
    // callers notify themselves.
    m_rows = static_cast<int>(source.size());
}

// ---------------------------------------------------------------- cells

QString GridTable::cellText(const Column &c, int row) const
{
    // Ordinary ids read the pool; kLazyText cells format their value with the column's format, and
    // a NaN value shows as empty.
    const uint32_t id = c.text[static_cast<size_t>(row)];
    if (id != kLazyText)
        return m_pool.text(id);
    const double v = c.value.empty() ? kNoValue : c.value[static_cast<size_t>(row)];
    if (std::isnan(v))
        return {};
    // The format is read in place (the pool's storage never moves): no copy
    // per cell.
    const QStringView format = m_pool.view(c.format);
    return m_formatter(v,
                       QString::fromRawData(reinterpret_cast<const QChar *>(format.utf16()), format.size()));
}

QString GridTable::TextMatrix(int row, int col) const
{
    if (!cellOk(row, col))
        return {};
    return cellText(m_cols[static_cast<size_t>(col)], row);
}

void GridTable::setTextMatrix(int row, int col, QStringView text)
{
    if (!cellOk(row, col))
        return;
    Column &c = m_cols[static_cast<size_t>(col)];
    // The value is set to NaN so the cell stops counting as a number, as in generic sorts, which
    // take non-NaN values as numbers.
    c.text[static_cast<size_t>(row)] = m_pool.intern(text);
    if (!c.value.empty())
        c.value[static_cast<size_t>(row)] = kNoValue;
    notifyCell(row, col);
}

void GridTable::setCell(int row, int col, QStringView text, double value)
{
    if (!cellOk(row, col))
        return;
    Column &c = m_cols[static_cast<size_t>(col)];
    c.text[static_cast<size_t>(row)] = m_pool.intern(text);
    // The value vector is created only for a real number; it reserves the text vector's capacity
    // so both grow in step.
    if (c.value.empty()) {
        if (std::isnan(value)) {
            notifyCell(row, col);
            return;
        }
        c.value.reserve(c.text.capacity());
        c.value.assign(static_cast<size_t>(m_rows), kNoValue);
    }
    c.value[static_cast<size_t>(row)] = value;
    notifyCell(row, col);
}

void GridTable::setValue(int row, int col, double value)
{
    if (!cellOk(row, col))
        return;
    if (std::isnan(value)) {
        // A NaN value clears the cell to the empty text.
        setTextMatrix(row, col, {});
        return;
    }
    Column &c = m_cols[static_cast<size_t>(col)];
    if (c.value.empty()) {
        c.value.reserve(c.text.capacity());
        c.value.assign(static_cast<size_t>(m_rows), kNoValue);
    }
    c.value[static_cast<size_t>(row)] = value;
    // The cell's text is produced from the value on each read, so it follows later changes of the
    // column format or formatter.
    c.text[static_cast<size_t>(row)] = kLazyText;
    notifyCell(row, col);
}

GridTable::CheckState GridTable::cellChecked(int row, int col) const
{
    if (!cellOk(row, col))
        return NoCheck;
    const Column &c = m_cols[static_cast<size_t>(col)];
    return c.check.empty() ? NoCheck : static_cast<CheckState>(c.check[static_cast<size_t>(row)]);
}

void GridTable::setCellChecked(int row, int col, CheckState state)
{
    if (!cellOk(row, col))
        return;
    Column &c = m_cols[static_cast<size_t>(col)];
    if (c.check.empty()) {
        // No check vector is made to store NoCheck, which reads back the same from an empty
        // vector.
        if (state == NoCheck)
            return;
        c.check.assign(static_cast<size_t>(m_rows), uint8_t(NoCheck));
    }
    c.check[static_cast<size_t>(row)] = state;
    notifyCell(row, col);
}

QImage GridTable::cellPicture(int row, int col) const
{
    if (!cellOk(row, col))
        return {};
    const Column &c = m_cols[static_cast<size_t>(col)];
    if (c.picture.empty())
        return {};
    const uint32_t p = c.picture[static_cast<size_t>(row)];
    return p == 0 ? QImage() : m_pictures[p - 1];
}

void GridTable::setCellPicture(int row, int col, const QImage &picture)
{
    if (!cellOk(row, col))
        return;
    Column &c = m_cols[static_cast<size_t>(col)];
    if (c.picture.empty()) {
        if (picture.isNull())
            return;
        c.picture.assign(static_cast<size_t>(m_rows), 0);
    }
    // A slot holds index + 1 into m_pictures, 0 meaning none; a cell that already has a picture
    // replaces it in place.
    uint32_t &slot = c.picture[static_cast<size_t>(row)];
    if (picture.isNull()) {
        slot = 0; // the image stays in the list until the grid is emptied
    } else if (slot != 0) {
        m_pictures[slot - 1] = picture;
    } else {
        m_pictures.push_back(picture);
        slot = static_cast<uint32_t>(m_pictures.size());
    }
    notifyCell(row, col);
}

// ---------------------------------------------------------------- columns

#define ORVALIS_COL_OR(col, fallback)                                                                        \
    if ((col) < 0 || (col) >= Cols())                                                                        \
        return fallback;                                                                                     \
    Column &c = m_cols[static_cast<size_t>(col)];
// Both macros return the fallback for a column out of range and otherwise bind c; an empty
// fallback expands to a bare return for void setters.
#define ORVALIS_CCOL_OR(col, fallback)                                                                       \
    if ((col) < 0 || (col) >= Cols())                                                                        \
        return fallback;                                                                                     \
    const Column &c = m_cols[static_cast<size_t>(col)];

QString GridTable::ColKey(int col) const
{
    ORVALIS_CCOL_OR(col, {})
    return m_pool.text(c.key);
}

void GridTable::setColKey(int col, const QString &key)
{
    ORVALIS_COL_OR(col, )
    c.key = m_pool.intern(key);
}

int GridTable::findColByKey(const QString &key) const
{
    // Keys compare without case; the first match wins, and -1 means none.
    for (int i = 0; i < Cols(); ++i)
        if (m_pool.view(m_cols[static_cast<size_t>(i)].key).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

qint64 GridTable::colData(int col) const
{
    ORVALIS_CCOL_OR(col, 0)
    return c.data;
}

void GridTable::setColData(int col, qint64 data)
{
    ORVALIS_COL_OR(col, )
    c.data = data;
}

int GridTable::colWidth(int col) const
{
    ORVALIS_CCOL_OR(col, 0)
    return c.width;
}

void GridTable::setColWidth(int col, int width)
{
    // Negative widths become 0, and an unchanged width sends no layout change.
    ORVALIS_COL_OR(col, )
    if (c.width == std::max(0, width))
        return;
    c.width = std::max(0, width);
    notifyLayout();
}

GridTable::Align GridTable::colAlignment(int col) const
{
    ORVALIS_CCOL_OR(col, Align::Left)
    return c.align;
}

void GridTable::setColAlignment(int col, Align align)
{
    ORVALIS_COL_OR(col, )
    c.align = align;
    notifyLayout();
}

bool GridTable::colHidden(int col) const
{
    ORVALIS_CCOL_OR(col, false)
    return c.hidden;
}

void GridTable::setColHidden(int col, bool hidden)
{
    ORVALIS_COL_OR(col, )
    c.hidden = hidden;
    notifyReset();
}

QString GridTable::colFormat(int col) const
{
    ORVALIS_CCOL_OR(col, {})
    return m_pool.text(c.format);
}

void GridTable::setColFormat(int col, const QString &format)
{
    ORVALIS_COL_OR(col, )
    c.format = m_pool.intern(format);
    notifyLayout();
}

bool GridTable::mergeCol(int col) const
{
    ORVALIS_CCOL_OR(col, false)
    return c.merge;
}

void GridTable::setMergeCol(int col, bool merge)
{
    ORVALIS_COL_OR(col, )
    c.merge = merge;
    notifyLayout();
}

QString GridTable::colComboList(int col) const
{
    ORVALIS_CCOL_OR(col, {})
    return m_pool.text(c.combo);
}

void GridTable::setColComboList(int col, const QString &list)
{
    ORVALIS_COL_OR(col, )
    c.combo = m_pool.intern(list);
}

GridTable::ColKind GridTable::colKind(int col) const
{
    ORVALIS_CCOL_OR(col, ColKind::Text)
    return c.kind;
}

void GridTable::setColKind(int col, ColKind kind)
{
    ORVALIS_COL_OR(col, )
    c.kind = kind;
    notifyLayout();
}

#undef ORVALIS_COL_OR
#undef ORVALIS_CCOL_OR

void GridTable::setFrozenCols(int count)
{
    m_frozenCols = std::max(0, count);
    notifyLayout();
}

// ---------------------------------------------------------------- rows

int GridTable::rowHeight(int row) const
{
    if (!rowOk(row))
        return 0;
    // A stored height of -1 means the row follows the default height.
    if (!m_rowHeight.empty() && m_rowHeight[static_cast<size_t>(row)] >= 0)
        return m_rowHeight[static_cast<size_t>(row)];
    return m_defaultRowHeight;
}

void GridTable::setRowHeight(int row, int height)
{
    if (!rowOk(row))
        return;
    if (m_rowHeight.empty())
        m_rowHeight.assign(static_cast<size_t>(m_rows), -1);
    // Heights below the minimum are raised to it.
    m_rowHeight[static_cast<size_t>(row)] = std::max(m_rowHeightMin, height);
    notifyLayout();
}

void GridTable::setAllRowHeights(int height)
{
    m_defaultRowHeight = std::max(m_rowHeightMin, height);
    // Per-row heights are dropped, so every row follows the new default.
    m_rowHeight.clear();
    m_rowHeight.shrink_to_fit();
    notifyLayout();
}

void GridTable::setRowHeightMin(int height)
{
    m_rowHeightMin = std::max(0, height);
    m_defaultRowHeight = std::max(m_defaultRowHeight, m_rowHeightMin);
    // Raising the minimum lifts the default and every explicit height; -1 entries still follow the
    // default.
    for (int32_t &h : m_rowHeight)
        if (h >= 0)
            h = std::max(h, m_rowHeightMin);
    notifyLayout();
}

bool GridTable::isTotalRow(int row) const
{
    return rowOk(row) && (m_rowFlags[static_cast<size_t>(row)] & kRowTotal);
}

int GridTable::rowLevel(int row) const
{
    // Non-total rows report level -1.
    return isTotalRow(row) ? m_rowLevel[static_cast<size_t>(row)] : -1;
}

bool GridTable::rowHidden(int row) const
{
    return rowOk(row) && (m_rowFlags[static_cast<size_t>(row)] & kRowHidden);
}

void GridTable::setRowHidden(int row, bool hidden)
{
    if (!rowOk(row))
        return;
    uint8_t &f = m_rowFlags[static_cast<size_t>(row)];
    f = hidden ? (f | kRowHidden) : (f & ~kRowHidden);
    notifyReset();
}

bool GridTable::rowCollapsed(int row) const
{
    return rowOk(row) && (m_rowFlags[static_cast<size_t>(row)] & kRowCollapsed);
}

bool GridTable::rowTicked(int row) const
{
    return rowOk(row) && (m_rowFlags[static_cast<size_t>(row)] & kRowTicked);
}

void GridTable::setRowTicked(int row, bool ticked)
{
    if (!rowOk(row))
        return;
    uint8_t &f = m_rowFlags[static_cast<size_t>(row)];
    f = ticked ? (f | kRowTicked) : (f & ~kRowTicked);
    // A tick is reported as a change of column 0 of the row.
    notifyCell(row, 0);
}

QVariant GridTable::rowData(int row) const
{
    if (!rowOk(row) || m_rowData.empty())
        return {};
    return m_rowData[static_cast<size_t>(row)];
}

void GridTable::setRowData(int row, const QVariant &data)
{
    if (!rowOk(row))
        return;
    if (m_rowData.empty()) {
        // The data vector is made only for valid data; an invalid value reads back the same from
        // an empty vector.
        if (!data.isValid())
            return;
        m_rowData.resize(static_cast<size_t>(m_rows));
    }
    m_rowData[static_cast<size_t>(row)] = data;
}

QRgb GridTable::rowBackColor(int row) const
{
    return rowOk(row) && !m_rowBack.empty() ? m_rowBack[static_cast<size_t>(row)] : kDefaultColor;
}

QRgb GridTable::rowForeColor(int row) const
{
    return rowOk(row) && !m_rowFore.empty() ? m_rowFore[static_cast<size_t>(row)] : kDefaultColor;
}

void GridTable::setRowColors(int row, QRgb back, QRgb fore)
{
    if (!rowOk(row))
        return;
    // Back and fore vectors are created together and kept the same length, so both can be indexed
    // once one exists.
    if (m_rowBack.empty()) {
        m_rowBack.assign(static_cast<size_t>(m_rows), kDefaultColor);
        m_rowFore.assign(static_cast<size_t>(m_rows), kDefaultColor);
    }
    m_rowBack[static_cast<size_t>(row)] = back;
    m_rowFore[static_cast<size_t>(row)] = fore;
    notifyLayout();
}

QRgb GridTable::cellBackColor(int row, int col) const
{
    if (!cellOk(row, col))
        return kDefaultColor;
    const Column &c = m_cols[static_cast<size_t>(col)];
    return c.back.empty() ? kDefaultColor : c.back[static_cast<size_t>(row)];
}

void GridTable::setCellBackColor(int row, int col, QRgb back)
{
    if (!cellOk(row, col))
        return;
    Column &c = m_cols[static_cast<size_t>(col)];
    if (c.back.empty()) {
        if (back == kDefaultColor)
            return;
        c.back.assign(static_cast<size_t>(m_rows), kDefaultColor);
    }
    c.back[static_cast<size_t>(row)] = back;
    notifyLayout();
}

int GridTable::findRow(QStringView text) const
{
    if (m_cols.empty())
        return -1;
    const Column &c = m_cols[0];
    // The search starts at row 0, the header, and formats lazy cells to compare them without case.
    for (int r = 0; r < m_rows; ++r) {
        const uint32_t id = c.text[static_cast<size_t>(r)];
        const QString lazy = id == kLazyText ? cellText(c, r) : QString();
        const QStringView t = id == kLazyText ? QStringView(lazy) : m_pool.view(id);
        if (t.compare(text, Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

int GridTable::findRowByData(const QVariant &data) const
{
    // Invalid entries never match, and an unused data vector means -1.
    for (size_t r = 0; r < m_rowData.size(); ++r)
        if (m_rowData[r].isValid() && m_rowData[r] == data)
            return static_cast<int>(r);
    return -1;
}

QList<GridTable::ComboItem> GridTable::parseComboList(const QString &list)
{
    QList<ComboItem> items;
    if (list.isEmpty())
        return items;
    // Example: "#A1;Apple|Pear|" gives ("A1", "Apple"), ("Pear", "Pear") and, from the trailing
    // bar, ("", ""); the semicolon test only needs a semicolon, as index 0 is the '#'.
    for (const QString &item : list.split(QLatin1Char('|'))) {
        const qsizetype semicolon = item.indexOf(QLatin1Char(';'));
        if (item.startsWith(QLatin1Char('#')) && semicolon > 0)
            items.append({item.mid(1, semicolon - 1), item.mid(semicolon + 1)});
        else
            items.append({item, item});
    }
    return items;
}

int GridTable::appendRowsByKey(const GridTable &source)
{
    // Columns pair by key; column 0 on either side and source columns without a key take no part.
    std::vector<std::pair<int, int>> pairs; // source column, target column
    for (int sc = 1; sc < source.Cols(); ++sc) {
        const QString key = source.ColKey(sc);
        if (key.isEmpty())
            continue;
        const int tc = findColByKey(key);
        if (tc >= 1)
            pairs.emplace_back(sc, tc);
    }
    std::vector<int> rows;
    // Total rows of the source are not copied.
    for (int r = 1; r < source.Rows(); ++r)
        if (!source.isTotalRow(r))
            rows.push_back(r);
    if (rows.empty())
        return 0;
    const bool redrawWas = m_redraw;
    // Redraw off folds the many cell notifications into one reset, sent when redraw is restored if
    // it was on.
    setRedraw(false);
    const int first = m_rows;
    reserveRows(m_rows + static_cast<int>(rows.size()));
    setRows(m_rows + static_cast<int>(rows.size()));
    for (const auto &[sc, tc] : pairs) {
        const Column &from = source.m_cols[static_cast<size_t>(sc)];
        for (size_t i = 0; i < rows.size(); ++i) {
            const int sr = rows[i];
            const int tr = first + static_cast<int>(i);
            const uint32_t id = from.text[static_cast<size_t>(sr)];
            const double v = from.value.empty() ? std::numeric_limits<double>::quiet_NaN()
                                                : from.value[static_cast<size_t>(sr)];
            // A lazy source cell lands as fixed text with its value, so the target shows the
            // source's formatting and no longer follows its own column format.
            if (id == kLazyText)
                setCell(tr, tc, source.cellText(from, sr), v);
            else
                setCell(tr, tc, source.m_pool.view(id), v);
            // Checks are copied only from source columns that use them.
            if (!from.check.empty())
                setCellChecked(tr, tc, static_cast<CheckState>(from.check[static_cast<size_t>(sr)]));
        }
    }
    setRedraw(redrawWas);
    return static_cast<int>(rows.size());
}

// ---------------------------------------------------------------- drawing guard

void GridTable::setRedraw(bool on)
{
    if (on == m_redraw)
        return;
    m_redraw = on;
    // Whatever kinds of change came while redraw was off, the listener gets one reset.
    if (on && m_changedWhileOff) {
        m_changedWhileOff = false;
        if (m_listener)
            m_listener->gridReset();
    }
}

void GridTable::notifyReset()
{
    if (!m_redraw) {
        m_changedWhileOff = true;
        return;
    }
    if (m_listener)
        m_listener->gridReset();
}

void GridTable::notifyLayout()
{
    if (!m_redraw) {
        m_changedWhileOff = true;
        return;
    }
    if (m_listener)
        m_listener->gridLayoutChanged();
}

void GridTable::notifyCell(int row, int col)
{
    if (!m_redraw) {
        m_changedWhileOff = true;
        return;
    }
    if (m_listener)
        m_listener->gridCellChanged(row, col);
}

// ---------------------------------------------------------------- formatting

void GridTable::setFormatter(Formatter formatter)
{
    // An empty formatter puts the default back.
    m_formatter = formatter ? std::move(formatter) : Formatter(&GridTable::defaultFormat);
    notifyLayout();
}

QString GridTable::defaultFormat(double value, const QString &format)
{
    // A small stand-in for the report's value formatting: "#,##0.00"-style
    // patterns give grouping and a fixed count of decimals, anything else
    // the shortest exact text.
    if (format.isEmpty() || (!format.contains(QLatin1Char('#')) && !format.contains(QLatin1Char('0'))))
        return QString::number(value, 'g', 15);
    // Example: "#,##0.00" gives 2 decimals and grouping, so 1234.5 becomes "1,234.50"; "0" gives 0
    // decimals and no grouping, so 1234.25 becomes "1234". An empty format, or one without # or 0,
    // keeps up to 15 significant digits: 0.1 stays "0.1".
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    int decimals = 0;
    // Decimals are the run of 0 and # right after the first dot: "0.0#%" gives 2.
    if (dot >= 0)
        for (qsizetype i = dot + 1; i < format.size() && (format[i] == u'0' || format[i] == u'#'); ++i)
            ++decimals;
    QLocale c = QLocale::c();
    if (!format.contains(QLatin1Char(',')))
        c.setNumberOptions(QLocale::OmitGroupSeparator);
    else
        c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(value, 'f', decimals);
}

// ---------------------------------------------------------------- memory

size_t GridTable::memoryBytes() const
{
    // An estimate from capacities: pictures by their pixel bytes, row data by sizeof(QVariant)
    // alone.
    size_t bytes = sizeof(*this) + m_pool.memoryBytes() + m_cols.capacity() * sizeof(Column);
    for (const Column &c : m_cols)
        bytes += c.text.capacity() * sizeof(uint32_t) + c.value.capacity() * sizeof(double) +
                 c.check.capacity() + c.picture.capacity() * sizeof(uint32_t) +
                 c.back.capacity() * sizeof(QRgb);
    bytes += m_rowFlags.capacity() + m_rowLevel.capacity() + m_rowBack.capacity() * sizeof(QRgb) +
             m_rowFore.capacity() * sizeof(QRgb) + m_rowHeight.capacity() * sizeof(int32_t) +
             m_rowData.capacity() * sizeof(QVariant);
    for (const QImage &p : m_pictures)
        bytes += static_cast<size_t>(p.sizeInBytes());
    return bytes;
}

void GridTable::compactTexts()
{
    GridStringPool fresh;
    // Column keys, formats and combo lists are interned first, then cell texts column by column;
    // texts no cell or column refers to are left behind.
    for (Column &c : m_cols) {
        c.key = fresh.intern(m_pool.view(c.key));
        c.format = fresh.intern(m_pool.view(c.format));
        c.combo = fresh.intern(m_pool.view(c.combo));
    }
    // Most ids repeat: map each old id once.
    std::vector<uint32_t> map(m_pool.count(), kLazyText);
    for (Column &c : m_cols)
        for (uint32_t &id : c.text) {
            if (id == kLazyText)
                continue;
            uint32_t &m = map[id];
            if (m == kLazyText)
                m = fresh.intern(m_pool.view(id));
            id = m;
        }
    m_pool = std::move(fresh);
    // The picture list goes only when the grid is down to its header and no remaining cell refers
    // to a picture, since slots index into it.
    if (m_rows <= 1) {
        bool anyPicture = false;
        for (const Column &c : m_cols)
            for (uint32_t p : c.picture)
                anyPicture = anyPicture || p != 0;
        if (!anyPicture)
            m_pictures.clear();
    }
}

} // namespace orvalis
