/*
 * Fills a report grid from fetched database rows, and afterwards sorts it and adds totals.
 * SetupGridColumns lays out the grid's columns from the definition. A ReportFiller built from the
 * same definition is begun on the grid and then appends one grid row per fetched row: it evaluates
 * the formula columns first and drops rows whose formula texts fail the panel conditions. Numeric
 * cells are mostly stored as bare values that ReportCellFormat formats when shown.
 * ApplySortAndTotals then removes old totals, sorts by the sort records, sets group merges, adds
 * total levels in analysis mode and applies the outline level.
 */
#include "report/ReportFill.h"
#include "definition/FieldVocabulary.h"
#include "query/SelKind.h"

#include "definition/ClsDatAnz.h"
#include "query/CompiledFormat.h"
#include "query/MdlFormat.h"
#include "query/MdlNumber.h"
#include "query/MdlText.h"
#include "report/GridTable.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace orvalis
{

namespace
{

template <typename T> bool compareBy(int selKind, const T &c, const T &a)
{
    // An unknown operator lets every value pass. Text conditions call this with the -1/0/1 result
    // of a code-point comparison against 0.
    switch (selKind) {
    case SelGreater:
        return c > a;
    case SelGreaterEqual:
        return c >= a;
    case SelEqual:
        return c == a;
    case SelLessEqual:
        return c <= a;
    case SelLess:
        return c < a;
    case SelNotEqual:
        return c != a;
    default:
        return true;
    }
}

// Numbers written lazily must give the same text as the fetched value would:
// integers beyond the exact range of a double are written as text.
bool numberOf(const QVariant &value, double *out)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        *out = value.toDouble();
        // Integers of magnitude 1e15 or more return false, so the caller writes them through the
        // text path.
        return std::fabs(*out) < 1e15;
    case QMetaType::Double:
    case QMetaType::Float:
        *out = value.toDouble();
        // NaN and infinities are refused as well.
        return std::isfinite(*out);
    default:
        return false;
    }
}

const QString &blankIfEmpty(const QString &text)
{
    static const QString blank = QStringLiteral(" ");
    return text.isEmpty() ? blank : text;
}

// Memo size limit per column. When it is reached, the whole memo is cleared rather than trimmed.
constexpr size_t kMemoLimit = 1 << 16;

// Cells past the fetched values read as null (a reference, so that choosing
// between it and a fetched value copies nothing).
const QVariant kNull;

// The text inside a text variant, without a conversion.
const QString &textOf(const QVariant &value)
{
    // Precondition: the variant holds a QString. Every caller checks typeId or the column kind
    // first.
    return *static_cast<const QString *>(value.constData());
}

// Databases without a date type (SQLite) hand dates over as ISO texts
// ("2024-01-31", "2024-01-31 12:00:00"); a "DATE" column reads them as the
// dates they are.
QVariant isoDate(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString s = value.toString();
    // Only texts that start "yyyy-mm-dd" are tried; anything else, or any parse failure, is
    // returned unchanged.
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-'))
        return value;
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? QVariant(d) : value;
    }
    QString t = s;
    if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    return dt.isValid() ? QVariant(dt) : value;
}

} // namespace

