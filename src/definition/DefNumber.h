#pragma once

#include <QString>

#include <optional>

namespace orvalis
{

// Number rules of definition files.

// The leading number of a text (blanks skipped, then an optional sign, digits
// with an optional fraction and exponent), rounded to a whole number with a
// half going to the even neighbour and kept within min to max. A text without
// a leading number reads as 0.
qint64 defLeadingWhole(const QString &text, qint64 min, qint64 max);

// The whole text (blanks around it allowed) must be a number; rounded as
// above. Empty when it is not a number or the rounded value lies outside
// min to max.
std::optional<qint64> defStrictWhole(const QString &text, qint64 min, qint64 max);

} // namespace orvalis
