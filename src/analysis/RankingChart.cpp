/*
 * Turns a RankingTable into chart data and draws that data as a bar graph or a pie graph, either
 * into a QImage or as SVG text. fromTable collects one numbered point per drawn row, one series
 * per value slot that has a column, and pie slices from the first slot's positive values.
 * layoutChart reduces either graph, at a given size, to a list of Shape primitives.
 * paintRankingChart and rankingChartSvg render that same list, so the picture and the SVG are the
 * same drawing. A series or slice and its legend swatch take their colour from the same index.
 */
#include "analysis/RankingChart.h"

#include "analysis/RankingTable.h"

#include <QObject>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvalis
{

// Point labels count the drawn rows from 1, whatever their table row numbers. Every series takes a
// value from each drawn row, so each series has as many values as there are point labels.
RankingChartData RankingChartData::fromTable(const RankingTable &t)
{
    RankingChartData d;
    d.header = t.title;
    const std::vector<int> rows = t.drawnRows();
    for (size_t n = 0; n < rows.size(); ++n)
        d.pointLabels << QString::number(n + 1);
    // Slots without a column are skipped, so series index s need not be value slot s. The series
    // label is the header text of the slot's value column.
    for (int slot = 0; slot < 3; ++slot) {
        if (!t.valueSet[size_t(slot)])
            continue;
        Series s;
        s.label = t.table.TextMatrix(0, RankingTable::ColValue1 + slot);
        for (int row : rows)
            s.values << t.valueOf(row, slot);
        d.series << s;
    }
    // Without a first value column there are no slices, and nothing is counted as left out.
    if (!t.valueSet[0])
        return d;
    for (int row : rows) {
        const double v = t.valueOf(row, 0);
        // valueOf turns empty cells into 0, so this catches zero and negative values, which are
        // counted for pieNotice. drawnRows stops before the total row, so the total never becomes
        // a slice.
        if (!(v > 0)) {
            ++d.slicesLeftOut;
            continue;
        }
        // The share text is right-justified to four characters, so a share of "5.2" in group "A"
        // with display-with "x" gives "( 5.2%)A:x".
        QString label = QLatin1Char('(') +
                        t.table.TextMatrix(row, RankingTable::ColShare1).rightJustified(4) +
                        QStringLiteral("%)") + t.table.TextMatrix(row, RankingTable::ColGroup);
        const QString dsp = t.table.TextMatrix(row, RankingTable::ColDsp1);
        if (!dsp.isEmpty())
            label += QLatin1Char(':') + dsp;
        d.slices << Slice{label, v};
    }
    return d;
}

QString RankingChartData::pieNotice() const
{
    if (slicesLeftOut == 0)
        return {};
    return QObject::tr("0 以下の値 %1 件は円グラフに表示していません。").arg(slicesLeftOut);
}

// Indices past the last entry wrap round, so index 12 gets the same colour as index 0.
QColor rankingChartColor(int index)
{
    static const QRgb colors[] = {0x4472c4, 0xed7d31, 0xa5a5a5, 0xffc000, 0x5b9bd5, 0x70ad47,
                                  0x264478, 0x9e480e, 0x636363, 0x997300, 0x255e91, 0x43682b};
    return QColor(colors[size_t(index) % (sizeof colors / sizeof colors[0])]);
}

namespace
{
// The drawing as a few primitives, so that the picture and the SVG text
// are the same graph.
struct Shape {
    // Rect uses rect and color. Slice also uses start and span. Line draws from rect's top-left to
    // its bottom-right. Text uses text, align and fontPx.
    enum Kind { Rect, Slice, Text, Line } kind;
    QRectF rect;
    double start = 0, span = 0; // degrees, counter-clockwise from 3 o'clock
    QColor color;
    QString text;
    Qt::Alignment align = Qt::AlignCenter;
    double fontPx = 13;
};

// Shorthand for shapes that need only a kind, a rectangle and a colour; the angle and text fields
// keep their defaults.
Shape filled(Shape::Kind kind, const QRectF &rect, const QColor &color)
{
    Shape s{kind, rect, 0, 0, color, {}, Qt::AlignCenter, 13};
    return s;
}

// Coordinates are pixels on a w by h canvas: the header takes the top, and the drawing area is
// inset 60 left, 48 top, 30 right and 62 bottom. At 960 by 600 the area is 870 by 490 at (60, 48).
QList<Shape> layoutChart(const RankingChartData &d, bool pie, int w, int h)
{
    QList<Shape> shapes;
    shapes << Shape{Shape::Text, QRectF(0, 6, w, 30), 0, 0, Qt::black, d.header, Qt::AlignCenter, 18};
    const QRectF area(60, 48, w - 90, h - 110);
    if (pie) {
        double total = 0;
        for (const auto &s : d.slices)
            total += s.value;
        // The radius is the smaller of 30% of the area width and half its height. The circle is
        // shifted left by 15% of the width to leave room for the legend. At 960 by 600 this gives
        // min(261, 245) = 245.
        const double r = std::min(area.width() * 0.3, area.height() / 2);
        const QRectF circle(area.center().x() - r - area.width() * 0.15, area.center().y() - r, 2 * r, 2 * r);
        // Slices start at 12 o'clock and take negative, clockwise spans in proportion to their
        // values. Values 3 and 1 give spans of -270 and -90 degrees.
        double angle = 90;
        for (int i = 0; i < d.slices.size(); ++i) {
            // total is positive whenever any slice exists, because only positive values become
            // slices; the guard still keeps a zero total from being used as a divisor.
            const double span = total > 0 ? -360.0 * d.slices[i].value / total : 0;
            shapes << Shape{Shape::Slice, circle, angle, span, rankingChartColor(i), {}, Qt::AlignCenter, 13};
            angle += span;
            // Each slice gets a legend row 22 px below the previous one, to the right of the
            // circle: a 12 px swatch, with the label starting 18 px in.
            const QRectF legend(circle.right() + 40, area.top() + 22 * i, area.right() - circle.right() - 40,
                                20);
            shapes << filled(Shape::Rect, QRectF(legend.left(), legend.top() + 4, 12, 12),
                             rankingChartColor(i));
            shapes << Shape{Shape::Text,       legend.adjusted(18, 0, 0, 0),     0, 0, Qt::black,
                            d.slices[i].label, Qt::AlignLeft | Qt::AlignVCenter, 13};
        }
        return shapes;
    }
    // Both bounds start at 0, so the range always contains zero and the zero line lies inside the
    // plot. When all values are 0 the range becomes 0 to 1, so yOf never divides by zero.
    double top = 0, bottom = 0;
    for (const auto &s : d.series)
        for (double v : s.values) {
            top = std::max(top, v);
            bottom = std::min(bottom, v);
        }
    if (top == bottom)
        top = bottom + 1;
    // 40 px on the left are kept for the axis labels and 40 px at the bottom for the point labels.
    const QRectF plot = area.adjusted(40, 0, 0, -40);
    const auto yOf = [&](double v) { return plot.bottom() - (v - bottom) / (top - bottom) * plot.height(); };
    shapes << filled(Shape::Line, QRectF(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0))),
                     Qt::black);
    shapes << filled(Shape::Line, QRectF(plot.topLeft(), plot.bottomLeft()), Qt::black);
    // Five axis labels sit at 0, 25, 50, 75 and 100% of the range; a range of -2 to 6 gives -2, 0,
    // 2, 4, 6.
    for (int k = 0; k <= 4; ++k) {
        const double v = bottom + (top - bottom) * k / 4;
        shapes << Shape{Shape::Text,
                        QRectF(0, yOf(v) - 10, plot.left() - 4, 20),
                        0,
                        0,
                        Qt::black,
                        QString::number(v, 'g', 6),
                        Qt::AlignRight | Qt::AlignVCenter,
                        11};
    }
    const int points = int(d.pointLabels.size());
    const int series = int(d.series.size());
    if (points > 0 && series > 0) {
        // Each point gets an equal slot, and its bars share 80% of it, leaving 10% on each side. A
        // plot 830 px wide with 10 points and 3 series gives an 83 px slot and bars about 22.1 px
        // wide.
        const double slot = plot.width() / points;
        const double bar = slot * 0.8 / series;
        for (int p = 0; p < points; ++p) {
            for (int s = 0; s < series; ++s) {
                // QList::value gives 0 past the end of the list. Each bar runs between the zero
                // line and its value, so negative bars hang below the zero line.
                const double v = d.series[s].values.value(p);
                const double x = plot.left() + p * slot + slot * 0.1 + s * bar;
                shapes << filled(
                    Shape::Rect,
                    QRectF(QPointF(x, yOf(std::max(v, 0.0))), QPointF(x + bar, yOf(std::min(v, 0.0)))),
                    rankingChartColor(s));
            }
            shapes << Shape{Shape::Text,
                            QRectF(plot.left() + p * slot, plot.bottom() + 4, slot, 18),
                            0,
                            0,
                            Qt::black,
                            d.pointLabels[p],
                            Qt::AlignCenter,
                            11};
        }
    }
    for (int s = 0; s < series; ++s) {
        // Series legend entries run along the bottom edge, 200 px apart and 190 px wide each.
        const QRectF legend(plot.left() + 200 * s, h - 30, 190, 20);
        shapes << filled(Shape::Rect, QRectF(legend.left(), legend.top() + 4, 12, 12), rankingChartColor(s));
        shapes << Shape{Shape::Text,       legend.adjusted(18, 0, 0, 0),     0, 0, Qt::black,
                        d.series[s].label, Qt::AlignLeft | Qt::AlignVCenter, 13};
    }
    return shapes;
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}
} // namespace