bool TestCellCond(const QString &cell, const QString &fldType, int selKind, const QString &value1,
                  const QString &value2)
{
    const bool numeric = isNumericType(fldType);
    // Columns that are neither numeric nor text are not filtered. An empty bound or value means no
    // limit on that side.
    if (!numeric && !isTextType(fldType))
        return true;
    const bool hasA = !value1.isEmpty(), hasB = !value2.isEmpty();
    if (selKind == SelContains) {
        // "Contains" applies only to text columns and ignores letter case.
        if (numeric || !hasA)
            return true;
        return cell.contains(value1, Qt::CaseInsensitive);
    }
    if (numeric) {
        // Numbers are compared as the scaled integers that ValCur gives for the cell and both
        // bounds. For example, a range with value1 "10" and an empty value2 keeps cells of 10 or
        // more.
        const qint64 c = ValCur(cell).scaled, a = ValCur(value1).scaled, b = ValCur(value2).scaled;
        if (selKind == SelRange)
            return (!hasA || a <= c) && (!hasB || c <= b);
        return !hasA || compareBy(selKind, c, a);
    }
    // Code-unit order equals code-point order except across surrogates;
    // compare by code points to be exact.
    auto cmp = [](const QString &x, const QString &y) {
        const QList<uint> ux = x.toUcs4(), uy = y.toUcs4();
        // Returns -1, 0 or 1, like a three-way comparison.
        return std::lexicographical_compare(ux.begin(), ux.end(), uy.begin(), uy.end()) ? -1
                                                                                        : (ux == uy ? 0 : 1);
    };
    if (selKind == SelRange)
        return (!hasA || cmp(value1, cell) <= 0) && (!hasB || cmp(cell, value2) <= 0);
    return !hasA || compareBy(selKind, cmp(cell, value1), 0);
}

QString ReportCellFormat(double value, const QString &format)
{
    const QString text = CompiledFormat::cached(format).format(value);
    // A format that gives an empty text shows a single space.
    return blankIfEmpty(text);
}

int DefaultColumnWidth(const QString &fldType, const QString &caption)
{
    const int captionUnits = TextWidthUnits(caption);
    // The wider of the caption and a type minimum (12 units for numbers, 10 otherwise) wins. For
    // example, a 4-unit caption on a numeric column gives (12 + 2) * 90 = 1260.
    const int typeUnits = fieldTypeOf(fldType) == FieldType::Date ? 10 : isNumericType(fldType) ? 12 : 10;
    // 9-point characters: half of 9 points, 90 twips, plus a little padding.
    return (std::max(captionUnits, typeUnits) + 2) * 90;
}

