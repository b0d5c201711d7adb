/*
 * Reads, converts and rounds numbers as decimal digit strings rather than binary doubles. Text and
 * text variants become a Decimal through ParseNumberText, which first narrows full-width
 * characters and then reads parentheses, signs, the yen sign, grouping commas and an exponent.
 * Doubles choose between 15 digits and the shortest round-trip digits with the same test in
 * FifteenDigitsSuffice and shownDigits. RoundDecimal rounds by carrying through the digit string.
 * ValCur rounds a parsed Decimal half-even to four places and checks the fixed-point range on the
 * digit text before it builds the Currency.
 */
#include "query/MdlNumber.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace orvalis
{
namespace
{

// Full-width digits, comma, period, plus, minus, yen signs, the ideographic space and full-width E
// map to their ASCII forms; any other character is returned unchanged.
QChar narrowChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0xFF10 && u <= 0xFF19)
        return QChar(char16_t(u'0' + (u - 0xFF10)));
    switch (u) {
    case 0xFF0C:
        return QLatin1Char(',');
    case 0xFF0E:
        return QLatin1Char('.');
    case 0xFF0B:
        return QLatin1Char('+');
    case 0xFF0D:
    case 0x2212:
        return QLatin1Char('-');
    case 0xFFE5:
    case 0x00A5:
        return QLatin1Char('\\');
    case 0x3000:
        return QLatin1Char(' ');
    case 0xFF25:
    case 0xFF45:
        return QLatin1Char('E');
    default:
        return c;
    }
}

// Restores the Decimal invariants after digits were moved or added: no leading integer zeros, no
// trailing fraction zeros, and a zero is never negative.
void normalise(Decimal &d)
{
    qsizetype lead = 0;
    while (lead < d.intDigits.size() && d.intDigits.at(lead) == QLatin1Char('0'))
        ++lead;
    d.intDigits.remove(0, lead);
    qsizetype end = d.fracDigits.size();
    while (end > 0 && d.fracDigits.at(end - 1) == QLatin1Char('0'))
        --end;
    d.fracDigits.truncate(end);
    if (d.isZero())
        d.negative = false;
}

// Adds one unit in the last place of a digit string; returns the carry.
bool incrementDigits(QString &digits)
{
    // From the last digit, a 9 becomes 0 and the carry moves left, while any other digit rises by
    // one and stops. "999" becomes "000" and returns true; callers then prepend "1".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(char16_t(digits.at(i).unicode() + 1));
            return false;
        }
    }
    return true;
}

// Exponent digits beyond this make the text not a number. This bounds the zeros the exponent shift
// below pads in, and it keeps the exponent within int.
const int kMaxExponent = 400;

} // namespace

QString Decimal::toPlainText() const
{
    // A value below one gets a leading "0": intDigits "" and fracDigits "5" give "0.5".
    if (isZero())
        return QStringLiteral("0");
    QString text = negative ? QStringLiteral("-") : QString();
    text += intDigits.isEmpty() ? QStringLiteral("0") : intDigits;
    if (!fracDigits.isEmpty())
        text += QLatin1Char('.') + fracDigits;
    return text;
}

