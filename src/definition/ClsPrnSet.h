#pragma once

#include <QString>

namespace orvalis
{

// Print settings of one kind of output (row list, graph or cross table).
// A new record holds the defaults of a definition file without them.
struct ClsPrnSet {
    QString MarginTop = QStringLiteral("25mm"); // lengths with unit
    QString MarginLeft = QStringLiteral("20mm");
    QString MarginBottom = QStringLiteral("20mm");
    QString MarginRight = QStringLiteral("20mm");
    qint32 PaperSize = 0;                  // 8 A3, 9 A4, 11 A5, 12 B4, 13 B5; 0 none chosen
    qint16 Orientation = 1;                // 0 portrait, 1 landscape
    QString PageFit = QStringLiteral("1"); // "1" shrink to fit the paper

    bool operator==(const ClsPrnSet &) const = default;
};

} // namespace orvalis
