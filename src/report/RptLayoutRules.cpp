/*
 * Turns layout settings into grid sizes: a font flag into a font size pair, column widths into
 * whole character units, and row heights into multiples of the minimum height.
 */
#include "report/RptLayoutRules.h"

#include <algorithm>
#include <cmath>

namespace orvalis
{

GridFontSize gridFontSizeFor(int fontSizeFg)
{
    switch (fontSizeFg) {
    case 0:
        return {11, 250};
    case 2:
        return {8, 216};
    default:
        return {9, 239};
    }
}

int roundColumnWidth(int width, double charUnit)
{
    if (charUnit <= 0)
        return width;
    const double w = width / charUnit - 1.0;
    // There are at least 3 units. Width 20 with unit 10 gives w=1, raised to 2, so 3 units and 30.
    const int units = std::max(3, static_cast<int>(std::max(w, 2.0) + 0.9) + 1);
    return static_cast<int>(std::lround(units * charUnit));
}

int roundRowHeight(int height, int minRowHeight)
{
    if (minRowHeight <= 0 || height <= 0)
        return std::max(height, minRowHeight);
    // Rounds up: height 25 with minimum 12 gives 36.
    return (height + minRowHeight - 1) / minRowHeight * minRowHeight;
}

} // namespace orvalis
