/*
 * Lays out a SheetLayout's pages in points and draws them for the screen, the printer and PDF
 * files. The constructor fixes the paper, the body inside the margins, one scale for every page,
 * and the split of the columns into bands that each fit the body width. Page n shows row block n %
 * blocks of band n / blocks, so pages run down the rows first, and a chart page may follow.
 * paintBlock draws the header row and then the data rows, joining merged runs into one cell. Each
 * page's frame lines go through FrameLines, and paintAll loops over a paged device with one text
 * cache shared by all pages.
 */
#include "print/SheetPainter.h"
#include "print/SheetText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <tuple>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orvalis
{
namespace
{

// 72 points per inch over 25.4 mm per inch, so the 15 mm top margin is about 42.5 pt.
constexpr double kPtPerMm = 72.0 / 25.4;
// Margins as the workbook's page setup gives them.
constexpr double kLeftMm = 25, kRightMm = 20, kTopMm = 15, kBottomMm = 15, kHeaderMm = 5;
// Pen widths of the Light and Heavy frame lines, and the blank kept inside a cell's left and right
// edges.
constexpr double kLightPt = 0.5, kHeavyPt = 1.5, kPaddingPt = 2;

// Paper codes 8, 11, 12 and 13 are A3, A5, JIS B4 and JIS B5; every other code falls back to A4.
QPageSize::PageSizeId pageSizeId(int paperSize)
{
    switch (paperSize) {
    case 8:
        return QPageSize::A3;
    case 11:
        return QPageSize::A5;
    case 12:
        return QPageSize::JisB4;
    case 13:
        return QPageSize::JisB5;
    default:
        return QPageSize::A4;
    }
}

// Text is always centred vertically; any alignment other than Right or Center is drawn left.
Qt::Alignment textAlign(GridTable::Align align)
{
    switch (align) {
    case GridTable::Align::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case GridTable::Align::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The frame lines of a page, gathered and drawn at the end: the lines two
// cells share are drawn once, and the pieces of one straight line as one
// line, each width with one pen. Pieces of a line with square caps that
// touch cover what the whole line covers, so the page looks the same.
// Given a painter to draw on at once, each piece is drawn as it comes (the
// screen's antialiased edges of a line drawn twice are a shade darker).
class FrameLines
{
public:
    // Without a painter, lines are gathered and drawn by draw(); paintBlock passes one only when
    // there is no text cache, that is for a single page on screen.
    explicit FrameLines(QPainter *direct = nullptr) : m_direct(direct) {}

    void add(QPointF a, QPointF b, SheetLayout::Line line)
    {
        // A None edge adds nothing, so a cell without frame lines leaves no piece behind.
        if (line == SheetLayout::Line::None)
            return;
        if (m_direct) {
            m_direct->setPen(QPen(Qt::black, line == SheetLayout::Line::Heavy ? kHeavyPt : kLightPt));
            m_direct->drawLine(a, b);
            return;
        }
        // Level and upright pieces are stored as (at, from, to), with from ≤ to, so they can be
        // merged later; a slanted piece is kept as given.
        const bool heavy = line == SheetLayout::Line::Heavy;
        if (a.y() == b.y())
            m_pieces.push_back({heavy, false, a.y(), std::min(a.x(), b.x()), std::max(a.x(), b.x())});
        else if (a.x() == b.x())
            m_pieces.push_back({heavy, true, a.x(), std::min(a.y(), b.y()), std::max(a.y(), b.y())});
        else
            m_slanted.push_back({heavy, a, b});
    }

    void draw(QPainter &painter)
    {
        // Sorting by (heavy, vertical, at, from) puts all pieces of one straight line next to each
        // other, in order of their start, so a single pass can join them.
        std::sort(m_pieces.begin(), m_pieces.end(), [](const Piece &l, const Piece &r) {
            return std::tie(l.heavy, l.vertical, l.at, l.from, l.to) <
                   std::tie(r.heavy, r.vertical, r.at, r.from, r.to);
        });
        // Light lines are drawn before heavy ones, so where the two cross, the heavy line lies on
        // top.
        for (const bool heavy : {false, true}) {
            QList<QLineF> lines;
            for (size_t i = 0; i < m_pieces.size();) {
                const Piece &p = m_pieces[i];
                if (p.heavy != heavy) {
                    ++i;
                    continue;
                }
                double to = p.to;
                size_t j = i + 1;
                // Pieces are joined while the next one starts no later than the current end.
                // Pieces 0–50 and 50–120 at y = 12 become one line from 0 to 120, and a piece
                // starting at 130 begins a new line. The same edge added by two neighbouring cells
                // is absorbed here too.
                while (j < m_pieces.size() && m_pieces[j].heavy == heavy &&
                       m_pieces[j].vertical == p.vertical && m_pieces[j].at == p.at &&
                       m_pieces[j].from <= to + kJoinPt) {
                    to = std::max(to, m_pieces[j].to);
                    ++j;
                }
                lines.push_back(p.vertical ? QLineF(p.at, p.from, p.at, to) : QLineF(p.from, p.at, to, p.at));
                i = j;
            }
            for (const Slanted &s : m_slanted)
                if (s.heavy == heavy)
                    lines.push_back(QLineF(s.a, s.b));
            if (lines.isEmpty())
                continue;
            // One pen and one drawLines call for each width.
            painter.setPen(QPen(Qt::black, heavy ? kHeavyPt : kLightPt));
            painter.drawLines(lines);
        }
        // Emptied so that a second draw() draws nothing twice.
        m_pieces.clear();
        m_slanted.clear();
    }

private:
    // Ends closer than this are one line (rounding of the row positions).
    static constexpr double kJoinPt = 1e-6;
    struct Piece {
        bool heavy;
        bool vertical;
        double at, from, to;
    };
    struct Slanted {
        bool heavy;
        QPointF a, b;
    };
    QPainter *m_direct;
    std::vector<Piece> m_pieces;
    std::vector<Slanted> m_slanted;
};

// A cell's fill and text; its frame lines go to lines. Without texts, the
// text is laid out here and now.
void drawCell(QPainter &painter, SheetTextCache *texts, FrameLines &lines, const QRectF &rect,
              const SheetLayout::Cell &cell, GridTable::Align align)
{
    // Fill 0 means no fill.
    if (cell.fill)
        painter.fillRect(rect, QColor(SheetLayout::fillColor(cell.fill)));
    if (!cell.text.isEmpty()) {
        painter.setPen(Qt::black);
        // The padding narrows the room only at the sides; the height stays that of the cell.
        const QRectF room = rect.adjusted(kPaddingPt, 0, -kPaddingPt, 0);
        // The columns are sized to their widest text; should a font still
        // draw wider, the text shrinks rather than being cut.
        double widest = 0;
        // The width is that of the widest line of the text, split at line feeds, whether it comes
        // from the cache or is measured here.
        if (texts) {
            widest = texts->widest(painter, cell.text);
        } else {
            const QFontMetricsF metrics(painter.font(), painter.device());
            for (const QStringView line : QStringView(cell.text).split(u'\n'))
                widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
        }
        // The text is squeezed horizontally to fit. With a room of 50 pt and a text of 62.5 pt,
        // squeeze is 0.8. The clip is set before scaling, so it stays the cell's own rectangle.
        // Dividing the left edge by squeeze puts the text back at room.left after scaling, and a
        // width of widest then spans exactly the room.
        if (widest > room.width() && room.width() > 0) {
            const double squeeze = room.width() / widest;
            painter.save();
            painter.setClipRect(rect);
            painter.scale(squeeze, 1);
            painter.drawText(QRectF(room.left() / squeeze, room.top(), widest, room.height()),
                             int(textAlign(align)), cell.text);
            painter.restore();
        } else if (texts) {
            // The cached path gets the cell rectangle to clip against, just as the direct path
            // clips here.
            texts->draw(painter, room, textAlign(align), cell.text, rect);
        } else {
            // Clipped to the cell so that text never spills into its neighbours.
            painter.save();
            painter.setClipRect(rect);
            painter.drawText(room, int(textAlign(align)), cell.text);
            painter.restore();
        }
    }
    // Edges are handed over after the fill and text, so a gathered line is drawn above them.
    lines.add(rect.topLeft(), rect.topRight(), cell.top);
    lines.add(rect.bottomLeft(), rect.bottomRight(), cell.bottom);
    lines.add(rect.topLeft(), rect.bottomLeft(), cell.left);
    lines.add(rect.topRight(), rect.bottomRight(), cell.right);
}

// A paint engine's page stream grows in steps and is freed at the end of
// each page. By default the C library hands such blocks back to the system
// and faults them in again for the next page, a third of what a PDF page
// costs; it keeps up to 64 MB of freed memory in the process instead.
void keepFreedMemory()
{
#if defined(__GLIBC__)
    // The static initialiser runs mallopt once per process. Blocks of 32 MB and more are mapped on
    // their own, and freed memory goes back to the system only once more than 64 MB lies free at
    // the top of the heap.
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    Q_UNUSED(done);
#endif
}

} // namespace

QFont SheetPainter::sheetFont(int pixelSize, bool bold)
{
    QFont font;
    // Families are tried in the order listed, with a sans-serif style hint as the last resort.
    font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
    font.setStyleHint(QFont::SansSerif);
    // The painter works in points, so a pixel size here is a size in points.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

double SheetPainter::columnWidthPt(int widthChars)
{
    // widthChars × 7 + 5 pixels, truncated to a whole number, at 0.75 pt per pixel: 10 chars is 75
    // px, or 56.25 pt.
    return int(widthChars * 7 + 5) * 0.75;
}

SheetPainter::SheetPainter(const SheetLayout &layout) : m_layout(layout)
{
    // The paper in points; orientation 1 (landscape) swaps the width and height.
    m_paper = QPageSize(pageSizeId(layout.paperSize())).size(QPageSize::Point);
    if (layout.orientation() == 1)
        m_paper.transpose();
    // The body is the paper minus the margins: on A4 portrait about 467.7 × 756.9 pt.
    m_body = QRectF(kLeftMm * kPtPerMm, kTopMm * kPtPerMm, m_paper.width() - (kLeftMm + kRightMm) * kPtPerMm,
                    m_paper.height() - (kTopMm + kBottomMm) * kPtPerMm);

    const auto &columns = layout.columns();
    double sheetWidth = 0;
    for (const auto &col : columns)
        sheetWidth += columnWidthPt(col.widthChars);
    // A full block is the header row plus linesPerPage data rows. The scale shrinks it to the body
    // height and never enlarges it, since it is capped at 1.
    const double blockHeight = layout.headerHeight() + layout.linesPerPage() * layout.dataHeight();
    m_scale = std::min(1.0, m_body.height() / blockHeight);
    // Fitting the width also shrinks the whole sheet to the body width, which leaves a single
    // band.
    if (layout.fitWidth() && sheetWidth > 0)
        m_scale = std::min(m_scale, m_body.width() / sheetWidth);

    // The band width is measured in unscaled sheet points, the same units as the column widths.
    const double bandWidth = m_body.width() / m_scale;
    m_bandStart = {0};
    m_colX.assign(columns.size(), 0);
    double x = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        const double w = columnWidthPt(columns[c].widthChars);
        // A column opens a new band when it would overrun the band width, with a 0.01 pt
        // tolerance. A column that is first in its band (x == 0) stays there even when it is wider
        // than the band.
        if (x > 0 && x + w > bandWidth + 0.01) {
            m_bandStart.push_back(int(c));
            x = 0;
        }
        m_colX[c] = x;
        x += w;
    }
    // An end mark closes the last band. With no columns, m_bandStart is {0, 0}, which is still one
    // band.
    m_bandStart.push_back(int(columns.size()));
    m_bands = std::max(1, int(m_bandStart.size()) - 1);
}

QPageLayout SheetPainter::pageLayout() const
{
    // Zero margins, because the sheet's own margins are already in m_body.
    return QPageLayout(QPageSize(pageSizeId(m_layout.paperSize())),
                       m_layout.orientation() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

int SheetPainter::pageCount() const
{
    // The chart page, when there is one, comes after all the sheet pages.
    return sheetPageCount() + (m_layout.hasChartSheet() ? 1 : 0);
}

void SheetPainter::paintHeader(QPainter &painter, int page, bool chart) const
{
    // The header fills the strip from 5 mm down to the 15 mm top margin, between the side margins.
    const double top = kHeaderMm * kPtPerMm;
    const double left = kLeftMm * kPtPerMm, right = m_paper.width() - kRightMm * kPtPerMm;
    const QRectF area(left, top, right - left, kTopMm * kPtPerMm - top);
    painter.setPen(Qt::black);

    painter.setFont(sheetFont(chart ? 10 : 9));
    // Long lines end in an ellipsis before they reach the title.
    const QFontMetricsF leftMetrics(painter.font(), painter.device());
    // Each condition line is cut to 35% of the strip width.
    QStringList lines = m_layout.conditionLines();
    for (QString &line : lines)
        line = leftMetrics.elidedText(line, Qt::ElideRight, area.width() * 0.35);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, lines.join(u'\n'));

    QFont titleFont = sheetFont(12, true);
    painter.setFont(titleFont);
    // Two blanks pad each side of the title. The line starts after the leading two and runs to the
    // end of the trailing ones, 1.5 pt below the baseline.
    const QString title = QStringLiteral("  ") + m_layout.title() + QStringLiteral("  ");
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, title);
    // Underlined from after the first two blanks, as the header codes say.
    const QFontMetricsF metrics(titleFont, painter.device());
    const double full = metrics.horizontalAdvance(title);
    const double lead = metrics.horizontalAdvance(QStringLiteral("  "));
    const double x0 = area.center().x() - full / 2 + lead;
    const double y = area.top() + metrics.ascent() + 1.5;
    painter.setPen(QPen(Qt::black, 0.75));
    painter.drawLine(QPointF(x0, y), QPointF(area.center().x() + full / 2, y));

    painter.setPen(Qt::black);
    painter.setFont(sheetFont(10));
    // The page number counts sheet pages only, and the chart page shows the date alone.
    QString right_ = QStringLiteral("日付:") + m_date.toString(QStringLiteral("yyyy/MM/dd")) + u'\n';
    if (!chart)
        right_ += QStringLiteral("P.%1/%2").arg(page + 1).arg(sheetPageCount());
    painter.drawText(area, Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, right_);
}

void SheetPainter::paintBlock(QPainter &painter, SheetTextCache *texts, int block, int band) const
{
    const auto &columns = m_layout.columns();
    // The band's columns are [firstCol, endCol) in sheet column indices.
    const int firstCol = m_bandStart[size_t(band)];
    const int endCol = m_bandStart[size_t(band) + 1];
    const double h = m_layout.headerHeight(), d = m_layout.dataHeight();

    painter.save();
    // After these transforms, cells are placed in unscaled sheet points from the body's top left
    // corner.
    painter.translate(m_body.topLeft());
    painter.scale(m_scale, m_scale);
    painter.setFont(sheetFont(m_layout.fontSize()));
    // A direct FrameLines is used when there is no cache, which keeps the single-page path drawing
    // line by line.
    FrameLines lines(texts ? nullptr : &painter);
    auto colRect = [&](int c, double y, double height) {
        return QRectF(m_colX[size_t(c)], y, columnWidthPt(columns[size_t(c)].widthChars), height);
    };
    for (int c = firstCol; c < endCol; ++c) {
        SheetLayout::Cell cell = m_layout.headerCell(c);
        // Each printed piece of a wide sheet is framed on its own.
        if (c == firstCol)
            cell.left = SheetLayout::Line::Heavy;
        if (c + 1 == endCol)
            cell.right = SheetLayout::Line::Heavy;
        drawCell(painter, texts, lines, colRect(c, 0, h), cell, columns[size_t(c)].align);
    }
    const auto [first, last] = m_layout.blockRows(block);
    // For each column, the last data row already drawn by a merged cell, or -1 when none. It is
    // indexed by sheet column, hence the size of endCol.
    std::vector<int> coveredUntil(size_t(endCol), -1);
    for (int i = first; i <= last; ++i) {
        const double y = h + (i - first) * d;
        for (int c = firstCol; c < endCol; ++c) {
            if (coveredUntil[size_t(c)] >= i)
                continue;
            SheetLayout::Cell cell = m_layout.dataCell(i, c);
            if (c == firstCol)
                cell.left = SheetLayout::Line::Heavy;
            if (c + 1 == endCol)
                cell.right = SheetLayout::Line::Heavy;
            int end = i;
            // A run from row 3 to row 5 draws one cell three rows high at row 3, marks rows up to
            // 5 as covered so rows 4 and 5 are skipped, and takes its bottom line from row 5.
            if (columns[size_t(c)].merge) {
                end = m_layout.mergeRunEnd(i, c);
                if (end > i) {
                    coveredUntil[size_t(c)] = end;
                    cell.bottom = m_layout.dataCell(end, c).bottom;
                }
            }
            drawCell(painter, texts, lines, colRect(c, y, (end - i + 1) * d), cell, columns[size_t(c)].align);
        }
    }
    // Cached texts are flushed before the frame lines, so in the print path the lines lie above
    // the text.
    if (texts)
        texts->flush(painter);
    lines.draw(painter);
    painter.restore();
}

void SheetPainter::paintChart(QPainter &painter) const
{
    const QImage &chart = m_layout.source().chart;
    // Without a given size, the image is sized at 96 dpi: 960 px is 254 mm.
    QSizeF mm = m_layout.source().chartSizeMm;
    if (mm.isEmpty())
        mm = QSizeF(chart.width() * 25.4 / 96.0, chart.height() * 25.4 / 96.0);
    // The width loses 10 mm. The room starts one data row below the body top, and the chart is
    // only ever shrunk, keeping its aspect ratio.
    QSizeF size((mm.width() - 10) * kPtPerMm, mm.height() * kPtPerMm);
    const QRectF room(m_body.left(), m_body.top() + m_layout.dataHeight(), m_body.width(),
                      m_body.height() - m_layout.dataHeight());
    if (size.width() > room.width() || size.height() > room.height())
        size.scale(room.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(room.topLeft(), size), chart);
}

void SheetPainter::paintPage(QPainter &painter, int page) const
{
    // One page for the screen: drawn as it always was, cell by cell, so
    // that the preview's pixels stay as they were.
    paintPage(painter, nullptr, page);
}

void SheetPainter::paintPage(QPainter &painter, SheetTextCache *texts, int page) const
{
    // Any page at or past the sheet pages is the chart page.
    const bool chart = page >= sheetPageCount();
    paintHeader(painter, page, chart);
    if (chart) {
        paintChart(painter);
        return;
    }
    const int blocks = m_layout.blockCount();
    // With 3 blocks and 2 bands, pages 0–2 are band 0 with blocks 0–2, and pages 3–5 are band 1.
    paintBlock(painter, texts, page % blocks, page / blocks);
}

bool SheetPainter::paintAll(QPagedPaintDevice &device, QString *error, WriteProgress *progress, int first,
                            int last) const
{
    // The 1-based bounds become a 0-based half-open range: first = 2 of 5 pages gives from = 1 and
    // to = 5.
    const int from = std::max(first, 1) - 1;
    const int to = std::min(last, pageCount());
    keepFreedMemory();
    device.setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("印刷を開始できません。");
        return false;
    }
    // The pages are drawn in points, so each one is scaled to the device's logical dpi: 600 dpi
    // gives about 8.33.
    const double toDevice = device.logicalDpiX() / 72.0;
    if (progress)
        progress->setTotal(std::max(0, to - from));
    SheetTextCache texts; // the same strings recur on every page
    for (int page = from; page < to; ++page) {
        // Cancellation is checked before each page, and the painter is ended before returning.
        if (writeCancelled(progress)) {
            if (error)
                *error = WriteProgress::cancelledText();
            painter.end();
            return false;
        }
        if (progress)
            progress->setDone(page - from);
        // newPage is called only between pages; the device already starts on the first.
        if (page > from && !device.newPage()) {
            if (error)
                *error = QStringLiteral("ページを追加できません。");
            return false;
        }
        painter.save();
        painter.scale(toDevice, device.logicalDpiY() / 72.0);
        paintPage(painter, &texts, page);
        painter.restore();
    }
    // The final count is reported only when every page has been drawn.
    if (progress)
        progress->setDone(std::max(0, to - from));
    // The result of end() decides success, so a device that fails while finishing reports false.
    return painter.end();
}

} // namespace orvalis
