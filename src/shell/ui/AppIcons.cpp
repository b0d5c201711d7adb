/*
 * Draws the program's pictures with QPainter on transparent pixmaps, so no image files are needed.
 * appPixmap chooses a picture by name. Every picture except the logo is built from the cylinder
 * that drawDatabase paints in a given colour. The logo is twice as wide as it is tall, and the
 * others are square; an unknown name gets the same picture as "APP".
 */
#include "AppIcons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvalis
{

namespace
{

// Paints a cylinder 0.7 of size wide and high, centred horizontally and starting 0.15 of size
// down, with an outline in a darker shade at least one pixel wide. For example, size 32 gives a
// width of 22.4, a left edge of 4.8 and a lid height of 5.76.
void drawDatabase(QPainter &p, int size, const QColor &body)
{
    const qreal w = size * 0.7, x = (size - w) / 2, top = size * 0.15, h = size * 0.7;
    const qreal lid = size * 0.18;
    p.setPen(QPen(body.darker(160), qMax(1.0, size / 16.0)));
    p.setBrush(body);
    QPainterPath path;
    path.moveTo(x, top + lid / 2);
    path.lineTo(x, top + h - lid / 2);
    // The lower arc starts at the left side (180°) and sweeps 180° along the bottom to form the
    // rounded base. The upper arc closes the outline back to the start.
    path.arcTo(QRectF(x, top + h - lid, w, lid), 180, 180);
    path.lineTo(x + w, top + lid / 2);
    path.arcTo(QRectF(x, top, w, lid), 0, 180);
    p.drawPath(path);
    // The lid is drawn after the body path, in a lighter shade, so its whole ellipse shows on top.
    p.setBrush(body.lighter(130));
    p.drawEllipse(QRectF(x, top, w, lid));
}

QPixmap drawLogo(int size)
{
    // The width is twice size to leave room for the bars and the name that follows them.
    QPixmap pm(size * 2, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size);
    g.setColorAt(0, QColor(0x2b, 0x5f, 0x9e));
    g.setColorAt(1, QColor(0x14, 0x33, 0x5c));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, size * 2, size), size / 10.0, size / 10.0);
    // Three bars: a report that is being analysed.
    p.setBrush(QColor(0xf0, 0xb4, 0x29));
    // The bars stand on a baseline at 0.8 of size, and each starts 1.4 bar widths after the
    // previous one. For example, size 160 gives a bar width of 19.2, left edges at 24, 50.88 and
    // 77.76, and a tallest bar 96 high.
    const qreal base = size * 0.8, bw = size * 0.12;
    const qreal heights[] = {0.25, 0.45, 0.6};
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(size * 0.15 + i * bw * 1.4, base - size * heights[i], bw, size * heights[i]));
    QFont f = p.font();
    f.setPixelSize(size / 4);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The text box starts at 0.75 of size, past the third bar, which ends near 0.61 of size, and
    // the text is centred vertically.
    p.drawText(QRectF(size * 0.75, 0, size * 1.2, size), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Orvalis"));
    return pm;
}

} // namespace

QPixmap appPixmap(const QString &name, int size)
{
    // The logo returns early because it needs its own wide pixmap rather than the square one
    // below.
    if (name == QLatin1String("LOGO"))
        return drawLogo(size);
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("DISCNET")) {
        drawDatabase(p, size, QColor(0x3c, 0x9a, 0x4a));
    } else if (name == QLatin1String("DISCDSC")) {
        drawDatabase(p, size, QColor(0xa0, 0xa0, 0xa0));
        // The stroke is at least 1.5 pixels wide and crosses the cylinder from lower left to upper
        // right.
        p.setPen(QPen(QColor(0xc0, 0x20, 0x20), qMax(1.5, size / 8.0)));
        p.drawLine(QPointF(size * 0.2, size * 0.8), QPointF(size * 0.8, size * 0.2));
    } else { // "APP"
        drawDatabase(p, size, QColor(0x2b, 0x5f, 0x9e));
    }
    return pm;
}

} // namespace orvalis
