#pragma once

#include "report/GridStringPool.h"

#include <QImage>
#include <QRgb>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace orvalis
{

class GridListener;

// The table engine behind every grid of the program: rows x columns of text
// cells with a fixed header row 0 and a fixed row-selection column 0.
//
// Storage is by column: a cell is a 4-byte id into a shared pool of interned
// texts, plus (only in columns that ever received one) an 8-byte number, the
// value the text was formatted from, so that totals, sorting and exports work
// on exact numbers. A cell can also take its text lazily from its number and
// the column's format (setValue). Check states and pictures are kept only in
// the columns that use them; row heights and row data only once one is set.
// Nothing is allocated per cell.
//
// Rows and columns are numbered as the user sees them: 0 is the fixed one.
// Out-of-range reads give empty results; out-of-range writes are ignored.
//
// Re-applying sorting, merging and totals to a filled grid goes: redraw off;
// Subtotal(ClearTotals); sortRows for each key from the last to the first;
// setMergeCol per column; the grand totals (group -1, level 0), then the
// totals of each grouping key in order (levels 1, 2, ...), by Subtotals for
// every total column at once or one Subtotal per column (more total columns
// of one grouping share its total rows);
// setOutlineLevel; redraw on.
class GridTable
{
public:
    enum class Align : uint8_t { Left = 0, Center = 1, Right = 2 };
    enum class ColKind : uint8_t { Text = 0, CheckBox = 1, Picture = 2 };
    enum CheckState : uint8_t { NoCheck = 0, Checked = 1, Unchecked = 2 };
    enum class SortOrder : uint8_t {
        GenericAscending, // numbers by value (before texts), other texts ignoring case
        GenericDescending,
        StringAscending, // the display text, case-sensitive
        StringDescending,
    };
    // Total functions, numbered as the report definition's total method maps them.
    enum SubtotalFn : int {
        ClearTotals = 1,
        Sum = 2,
        Percent = 3, // the group's sum as a percentage of the sum over all data rows
        Average = 5,
        Max = 6,
        Min = 7,
        StdDev = 8, // sample standard deviation (n - 1)
    };
    using Formatter = std::function<QString(double value, const QString &format)>;

    // Default colours: 0 (alpha 0) means "the view's normal colour".
    static constexpr QRgb kDefaultColor = 0;
    static constexpr int kDefaultColWidth = 1000; // 1/20 point
    static constexpr int kDefaultMinRowHeight = 239;

    GridTable();
    ~GridTable();
    GridTable(GridTable &&) noexcept;
    GridTable &operator=(GridTable &&) noexcept;
    GridTable(const GridTable &) = delete;
    GridTable &operator=(const GridTable &) = delete;

    // --- shape -----------------------------------------------------------
    int Rows() const { return m_rows; }
    // Setting 1 leaves only the header row. New rows are empty.
    void setRows(int rows);
    int Cols() const { return static_cast<int>(m_cols.size()); }
    void setCols(int cols);
    // Reserves room for rows (one allocation per column instead of growth).
    void reserveRows(int rows);
    // Appends one empty row and returns its number.
    int addRow();
    void removeRow(int row);
    // Removes count rows from first on (fewer when the grid ends sooner).
    // The texts only they used stay in the pool until compactTexts().
    void removeRows(int first, int count);
    // Moves column from to position to; the columns between shift by one.
    void moveColumn(int from, int to);

    // --- cells -----------------------------------------------------------
    QString TextMatrix(int row, int col) const;
    // The text without copying when the cell holds a stored text; empty view
    // for a lazily formatted cell (use TextMatrix).
    QStringView textView(int row, int col) const
    {
        if (!cellOk(row, col))
            return {};
        const uint32_t id = m_cols[static_cast<size_t>(col)].text[static_cast<size_t>(row)];
        return id == kLazyText ? QStringView() : m_pool.view(id);
    }
    // Sets the text and forgets the cell's number.
    void setTextMatrix(int row, int col, QStringView text);
    // Sets the text shown and the number it came from.
    void setCell(int row, int col, QStringView text, double value);
    // Sets the number; the text is formatted from it with the column's format
    // whenever it is asked for.
    void setValue(int row, int col, double value);
    // The number behind a cell; NaN when it has none.
    double value(int row, int col) const
    {
        if (!cellOk(row, col))
            return std::numeric_limits<double>::quiet_NaN();
        const Column &c = m_cols[static_cast<size_t>(col)];
        return c.value.empty() ? std::numeric_limits<double>::quiet_NaN() : c.value[static_cast<size_t>(row)];
    }
    bool hasValue(int row, int col) const { return !std::isnan(value(row, col)); }
    void clearCell(int row, int col) { setTextMatrix(row, col, {}); }

    CheckState cellChecked(int row, int col) const;
    void setCellChecked(int row, int col, CheckState state);
    QImage cellPicture(int row, int col) const;
    void setCellPicture(int row, int col, const QImage &picture);

    // --- columns ---------------------------------------------------------
    QString ColKey(int col) const;
    void setColKey(int col, const QString &key);
    // First column whose key equals key (ignoring case); -1 when none.
    int findColByKey(const QString &key) const;
    qint64 colData(int col) const;
    void setColData(int col, qint64 data);
    int colWidth(int col) const;
    void setColWidth(int col, int width);
    Align colAlignment(int col) const;
    void setColAlignment(int col, Align align);
    bool colHidden(int col) const;
    void setColHidden(int col, bool hidden);
    QString colFormat(int col) const;
    void setColFormat(int col, const QString &format);
    bool mergeCol(int col) const;
    void setMergeCol(int col, bool merge);
    ColKind colKind(int col) const;
    void setColKind(int col, ColKind kind);
    // The drop-down list of a column's cells when edited: items separated by
    // "|", each "#" value ";" text (or a bare text); empty = plain editing.
    QString colComboList(int col) const;
    void setColComboList(int col, const QString &list);
    struct ComboItem {
        QString value;
        QString text;
    };
    static QList<ComboItem> parseComboList(const QString &list);
    int frozenCols() const { return m_frozenCols; }
    void setFrozenCols(int count);

    // --- rows ------------------------------------------------------------
    int rowHeight(int row) const;
    void setRowHeight(int row, int height);
    // Every row gets the height (per-row heights are forgotten).
    void setAllRowHeights(int height);
    int rowHeightMin() const { return m_rowHeightMin; }
    // The height of rows without one of their own.
    int defaultRowHeight() const { return m_defaultRowHeight; }
    // True once some row has a height of its own (setRowHeight).
    bool hasOwnRowHeights() const { return !m_rowHeight.empty(); }
    void setRowHeightMin(int height);
    bool isTotalRow(int row) const;
    // Outline level of a total row (0 = whole-grid total); -1 for data rows.
    int rowLevel(int row) const;
    // Hidden by the program or user (not by the outline).
    bool rowHidden(int row) const;
    void setRowHidden(int row, bool hidden);
    // Hidden by an outline collapse.
    bool rowCollapsed(int row) const;
    bool rowVisible(int row) const { return !rowHidden(row) && !rowCollapsed(row); }
    // The row-selection tick of column 0.
    bool rowTicked(int row) const;
    void setRowTicked(int row, bool ticked);
    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant &data);
    QRgb rowBackColor(int row) const;
    QRgb rowForeColor(int row) const;
    void setRowColors(int row, QRgb back, QRgb fore);
    // A cell's own background, drawn over its row's; kDefaultColor (the
    // row's colour shows) unless set. Kept only in columns that use one;
    // not written to report data files (only analysis tables use it).
    QRgb cellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, QRgb back);

    // First row whose column-0 text equals text ignoring case; -1 when none.
    int findRow(QStringView text) const;
    int findRowByData(const QVariant &data) const;

    // Appends the data rows of source (total rows left out) below the last
    // row: each source column whose key matches a column of this grid
    // (ignoring case; column 0 not matched) gives its texts, numbers and
    // check states; other columns stay empty. Returns the rows appended.
    int appendRowsByKey(const GridTable &source);

    // --- sorting, totals, outline, merging -------------------------------
    // Stable sort of rows 1..last by one column.
    void sortRows(int col, SortOrder order);
    // Stable sort by several columns, the first deciding first: the order
    // of sortRows by each key from the last to the first, in one pass.
    // Keys outside the grid are left out.
    void sortRows(const std::vector<std::pair<int, SortOrder>> &keys);
    // Inserts a total row below each group of equal group-column texts (or
    // one below everything for groupCol -1) holding the total of totalCol,
    // or, when total rows of that grouping exist already, fills totalCol in
    // them. Groups also end at total rows of outer levels. caption ("%s" =
    // the group's text) goes into the group column (for -1, the first visible
    // column from 1). fn ClearTotals removes every total row.
    void Subtotal(int fn, int groupCol = -1, int totalCol = -1, const QString &format = {},
                  QRgb back = kDefaultColor, QRgb fore = kDefaultColor, const QString &caption = {});
    struct TotalColumn {
        int fn;  // Sum .. StdDev
        int col; // the column totalled
        QString format;
    };
    // Subtotal for several columns of one grouping at once (one pass over
    // the groups, one insertion of total rows): the same as one Subtotal
    // call per column in order.
    void Subtotals(int groupCol, const std::vector<TotalColumn> &columns, QRgb back = kDefaultColor,
                   QRgb fore = kDefaultColor, const QString &caption = {});
    void removeTotalRows() { Subtotal(ClearTotals); }
    // Deepest total level present; -1 when there are no total rows.
    int maxTotalLevel() const;
    // Shows total rows of level <= level and hides the rest; a negative
    // level, or one deeper than every total level, shows every row.
    void setOutlineLevel(int level);
    int outlineLevel() const { return m_outlineLevel; }

    // Rows [first, last] of the merged run holding (row, col); (row, row)
    // when the cell merges with nothing.
    std::pair<int, int> mergedRun(int row, int col) const;

    // --- drawing guard ---------------------------------------------------
    // Off: no change notices reach the listener; on again: one reset notice.
    void setRedraw(bool on);
    bool redraw() const { return m_redraw; }
    void setListener(GridListener *listener) { m_listener = listener; }
    GridListener *listener() const { return m_listener; }

    // --- formatting ------------------------------------------------------
    // Formats numbers for lazily formatted cells and for total cells.
    void setFormatter(Formatter formatter);
    const Formatter &formatter() const { return m_formatter; }
    static QString defaultFormat(double value, const QString &format);

    // --- files (GridFile.cpp) --------------------------------------------
    // Writes the whole grid (fixed row and column included) atomically.
    bool save(const QString &path, QString *error = nullptr) const;
    // Reads a file written by save; replaces the grid only on success.
    bool LoadGrid(const QString &path, QString *error = nullptr);
    // The same from the bytes of such a file.
    bool LoadGridData(const uchar *data, size_t size, QString *error = nullptr);

    // Bytes held by the grid, capacity included.
    size_t memoryBytes() const;
    // Rebuilds the text pool from the texts still in use.
    void compactTexts();

