#pragma once

#include <QString>

namespace orvalis
{

// Sizes of the report window's grid, in the definition's length unit
// (1/20 point), and the rules that round what the user drags.

struct GridFontSize {
    int points = 9;
    int minRowHeight = 239;
};

// FontSizeFg 0 = 11 points, 2 = 8 points, any other value 9 points.
GridFontSize gridFontSizeFor(int fontSizeFg);

// A dragged column width in whole character units: w = width / unit - 1,
// then (int(max(w, 2) + 0.9) + 1) units, at least 3.
int roundColumnWidth(int width, double charUnit);

// A dragged row height rounded up to a whole multiple of the minimum.
int roundRowHeight(int height, int minRowHeight);

} // namespace orvalis
