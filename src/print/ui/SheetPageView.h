#pragma once

#include <QAbstractScrollArea>
#include <QSizeF>

namespace orvalis
{

class SheetPainter;

// The preview's page view: shows one page of a SheetPainter at a time,
// drawn when it is shown, so opening and moving to any page cost one page
// whatever the page count, and nothing is kept per page. Zoom fits the
// page's width, its height or the whole page to the view, or is a factor
// (1.0 = the paper's real size on the screen).
//
// Keys: Page Up / Page Down the previous and next page, Home and End the
// first and last. The wheel scrolls the page and at its top or bottom edge
// turns to the previous or next page.
class SheetPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class ZoomMode { FitWidth, FitHeight, FitPage, Custom };

    explicit SheetPageView(QWidget *parent = nullptr);

    // The pages to show (kept by the caller, or nullptr for none); shows
    // page 1.
    void setPainter(const SheetPainter *painter);

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_page; } // 1-based; 0 without pages
    // Clamped to the pages there are; the view shows the page's top.
    void setCurrentPage(int page);

    ZoomMode zoomMode() const { return m_mode; }
    void setZoomMode(ZoomMode mode);
    // The factor shown: the custom one, or what the fit mode gives now.
    double zoomFactor() const;
    void setZoomFactor(double factor); // and ZoomMode::Custom

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double pixelsPerPoint() const;
    QSize pagePixels() const;
    void updateScrollBars();
    void turnPage(int page, bool toBottom);

    const SheetPainter *m_painter = nullptr;
    QSizeF m_paper; // points
    int m_pageCount = 0;
    int m_page = 0;
    ZoomMode m_mode = ZoomMode::FitWidth;
    double m_factor = 1.0;
    int m_wheel = 0; // wheel steps pushed against a page edge
};

} // namespace orvalis
