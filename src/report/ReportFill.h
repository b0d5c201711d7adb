#pragma once

#include "db/DbRecordSet.h"
#include "db/DbRowBlock.h"
#include "formula/MdlCalc.h"
#include "query/CompiledFormat.h"
#include "report/GridTable.h"
#include "report/ReportCounts.h"
#include "report/TextMemo.h"

#include <QHash>
#include <QList>
#include <QRgb>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace orvalis
{

class ClsDatAnz;

// Keeps a row of the grid only when its cell text passes a condition
// (`TestCellCond`): numbers ("NUMBER", "INTEGER", "DOUBLE", "CURRENCY")
// compare by ValCur, texts ("STRING", "DATE") by code points, case-sensitive;
// other types always pass. selKind 0 range, 1 >, 2 >=, 3 =, 4 <=, 5 <, 6 <>,
// 7 contains (texts, ignoring case; numbers always pass).
bool TestCellCond(const QString &cell, const QString &fldType, int selKind, const QString &value1,
                  const QString &value2);

// The grid's number formatter for report grids: FormatValue of the number
// with the format, and one blank for an empty result. Numbers of numeric
// columns are stored in the grid with their column format and formatted
// only when shown, and total cells go through the same function.
QString ReportCellFormat(double value, const QString &format);

// Lays the grid's columns out from the definition, as the report window
// shows them and `orvalis-cli run` prints them: the grid is cut to its
// header row; column count + 1 columns; column 0 is 800 wide; grid column
// `Position` gets the definition column's index (column data), `ColKey`
// (DspName in upper case), the caption (CaptionFromDspName), `Width`
// (DefaultColumnWidth when the definition stores none), hidden (Visible not 1), alignment and format; frozen
// columns from FrozenCols. Returns false (grid untouched) when a column's Position is outside 1..ColCount or
// two columns share a position: the window then shows "定義情報が正しくありません。".
bool SetupGridColumns(GridTable &grid, const ClsDatAnz &def);

// The width (1/20 point) of a column whose definition stores none: room for
// its caption and for a value of its type (dates 10 characters, numbers
// 12, texts 10), so that the column shows, prints and exports.
int DefaultColumnWidth(const QString &fldType, const QString &caption);

// Writes fetched rows into a grid as `FillGrid` does. Built once per run
// from the definition (it copies what it needs; the definition may change
// afterwards without harm). Used on one thread at a time.
//
// Fetched rows hold one value per select-list item; the k-th column of the
// definition with a table name takes the k-th fetched value. Formula
// columns are computed by EvalFormula from the row laid out in definition
// column order (formula columns null), by the calling rule: a formula
// without "_" is evaluated with an empty format and its result formatted
// with the column's format; one with "_" is evaluated with the column's
// format and shown as it comes. Empty texts are written as one blank " ".
// "BIN" values become pictures when the bytes are an image, else the text
// "(BIN n bytes)". Numbers keep their exact value behind the cell.
// Conditions on formula columns (SelInfo with an empty TblName and a value)
// are tested on each row as it is written; a failing row is dropped.
class ReportFiller
{
public:
    explicit ReportFiller(const ClsDatAnz &def);

    // Cuts the grid to its header row and prepares the columns (formats,
    // picture columns, the report formatter); reserves room for rows.
    void begin(GridTable &grid, qint64 expectedRows = 0) const;

    // Appends one fetched row to the grid. Returns false when a formula
    // condition removed it again (the caller lowers the total count).
    bool appendRow(GridTable &grid, const DbRow &fetched);
    // The same for row `row` of a block of fetched rows: the cells that need
    // no formatting go in without a QVariant; the result is the same.
    bool appendRow(GridTable &grid, const DbRowBlock &block, int row);
    // Appends rows 0 to count - 1 of a block, growing the grid once; stop()
    // is asked before each row. Returns the rows taken (written or removed
    // by a formula condition; *removed counts the latter).
    template <typename Stop>
    int appendBlock(GridTable &grid, const DbRowBlock &block, int count, Stop &&stop, qint64 *removed)
    {
        const int first = grid.Rows();
        growRows(grid, first + count);
        int written = 0;
        for (int i = 0; i < count; ++i) {
            if (stop()) {
                growRows(grid, first + written);
                return i;
            }
            if (m_hasFormulas && !evalFormulas(block, i)) {
                ++*removed;
                continue;
            }
            writeRow(grid, first + written, block, i);
            if (m_hasFormulas)
                writeFormulaCells(grid, first + written);
            ++written;
        }
        if (written < count)
            growRows(grid, first + written);
        return count;
    }

    // Appends rows; returns how many formula conditions removed. stop() is
    // asked before each row; when it returns true the fill ends there and
    // *stopped becomes true.
    template <typename Stop>
    int appendRows(GridTable &grid, const QList<DbRow> &rows, Stop &&stop, bool *stopped = nullptr)
    {
        int removed = 0;
        for (const DbRow &row : rows) {
            if (stop()) {
                if (stopped)
                    *stopped = true;
                return removed;
            }
            if (!appendRow(grid, row))
                ++removed;
        }
        return removed;
    }

    bool hasFormulaConditions() const { return !m_conds.empty(); }

private:
    enum class Kind : uint8_t { Field, Formula, Bin };
    struct Col {
        int position = 0; // grid column
        int fetched = -1; // index into the fetched row (field columns)
        Kind kind = Kind::Field;
        bool numeric = false;    // INTEGER, DOUBLE, CURRENCY, NUMBER
        bool underscore = false; // formula with "_"
        bool date = false;       // "DATE"
        QString fldType, format, formula;
        CompiledFormat compiled;                                // format, read once
        std::shared_ptr<const CompiledFormula> compiledFormula; // formula columns, read once
        bool lazyNumber = false;   // numeric formula shown through a number format: kept as a number
        bool tested = false;       // a formula condition reads its text
        bool formulaInput = false; // a formula reads its value
        QString nullText;          // what a null value shows
        TextMemo memo;             // formatted texts of repeated inputs
    };
    struct Cond {
        int column = 0; // index into m_cols
        QString fldType, value1, value2;
        int selKind = 0;
    };
    void writeCell(GridTable &grid, int row, Col &col, const QVariant &value);
    void writeRow(GridTable &grid, int row, const DbRowBlock &block, int r);
    // The formula columns of a fetched row; false when a formula condition
    // drops the row.
    bool evalFormulas(const DbRow &fetched);
    bool evalFormulas(const DbRowBlock &block, int r);
    bool computeFormulas();
    void writeFormulaCells(GridTable &grid, int row);
    static void growRows(GridTable &grid, int rows);
    QString formatted(Col &col, const QVariant &value);

    std::vector<Col> m_cols;
    std::vector<Cond> m_conds;
    QList<FormulaColumn> m_formulaColumns;
    QVariantList m_defRow;                             // the fetched row in definition column order
    std::vector<QString> m_formulaTexts, m_formulaRaw; // per column, this row
    std::vector<size_t> m_formulaInputs;               // columns a formula reads
    std::vector<double> m_formulaValue;                // per column, this row: the number of raw
    std::vector<uint8_t> m_formulaHasValue;
    bool m_hasFormulas = false;
};

// Colours of subtotal rows by level and of the grand total.
struct TotalColors {
    QRgb grandBack = qRgb(255, 255, 0), grandFore = qRgb(0, 0, 255);
    QRgb level0Back = qRgb(192, 255, 192), level0Fore = qRgb(0, 0, 255);
    QRgb level1Back = qRgb(255, 255, 225), level1Fore = qRgb(0, 0, 0); // the window passes its tooltip colour
    QRgb deeperBack = qRgb(192, 255, 255), deeperFore = qRgb(0, 0, 0);
};

// Sorting, merging and totals of the rows in the grid (the last step of
// FillGrid, and "再表示(&R)"): existing total rows are removed; rows sorted
// stably by each sort record from the last to the first (case-sensitive
// text order for "STRING" columns, else numbers by value); merged columns
// from Grouping; in analysis mode a "【総計】" row per column with a total
// method and, for each sort record with Total, subtotal rows with "%s"
// captions and level colours; total cells formatted by the method (sum,
// maximum, minimum: the column's format; ratio, average, standard
// deviation: "#,##0.00"); then the outline level (OutLineLvl; 0 shows every
// row). Drawing is suspended meanwhile and restored as it was. `capped`:
// the rows stop at the read limit, so the grand-total row is captioned
// "【上限までの総計】" and never passes for the total of every row.
void ApplySortAndTotals(GridTable &grid, const ClsDatAnz &def, ReportMode mode,
                        const TotalColors &colors = TotalColors(), bool capped = false);

// The merged columns alone: those of the sort records with Grouping. Rows
// that go to a file batch by batch merge as the screen's do.
void ApplyGroupMerges(GridTable &grid, const ClsDatAnz &def);

// The total function of the grid for a total method (`ToTalFlg`), 0 for
// none; and the number format of its total cells.
int SubtotalFunction(int toTalFlg);
QString TotalFormat(int toTalFlg, const QString &columnFormat);

} // namespace orvalis
