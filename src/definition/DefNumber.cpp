/*
 * Reads whole numbers from definition text: scanNumber measures a decimal number with optional
 * sign, point and exponent and works out its value, roundHalfEven rounds ties to the even
 * neighbour, and the two public readers bring the result into [min, max]. defLeadingWhole clamps
 * whatever number starts the text, with no number read as 0, while defStrictWhole wants the whole
 * text, blanks aside, to be one number in range.
 */
#include "DefNumber.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace orvalis
{
namespace
{
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// A number in the text from pos on: its length (0 when there is none) and its
// value (infinite beyond any whole number we keep).
struct Scanned {
    qsizetype length = 0;
    double value = 0;
};

Scanned scanNumber(const QString &text, qsizetype pos)
{
    const qsizetype start = pos;
    const qsizetype n = text.size();
    bool negative = false;
    if (pos < n && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-')))
        negative = text[pos++] == QLatin1Char('-');
    // Decimal magnitude: digits before the point after leading zeros, or minus
    // the zeros after the point before the first other digit.
    qsizetype digits = 0;
    qint64 magnitude = 0;
    // Example: "123.4" gives magnitude 3, "0.005" gives -2, and "000" leaves nonZero false.
    bool nonZero = false;
    while (pos < n && isDigit(text[pos])) {
        if (text[pos] != QLatin1Char('0'))
            nonZero = true;
        if (nonZero)
            ++magnitude;
        ++pos, ++digits;
    }
    if (pos < n && text[pos] == QLatin1Char('.')) {
        ++pos;
        while (pos < n && isDigit(text[pos])) {
            if (!nonZero && text[pos] == QLatin1Char('0'))
                --magnitude;
            else
                nonZero = true;
            ++pos, ++digits;
        }
    }
    // Nothing is consumed, not even a sign, when no digit follows: "+" or "." give length 0.
    if (digits == 0)
        return {};
    qint64 exponent = 0;
    if (pos < n && (text[pos] == QLatin1Char('e') || text[pos] == QLatin1Char('E'))) {
        qsizetype e = pos + 1;
        bool negativeExponent = false;
        if (e < n && (text[e] == QLatin1Char('+') || text[e] == QLatin1Char('-')))
            negativeExponent = text[e++] == QLatin1Char('-');
        // An exponent is taken only with at least one digit, so "12e" scans as 12 with the e left
        // over; the cap keeps long digit runs from overflowing.
        if (e < n && isDigit(text[e])) {
            while (e < n && isDigit(text[e])) {
                exponent = std::min<qint64>(exponent * 10 + text[e].unicode() - '0', 1'000'000'000);
                ++e;
            }
            if (negativeExponent)
                exponent = -exponent;
            pos = e;
        }
    }
    Scanned result{pos - start, 0};
    if (!nonZero)
        return result;
    magnitude += exponent;
    if (magnitude > 20) {
        result.value = negative ? -HUGE_VAL : HUGE_VAL;
    } else if (magnitude >= -5) {
        // Within double range now; the syntax is ASCII, so Latin-1 keeps it,
        // and QByteArray's conversion ignores the process locale.
        result.value = text.mid(start, result.length).toLatin1().toDouble();
    } // smaller values round to 0
    return result;
}

double roundHalfEven(double value)
{
    // Infinity minus its floor is NaN, which would fail both comparisons and land in the tie
    // branch.
    if (std::isinf(value))
        return value;
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1;
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

qint64 clamped(double value, qint64 min, qint64 max)
{
    // Comparing as doubles before the cast keeps infinite and out-of-range values away from the
    // integer conversion.
    if (value <= double(min))
        return min;
    if (value >= double(max))
        return max;
    return qint64(value);
}
} // namespace

qint64 defLeadingWhole(const QString &text, qint64 min, qint64 max)
{
    qsizetype pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    const Scanned number = scanNumber(text, pos);
    // Text after the number is ignored: "2.5 px" gives 2.
    return clamped(roundHalfEven(number.value), min, max);
}

std::optional<qint64> defStrictWhole(const QString &text, qint64 min, qint64 max)
{
    qsizetype pos = 0;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    const Scanned number = scanNumber(text, pos);
    if (number.length == 0)
        return std::nullopt;
    for (qsizetype i = pos + number.length; i < text.size(); ++i) {
        if (!isBlank(text[i]))
            return std::nullopt;
    }
    // Out of range after rounding is refused, not clamped, so "1e25" gives nullopt.
    const double value = roundHalfEven(number.value);
    if (value < double(min) || value > double(max))
        return std::nullopt;
    return qint64(value);
}

} // namespace orvalis
