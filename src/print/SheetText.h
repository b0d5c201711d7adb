#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace orvalis
{

// Cell texts laid out once and drawn again as glyph runs. A sheet repeats
// the same strings (branches, dates, products, captions) on thousands of
// pages, and laying a string out (itemizing, font fallback, shaping) is
// most of what drawing it costs. The glyphs go to the same positions as
// QPainter::drawText(rect, flags, text) puts them; texts whose layout the
// shortcut does not cover (several lines, leading or trailing blanks) are
// drawn by drawText itself.
//
// One cache serves one painter on one thread: it holds the layouts of the
// fonts as that painter's device resolves them.
class SheetTextCache
{
public:
    // The widest line of text in the painter's font and device, as
    // QFontMetricsF::horizontalAdvance gives it.
    double widest(const QPainter &painter, const QString &text);
    // Draws text as painter.drawText(room, align, text) would, clipped to
    // clip (a rect around room) only when the text passes the room's edges.
    // Texts that need no clip are gathered and drawn by flush(), all the
    // glyphs of one font as one run: a PDF writer then sets its text state
    // once per page rather than once per cell.
    void draw(QPainter &painter, const QRectF &room, Qt::Alignment align, const QString &text,
              const QRectF &clip);
    // Draws the gathered texts, with the painter's transformation as at
    // draw() (the caller keeps it between the two).
    void flush(QPainter &painter);

private:
    struct Shaped {
        QList<QGlyphRun> runs;
        double advance = 0; // QTextLine::horizontalAdvance
        double width = 0;   // QTextLine::naturalTextWidth
        double height = 0;  // QTextLine::height
        double widest = 0;  // QFontMetricsF::horizontalAdvance
        bool simple = false;
        bool laidOut = false;
    };
    struct FontCache {
        QFont font;
        QHash<QString, Shaped> texts;
    };
    Shaped &entry(const QPainter &painter, const QString &text);
    void layOut(const QPainter &painter, const QString &text, Shaped &shaped) const;

    struct Pending {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    std::vector<Pending> m_pending;
    std::vector<FontCache> m_fonts;
    FontCache *m_current = nullptr;
};

} // namespace orvalis
