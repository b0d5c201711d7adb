#pragma once

#include <QFont>
#include <QString>

namespace orvalis
{

// The first family of the grid font that is installed: "ＭＳ ゴシック"
// where it exists, else the Japanese monospaced fonts of this platform.
QString gridFontFamily();

// The grid font for a FontSizeFg value.
QFont gridFont(int fontSizeFg);

// The character unit: the width of "Z" in the grid font at 9 points, in
// 1/20 point. Measured once.
double CharWidth();

} // namespace orvalis
