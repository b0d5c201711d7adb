#pragma once

#include "print/SheetSource.h"
#include "report/GridTable.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace orvalis
{

class ClsDatAnz;
struct ClsPrnSet;

// One entry of the paper list: caption, paper code, orientation and the page
// height in lines of 12.5 points used to cut the rows into pages.
struct SheetPaper {
    QString item;
    int paperSize = 9;
    int orientation = 0;
    int lines = 61;
};
const QList<SheetPaper> &SheetPapers();
// Index into SheetPapers(); any unknown paper code is taken as A4.
int SheetPaperIndex(int paperSize, int orientation);

// "A", "B", ..., "Z", "AA", ... for the 0-based sheet column index.
QString SheetColumnName(int index);

// Data rows per page: (12.5 x (lines + 1) - header height) / data height,
// at least 1.
int SheetLinesPerPage(int lines, double headerPt, double dataPt);

// The left header section's lines: the first two loaded file names on
// their own lines and the rest after them, or one line for each of the
// first two panel conditions that have values.
QStringList SheetConditionLines(const ClsDatAnz &def, const QString &loadedFiles);

// The print settings of a mode: PrnSet, PrnSetCross or PrnSetGraph.
ClsPrnSet &SheetPrintSettings(ClsDatAnz &def, const QString &mode);

// A grid laid out as a paginated sheet, built once and drawn by the
// workbook and painter back ends. Holds no copy of the cells: they are read
// from the grid when asked for, so the grid must outlive the layout and
// stay unchanged while it is used.
//
// Sheet row 0 is the header row; data row i (0-based, visible grid rows in
// grid order) is sheet row i + 1. Pages are blocks of linesPerPage() data
// rows, each printed below the repeated header row.
class SheetLayout
{
public:
    enum class Line : uint8_t { None = 0, Light = 1, Heavy = 2 };

    // What a column holds, from its definition column's type: numbers are
    // written as numbers, dates as dates, the rest as text.
    enum class Kind : uint8_t { Text, Number, Date };

    struct Column {
        int gridCol = 0;
        QString name; // "A", "B", ...
        // The screen's width, widened until the widest text of the column
        // (header, data and total rows as formatted) fits.
        int widthChars = 2;
        GridTable::Align align = GridTable::Align::Left;
        QString format;      // the grid column's display format
        QString totalFormat; // the format of its total rows, as on screen
        Kind kind = Kind::Text;
        bool merge = false;
    };

    struct Cell {
        QString text;                                            // line breaks as line feeds
        double value = std::numeric_limits<double>::quiet_NaN(); // number behind the text
        bool total = false; // a total row's cell (its column's totalFormat applies)
        int fill = 0;       // palette colour 41, 42, 43 or 0
        Line top = Line::None, bottom = Line::None, left = Line::None, right = Line::None;
        bool hasValue() const { return !std::isnan(value); }
    };

    // Palette colours used for fills.
    static QRgb fillColor(int palette);
    // Width of a text in half-width character units (full-width 2), the
    // widest line of a text of several lines.
    static int textUnits(QStringView text);
    // Sheet column width in characters that holds units half-width
    // characters of a font of fontSize points, with the cell's padding.
    static int widthCharsFor(int units, int fontSize);

    // What a column's width is measured from: its widest text and the
    // extremes of its numbers that are formatted only when shown.
    struct Measure {
        int units = 0;
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
    };

    // Builds the layout; false (with *error) when the source has no grid or
    // definition. A layout without a column or without a data row is built
    // but has nothing to show (isEmpty, emptyReason).
    //
    // A sheet streamed in parts is laid out once per part, the grid holding
    // only the rows of that part: `carried` (one entry per column, filled on
    // the first call) takes each part's measures into the next, so that the
    // last part's widths are those of the whole sheet.
    bool build(const SheetSource &source, QString *error = nullptr, std::vector<Measure> *carried = nullptr);

    const SheetSource &source() const { return m_source; }
    int paperSize() const { return m_paperSize; }
    int orientation() const { return m_orientation; }
    int paperIndex() const { return m_paperIndex; }
    bool fitWidth() const { return m_fit; }
    int fontSize() const { return m_fontSize; }
    double headerHeight() const { return m_headerHeight; } // points
    double dataHeight() const { return m_dataHeight; }     // points
    int linesPerPage() const { return m_linesPerPage; }

    const std::vector<Column> &columns() const { return m_columns; }
    bool isEmpty() const { return m_columns.empty() || m_rows.empty(); }
    // "出力する列がありません。" or "出力するデータがありません。".
    QString emptyReason() const;
    int dataRowCount() const { return int(m_rows.size()); }
    int gridRow(int dataRow) const { return m_rows[size_t(dataRow)]; }
    // Row blocks (printed pages down the sheet); at least 1.
    int blockCount() const;
    int blockOf(int dataRow) const { return dataRow / m_linesPerPage; }
    std::pair<int, int> blockRows(int block) const; // [first, last] data rows; last < first when empty

    Cell headerCell(int col) const;
    Cell dataCell(int dataRow, int col) const;
    // The last data row of the merged run that starts at dataRow in column
    // col; dataRow itself when no run starts there.
    int mergeRunEnd(int dataRow, int col) const;

    // Header sections. Workbook form with header codes ("&9", "&D", ...;
    // a "&" of the texts doubled), and plain parts for the painter.
    QString headerCodes() const;      // "&L...&C...&R..."
    QString chartHeaderCodes() const; // the chart sheet's
    QStringList conditionLines() const { return m_condLines; }
    QString title() const { return m_source.title; }

    bool hasChartSheet() const;

private:
    QString cellText(int gridRow, int gridCol) const;
    int contentUnits(int gridCol, Measure &measure) const;

    SheetSource m_source;
    int m_paperSize = 9, m_orientation = 0, m_paperIndex = 2;
    bool m_fit = true;
    int m_fontSize = 9;
    double m_headerHeight = 12, m_dataHeight = 12;
    int m_linesPerPage = 1;
    std::vector<Column> m_columns;
    std::vector<int> m_rows;
    QStringList m_condLines;
};

} // namespace orvalis
