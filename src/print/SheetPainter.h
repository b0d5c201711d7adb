#pragma once

#include "print/SheetLayout.h"
#include "report/WriteProgress.h"

#include <QDate>
#include <QFont>
#include <QPageLayout>
#include <QRectF>

#include <climits>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace orvalis
{

// The painter back end of the sheet layout: the preview, the printer and
// PDF files all draw the pages through it, so what the preview shows is
// what prints. Works in points on pages without device margins; the sheet's
// own margins, header and scaling are applied here.
//
// Pages run down the row blocks first; when the sheet is not shrunk to the
// paper width and is wider than the paper, the columns that do not fit go
// to further pages, as a workbook prints them. Mode "GRAPH" adds one page
// for the chart.
class SheetTextCache;

class SheetPainter
{
public:
    explicit SheetPainter(const SheetLayout &layout);

    // The paper of the layout, landscape or portrait, without margins.
    QPageLayout pageLayout() const;
    // Its size in points, as paintPage draws on it.
    QSizeF paperSize() const { return m_paper; }
    int pageCount() const;
    int sheetPageCount() const { return m_bands * m_layout.blockCount(); }
    double scale() const { return m_scale; }
    // Width of a sheet column in points, as the workbook shows it.
    static double columnWidthPt(int widthChars);
    // The font of the cells and header texts, pixelSize in points.
    static QFont sheetFont(int pixelSize, bool bold = false);

    // Draws page (0-based) on a painter whose units are points from the
    // paper's top left corner.
    void paintPage(QPainter &painter, int page) const;
    // Draws every page on the device (newPage between them), or the pages
    // first to last (1-based, clamped to the pages there are) when given.
    // The device's page layout is set first. progress (optional) counts the
    // pages and stops the drawing when cancelled (false, with its reason).
    bool paintAll(QPagedPaintDevice &device, QString *error = nullptr, WriteProgress *progress = nullptr,
                  int first = 1, int last = INT_MAX) const;

    void setDate(const QDate &date) { m_date = date; }

private:
    void paintHeader(QPainter &painter, int page, bool chart) const;
    // texts: the layouts kept across the pages of a run; none for one page
    // drawn directly.
    void paintPage(QPainter &painter, SheetTextCache *texts, int page) const;
    void paintBlock(QPainter &painter, SheetTextCache *texts, int block, int band) const;
    void paintChart(QPainter &painter) const;

    const SheetLayout &m_layout;
    QSizeF m_paper; // points
    QRectF m_body;  // points
    double m_scale = 1;
    int m_bands = 1;
    std::vector<int> m_bandStart; // first sheet column of each band, plus the end
    std::vector<double> m_colX;   // left edge of each column within its band, points
    QDate m_date = QDate::currentDate();
};

} // namespace orvalis