std::optional<Decimal> ParseNumberText(const QString &input)
{
    QString text;
    text.reserve(input.size());
    for (const QChar c : input)
        text += narrowChar(c);
    // Narrowing runs before trimming, so an ideographic space around the number is trimmed as a
    // blank.
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    bool negative = false;
    bool signSeen = false;
    bool yenSeen = false;
    bool parens = false;
    // Parentheses mean negative. A sign inside them as well makes the text not a number; that
    // check comes after the signs are read.
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'))) {
        parens = true;
        text = text.mid(1, text.size() - 2).trimmed();
    }
    // Leading sign and currency sign, in either order.
    for (int round = 0; round < 2 && !text.isEmpty(); ++round) {
        // Two rounds accept "-\100" as well as "\-100". Each kind is taken at most once, so in
        // "--5" the second "-" is left to fail the digit scan.
        const QChar c = text.at(0);
        if (!signSeen && (c == QLatin1Char('+') || c == QLatin1Char('-'))) {
            signSeen = true;
            negative = c == QLatin1Char('-');
            text = text.mid(1).trimmed();
        } else if (!yenSeen && c == QLatin1Char('\\')) {
            yenSeen = true;
            text = text.mid(1).trimmed();
        }
    }
    // A trailing sign counts only when no sign led, so "100-" is -100.
    if (!signSeen && !text.isEmpty() &&
        (text.endsWith(QLatin1Char('-')) || text.endsWith(QLatin1Char('+')))) {
        negative = text.endsWith(QLatin1Char('-'));
        signSeen = true;
        text.chop(1);
        text = text.trimmed();
    }
    if (parens) {
        if (signSeen)
            return std::nullopt;
        negative = true;
    }

    Decimal d;
    d.negative = negative;
    qsizetype i = 0;
    bool anyDigit = false;
    // Commas may follow any integer digit, so "1,2,3" reads as 123. isDigit also accepts digits of
    // other scripts, which the check below refuses.
    while (i < text.size() && (text.at(i).isDigit() || text.at(i) == QLatin1Char(','))) {
        if (text.at(i) != QLatin1Char(',')) {
            if (text.at(i).unicode() > 0x7F)
                return std::nullopt;
            d.intDigits += text.at(i);
            anyDigit = true;
        } else if (!anyDigit) {
            return std::nullopt; // a number does not start with a comma
        }
        ++i;
    }
    // Only ASCII digits may follow the point. "5." and ".5" are both numbers, because one digit on
    // either side is enough.
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && text.at(i).unicode() >= u'0' && text.at(i).unicode() <= u'9') {
            d.fracDigits += text.at(i);
            anyDigit = true;
            ++i;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    // E or D, in either case, starts the exponent. It needs at least one digit after an optional
    // sign.
    if (i < text.size() && (text.at(i) == QLatin1Char('E') || text.at(i) == QLatin1Char('e') ||
                            text.at(i) == QLatin1Char('D') || text.at(i) == QLatin1Char('d'))) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
            expNegative = text.at(i) == QLatin1Char('-');
            ++i;
        }
        int exponent = 0;
        bool expDigit = false;
        while (i < text.size() && text.at(i).unicode() >= u'0' && text.at(i).unicode() <= u'9') {
            exponent = exponent * 10 + (text.at(i).unicode() - u'0');
            if (exponent > kMaxExponent)
                return std::nullopt;
            expDigit = true;
            ++i;
        }
        if (!expDigit)
            return std::nullopt;
        // A negative exponent moves integer digits into the fraction, padding zeros in front:
        // "12e-3" pads "12" to "012", which gives 0.012.
        if (expNegative) {
            QString all = d.intDigits;
            while (all.size() < exponent)
                all.prepend(QLatin1Char('0'));
            d.fracDigits = all.right(exponent) + d.fracDigits;
            d.intDigits = all.left(all.size() - exponent);
        } else {
            QString frac = d.fracDigits;
            while (frac.size() < exponent)
                frac += QLatin1Char('0');
            d.intDigits += frac.left(exponent);
            d.fracDigits = frac.mid(exponent);
        }
    }
    // Any character left over, such as a letter or a second point, means the text is not a number.
    if (i != text.size())
        return std::nullopt;
    normalise(d);
    return d;
}

// Writes the value with 15 significant digits (precision 14 in scientific form), reads them back
// and accepts when the result lies within two units of the last bit. For 0.1 + 0.2 the digits read
// back as 0.3, one unit away, so the answer is true. Infinite, NaN and zero count as sufficient.
bool FifteenDigitsSuffice(double value)
{
    if (!std::isfinite(value) || value == 0)
        return true;
    // Correctly rounded both ways, as printf("%.14e") and strtod are, but
    // without the locale machinery: this runs for every number shown.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14);
    double back = 0;
    std::from_chars(text, written.ptr, back);
    const double ulp = std::nextafter(std::fabs(value), HUGE_VAL) - std::fabs(value);
    return std::fabs(back - value) <= 2 * ulp;
}

// Applies the FifteenDigitsSuffice test in place, then splits the scientific text into its sign,
// mantissa digits and exponent.
ShownDigits shownDigits(double value)
{
    // One conversion in the common case: 15 digits, kept when they read back
    // within two units of the last bit (FifteenDigitsSuffice), else the
    // shortest digits that read back as the number.
    char sci[48];
    auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    double back = 0;
    std::from_chars(sci, res.ptr, back);
    const double ulp = std::nextafter(std::fabs(value), HUGE_VAL) - std::fabs(value);
    if (!(std::fabs(back - value) <= 2 * ulp))
        res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    ShownDigits r;
    const char *p = sci;
    if (*p == '-') {
        r.negative = true;
        ++p;
    }
    // Scientific form puts one digit before the point.
    r.digits[r.count++] = *p++;
    if (*p == '.')
        ++p;
    // At most 24 digits are stored; the next loop skips any further digits up to the exponent.
    while (p < res.ptr && *p != 'e' && r.count < int(sizeof r.digits))
        r.digits[r.count++] = *p++;
    while (p < res.ptr && *p != 'e')
        ++p;
    int exponent = 0;
    // Skips the "e" and a "+", because std::from_chars does not accept a leading plus sign.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
    while (r.count > 1 && r.digits[r.count - 1] == '0')
        --r.count;
    // d.ddd x 10^e equals 0.dddd x 10^(e+1): for 1234.5 the text "1.2345e+03" gives digits "12345"
    // and point 4.
    r.point = exponent + 1;
    return r;
}

Decimal DecimalFromDouble(double value)
{
    // Infinite and NaN values become zero.
    if (!std::isfinite(value))
        return Decimal();
    const std::optional<Decimal> d = ParseNumberText(
        QString::number(value, 'g', FifteenDigitsSuffice(value) ? 15 : QLocale::FloatingPointShortest));
    return d ? *d : Decimal();
}

