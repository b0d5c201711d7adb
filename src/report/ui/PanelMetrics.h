#pragma once

#include <QWidget>
#include <QtMath>

namespace orvalis
{

// Panel lengths are given in 1/1440 inch; on screen they follow the screen's
// logical resolution.
inline int TwipsToPixels(const QWidget *widget, int twips)
{
    return qRound(twips * widget->logicalDpiY() / 1440.0);
}

} // namespace orvalis