bool SetupGridColumns(GridTable &grid, const ClsDatAnz &def)
{
    const int n = def.ColCount();
    // The positions must use each of 1..n exactly once; otherwise the function returns false
    // before the grid is touched.
    std::vector<uint8_t> used(size_t(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        const int pos = def.ColInfo(i)->Position;
        if (pos < 1 || pos > n || used[size_t(pos)])
            return false;
        used[size_t(pos)] = 1;
    }
    const bool redrawWas = grid.redraw();
    grid.setRedraw(false);
    grid.removeTotalRows();
    grid.setRows(1);
    // Column 0 is an extra 800-wide column, and definition column i goes to grid column Position,
    // with i kept as its data.
    grid.setCols(n + 1);
    grid.setColWidth(0, 800);
    for (int i = 1; i <= n; ++i) {
        const auto col = def.ColInfo(i);
        const int pos = col->Position;
        grid.setColData(pos, i);
        grid.setColKey(pos, col->DspName.toUpper());
        grid.setTextMatrix(0, pos, CaptionFromDspName(col->DspName));
        grid.setColWidth(pos, col->Width > 0 ? col->Width
                                             : DefaultColumnWidth(col->FldType, grid.TextMatrix(0, pos)));
        // A column is visible only when Visible is exactly 1. Align 1 centres, 2 aligns right, and
        // any other value aligns left.
        grid.setColHidden(pos, col->Visible != 1);
        grid.setColAlignment(pos, col->Align == 1   ? GridTable::Align::Center
                                  : col->Align == 2 ? GridTable::Align::Right
                                                    : GridTable::Align::Left);
        grid.setColFormat(pos, col->FormatString);
        // Every column starts as plain text without merging; begin switches binary columns to
        // pictures, and ApplyGroupMerges sets merges.
        grid.setColKind(pos, GridTable::ColKind::Text);
        grid.setMergeCol(pos, false);
    }
    grid.setFrozenCols(def.FrozenCols);
    grid.setFormatter(&ReportCellFormat);
    grid.setRedraw(redrawWas);
    return true;
}

// ---------------------------------------------------------------- filler

ReportFiller::ReportFiller(const ClsDatAnz &def)
{
    // Columns with a table name take consecutive indices into the fetched row in definition order;
    // formula columns take none.
    int fetched = 0;
    const int n = def.ColCount();
    m_cols.reserve(size_t(n));
    for (int i = 1; i <= n; ++i) {
        const auto c = def.ColInfo(i);
        Col col;
        col.position = c->Position;
        col.fldType = c->FldType;
        col.format = c->FormatString;
        col.compiled = CompiledFormat(col.format);
        col.numeric = isNumericType(c->FldType);
        col.date = fieldTypeOf(c->FldType) == FieldType::Date;
        if (c->TblName.isEmpty()) {
            col.kind = Kind::Formula;
            col.formula = c->FormulaString;
            col.underscore = c->FormulaString.contains(QLatin1Char('_'));
            m_hasFormulas = true;
        } else {
            col.kind = fieldTypeOf(c->FldType) == FieldType::Bin ? Kind::Bin : Kind::Field;
            col.fetched = fetched++;
        }
        QVariant null;
        // The text a null shows is computed once: the column format applied to a null, or a space.
        col.nullText = blankIfEmpty(col.compiled.format(null));
        m_cols.push_back(std::move(col));
        m_formulaColumns.append({c->DspName, c->FldType});
    }
    // A second pass, because a formula may read any column, including later ones. It marks the
    // columns each formula reads and decides which formulas can skip text.
    for (Col &col : m_cols) {
        if (col.kind != Kind::Formula)
            continue;
        col.compiledFormula =
            std::make_shared<const CompiledFormula>(col.fldType, col.formula, m_formulaColumns);
        // A numeric formula without "_" whose format writes numbers as numbers can be stored as a
        // bare value and formatted when shown.
        col.lazyNumber = col.numeric && !col.underscore && col.compiled.formatsNumbersAsNumbers();
        for (size_t k = 0; k < m_cols.size(); ++k)
            if (col.compiledFormula->readsColumn(qsizetype(k)))
                m_cols[k].formulaInput = true;
    }
    // The block path of evalFormulas turns only these indices into QVariants.
    for (size_t k = 0; k < m_cols.size(); ++k)
        if (m_cols[k].formulaInput)
            m_formulaInputs.push_back(k);
    m_defRow.resize(n);
    m_formulaTexts.resize(size_t(n));
    m_formulaRaw.resize(size_t(n));
    m_formulaValue.resize(size_t(n));
    m_formulaHasValue.resize(size_t(n));

    for (int i = 1; i <= def.SelCount(); ++i) {
        const auto sel = def.SelInfo(i);
        // Only conditions without a table name that carry at least one value are tested here,
        // against the formula texts. They are looked up as "." plus SrcName.
        if (!sel->TblName.isEmpty() || (sel->CurValue1.isEmpty() && sel->CurValue2.isEmpty()))
            continue;
        const auto col = def.ColInfo(sel->TblName + QLatin1Char('.') + sel->SrcName);
        if (!col)
            continue;
        for (int k = 1; k <= n; ++k)
            if (def.ColInfo(k) == col) {
                m_conds.push_back({k - 1, sel->FldType, sel->CurValue1, sel->CurValue2, sel->SelKind});
                // The 0-based column index is kept, and `tested` forces its text to be built even
                // when it could stay a bare number.
                m_cols[size_t(k - 1)].tested = true;
                break;
            }
    }
}

void ReportFiller::begin(GridTable &grid, qint64 expectedRows) const
{
    // Starting a fill empties the grid down to its header row and sets the formats and picture
    // columns.
    grid.removeTotalRows();
    grid.setRows(1);
    grid.setFormatter(&ReportCellFormat);
    for (const Col &col : m_cols) {
        grid.setColFormat(col.position, col.format);
        if (col.kind == Kind::Bin)
            grid.setColKind(col.position, GridTable::ColKind::Picture);
    }
    if (expectedRows > 0)
        grid.reserveRows(int(std::min<qint64>(expectedRows + 1, 1 << 30)));
}

QString ReportFiller::formatted(Col &col, const QVariant &value)
{
    // A null shows the column's null text, and a column without a format shows the value's plain
    // text.
    if (value.isNull())
        return col.nullText;
    const bool isText = value.typeId() == QMetaType::QString;
    if (col.format.isEmpty())
        return blankIfEmpty(isText ? textOf(value) : ValueText(value));
    // Texts and dates repeat: format each distinct input once per run.
    const bool memo = isText || value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime;
    QString key;
    if (memo) {
        // Texts key the memo by themselves and dates by ValueText. Date columns convert ISO texts
        // only after the lookup, so the key is always the text as fetched.
        key = isText ? textOf(value) : ValueText(value);
        if (const QString *known = col.memo.find(key))
            return *known;
    }
    QVariant copy = col.date ? isoDate(value) : value;
    QString text = blankIfEmpty(col.compiled.format(copy));
    if (memo) {
        if (col.memo.size() >= kMemoLimit)
            col.memo.clear();
        col.memo.insert(key, text);
    }
    return text;
}

void ReportFiller::writeCell(GridTable &grid, int row, Col &col, const QVariant &value)
{
    if (col.kind == Kind::Bin) {
        const QByteArray bytes = value.toByteArray();
        // A binary column shows its byte count as text, and it gets a picture only when the bytes
        // decode as an image.
        grid.setTextMatrix(row, col.position,
                           value.isNull() ? col.nullText
                                          : QStringLiteral("(BIN %1 bytes)").arg(bytes.size()));
        QImage picture;
        if (!bytes.isEmpty() && picture.loadFromData(bytes))
            grid.setCellPicture(row, col.position, picture);
        return;
    }
    double number = 0;
    // Numbers of a numeric column are stored only as values, and the grid formats them when shown.
    if (col.numeric && numberOf(value, &number)) {
        grid.setValue(row, col.position, number); // text formatted when shown
        return;
    }
    if (!col.numeric && col.format.isEmpty() && value.typeId() == QMetaType::QString) {
        const QString &text = textOf(value); // the common case: plain text, no copy
        grid.setTextMatrix(row, col.position, text.isEmpty() ? QStringView(u" ") : QStringView(text));
        return;
    }
    const QString text = formatted(col, value);
    // A numeric column that received a non-number (a numeric text, or an integer beyond 1e15) gets
    // its formatted text and, when the C locale parses the value, the number as well.
    if (col.numeric && !value.isNull()) {
        bool ok = false;
        const double d = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (ok) {
            grid.setCell(row, col.position, text, d);
            return;
        }
    }
    grid.setTextMatrix(row, col.position, text);
}

bool ReportFiller::evalFormulas(const DbRow &fetched)
{
    const qsizetype width = fetched.size();
    for (size_t k = 0; k < m_cols.size(); ++k) {
        const Col &col = m_cols[k];
        // Every column is filled: fetched values by index, while formula columns and indices past
        // the fetched width read as null.
        m_defRow[qsizetype(k)] =
            col.kind != Kind::Formula && col.fetched < width ? fetched.at(col.fetched) : kNull;
    }
    return computeFormulas();
}

bool ReportFiller::evalFormulas(const DbRowBlock &block, int r)
{
    // Only the values the formulas read become QVariants; the others are
    // never read.
    const int width = block.columns();
    for (const size_t k : m_formulaInputs) {
        const Col &col = m_cols[k];
        m_defRow[qsizetype(k)] =
            col.fetched >= 0 && col.fetched < width ? block.value(r, col.fetched) : QVariant();
    }
    return computeFormulas();
}

bool ReportFiller::computeFormulas()
{
    for (size_t k = 0; k < m_cols.size(); ++k) {
        Col &col = m_cols[k];
        if (col.kind != Kind::Formula)
            continue;
        // A formula containing "_" yields formatted text from the evaluator, and it never has a
        // number.
        if (col.underscore) {
            m_formulaTexts[k] = blankIfEmpty(col.compiledFormula->eval(m_defRow, col.format));
            continue;
        }
        // An untested lazy formula first tries the number-only evaluation. A number or an empty
        // result ends here, and any other result falls through to the full text evaluation.
        if (col.lazyNumber && !col.tested) {
            // Calculated without text: the number its text reads back as.
            double value = 0;
            const CompiledFormula::Result result = col.compiledFormula->evalNumber(m_defRow, value);
            if (result == CompiledFormula::Result::Number) {
                m_formulaValue[k] = value;
                m_formulaHasValue[k] = true;
                continue;
            }
            if (result == CompiledFormula::Result::Empty) {
                m_formulaHasValue[k] = false;
                m_formulaTexts[k] = col.nullText;
                continue;
            }
        }
        const QString raw = col.compiledFormula->eval(m_defRow, QString());
        m_formulaRaw[k] = raw;
        bool ok = false;
        // The C locale parses the raw text, so "1.5" reads the same under any user locale; a
        // non-numeric column always has no number.
        m_formulaValue[k] = col.numeric && !raw.isEmpty() ? QLocale::c().toDouble(raw, &ok) : 0;
        m_formulaHasValue[k] = ok;
        // A number under a number format is formatted when shown, as a
        // fetched number is; its text is made now only for a condition.
        if (ok && col.lazyNumber && !col.tested)
            continue;
        // An empty raw text shows the null text; otherwise the formatted text is memoized like a
        // fetched text.
        m_formulaTexts[k] = raw.isEmpty() ? col.nullText : formatted(col, QVariant(raw));
    }
    // The first failing condition rejects the row. Only tested columns are read here, so their
    // texts are always freshly built.
    for (const Cond &cond : m_conds)
        if (!TestCellCond(m_formulaTexts[size_t(cond.column)], cond.fldType, cond.selKind, cond.value1,
                          cond.value2))
            return false;
    return true;
}

void ReportFiller::writeFormulaCells(GridTable &grid, int row)
{
    for (size_t k = 0; k < m_cols.size(); ++k) {
        const Col &col = m_cols[k];
        if (col.kind != Kind::Formula)
            continue;
        // A lazy number is stored as a bare value, another number as text and value, and anything
        // else as text only.
        const bool number = !col.underscore && m_formulaHasValue[k];
        if (number && col.lazyNumber)
            grid.setValue(row, col.position, m_formulaValue[k]);
        else if (number)
            grid.setCell(row, col.position, m_formulaTexts[k], m_formulaValue[k]);
        else
            grid.setTextMatrix(row, col.position, m_formulaTexts[k]);
    }
}

bool ReportFiller::appendRow(GridTable &grid, const DbRow &fetched)
{
    // Formulas and conditions run before the grid grows, so a rejected row leaves the grid
    // unchanged; false reports the rejection.
    if (m_hasFormulas && !evalFormulas(fetched))
        return false;
    const qsizetype width = fetched.size();
    const int row = grid.Rows();
    grid.setRows(row + 1);
    for (Col &col : m_cols)
        if (col.kind != Kind::Formula)
            writeCell(grid, row, col, col.fetched < width ? fetched.at(col.fetched) : kNull);
    if (m_hasFormulas)
        writeFormulaCells(grid, row);
    return true;
}

bool ReportFiller::appendRow(GridTable &grid, const DbRowBlock &block, int r)
{
    if (m_hasFormulas && !evalFormulas(block, r))
        return false;
    const int row = grid.Rows();
    grid.setRows(row + 1);
    writeRow(grid, row, block, r);
    if (m_hasFormulas)
        writeFormulaCells(grid, row);
    return true;
}

void ReportFiller::growRows(GridTable &grid, int rows)
{
    grid.setRows(rows);
}

void ReportFiller::writeRow(GridTable &grid, int row, const DbRowBlock &block, int r)
{
    using Cell = DbRowBlock::Kind;
    const int width = block.columns();
    for (Col &col : m_cols) {
        if (col.kind == Kind::Formula)
            continue; // writeFormulaCells
        if (col.fetched >= width) {
            writeCell(grid, row, col, kNull);
            continue;
        }
        // What writeCell does with the driver's value, for the common cells.
        if (col.kind == Kind::Field) {
            switch (block.kind(r, col.fetched)) {
            case Cell::Null:
                // A null in a plain text column shows a space; other columns show their null text.
                if (!col.numeric && col.format.isEmpty())
                    grid.setTextMatrix(row, col.position, QStringView(u" "));
                else
                    grid.setTextMatrix(row, col.position, col.nullText);
                continue;
            case Cell::Integer:
                if (col.numeric) {
                    const double d = double(block.integer(r, col.fetched));
                    // The same 1e15 limit as numberOf; larger integers go through writeCell as
                    // text.
                    if (std::fabs(d) < 1e15) {
                        grid.setValue(row, col.position, d);
                        continue;
                    }
                }
                break;
            case Cell::Real:
                if (col.numeric) {
                    const double d = block.real(r, col.fetched);
                    if (std::isfinite(d)) {
                        grid.setValue(row, col.position, d);
                        continue;
                    }
                }
                break;
            case Cell::Text:
                if (!col.numeric && col.format.isEmpty()) {
                    const QStringView text = block.text(r, col.fetched);
                    grid.setTextMatrix(row, col.position, text.isEmpty() ? QStringView(u" ") : text);
                    continue;
                }
                // Only texts memoized earlier are found here. A miss goes through writeCell, which
                // formats the text and adds it to the memo.
                if (!col.numeric && !col.memo.isEmpty()) {
                    // A text formatted before (dates, codes): looked up in
                    // place, without a QVariant or a copy of the text.
                    if (const QString *known = col.memo.find(block.text(r, col.fetched))) {
                        grid.setTextMatrix(row, col.position, *known);
                        continue;
                    }
                }
                break;
            case Cell::Blob:
                break;
            }
        }
        writeCell(grid, row, col, block.value(r, col.fetched));
    }
}

// ---------------------------------------------------------------- sorting and totals

int SubtotalFunction(int toTalFlg)
{
    // Codes without a grid function give 0, and ApplySortAndTotals treats 0 as "no total".
    switch (toTalFlg) {
    case TotalSum:
        return GridTable::Sum;
    case TotalPercent:
        return GridTable::Percent;
    case TotalAverage:
        return GridTable::Average;
    case TotalMax:
        return GridTable::Max;
    case TotalMin:
        return GridTable::Min;
    case TotalStdDev:
        return GridTable::StdDev;
    default:
        return 0;
    }
}

QString TotalFormat(int toTalFlg, const QString &columnFormat)
{
    // Ratio, average and standard deviation are shown with two decimals whatever the column
    // format; the other methods keep the column format.
    if (toTalFlg == TotalPercent || toTalFlg == TotalAverage || toTalFlg == TotalStdDev)
        return QStringLiteral("#,##0.00");
    return columnFormat;
}

// The column of a sort record in the grid, or none.
static std::shared_ptr<ClsDatAnzCol> sortColumn(const GridTable &grid, const ClsDatAnz &def,
                                                const ClsDatAnzSrt &srt)
{
    if (srt.SrcName.isEmpty())
        return nullptr;
    auto col = def.ColInfo(srt.TblName + QLatin1Char('.') + srt.SrcName);
    // A record whose column is missing from the definition, or lies outside the grid, has no grid
    // column.
    return col && col->Position >= 1 && col->Position < grid.Cols() ? col : nullptr;
}

void ApplyGroupMerges(GridTable &grid, const ClsDatAnz &def)
{
    // All merges are cleared first. If two records name the same column, the later record's
    // Grouping wins.
    for (int c = 1; c < grid.Cols(); ++c)
        grid.setMergeCol(c, false);
    for (int i = 1; i <= def.SrtCount(); ++i) {
        const auto srt = def.SrtInfo(i);
        if (const auto col = sortColumn(grid, def, *srt))
            grid.setMergeCol(col->Position, srt->Grouping);
    }
}

void ApplySortAndTotals(GridTable &grid, const ClsDatAnz &def, ReportMode mode, const TotalColors &colors,
                        bool capped)
{
    const bool redrawWas = grid.redraw();
    grid.setRedraw(false);
    // Totals come out before sorting so that total rows are not sorted among the data.
    grid.removeTotalRows();

    auto positionOf = [&](const ClsDatAnzSrt &srt) { return sortColumn(grid, def, srt); };

    if (grid.Rows() > 1) {
        std::vector<std::pair<int, GridTable::SortOrder>> keys;
        for (int i = 1; i <= def.SrtCount(); ++i) {
            const auto srt = def.SrtInfo(i);
            const auto col = positionOf(*srt);
            // Only SortTyp 1 (ascending) and 2 (descending) make keys. String columns sort as
            // strings and all other columns generically.
            if (!col || (srt->SortTyp != 1 && srt->SortTyp != 2))
                continue;
            const bool text = fieldTypeOf(col->FldType) == FieldType::String;
            const bool down = srt->SortTyp == 2;
            keys.emplace_back(col->Position, text ? (down ? GridTable::SortOrder::StringDescending
                                                          : GridTable::SortOrder::StringAscending)
                                                  : (down ? GridTable::SortOrder::GenericDescending
                                                          : GridTable::SortOrder::GenericAscending));
        }
        grid.sortRows(keys);
    }

    ApplyGroupMerges(grid, def);

    // Search mode gets no totals, and neither does an empty grid.
    if (mode == ReportMode::Analysis && grid.Rows() > 1) {
        std::vector<GridTable::TotalColumn> totalled;
        for (int k = 1; k <= def.ColCount(); ++k) {
            const auto col = def.ColInfo(k);
            // A column is totalled when its total method maps to a grid function, its type is
            // numeric and its position lies inside the grid. If none qualify, every Subtotals call
            // leaves the grid as it is.
            if (SubtotalFunction(col->ToTalFlg) && isNumericType(col->FldType) && col->Position >= 1 &&
                col->Position < grid.Cols())
                totalled.push_back({SubtotalFunction(col->ToTalFlg), col->Position,
                                    TotalFormat(col->ToTalFlg, col->FormatString)});
        }
        // The grand total comes first, over the whole grid, as level 0. Each later call with a
        // group column becomes the next level, and its groups end at the total rows of the outer
        // levels.
        grid.Subtotals(-1, totalled, colors.grandBack, colors.grandFore,
                       capped ? QStringLiteral("【上限までの総計】") : QStringLiteral("【総計】"));
        // Counts only the records that add a level; it selects the colours, so the first total
        // level uses the level 0 colours and the third and deeper levels share one pair.
        int level = 0;
        for (int i = 1; i <= def.SrtCount(); ++i) {
            const auto srt = def.SrtInfo(i);
            const auto group = positionOf(*srt);
            if (!srt->Total || !group)
                continue;
            const QRgb back = level == 0   ? colors.level0Back
                              : level == 1 ? colors.level1Back
                                           : colors.deeperBack;
            const QRgb fore = level == 0   ? colors.level0Fore
                              : level == 1 ? colors.level1Fore
                                           : colors.deeperFore;
            grid.Subtotals(group->Position, totalled, back, fore, QStringLiteral("%s"));
            ++level;
        }
    }
    // Outline level 0, the stored default, leaves every row open.
    grid.setOutlineLevel(def.OutLineLvl > 0 ? def.OutLineLvl : -1);
    grid.setRedraw(redrawWas);
}

} // namespace orvalis
