#pragma once

#include <QImage>
#include <QRgb>
#include <QSizeF>
#include <QString>

namespace orvalis
{

class ClsDatAnz;
class GridTable;

// What a printed sheet is made from: the grid a window shows and the report
// definition whose print settings apply. The definition is written to only
// by the preview (paper and fit choices).
struct SheetSource {
    QString mode = QStringLiteral("LIST"); // "LIST", "CROSS" or "GRAPH"
    QString title;                         // the report title
    ClsDatAnz *def = nullptr;
    const GridTable *grid = nullptr;
    // Comma-separated names of the report data files the grid was read
    // from; empty when the rows came from the database.
    QString loadedFiles;
    // Mode "GRAPH": the chart as a picture and the size of its view.
    QImage chart;
    QSizeF chartSizeMm;
    // The background the window gives level-2 total rows (its tooltip colour).
    QRgb tooltipBack = qRgb(255, 255, 225);
};

} // namespace orvalis
