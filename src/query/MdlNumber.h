#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace orvalis
{

// An exact decimal number written as digit strings, so that typed values are
// rounded the way they were written and not through binary floating point.
struct Decimal {
    bool negative = false;
    QString intDigits;  // no leading zeros; empty for 0
    QString fracDigits; // no trailing zeros

    bool isZero() const { return intDigits.isEmpty() && fracDigits.isEmpty(); }
    // Plain decimal text without grouping: "-1234.5", "0".
    QString toPlainText() const;
};

// Reads a number in the system's number syntax: blanks around, a sign in front
// or behind, a yen sign, grouping commas, a decimal point, an exponent, and the
// full-width forms of digits and signs. Nothing when the text is not a number.
std::optional<Decimal> ParseNumberText(const QString &text);

// The number's digits: 15 significant digits where they stand for the
// number (their difference to it is the noise of arithmetic, at most two
// units of its last bit: 0.1 + 0.2 gives 0.3), else the shortest digits that
// read back as the same number (1234567890123456, 12345678901234.56).
Decimal DecimalFromDouble(double value);
// True when 15 significant digits stand for the value as above.
bool FifteenDigitsSuffice(double value);

// The significant digits DecimalFromDouble chooses for a finite non-zero
// number, as ASCII digits without trailing zeros, and where the decimal
// point stands: |value| = 0.digits x 10^point (point may be below 0 or
// beyond count). For the writers that place digits by hand, without text.
struct ShownDigits {
    bool negative = false;
    int count = 0;
    int point = 0;
    char digits[24];
};
ShownDigits shownDigits(double value);
double DecimalToDouble(const Decimal &value);

// Rounded to the given number of decimal places, halves away from zero
// (halfEven: halves to the even neighbour).
Decimal RoundDecimal(const Decimal &value, int places, bool halfEven = false);

// A number or numeric text as a decimal; nothing for anything else.
std::optional<Decimal> DecimalFromVariant(const QVariant &value);

// Fixed-point number with four decimal places (value x 10000).
struct Currency {
    qint64 scaled = 0;
    // Plain decimal text without trailing zeros: "1234.5679", "0".
    QString toString() const;
    double toDouble() const { return double(scaled) / 10000.0; }
};

// Text read as a fixed-point number rounded to four places (halves to even).
// Text that is not a number gives 0. A number beyond the fixed-point range
// also gives 0 and sets *overflow when given.
Currency ValCur(const QString &text, bool *overflow = nullptr);

} // namespace orvalis
