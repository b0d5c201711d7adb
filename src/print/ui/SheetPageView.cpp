/*
 * Draws one page of a SheetPainter into the scroll area's viewport, scaled from paper points to
 * screen pixels. pixelsPerPoint gives the scale, from the custom factor or by fitting the paper to
 * the viewport; updateScrollBars sizes the bars from the scaled page plus a margin, and paintEvent
 * centres the page or offsets it by the bar values. The page changes through setCurrentPage, the
 * keys or the wheel; setCurrentPage returns the view to the page's top and emits
 * currentPageChanged only when the page number differs.
 */
#include "print/ui/SheetPageView.h"

#include "print/SheetPainter.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvalis
{
namespace
{
constexpr int kMargin = 10; // grey around the page, pixels
constexpr int kShadow = 3;
// Qt reports wheel angles in eighths of a degree; one standard notch is 120.
constexpr int kWheelStep = 120; // one notch of a wheel
} // namespace

SheetPageView::SheetPageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    // Strong focus lets the view receive the page keys handled in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // The dark role fills the margin around the paper, which is drawn white over it.
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

void SheetPageView::setPainter(const SheetPainter *painter)
{
    m_painter = painter;
    m_paper = painter ? painter->paperSize() : QSizeF();
    m_pageCount = painter ? painter->pageCount() : 0;
    // Zeroing the page first makes setCurrentPage(1) count as a change, so the signal reaches
    // listeners even if page 1 was already shown; with no pages the page stays 0 and nothing is
    // emitted.
    m_page = 0;
    setCurrentPage(1);
    updateScrollBars();
    viewport()->update();
}

void SheetPageView::setCurrentPage(int page)
{
    // Clamped into 1..pageCount, e.g. 9 with 5 pages gives 5; 0 when there are no pages.
    page = m_pageCount > 0 ? std::clamp(page, 1, m_pageCount) : 0;
    // The scroll reset and the wheel reset happen even when the page is unchanged.
    verticalScrollBar()->setValue(0);
    m_wheel = 0;
    if (page == m_page)
        return;
    m_page = page;
    viewport()->update();
    emit currentPageChanged(m_page);
}

void SheetPageView::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    updateScrollBars();
    viewport()->update();
}

void SheetPageView::setZoomFactor(double factor)
{
    m_factor = factor;
    setZoomMode(ZoomMode::Custom);
}

double SheetPageView::zoomFactor() const
{
    // Divides out the screen's points-to-pixels ratio: at 96 logical dpi one point is 1.333
    // pixels, so a fitted scale of 2.0 pixels per point shows as 1.5.
    return pixelsPerPoint() / (logicalDpiX() / 72.0);
}

double SheetPageView::pixelsPerPoint() const
{
    const double real = logicalDpiX() / 72.0;
    if (m_mode == ZoomMode::Custom || m_paper.isEmpty())
        return m_factor * real;
    // From the room without scroll bars, less a bar where the fitted page
    // still needs one across, so that the fit does not change with the bars.
    const QSize room = maximumViewportSize();
    // Width of the scroll bar that the fitted page may still need across the other axis.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const double w = room.width() - 2 * kMargin, h = room.height() - 2 * kMargin;
    double s = 0;
    switch (m_mode) {
    case ZoomMode::FitWidth:
        s = w / m_paper.width();
        // E.g. room 800×600 less margins is 780×580; A4 at 595×842 points gives s ≈ 1.311, the
        // page is then about 1104 pixels high and needs a vertical bar, so with a 16-pixel bar s
        // becomes 764 / 595 ≈ 1.284.
        if (m_paper.height() * s > h)
            s = (w - bar) / m_paper.width();
        break;
    case ZoomMode::FitHeight:
        s = h / m_paper.height();
        if (m_paper.width() * s > w)
            s = (h - bar) / m_paper.height();
        break;
    default:
        // Fitting the whole page needs no bar on either axis.
        s = std::min(w / m_paper.width(), h / m_paper.height());
        break;
    }
    // The floor keeps a positive scale when the room is tiny or smaller than the margins.
    return std::max(s, 0.02);
}