private:
    friend class GridFileReader;
    friend class GridFileWriter;

    static constexpr uint32_t kLazyText = 0xFFFFFFFFu;
    static constexpr uint32_t kNewRow = 0xFFFFFFFFu;
    static constexpr uint8_t kRowTotal = 1, kRowHidden = 2, kRowCollapsed = 4, kRowTicked = 8;

    struct Column {
        std::vector<uint32_t> text;              // pool id or kLazyText
        std::vector<double> value;               // empty until the column gets a number
        std::vector<uint8_t> check;              // empty until a check state is set
        std::vector<uint32_t> picture;           // index + 1 into m_pictures; empty until used
        std::vector<QRgb> back;                  // cell backgrounds; empty until one is set
        uint32_t key = 0, format = 0, combo = 0; // pool ids
        qint64 data = 0;
        int width = kDefaultColWidth;
        Align align = Align::Left;
        ColKind kind = ColKind::Text;
        bool hidden = false;
        bool merge = false;
    };

    struct SortKey {
        double key;       // a number, or a text's rank
        uint8_t category; // empty, number, text
    };
    std::vector<SortKey> sortKeys(int col, SortOrder order);

    bool cellOk(int row, int col) const
    {
        return row >= 0 && row < m_rows && col >= 0 && col < static_cast<int>(m_cols.size());
    }
    bool rowOk(int row) const { return row >= 0 && row < m_rows; }
    QString cellText(const Column &c, int row) const;
    // Rows become source[i] (kNewRow: a fresh empty row).
    void rebuildRows(const std::vector<uint32_t> &source);
    // f(vector, fill of a new row) for every per-row vector, used or not.
    template <typename F> void forEachRowVector(F &&f)
    {
        for (Column &c : m_cols) {
            f(c.text, uint32_t(0));
            f(c.value, std::numeric_limits<double>::quiet_NaN());
            f(c.check, uint8_t(NoCheck));
            f(c.picture, uint32_t(0));
            f(c.back, QRgb(kDefaultColor));
        }
        f(m_rowFlags, uint8_t(0));
        f(m_rowLevel, uint8_t(0));
        f(m_rowBack, QRgb(kDefaultColor));
        f(m_rowFore, QRgb(kDefaultColor));
        f(m_rowHeight, int32_t(-1));
        f(m_rowData, QVariant());
    }
    void resizeRowVectors(size_t rows);
    bool mergesWithNext(int row, int col) const;
    void notifyReset();
    void notifyLayout();
    void notifyCell(int row, int col);

    // Totals (GridTotals.cpp)
    struct TotalRun {
        uint32_t first, last; // rows of the group, inner total rows included
        uint32_t total;       // its total row
    };
    void fillTotals(const TotalColumn &total, const std::vector<TotalRun> &runs);
    int levelForGroup(int groupCol);
    void clearTotals();

    GridStringPool m_pool;
    std::vector<Column> m_cols;
    int m_rows = 0;
    std::vector<uint8_t> m_rowFlags;
    std::vector<uint8_t> m_rowLevel;
    std::vector<QRgb> m_rowBack, m_rowFore; // empty until a colour is set
    std::vector<int32_t> m_rowHeight;       // empty until a row gets its own height; -1 = default
    std::vector<QVariant> m_rowData;        // empty until row data is set
    std::vector<QImage> m_pictures;
    int m_defaultRowHeight = kDefaultMinRowHeight;
    int m_rowHeightMin = kDefaultMinRowHeight;
    int m_frozenCols = 0;
    int m_outlineLevel = -1;
    std::vector<int> m_totalGroupCols; // group column of each total level (index = level)
    bool m_redraw = true;
    bool m_changedWhileOff = false;
    GridListener *m_listener = nullptr;
    Formatter m_formatter;
};

// Receives the grid's change notices (the model adapter of the windows).
class GridListener
{
public:
    virtual ~GridListener() = default;
    // Rows, columns or their order changed: everything must be read again.
    virtual void gridReset() = 0;
    // One cell's content changed.
    virtual void gridCellChanged(int row, int col) = 0;
    // Sizes, colours, alignment, formats or merging changed; rows and
    // columns are the same.
    virtual void gridLayoutChanged() { gridReset(); }
};

} // namespace orvalis