double DecimalToDouble(const Decimal &value)
{
    return value.toPlainText().toDouble();
}

Decimal RoundDecimal(const Decimal &value, int places, bool halfEven)
{
    // Negative places count as 0. A value with no more fraction digits than places is returned as
    // it is.
    if (places < 0)
        places = 0;
    if (value.fracDigits.size() <= places)
        return value;
    Decimal r = value;
    const QString dropped = r.fracDigits.mid(places);
    r.fracDigits.truncate(places);
    // Rounding works on the magnitude, so "up" is away from zero for negative values too. A first
    // dropped digit above 5 rounds up. A 5 followed by any non-zero digit also rounds up.
    bool up = dropped.at(0) > QLatin1Char('5');
    if (dropped.at(0) == QLatin1Char('5')) {
        bool beyond = false;
        for (qsizetype i = 1; i < dropped.size(); ++i)
            beyond = beyond || dropped.at(i) != QLatin1Char('0');
        if (beyond || !halfEven) {
            up = true;
        } else {
            const QString kept = r.intDigits + r.fracDigits;
            const int last = kept.isEmpty() ? 0 : kept.back().unicode() - u'0';
            up = last % 2 == 1;
        }
    }
    if (up) {
        // The increment runs on integer and fraction digits together. A carry out prepends "1" and
        // widens the integer part: 9.96 to one place turns "99" into "100", which is int "10" and
        // fraction "0".
        QString all = r.intDigits + r.fracDigits;
        const qsizetype intLen = r.intDigits.size();
        if (incrementDigits(all))
            all.prepend(QLatin1Char('1'));
        const qsizetype newIntLen = intLen + (all.size() - (r.intDigits.size() + r.fracDigits.size()));
        r.intDigits = all.left(newIntLen);
        r.fracDigits = all.mid(newIntLen);
    }
    // Removes the trailing zeros a carry leaves, such as the "0" in the 9.96 example.
    normalise(r);
    return r;
}

std::optional<Decimal> DecimalFromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar: {
        Decimal d;
        const qint64 v = value.toLongLong();
        d.negative = v < 0;
        // The magnitude comes from the text with the minus removed, so the smallest qint64 is
        // never negated.
        d.intDigits = QString::number(v).remove(QLatin1Char('-'));
        normalise(d);
        return d;
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        Decimal d;
        d.intDigits = QString::number(value.toULongLong());
        normalise(d);
        return d;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(value.toDouble()))
            return std::nullopt;
        return DecimalFromDouble(value.toDouble());
    case QMetaType::Bool: {
        Decimal d;
        // True becomes -1, matching ValueText's "-1" for true; false is zero.
        d.negative = value.toBool();
        d.intDigits = value.toBool() ? QStringLiteral("1") : QString();
        return d;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return ParseNumberText(value.toString());
    default:
        return std::nullopt;
    }
}

// Integer part is magnitude / 10000; the fraction is the remainder as four zero-padded digits
// without trailing zeros. scaled 12345000 gives "1234.5".
QString Currency::toString() const
{
    const bool negative = scaled < 0;
    // The magnitude of the smallest value does not fit a signed number.
    const quint64 magnitude = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 10000);
    QString frac = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty())
        text += QLatin1Char('.') + frac;
    return text;
}

Currency ValCur(const QString &text, bool *overflow)
{
    if (overflow)
        *overflow = false;
    const std::optional<Decimal> parsed = ParseNumberText(text);
    if (!parsed)
        return Currency();
    // Half-even rounding then zero padding make the digits the scaled integer as text: "1.23456"
    // rounds to 1.2346, which gives "12346".
    const Decimal d = RoundDecimal(*parsed, 4, true);
    QString frac = d.fracDigits;
    while (frac.size() < 4)
        frac += QLatin1Char('0');
    const QString digits = d.intDigits + frac;
    // 922337203685477.5807 is the largest fixed-point value.
    const QString limit =
        d.negative ? QStringLiteral("9223372036854775808") : QStringLiteral("9223372036854775807");
    // With leading zeros stripped, lengths compare first. Same-length digit strings compare as
    // text in numeric order, so anything beyond the limit overflows.
    qsizetype lead = 0;
    while (lead < digits.size() && digits.at(lead) == QLatin1Char('0'))
        ++lead;
    const QString trimmed = digits.mid(lead);
    if (trimmed.size() > limit.size() || (trimmed.size() == limit.size() && trimmed > limit)) {
        if (overflow)
            *overflow = true;
        return Currency();
    }
    Currency c;
    // Zero leaves no digits, hence the empty case. The negation runs in unsigned arithmetic, so
    // the most negative value fits.
    const quint64 magnitude = trimmed.isEmpty() ? 0 : trimmed.toULongLong();
    c.scaled = d.negative ? qint64(quint64(0) - magnitude) : qint64(magnitude);
    return c;
}

} // namespace orvalis