QSize SheetPageView::pagePixels() const
{
    const double s = pixelsPerPoint();
    return QSize(int(std::lround(m_paper.width() * s)), int(std::lround(m_paper.height() * s)));
}

void SheetPageView::updateScrollBars()
{
    const QSize page = pagePixels();
    const QSize view = viewport()->size();
    // The range is how much the page plus both margins exceeds the viewport; zero when it fits,
    // which also disables scrolling on that axis.
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * kMargin - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, page.height() + 2 * kMargin - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
}

void SheetPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The fit scale depends on the viewport's size, so the ranges are recomputed on every resize.
    updateScrollBars();
}

void SheetPageView::scrollContentsBy(int, int)
{
    // Nothing is moved pixel by pixel; paintEvent places the page from the bar values, so the
    // whole view is redrawn.
    viewport()->update();
}

void SheetPageView::paintEvent(QPaintEvent *event)
{
    // Without pages only the dark background is shown.
    if (!m_painter || m_page < 1)
        return;
    QPainter painter(viewport());
    const QSize page = pagePixels();
    const QSize view = viewport()->size();
    // Centred while it fits, else placed by the scroll bars.
    const int x = page.width() + 2 * kMargin <= view.width() ? (view.width() - page.width()) / 2
                                                             : kMargin - horizontalScrollBar()->value();
    const int y = page.height() + 2 * kMargin <= view.height() ? (view.height() - page.height()) / 2
                                                               : kMargin - verticalScrollBar()->value();
    const QRect paper(QPoint(x, y), page);
    // The shadow is drawn first, offset down and right, and the white paper covers all of it but
    // its edges.
    painter.fillRect(paper.translated(kShadow, kShadow), palette().color(QPalette::Shadow));
    painter.fillRect(paper, Qt::white);
    // Clipping to the paper within the dirty area keeps the page's drawing out of the margin.
    painter.setClipRect(paper & event->rect());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    // After the translate and scale the painter works in points from the paper's corner, and
    // paintPage takes a 0-based page index.
    painter.translate(x, y);
    const double s = pixelsPerPoint();
    painter.scale(s, s);
    m_painter->paintPage(painter, m_page - 1);
}

void SheetPageView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Home:
        // setCurrentPage clamps, so Page Up on page 1 or Page Down on the last page stays put.
        setCurrentPage(1);
        break;
    case Qt::Key_End:
        setCurrentPage(m_pageCount);
        break;
    case Qt::Key_PageUp:
        setCurrentPage(m_page - 1);
        break;
    case Qt::Key_PageDown:
        setCurrentPage(m_page + 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void SheetPageView::turnPage(int page, bool toBottom)
{
    setCurrentPage(page);
    // Used when the wheel goes back a page, so reading continues from the previous page's bottom;
    // setCurrentPage has just scrolled to the top.
    if (toBottom)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void SheetPageView::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    QScrollBar *bar = verticalScrollBar();
    // The wheel only turns pages when pushed past the bar's end in its own direction and a page
    // exists there.
    const bool down = dy < 0 && bar->value() >= bar->maximum() && m_page < m_pageCount;
    const bool up = dy > 0 && bar->value() <= bar->minimum() && m_page > 1;
    // With any modifier (such as Ctrl) the wheel keeps its ordinary meaning and the gathered steps
    // are dropped.
    if ((!down && !up) || event->modifiers() != Qt::NoModifier) {
        m_wheel = 0;
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // At the page's edge the wheel turns the page, one per full notch (a
    // touchpad's small steps add up first).
    m_wheel += dy;
    event->accept();
    // E.g. a touchpad sending deltas of 30 turns the page on its fourth event; setCurrentPage then
    // clears the count.
    if (std::abs(m_wheel) < kWheelStep)
        return;
    turnPage(down ? m_page + 1 : m_page - 1, up);
}

} // namespace orvalis
