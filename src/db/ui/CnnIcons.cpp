/*
 * Draws the saved-connection icon on a transparent 40×40 pixmap: a database drum in one body
 * colour for the default connection and another otherwise, plus a star over the drum's lower right
 * corner for the default.
 */
#include "CnnIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvalis
{

QIcon savedConnectionIcon(bool isDefault)
{
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor body = isDefault ? QColor(0x2a, 0x6f, 0xd6) : QColor(0x7a, 0x86, 0x94);
    p.setPen(QPen(body.darker(150), 1.5));
    p.setBrush(body);
    // The body rectangle and the bottom ellipse share the outline pen. The rectangle is then
    // filled again without a pen, 0.8 in from each side, which hides the lines inside the body so
    // only the sides and the bottom curve remain.
    p.drawRect(QRectF(6, 10, 24, 22));
    p.drawEllipse(QRectF(6, 27, 24, 9));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(6.8, 10, 22.4, 22));
    p.setPen(QPen(body.darker(150), 1.5));
    p.setBrush(body.lighter(140));
    // The lighter top ellipse is drawn last so it lies over the body's upper edge.
    p.drawEllipse(QRectF(6, 5, 24, 9));
    if (isDefault) {
        QPainterPath star;
        const QPointF c(31, 29);
        // Ten points alternate between outer radius 8.5 and inner radius 3.5, 36 degrees apart,
        // starting straight up from the centre (31, 29); i = 0 is the top tip at (31, 20.5).
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 3.5 : 8.5;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            // The first point starts the path, later ones are joined by lines, and closeSubpath
            // joins the last point back to the first.
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.setPen(QPen(QColor(0x9a, 0x6a, 0x00), 1));
        p.setBrush(QColor(0xff, 0xc4, 0x20));
        p.drawPath(star);
    }
    return QIcon(pm);
}

} // namespace orvalis
