/*
 * Lays out each cell text once per painter font and replays its glyphs, falling back to drawText
 * when the shortcut cannot match it. entry() finds the current font's cache, and layOut() shapes a
 * text the first time it is seen. draw() either queues glyph positions in m_pending, grouped by
 * raw font, or draws the text at once with a clip. flush() must then run before the painter's
 * transformation changes, because the queued positions are already in that coordinate space.
 */
#include "print/SheetText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace orvalis
{
namespace
{

// Texts kept per font; past this the cache starts again, so that a column
// of distinct figures cannot grow it without bound.
constexpr qsizetype kMaxTexts = 20000;

bool isBlank(QChar c)
{
    return c.isSpace();
}

} // namespace

SheetTextCache::Shaped &SheetTextCache::entry(const QPainter &painter, const QString &text)
{
    const QFont &font = painter.font();
    // m_current remembers the last font used, so cells that share a font skip the linear search of
    // m_fonts.
    if (!m_current || !(m_current->font == font)) {
        m_current = nullptr;
        for (FontCache &f : m_fonts)
            if (f.font == font)
                m_current = &f;
        if (!m_current) {
            m_fonts.push_back({font, {}});
            m_current = &m_fonts.back();
        }
    }
    auto found = m_current->texts.find(text);
    if (found != m_current->texts.end())
        return *found;
    // When the cache is full, the whole font's hash is emptied and the new text becomes its first
    // entry.
    if (m_current->texts.size() >= kMaxTexts)
        m_current->texts.clear();
    // operator[] inserts a default Shaped, which layOut() then fills in place.
    Shaped &shaped = m_current->texts[text];
    layOut(painter, text, shaped);
    return shaped;
}

void SheetTextCache::layOut(const QPainter &painter, const QString &text, Shaped &shaped) const
{
    // Measuring against the painter's device makes widths follow that device's resolution.
    const QFontMetricsF metrics(painter.font(), painter.device());
    double widest = 0;
    // Only '\n' splits lines here; for "ab\ncdef", widest is the advance of "cdef".
    for (const QStringView line : QStringView(text).split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line.toString()));
    shaped.widest = widest;
    shaped.laidOut = true;
    // One line without blanks at its ends: drawText's line is then the
    // text's natural line, whatever its wrapping and trailing-blank rules.
    shaped.simple = !text.isEmpty() && !isBlank(text.front()) && !isBlank(text.back()) &&
                    std::none_of(text.begin(), text.end(), [](QChar c) {
                        return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
                               c == QChar::ParagraphSeparator;
                    });
    if (!shaped.simple)
        return;
    QTextLayout layout(text, painter.font(), painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The line is given a width no cell text reaches, so it holds the whole text on one line.
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    shaped.advance = line.horizontalAdvance();
    shaped.width = line.naturalTextWidth();
    shaped.height = line.height();
    shaped.runs = layout.glyphRuns();
}

double SheetTextCache::widest(const QPainter &painter, const QString &text)
{
    return entry(painter, text).widest;
}

void SheetTextCache::draw(QPainter &painter, const QRectF &room, Qt::Alignment align, const QString &text,
                          const QRectF &clip)
{
    const Shaped &shaped = entry(painter, text);
    if (shaped.simple) {
        // drawText's placement: centred vertically, the line's advance
        // against the right or centre; the bounds it clips by use the
        // natural width.
        const double y = room.top() + (room.height() - shaped.height) / 2;
        double x = 0, boundsX = 0;
        // With left alignment, x and boundsX stay 0. For example, with room width 100, advance 40
        // and natural width 38 under AlignRight, x is 60 and boundsX is 62.
        if (align & Qt::AlignRight) {
            x = room.width() - shaped.advance;
            boundsX = room.width() - shaped.width;
        } else if (align & Qt::AlignHCenter) {
            x = (room.width() - shaped.advance) / 2;
            boundsX = (room.width() - shaped.width) / 2;
        }
        const QRectF bounds(room.left() + boundsX, y, shaped.width, shaped.height);
        // Only a text lying wholly inside room can skip the clip; any other text falls through to
        // drawText.
        if (room.contains(bounds)) {
            const QPointF at(room.left() + x, y);
            for (const QGlyphRun &run : shaped.runs) {
                const QRawFont font = run.rawFont();
                auto pending = std::find_if(m_pending.begin(), m_pending.end(),
                                            [&](const Pending &p) { return p.font == font; });
                if (pending == m_pending.end()) {
                    m_pending.push_back({font, {}, {}});
                    pending = m_pending.end() - 1;
                }
                pending->glyphs += run.glyphIndexes();
                // Positions are made absolute here, which is why flush() draws each run at the
                // origin.
                for (const QPointF &p : run.positions())
                    pending->positions.push_back(at + p);
            }
            return;
        }
    }
    // save() and restore() keep the clip from reaching later cells.
    painter.save();
    painter.setClipRect(clip);
    painter.drawText(room, int(align | Qt::AlignVCenter), text);
    painter.restore();
}

void SheetTextCache::flush(QPainter &painter)
{
    for (Pending &pending : m_pending) {
        if (pending.glyphs.isEmpty())
            continue;
        QGlyphRun run;
        run.setRawFont(pending.font);
        run.setGlyphIndexes(pending.glyphs);
        run.setPositions(pending.positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
        // The entries stay in m_pending and only their lists are emptied, so later draws find
        // their font without adding a new entry.
        pending.glyphs.clear();
        pending.positions.clear();
    }
}

} // namespace orvalis