// Qt's drawPie takes angles in sixteenths of a degree, counter-clockwise from 3 o'clock, which
// matches Shape's convention; this is why start and span are multiplied by 16.
QImage paintRankingChart(const RankingChartData &data, bool pie, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Shape &s : layoutChart(data, pie, width, height)) {
        switch (s.kind) {
        case Shape::Rect:
            p.fillRect(s.rect, s.color);
            break;
        case Shape::Slice:
            // The white pen outlines each slice. Rect shapes use fillRect, which ignores the pen
            // left set here.
            p.setPen(Qt::white);
            p.setBrush(s.color);
            p.drawPie(s.rect, int(s.start * 16), int(s.span * 16));
            break;
        case Shape::Line:
            p.setPen(s.color);
            p.drawLine(s.rect.topLeft(), s.rect.bottomRight());
            break;
        case Shape::Text: {
            QFont f = p.font();
            f.setPixelSize(int(s.fontPx));
            p.setFont(f);
            p.setPen(s.color);
            p.drawText(s.rect, int(s.align), s.text);
            break;
        }
        }
    }
    return image;
}

// SVG's y axis points down, so sines are subtracted to place the counter-clockwise angles. Every
// coordinate is written with two decimals.
QByteArray rankingChartSvg(const RankingChartData &data, bool pie, int width, int height)
{
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">\n"
                                 "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n")
                      .arg(width)
                      .arg(height);
    const auto num = [](double v) { return QString::number(v, 'f', 2); };
    for (const Shape &s : layoutChart(data, pie, width, height)) {
        switch (s.kind) {
        case Shape::Rect:
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                       .arg(num(s.rect.x()), num(s.rect.y()), num(s.rect.width()), num(s.rect.height()),
                            s.color.name());
            break;
        case Shape::Slice: {
            const QPointF c = s.rect.center();
            const double r = s.rect.width() / 2;
            const double a0 = qDegreesToRadians(s.start), a1 = qDegreesToRadians(s.start + s.span);
            const QPointF p0(c.x() + r * std::cos(a0), c.y() - r * std::sin(a0));
            const QPointF p1(c.x() + r * std::cos(a1), c.y() - r * std::sin(a1));
            // An arc whose start and end points coincide draws nothing, so a lone slice spanning
            // the whole circle is written as a circle.
            if (std::fabs(s.span) >= 359.999) {
                svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
                           .arg(num(c.x()), num(c.y()), num(r), s.color.name());
                break;
            }
            // The path goes from the centre to the start point, then arcs to the end point and
            // closes. Sweep flag 1 runs clockwise on screen, the direction of the negative spans.
            // The large-arc flag is set when the span exceeds 180 degrees.
            svg += QStringLiteral(
                       "<path d=\"M%1,%2 L%3,%4 A%5,%5 0 %6 1 %7,%8 Z\" fill=\"%9\" stroke=\"white\"/>\n")
                       .arg(num(c.x()), num(c.y()), num(p0.x()), num(p0.y()), num(r),
                            QLatin1String(std::fabs(s.span) > 180 ? "1" : "0"), num(p1.x()), num(p1.y()),
                            s.color.name());
            break;
        }
        case Shape::Line:
            svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"black\"/>\n")
                       .arg(num(s.rect.left()), num(s.rect.top()), num(s.rect.right()), num(s.rect.bottom()));
            break;
        case Shape::Text: {
            // The text anchor follows the horizontal alignment, and dominant-baseline centres the
            // text vertically in its rectangle. The text is HTML-escaped so that characters such
            // as < and & stay text.
            const bool left = s.align & Qt::AlignLeft, right = s.align & Qt::AlignRight;
            const double x = left ? s.rect.left() : (right ? s.rect.right() : s.rect.center().x());
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"%3\" text-anchor=\"%4\" "
                                  "dominant-baseline=\"middle\">%5</text>\n")
                       .arg(num(x), num(s.rect.center().y()), num(s.fontPx),
                            QLatin1String(left ? "start" : (right ? "end" : "middle")), escaped(s.text));
            break;
        }
        }
    }
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

} // namespace orvalis
