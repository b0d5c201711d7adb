/*
 * Lays out a report grid for printing as workbook or PDF sheets. build reads the paper, font and
 * row heights and picks the visible rows and columns with their widths in characters. The cell,
 * block, merge and header members then read what build stored, so build must succeed before they
 * are used. A carried Measure list lets widths found in earlier batches hold for later ones.
 */
#include "print/SheetLayout.h"
#include "query/SelKind.h"

#include "definition/ClsDatAnz.h"
#include "definition/FieldVocabulary.h"
#include "query/MdlText.h"
#include "report/ReportFill.h"

#include <algorithm>

namespace orvalis
{

const QList<SheetPaper> &SheetPapers()
{
    // Looked up by paper size code and orientation; the last field is the line count that
    // SheetLinesPerPage uses.
    static const QList<SheetPaper> papers = {
        {QStringLiteral("Ａ３縦"), 8, 0, 92},  {QStringLiteral("Ａ３横"), 8, 1, 61},
        {QStringLiteral("Ａ４縦"), 9, 0, 61},  {QStringLiteral("Ａ４横"), 9, 1, 40},
        {QStringLiteral("Ａ５縦"), 11, 0, 40}, {QStringLiteral("Ａ５横"), 11, 1, 24},
        {QStringLiteral("Ｂ４縦"), 12, 0, 78}, {QStringLiteral("Ｂ４横"), 12, 1, 51},
        {QStringLiteral("Ｂ５縦"), 13, 0, 51}, {QStringLiteral("Ｂ５横"), 13, 1, 33},
    };
    return papers;
}

int SheetPaperIndex(int paperSize, int orientation)
{
    const auto &papers = SheetPapers();
    // Any orientation other than 1 is portrait.
    const int orient = orientation == 1 ? 1 : 0;
    for (int i = 0; i < papers.size(); ++i) {
        if (papers[i].paperSize == paperSize && papers[i].orientation == orient)
            return i;
    }
    // An unknown size falls back to the A4 entries at index 2 or 3.
    return orient == 1 ? 3 : 2; // A4
}

QString SheetColumnName(int index)
{
    QString name;
    // Letters in bijective base 26: index 0 gives "A", 25 gives "Z", and 26 gives n=27, so "A" is
    // prepended twice for "AA".
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

int SheetLinesPerPage(int lines, double headerPt, double dataPt)
{
    if (dataPt <= 0)
        return 1;
    // E.g. 61 lines, a 15pt header and 15pt rows: (12.5*62 - 15) / 15 = 50.67, giving 50. The
    // result is at least 1 and at most 1e6.
    const double n = std::floor((12.5 * (lines + 1) - headerPt) / dataPt);
    return n < 1 ? 1 : int(std::min(n, 1e6));
}

QStringList SheetConditionLines(const ClsDatAnz &def, const QString &loadedFiles)
{
    QStringList lines;
    // Loaded files print as their first two comma-separated parts and the rest on a third line.
    // E.g. "a, b, c, d" gives "a", "b" and "c, d".
    if (!loadedFiles.trimmed().isEmpty()) {
        QString rest = loadedFiles;
        for (int i = 0; i < 2; ++i) {
            const int comma = rest.indexOf(QLatin1Char(','));
            lines << (comma < 0 ? rest : rest.left(comma)).trimmed();
            rest = comma < 0 ? QString() : rest.mid(comma + 1);
            if (rest.isEmpty())
                break;
        }
        if (!rest.trimmed().isEmpty())
            lines << rest.trimmed();
        return lines;
    }
    // Indexed by the selection kind, which the clamp keeps between SelRange and SelContains.
    static const char16_t *const signs[] = {u"：", u"＞", u"≧", u"＝", u"≦", u"＜", u"≠", u"含む "};
    // Selections are numbered from 1; at most two conditions are printed.
    for (int i = 1; i <= def.SelCount() && lines.size() < 2; ++i) {
        const auto sel = def.SelInfo(i);
        if (!sel)
            continue;
        const bool range = sel->SelKind == SelRange;
        // A range is skipped only when both bounds are empty, any other kind when its value is
        // empty.
        if (range ? sel->CurValue1.isEmpty() && sel->CurValue2.isEmpty() : sel->CurValue1.isEmpty())
            continue;
        const int kind = std::clamp(int(sel->SelKind), int(SelRange), int(SelContains));
        QString line = sel->DspName + QString::fromUtf16(signs[kind]) + sel->CurValue1;
        if (range)
            line += QStringLiteral(" ～ ") + sel->CurValue2;
        lines << line;
    }
    return lines;
}

ClsPrnSet &SheetPrintSettings(ClsDatAnz &def, const QString &mode)
{
    // The cross and graph modes have their own print settings; every other mode uses the list's.
    if (mode == QLatin1String("CROSS"))
        return def.PrnSetCross;
    if (mode == QLatin1String("GRAPH"))
        return def.PrnSetGraph;
    return def.PrnSet;
}

// The same codes that dataCell puts in a cell's fill; any other code gives 0.
QRgb SheetLayout::fillColor(int palette)
{
    switch (palette) {
    case 41:
        return qRgb(192, 255, 255);
    case 42:
        return qRgb(192, 255, 192);
    case 43:
        return qRgb(255, 255, 225);
    default:
        return 0;
    }
}

bool SheetLayout::build(const SheetSource &source, QString *error, std::vector<Measure> *carried)
{
    if (!source.grid || !source.def) {
        if (error)
            *error = QStringLiteral("印刷する表がありません。");
        return false;
    }
    // The copy is what the later members read.
    m_source = source;
    const GridTable &grid = *source.grid;
    const ClsDatAnz &def = *source.def;
    const ClsPrnSet &prn = SheetPrintSettings(*source.def, source.mode);

    m_paperIndex = SheetPaperIndex(prn.PaperSize, prn.Orientation);
    const SheetPaper &paper = SheetPapers()[m_paperIndex];
    m_paperSize = paper.paperSize;
    m_orientation = paper.orientation;
    // Any PageFit text but "0", even an empty one, fits the page.
    m_fit = prn.PageFit != QLatin1String("0");
    // FontSizeFg 0 gives 11 points, 2 gives 8 points, and anything else gives 9 points.
    m_fontSize = def.FontSizeFg == 0 ? 11 : def.FontSizeFg == 2 ? 8 : 9;

    // Twips to points: e.g. 300 twips is 15pt. A missing or non-positive height takes the grid's
    // minimum.
    auto heightPt = [&](int row) {
        int twips = row < grid.Rows() ? grid.rowHeight(row) : 0;
        if (twips <= 0)
            twips = grid.rowHeightMin();
        return twips / 20.0;
    };
    m_headerHeight = heightPt(0);
    m_dataHeight = heightPt(1);
    m_linesPerPage = SheetLinesPerPage(paper.lines, m_headerHeight, m_dataHeight);

    m_rows.clear();
    m_rows.reserve(size_t(std::max(0, grid.Rows() - 1)));
    // Row 0 is the header; hidden and collapsed rows are not printed.
    for (int r = 1; r < grid.Rows(); ++r) {
        if (!grid.rowHidden(r) && !grid.rowCollapsed(r))
            m_rows.push_back(r);
    }

    m_columns.clear();
    std::vector<Measure> fresh;
    // Measures are indexed by printed column position, so a carried list keeps its widths from
    // growing smaller across batches.
    std::vector<Measure> &measures = carried ? *carried : fresh;
    for (int c = 1; c < grid.Cols(); ++c) {
        if (grid.colHidden(c) || grid.colWidth(c) <= 0)
            continue;
        Column col;
        col.gridCol = c;
        // Named by printed position, so skipped grid columns leave no gap in the letters.
        col.name = SheetColumnName(int(m_columns.size()));
        col.align = grid.colAlignment(c);
        col.format = grid.colFormat(c);
        col.totalFormat = col.format;
        col.merge = grid.mergeCol(c);
        // The report list's columns are the definition's; the grids of the
        // analysis windows have their own, known by a number format.
        const auto info = source.mode == QLatin1String("LIST") ? def.ColInfo(int(grid.colData(c))) : nullptr;
        if (info) {
            const FieldType type = fieldTypeOf(info->FldType);
            if (type == FieldType::Date)
                col.kind = Kind::Date;
            else if (isNumericType(type))
                col.kind = Kind::Number;
            col.totalFormat = TotalFormat(info->ToTalFlg, col.format);
        } else if (!col.format.isEmpty() && std::none_of(col.format.begin(), col.format.end(),
                                                         [](QChar ch) { return ch.isLetter(); })) {
            col.kind = Kind::Number;
        }
        // The screen's width is the least; a figure is never cut.
        const int screen = std::max(2, int(grid.colWidth(c) / (15.0 * m_fontSize) + 0.9));
        if (measures.size() <= m_columns.size())
            measures.resize(m_columns.size() + 1);
        col.widthChars =
            std::max(screen, widthCharsFor(contentUnits(c, measures[m_columns.size()]), m_fontSize));
        m_columns.push_back(std::move(col));
    }

    m_condLines = SheetConditionLines(def, source.loadedFiles);
    return true;
}

int SheetLayout::textUnits(QStringView text)
{
    return TextWidthUnits(text);
}

int SheetLayout::widthCharsFor(int units, int fontSize)
{
    // E.g. 10 units at 9pt: 10*9/2 + 4 = 49 points, then 49/0.75 - 5 = 60.33, then /7 rounds up to
    // 9, plus 1 gives 10.
    if (units <= 0)
        return 0;
    // A half-width character is half the font size wide; a sheet character
    // is 7 pixels plus 5 of padding per column (0.75 point each); the cell
    // pads 2 points on each side and one character is kept spare.
    const double points = units * fontSize / 2.0 + 4;
    return int(std::ceil((points / 0.75 - 5) / 7.0)) + 1;
}

// The widest text of a grid column over the header and the rows printed
// (and those measured before, in `measure`). Numbers formatted lazily are
// measured at their extremes only (the widest formatted number is the
// smallest or the largest one).
int SheetLayout::contentUnits(int gridCol, Measure &measure) const
{
    const GridTable &grid = *m_source.grid;
    int &widest = measure.units;
    double &low = measure.low, &high = measure.high;
    // The header text always counts toward the width.
    widest = std::max(widest, textUnits(grid.TextMatrix(0, gridCol)));
    for (const int r : m_rows) {
        const QStringView text = grid.textView(r, gridCol);
        // Shown text is measured as it is; an empty cell contributes its numeric value, if any, to
        // the range.
        if (!text.isEmpty()) {
            widest = std::max(widest, textUnits(text));
        } else {
            const double v = grid.value(r, gridCol);
            if (!std::isnan(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    }
    int units = widest;
    // True only once some value has been recorded.
    if (low <= high) {
        const QString format = grid.colFormat(gridCol);
        for (const double v : {low, high}) {
            // The grid's own formatter is used when one is set.
            const QString text =
                grid.formatter() ? grid.formatter()(v, format) : GridTable::defaultFormat(v, format);
            units = std::max(units, textUnits(text));
        }
    }
    return units;
}

QString SheetLayout::emptyReason() const
{
    if (m_columns.empty())
        return QStringLiteral("出力する列がありません。");
    if (m_rows.empty())
        return QStringLiteral("出力するデータがありません。");
    return {};
}

int SheetLayout::blockCount() const
{
    // Rounds up, and gives one block even with no rows; e.g. 120 rows at 50 a page give 3.
    return std::max(1, int((m_rows.size() + size_t(m_linesPerPage) - 1) / size_t(m_linesPerPage)));
}

std::pair<int, int> SheetLayout::blockRows(int block) const
{
    const int first = block * m_linesPerPage;
    // Clipped to the data: e.g. block 2 of 120 rows at 50 a page is rows 100 to 119.
    const int last = std::min(first + m_linesPerPage, dataRowCount()) - 1;
    return {first, last};
}

QString SheetLayout::cellText(int gridRow, int gridCol) const
{
    QString text = m_source.grid->TextMatrix(gridRow, gridCol);
    // Normalised to "\n" so that CRLF and lone CR both break a line once.
    if (text.contains(QLatin1Char('\r'))) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return text;
}

SheetLayout::Cell SheetLayout::headerCell(int col) const
{
    Cell cell;
    cell.text = cellText(0, m_columns[size_t(col)].gridCol);
    // Heavy lines frame the header and the outer edges.
    cell.top = cell.bottom = Line::Heavy;
    cell.left = col == 0 ? Line::Heavy : Line::Light;
    cell.right = col + 1 == int(m_columns.size()) ? Line::Heavy : Line::Light;
    return cell;
}

SheetLayout::Cell SheetLayout::dataCell(int dataRow, int col) const
{
    const GridTable &grid = *m_source.grid;
    const int row = m_rows[size_t(dataRow)];
    const int gridCol = m_columns[size_t(col)].gridCol;
    Cell cell;
    cell.text = cellText(row, gridCol);
    cell.value = grid.value(row, gridCol);
    // Compared without the alpha byte. The default colour gets no fill, and unmatched colours get
    // none either.
    const QRgb back = grid.rowBackColor(row) & 0xFFFFFFu;
    if (grid.rowBackColor(row) != GridTable::kDefaultColor) {
        if (back == (qRgb(192, 255, 192) & 0xFFFFFFu))
            cell.fill = 42;
        else if (back == (m_source.tooltipBack & 0xFFFFFFu))
            cell.fill = 43;
        else if (back == (qRgb(192, 255, 255) & 0xFFFFFFu))
            cell.fill = 41;
    }
    const bool total = grid.isTotalRow(row);
    cell.total = total;
    // The last row of each page and of the data closes the frame heavily; total rows get a light
    // bottom line, and other rows none.
    const bool pageEnd = (dataRow + 1) % m_linesPerPage == 0 || dataRow + 1 == dataRowCount();
    cell.top = Line::Light;
    cell.bottom = pageEnd ? Line::Heavy : total ? Line::Light : Line::None;
    cell.left = col == 0 ? Line::Heavy : Line::Light;
    cell.right = col + 1 == int(m_columns.size()) ? Line::Heavy : Line::Light;
    return cell;
}

int SheetLayout::mergeRunEnd(int dataRow, int col) const
{
    const Column &column = m_columns[size_t(col)];
    if (!column.merge)
        return dataRow;
    const GridTable &grid = *m_source.grid;
    const int row = m_rows[size_t(dataRow)];
    // Blank cells never start a merge.
    if (grid.TextMatrix(row, column.gridCol).trimmed().isEmpty())
        return dataRow;
    // The screen's run: never across a total row, and only where the
    // columns to the left merge too. It ends with the printed page.
    const int gridLast = grid.mergedRun(row, column.gridCol).second;
    // The run stops at the page end and at the screen run's last grid row. Only printed rows are
    // stepped over, so hidden rows inside the run are skipped.
    const int blockLast = blockRows(blockOf(dataRow)).second;
    int end = dataRow;
    while (end < blockLast && m_rows[size_t(end + 1)] <= gridLast)
        ++end;
    return end;
}

static QString headerEscaped(QString text)
{
    // "&" starts a header code, so a literal one is doubled.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

QString SheetLayout::headerCodes() const
{
    QStringList lines;
    for (const QString &line : m_condLines)
        lines << headerEscaped(line);
    // The conditions go left at 9pt, the title centred in bold and underlined, and the date with
    // page x/n on the right.
    return QStringLiteral("&L&9") + lines.join(QLatin1Char('\n')) + QStringLiteral("&C&12&B  &U  ") +
           headerEscaped(m_source.title) + QStringLiteral("  &R日付:&D\nP.&P/&N");
}

QString SheetLayout::chartHeaderCodes() const
{
    QStringList lines;
    for (const QString &line : m_condLines)
        lines << headerEscaped(line);
    // Like headerCodes but at 10pt and without page numbers.
    return QStringLiteral("&L&10") + lines.join(QLatin1Char('\n')) + QStringLiteral("&C&12&B  &U  ") +
           headerEscaped(m_source.title) + QStringLiteral("  &R日付:&D\n");
}

bool SheetLayout::hasChartSheet() const
{
    // A chart sheet only in graph mode, and only when there is a chart.
    return m_source.mode == QLatin1String("GRAPH") && !m_source.chart.isNull();
}

} // namespace orvalis
