// The pattern engine behind FormatValue: a format text is read once into
// number sections, date parts or text rules, then applied per value.
#include "query/CompiledFormat.h"

#include "query/MdlDate.h"
#include "query/MdlFormat.h"
#include "query/MdlNumber.h"
#include "query/MdlText.h"

#include <QList>
#include <QVarLengthArray>

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace orvalis
{
namespace
{

// The yen sign that a backslash becomes in number patterns.
const QChar kYen(0x00A5);

// Which parser a format's sections go through, as decided by kindOf.
enum class PatternKind : uint8_t { Number, Date, Text };
// Forms handled before any pattern work: Plain for an empty format, Day for the two day formats,
// Bytes for formats starting with "@", and Pattern for everything else.
enum class Special : uint8_t { Plain, Day, Bytes, Pattern };

// Splits at ";" outside quoted text and "\" escapes.
QStringList splitSections(const QString &format)
{
    // Quoted text is copied with its quotes, so each section still carries them for its own
    // parser; an unclosed quote runs to the end. Example: `#,##0;"a;b"` gives the sections `#,##0`
    // and `"a;b"`.
    QStringList sections;
    QString current;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? format.size() - 1 : end;
            current += format.mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('\\') && i + 1 < format.size()) {
            current += format.mid(i, 2);
            ++i;
        } else if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last section is always appended, so even an empty format yields one (empty) section and
    // sections.at(0) always exists.
    sections.append(current);
    return sections;
}

// The first unquoted, unescaped "#" or "0" makes the format a number pattern at once. Otherwise
// any date letter makes it a date pattern, which wins over text symbols, and a format with neither
// is still read as a number pattern. Examples: "yyyy/mm/dd" is Date, "@@@" is Text, "0000" is
// Number.
PatternKind kindOf(const QString &format)
{
    bool date = false;
    bool text = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(QLatin1Char('"'), i + 1);
            // An unclosed quote skips the rest of the format.
            i = end < 0 ? format.size() : end;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            // The escaped character is skipped, so "\0" never counts as a digit placeholder.
            ++i;
            continue;
        }
        if (c == QLatin1Char('#') || c == QLatin1Char('0'))
            return PatternKind::Number;
        // Lower-cased first, so "YYYY" and "yyyy" both count as date letters.
        if (QStringLiteral("ymdhnsagewq").contains(c.toLower()))
            date = true;
        if (QStringLiteral("@&<>!").contains(c))
            text = true;
    }
    if (date)
        return PatternKind::Date;
    if (text)
        return PatternKind::Text;
    return PatternKind::Number;
}

// ---- numbers --------------------------------------------------------------

struct NumToken {
    // Digit tokens hold no text; only Literal uses the text field.
    enum Type : uint8_t { IntDigit, FracDigit, Point, Comma, Literal } type;
    QString text; // literal text
};

// The compiled form of one number section. requiredInt is how many integer digits always show,
// requiredFrac is how many fraction digits always show, and literalSize only sizes the output
// buffer.
struct NumPattern {
    std::vector<NumToken> tokens;
    bool grouping = false;
    int scale = 0; // each trailing comma divides by 1000
    bool percent = false;
    int intPlaceholders = 0;
    int requiredInt = 0;
    int fracPlaceholders = 0;
    int requiredFrac = 0;
    qsizetype literalSize = 0;
};

// A first pass tokenises the section, with placeholders kept parallel to tokens (the placeholder
// character for digit tokens, null for all others). A second pass decides what each comma means
// and counts the placeholders.
NumPattern parseNumberPattern(const QString &section)
{
    NumPattern p;
    std::vector<QChar> placeholders; // '#' or '0' per digit token
    bool afterPoint = false;
    auto literal = [&](const QString &text) {
        p.tokens.push_back({NumToken::Literal, text});
        placeholders.push_back(QChar());
        p.literalSize += text.size();
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            // With no closing quote, stop is the section's end, so the literal takes the rest and
            // the loop ends.
            literal(section.mid(i + 1, stop - i - 1));
            i = stop;
        } else if (c == QLatin1Char('\\')) {
            // A backslash in front of the number is the yen sign, as Japanese
            // users read it; otherwise it shows the next character as is.
            const QChar next = i + 1 < section.size() ? section.at(i + 1) : QChar();
            // Example: `\#,##0` on 1234 gives "¥1,234", because the backslash in front of "#"
            // becomes the yen sign and the "#" is still read as a placeholder.
            if (next.isNull() || next == QLatin1Char('#') || next == QLatin1Char('0')) {
                literal(QString(kYen));
            } else {
                literal(next == QLatin1Char('\\') ? QString(kYen) : QString(next));
                ++i;
            }
        } else if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            p.tokens.push_back({afterPoint ? NumToken::FracDigit : NumToken::IntDigit, QString()});
            placeholders.push_back(c);
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            p.tokens.push_back({NumToken::Point, QString()});
            placeholders.push_back(QChar());
        } else if (c == QLatin1Char(',') && !afterPoint) {
            p.tokens.push_back({NumToken::Comma, QString()});
            placeholders.push_back(QChar());
        } else if (c == QLatin1Char('%')) {
            p.percent = true;
            literal(QStringLiteral("%"));
        } else {
            literal(QString(c));
        }
    }
    // Commas between integer placeholders group; commas after the last one scale.
    int lastInt = -1;
    // lastInt is the token index of the last integer placeholder; it splits grouping commas from
    // scaling ones.
    for (int i = 0; i < int(p.tokens.size()); ++i) {
        if (p.tokens[size_t(i)].type == NumToken::IntDigit)
            lastInt = i;
    }
    bool seenInt = false;
    int firstZero = -1;
    // A comma before any integer placeholder is neither grouping nor scale and prints nothing.
    // Example: "#,##0," groups with its first comma and divides by 1000 with its trailing one.
    for (int i = 0; i < int(p.tokens.size()); ++i) {
        const NumToken &t = p.tokens[size_t(i)];
        const QChar placeholder = placeholders[size_t(i)];
        if (t.type == NumToken::IntDigit) {
            // firstZero is the placeholder position of the leftmost "0"; from there rightwards
            // every integer digit is forced.
            if (placeholder == QLatin1Char('0') && firstZero < 0)
                firstZero = p.intPlaceholders;
            ++p.intPlaceholders;
            seenInt = true;
        } else if (t.type == NumToken::Comma && seenInt) {
            if (i < lastInt)
                p.grouping = true;
            else
                ++p.scale;
        } else if (t.type == NumToken::FracDigit) {
            ++p.fracPlaceholders;
            // requiredFrac ends at the last "0", so "0.0#" forces one decimal and "0.#0" forces
            // two.
            if (placeholder == QLatin1Char('0'))
                p.requiredFrac = p.fracPlaceholders;
        }
    }
    // Example: "#,##0" has 4 placeholders with its first "0" at position 3, giving 1 required
    // digit; "000" gives 3.
    p.requiredInt = firstZero < 0 ? 0 : p.intPlaceholders - firstZero;
    return p;
}

// A decimal number as ASCII digits kept on the stack: no leading zeros in
// the integer part (empty for 0), no trailing zeros in the fraction.
using DigitRun = QVarLengthArray<char, 48>;
// The sign is kept apart from the digits, so rounding and shifting work on magnitudes only.
struct Digits {
    bool negative = false;
    DigitRun whole, frac;
    // Holds only for normalised digits; a whole part of "0" would not count as zero.
    bool isZero() const { return whole.isEmpty() && frac.isEmpty(); }
    // Also clears the sign of a zero, so no "-0" can come out later.
    void normalise()
    {
        qsizetype lead = 0;
        while (lead < whole.size() && whole[lead] == '0')
            ++lead;
        if (lead > 0)
            whole.erase(whole.begin(), whole.begin() + lead);
        while (!frac.isEmpty() && frac.back() == '0')
            frac.removeLast();
        if (isZero())
            negative = false;
    }
};

// The Decimal's digits are copied as they are; unlike the double overload, this one does not call
// normalise.
Digits digitsOf(const Decimal &d)
{
    Digits r;
    r.negative = d.negative;
    for (const QChar c : d.intDigits)
        r.whole.append(char(c.unicode()));
    for (const QChar c : d.fracDigits)
        r.frac.append(char(c.unicode()));
    return r;
}

// The digits DecimalFromDouble gives, without going through text.
Digits digitsOf(double value)
{
    Digits r;
    // Both 0.0 and -0.0 give the empty, positive zero.
    if (value == 0)
        return r;
    // Whole numbers of up to 15 digits (amounts, counts) are their digits.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        char text[24];
        const auto res = std::to_chars(text, text + sizeof text, qint64(value));
        r.negative = value < 0;
        r.whole.append(text + (r.negative ? 1 : 0), res.ptr - text - (r.negative ? 1 : 0));
        return r;
    }
    // shownDigits gives a digit run and the position of the point relative to it. For example,
    // digits "125" with point -1 become 0.0125, with point 5 become 12500, and with point 1 become
    // 1.25.
    const ShownDigits shown = shownDigits(value);
    r.negative = shown.negative;
    const char *digits = shown.digits;
    const int count = shown.count;
    const int point = shown.point; // digits before the decimal point
    if (point <= 0) {
        for (int i = 0; i < -point; ++i)
            r.frac.append('0');
        r.frac.append(digits, count);
    } else if (point >= count) {
        r.whole.append(digits, count);
        for (int i = count; i < point; ++i)
            r.whole.append('0');
    } else {
        r.whole.append(digits, point);
        r.frac.append(digits + point, count - point);
    }
    // Trims any zeros that the shown digits brought at either end.
    r.normalise();
    return r;
}

// Multiplies by 10^places (places may be negative).
void shiftDigits(Digits &d, int places)
{
    // All digits are joined and the point is moved. Example: 12.5 shifted by -3 makes point -1, so
    // one "0" is inserted and the result is 0.0125; shifted by 2, a "0" is appended and the result
    // is 1250.
    DigitRun all = d.whole;
    all.append(d.frac.constData(), d.frac.size());
    qsizetype point = d.whole.size() + places;
    if (point < 0) {
        all.insert(all.begin(), -point, '0');
        point = 0;
    }
    while (point > all.size())
        all.append('0');
    d.whole.clear();
    d.whole.append(all.constData(), point);
    d.frac.clear();
    d.frac.append(all.constData() + point, all.size() - point);
    d.normalise();
}

// Rounded to places decimals, halves away from zero (RoundDecimal).
void roundDigits(Digits &d, int places)
{
    // Negative place counts are treated as zero.
    if (places < 0)
        places = 0;
    // Already short enough: nothing is cut, and no rounding is needed.
    if (d.frac.size() <= places)
        return;
    // Only the first dropped digit decides. With the sign held apart, a half rounds away from zero
    // for negatives too.
    const bool up = d.frac[places] >= '5';
    d.frac.resize(places);
    if (up) {
        qsizetype i = d.frac.size() - 1;
        bool carry = true;
        // The carry runs through the fraction, then the whole part. Example: 9.96 to one place
        // gives "9" then "0" in the fraction, then "0" in the whole, and a new leading "1", which
        // is 10.
        for (; i >= 0 && carry; --i) {
            if (d.frac[i] == '9') {
                d.frac[i] = '0';
            } else {
                ++d.frac[i];
                carry = false;
            }
        }
        for (i = d.whole.size() - 1; i >= 0 && carry; --i) {
            if (d.whole[i] == '9') {
                d.whole[i] = '0';
            } else {
                ++d.whole[i];
                carry = false;
            }
        }
        // All digits were 9, or the whole part was empty (0.5 to 0 places), so a leading 1 is
        // added.
        if (carry)
            d.whole.insert(d.whole.begin(), '1');
    }
    d.normalise();
}

// Works on the magnitude in this order: percent, then scale, then rounding to the fraction
// placeholders, then integer padding and grouping, then fraction padding, then a walk over the
// tokens. withSign is false for the negative and zero sections, so their own literals carry any
// sign.
QString formatNumberSection(const Digits &value, const NumPattern &p, bool withSign)
{
    Digits d = value;
    d.negative = false;
    if (p.percent)
        shiftDigits(d, 2);
    if (p.scale > 0)
        shiftDigits(d, -3 * p.scale);
    roundDigits(d, p.fracPlaceholders);

    DigitRun intDigits;
    // Left-pads to the required integer digits, e.g. "000" on 7 gives "007".
    for (qsizetype i = d.whole.size(); i < p.requiredInt; ++i)
        intDigits.append('0');
    intDigits.append(d.whole.constData(), d.whole.size());
    if (p.grouping) {
        // Commas are put in every three digits from the right, e.g. "1234567" gets them at 4 and
        // then 1, giving "1,234,567".
        for (qsizetype at = intDigits.size() - 3; at > 0; at -= 3)
            intDigits.insert(intDigits.begin() + at, ',');
    }
    // Taken after rounding, so -0.004 under "0.00" shows "0.00" rather than "-0.00".
    const bool zero = d.isZero(); // before the fraction is padded
    DigitRun &frac = d.frac;
    while (frac.size() < p.requiredFrac)
        frac.append('0');

    QString out;
    out.reserve(intDigits.size() + frac.size() + p.literalSize + 2);
    auto put = [&out](const char *s, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i)
            out += QLatin1Char(s[i]);
    };
    int intIndex = 0;
    int fracIndex = 0;
    for (const NumToken &t : p.tokens) {
        switch (t.type) {
        case NumToken::IntDigit: {
            // With grouping, the whole grouped run goes at the first placeholder and the other
            // placeholders print nothing.
            if (p.grouping) {
                if (intIndex == 0)
                    put(intDigits.constData(), intDigits.size());
            } else {
                // Digit of this placeholder counted from the right; the first
                // placeholder also takes every digit the pattern has no room for.
                const qsizetype fromRight = p.intPlaceholders - 1 - intIndex;
                // Example: "0-00" on 12345 gives "123-45": the first placeholder takes "123" and
                // the next two take "4" and "5". A placeholder with no digit left (pos below 0)
                // prints nothing.
                const qsizetype pos = intDigits.size() - 1 - fromRight;
                if (intIndex == 0 && pos >= 0)
                    put(intDigits.constData(), pos + 1);
                else if (pos >= 0)
                    out += QLatin1Char(intDigits[pos]);
            }
            ++intIndex;
            break;
        }
        case NumToken::FracDigit:
            // Fraction placeholders past the rounded, padded digits print nothing, which is how
            // "#" drops trailing zeros.
            if (fracIndex < frac.size())
                out += QLatin1Char(frac[fracIndex]);
            ++fracIndex;
            break;
        case NumToken::Point:
            // Example: ".##" on 12.5 gives "12.5"; a zero integer part has no digits, so 0.5 gives
            // ".5".
            if (p.intPlaceholders == 0 && intIndex == 0 && !intDigits.isEmpty())
                put(intDigits.constData(), intDigits.size()); // ".##" still shows the integer part
            out += QLatin1Char('.');
            break;
        case NumToken::Comma:
            // Grouping commas are already inside intDigits, and scaling commas print nothing.
            break;
        case NumToken::Literal:
            out += t.text;
            break;
        }
    }
    if (withSign && value.negative && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

// ---- dates ----------------------------------------------------------------

struct DateToken {
    enum Type : uint8_t {
        Literal,
        Year4,
        Year2,
        DayOfYear,
        Month,
        Minute,
        Day,
        Hour,
        Second,
        Weekday,
        EraName,
        EraInitial,
        EraLetter,
        EraYear,
        AmPm,
    } type;
    // For numeric parts, pad to two digits; for Weekday, true for "aaaa" or longer.
    bool twoDigits = false; // also: the weekday's "曜日"
    QString text;           // literal text
};

// Each run of one letter (any case) becomes one token by its length, and neighbouring literals
// merge into one Literal token.
std::vector<DateToken> parseDatePattern(const QString &section)
{
    std::vector<DateToken> tokens;
    auto literal = [&tokens](const QString &text) {
        if (!tokens.empty() && tokens.back().type == DateToken::Literal)
            tokens.back().text += text;
        else
            tokens.push_back({DateToken::Literal, false, text});
    };
    // Set only when a token is pushed, so literals between do not reset it: in "hh:mm" the "mm" is
    // minutes, while in "yyyy/mm/dd" it is the month.
    bool lastWasHour = false;
    for (qsizetype i = 0; i < section.size();) {
        const QChar c = section.at(i);
        const QChar lower = c.toLower();
        if (c == QLatin1Char('"')) {
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            literal(section.mid(i + 1, stop - i - 1));
            // An unclosed quote makes the rest of the section literal.
            i = stop + 1;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 < section.size())
                literal(QString(section.at(i + 1)));
            // A trailing backslash adds nothing.
            i += 2;
            continue;
        }
        // Checked before letter runs, so the "a" and "m" of "AM/PM" (any case) are not read on
        // their own.
        if (section.mid(i, 5).compare(QStringLiteral("AM/PM"), Qt::CaseInsensitive) == 0) {
            tokens.push_back({DateToken::AmPm, false, QString()});
            i += 5;
            continue;
        }
        qsizetype run = 1;
        // Counted case-insensitively, so "Yy" is a run of two.
        while (i + run < section.size() && section.at(i + run).toLower() == lower)
            ++run;
        const bool two = run >= 2;
        std::optional<DateToken::Type> type;
        bool twoDigits = two;
        switch (lower.unicode()) {
        case u'y':
            // A run of four or more gives a four-digit year, two or three give a two-digit year,
            // and a single "y" gives the day of the year.
            type = run >= 4 ? DateToken::Year4 : two ? DateToken::Year2 : DateToken::DayOfYear;
            break;
        case u'm':
            type = lastWasHour ? DateToken::Minute : DateToken::Month;
            break;
        case u'd':
            type = DateToken::Day;
            break;
        case u'h':
            type = DateToken::Hour;
            break;
        case u'n':
            type = DateToken::Minute;
            break;
        case u's':
            type = DateToken::Second;
            break;
        case u'a':
            // Fewer than three "a" is no token, and the letters stay as literal text.
            if (run >= 3) {
                type = DateToken::Weekday;
                twoDigits = run >= 4;
            }
            break;
        case u'g':
            // One "g" gives the era letter, two give the first character of the era name, and
            // three or more give the full name.
            type = run >= 3 ? DateToken::EraName : run == 2 ? DateToken::EraInitial : DateToken::EraLetter;
            break;
        case u'e':
            type = DateToken::EraYear;
            break;
        default:
            break;
        }
        if (type) {
            tokens.push_back({*type, twoDigits, QString()});
            lastWasHour = *type == DateToken::Hour;
        } else {
            // Any other character, or a rejected run, is kept as literal text at its full length.
            literal(section.mid(i, run));
        }
        i += run;
    }
    return tokens;
}

void putNumber(QString &out, int n, bool twoDigits)
{
    // Only 0 to 9 are padded; negative numbers and numbers from 10 up print as they are.
    if (twoDigits && n >= 0 && n < 10)
        out += QLatin1Char('0');
    out += QString::number(n);
}

QString formatDate(const QDateTime &dt, const std::vector<DateToken> &tokens)
{
    // Monday first, matching QDate::dayOfWeek, which runs from 1 (Monday) to 7 (Sunday).
    static const char16_t *const weekdays[] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};
    const QDate d = dt.date();
    const QTime t = dt.time();
    const Era *era = EraOfDate(d);
    // The era's start year counts as year 1: with an era starting in 2019, a date in 2024 is year
    // 6. With no era, the plain year is used.
    const int eraYear = era ? d.year() - era->start.year() + 1 : d.year();
    QString out;
    out.reserve(32);
    for (const DateToken &token : tokens) {
        switch (token.type) {
        case DateToken::Literal:
            out += token.text;
            break;
        case DateToken::Year4:
            // Zero-padded to four digits.
            out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            break;
        case DateToken::Year2:
            // Always two digits, e.g. 2005 gives "05".
            putNumber(out, d.year() % 100, true);
            break;
        case DateToken::DayOfYear:
            out += QString::number(d.dayOfYear());
            break;
        case DateToken::Month:
            putNumber(out, d.month(), token.twoDigits);
            break;
        case DateToken::Minute:
            putNumber(out, t.minute(), token.twoDigits);
            break;
        case DateToken::Day:
            putNumber(out, d.day(), token.twoDigits);
            break;
        case DateToken::Hour:
            putNumber(out, t.hour(), token.twoDigits);
            break;
        case DateToken::Second:
            putNumber(out, t.second(), token.twoDigits);
            break;
        case DateToken::Weekday:
            out += QString::fromUtf16(weekdays[d.dayOfWeek() - 1]);
            if (token.twoDigits)
                out += QStringLiteral("曜日");
            break;
        case DateToken::EraName:
            if (era)
                out += era->name;
            break;
        case DateToken::EraInitial:
            if (era)
                out += era->name.left(1);
            break;
        case DateToken::EraLetter:
            if (era)
                out += era->letter;
            break;
        case DateToken::EraYear:
            putNumber(out, eraYear, token.twoDigits);
            break;
        case DateToken::AmPm:
            // Times before noon give "AM" and times from noon on give "PM".
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        }
    }
    return out;
}

std::optional<QDateTime> dateOf(const QVariant &value)
{
    // A date becomes that day at midnight, and a time is put on 1899-12-30, the day that serialOf
    // counts as zero.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QTime:
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    case QMetaType::QString:
        // A string that does not parse as a date falls through, to be read as a serial number.
        if (const std::optional<QDateTime> parsed = ParseDateText(value.toString()))
            return parsed;
        break;
    default:
        break;
    }
    if (const std::optional<Decimal> n = DecimalFromVariant(value)) {
        bool ok = false;
        // Any value that reads as a number is taken as a date serial; if that fails, there is no
        // date.
        const QDateTime dt = DateFromSerial(DecimalToDouble(*n), &ok);
        if (ok)
            return dt;
    }
    return std::nullopt;
}

double serialOf(const QDateTime &dt)
{
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Days since 1899-12-30 plus the fraction of the day. Before that day, the fraction is
    // subtracted: 1899-12-29 12:00 gives -1.5.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

// ---- text -----------------------------------------------------------------

QString formatText(const QString &value, const QString &format)
{
    // "<" and ">" change the case of the whole text, and the last one wins; "!" switches to
    // filling from the left.
    QString text = value;
    bool leftToRight = false;
    int placeholders = 0;
    for (const QChar c : format) {
        if (c == QLatin1Char('<'))
            text = text.toLower();
        else if (c == QLatin1Char('>'))
            text = text.toUpper();
        else if (c == QLatin1Char('!'))
            leftToRight = true;
        else if (c == QLatin1Char('@') || c == QLatin1Char('&'))
            ++placeholders;
    }
    // With no "@" or "&", the format's other characters come first and the value follows, e.g.
    // "No." on "A1" gives "No.A1".
    if (placeholders == 0) {
        QString out;
        for (const QChar c : format) {
            if (!QStringLiteral("<>!").contains(c))
                out += c;
        }
        return out + text;
    }
    // Each placeholder takes one character; the surplus goes with the first
    // placeholder (right-to-left filling) or the last one ("!").
    const qsizetype surplus = qMax<qsizetype>(0, text.size() - placeholders);
    const qsizetype missing = qMax<qsizetype>(0, placeholders - text.size());
    QString out;
    int index = 0;
    qsizetype next = 0;
    for (const QChar c : format) {
        if (c != QLatin1Char('@') && c != QLatin1Char('&')) {
            if (!QStringLiteral("<>!").contains(c))
                out += c;
            continue;
        }
        // When the text is short, right-to-left filling blanks the first placeholders and "!"
        // blanks the last ones. A blank "@" shows a space and a blank "&" shows nothing: "@@@@" on
        // "ab" gives "  ab", and "!@@@@" gives "ab  ".
        const bool blank = leftToRight ? index >= placeholders - missing : index < missing;
        if (blank) {
            if (c == QLatin1Char('@'))
                out += QLatin1Char(' ');
        } else {
            qsizetype take = 1;
            if (!leftToRight && next == 0)
                take += surplus;
            if (leftToRight && index == placeholders - 1)
                take += surplus;
            out += text.mid(next, take);
            next += take;
        }
        ++index;
    }
    return out;
}

} // namespace

// The parsed state that every copy of a CompiledFormat shares; it is built once, held const, and
// never changed.
struct CompiledFormat::Parsed {
    QString text;
    Special special = Special::Plain;
    PatternKind kind = PatternKind::Number;
    int byteWidth = 0;     // "@" formats: the trimmed format's length
    bool shortDay = false; // "YY/MM/DD"
    // Makes tidy blank early dates and keep trailing points that read as dates.
    bool hasDD = false;    // the format names days ("DD", any case)
    // Only formats with a "." have a trailing point chopped in tidy.
    bool hasPoint = false;
    // Number patterns: the first section, and the negative and zero ones
    // when given and not empty.
    NumPattern positive;
    std::optional<NumPattern> negative, zero;
    std::vector<DateToken> dateTokens; // date patterns: the first section

    // A deep copy of the text: it may be a raw view of someone else's storage.
    explicit Parsed(const QString &format) : text(format.constData(), format.size())
    {
        const QString upper = format.toUpper();
        hasDD = upper.contains(QStringLiteral("DD"));
        hasPoint = format.contains(QLatin1Char('.'));
        // An empty format prints values with ValueText.
        if (format.isEmpty()) {
            special = Special::Plain;
        } else if (upper == QStringLiteral("YYYY/MM/DD") || upper == QStringLiteral("YY/MM/DD")) {
            special = Special::Day;
            // True only for the eight-character "YY/MM/DD".
            shortDay = upper.size() != 10;
        } else if (format.startsWith(QLatin1Char('@'))) {
            special = Special::Bytes;
            // Example: "@@@@ " gives a width of 4, because the surrounding blanks are trimmed.
            byteWidth = int(format.trimmed().size());
        } else {
            special = Special::Pattern;
        }
        // The pattern itself, for FormatPattern whatever the special forms.
        kind = kindOf(format);
        const QStringList sections = splitSections(format);
        switch (kind) {
        case PatternKind::Number:
            // An empty negative or zero section counts as absent, so those values use the positive
            // section.
            positive = parseNumberPattern(sections.at(0));
            if (sections.size() >= 2 && !sections.at(1).isEmpty())
                negative = parseNumberPattern(sections.at(1));
            if (sections.size() >= 3 && !sections.at(2).isEmpty())
                zero = parseNumberPattern(sections.at(2));
            break;
        case PatternKind::Date:
            // Date patterns use only the first section.
            dateTokens = parseDatePattern(sections.at(0));
            break;
        case PatternKind::Text:
            // Text patterns are applied at format time to the whole format text.
            break;
        }
    }

    // The negative section is tried first, then the zero section, and then the positive one, with
    // its minus. Zero is judged before rounding, so 0.004 under `0;;"-"` uses the positive section
    // and shows "0".
    QString number(const Digits &value) const
    {
        if (value.negative && negative)
            return formatNumberSection(value, *negative, false);
        if (value.isZero() && zero)
            return formatNumberSection(value, *zero, false);
        return formatNumberSection(value, positive, true);
    }

    QString pattern(const QVariant &value) const
    {
        // A null value gives an empty string whatever the pattern.
        if (value.isNull())
            return QString();
        switch (kind) {
        case PatternKind::Number: {
            std::optional<Decimal> n;
            const int type = value.typeId();
            if (type == QMetaType::Double || type == QMetaType::Float) {
                const double d = value.toDouble();
                // A non-finite double leaves n empty and is shown with ValueText.
                if (std::isfinite(d))
                    return number(digitsOf(d));
            } else if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
                // Dates print as serial numbers; dateOf always succeeds for these two types.
                return number(digitsOf(serialOf(*dateOf(value))));
            } else {
                n = DecimalFromVariant(value);
            }
            if (!n)
                return ValueText(value);
            return number(digitsOf(*n));
        }
        case PatternKind::Date: {
            const std::optional<QDateTime> dt = dateOf(value);
            if (!dt)
                return ValueText(value);
            return formatDate(*dt, dateTokens);
        }
        case PatternKind::Text:
            // The text rules apply to the value's text whatever its type.
            return formatText(ValueText(value), text);
        }
        return ValueText(value);
    }

    // FormatValue's tidying of a pattern's result: a bare or trailing point,
    // and empty or zero dates in day formats.
    QString tidy(QString s) const
    {
        // Pointy results are exactly ".", exactly "0.", or, when the format has a point, any
        // result ending in one.
        const bool pointy = s == QStringLiteral(".") || s == QStringLiteral("0.") ||
                            (hasPoint && s.endsWith(QLatin1Char('.')));
        // Only these results and day formats depend on whether the result
        // reads as a date.
        if (!pointy && !hasDD)
            return s;
        // A result that ParseDateText reads as a date keeps its point.
        const std::optional<QDateTime> asDate = ParseDateText(s);
        if (!asDate) {
            if (s == QStringLiteral("."))
                return QString();
            if (s == QStringLiteral("0."))
                return QStringLiteral("0");
            if (hasPoint && s.endsWith(QLatin1Char('.')))
                s.chop(1);
            return s;
        }
        if (!hasDD)
            return s;
        // Empty and zero dates show as nothing rather than as 1899/12/30.
        return asDate->date() > QDate(1900, 12, 31) ? s : QString();
    }
};

// The empty format, which takes the Plain path.
CompiledFormat::CompiledFormat() : CompiledFormat(QString())
{
}

// Copies share one immutable parse through the shared pointer.
CompiledFormat::CompiledFormat(const QString &format) : m(std::make_shared<const Parsed>(format))
{
}

const QString &CompiledFormat::text() const
{
    return m->text;
}

bool CompiledFormat::isEmpty() const
{
    return m->text.isEmpty();
}

bool CompiledFormat::formatsNumbersAsNumbers() const
{
    // True for the empty format and for number patterns; day, "@", date and text formats give
    // false.
    return m->special == Special::Plain || (m->special == Special::Pattern && m->kind == PatternKind::Number);
}

// For day formats, a string value is replaced in place by its expanded keyword, so the caller sees
// the expanded text.
QString CompiledFormat::format(QVariant &value) const
{
    if (m->special == Special::Day && value.typeId() == QMetaType::QString) {
        if (const std::optional<QString> day = ExpandDateKeyword(value.toString()))
            value = *day;
    }
    // std::as_const selects the const overload; without it, this call would recurse into itself.
    return format(std::as_const(value));
}

QString CompiledFormat::format(const QVariant &value) const
{
    switch (m->special) {
    case Special::Plain:
        return ValueText(value);
    case Special::Day: {
        QString text;
        if (value.typeId() == QMetaType::QString)
            text = ExpandDateKeyword(value.toString()).value_or(value.toString());
        else
            text = ValueText(value);
        // NormDate is asked for a 10-character day; the short form keeps its last 8 characters,
        // dropping the first two.
        const QString day = NormDate(text, true, 10);
        if (!m->shortDay || day.isEmpty())
            return day;
        return day.right(8);
    }
    case Special::Bytes:
        // A null value shows as a single space.
        if (value.isNull())
            return QStringLiteral(" ");
        // The text is cut to byteWidth through AnsiMid, starting at position 1.
        return AnsiMid(ValueText(value), 1, m->byteWidth);
    case Special::Pattern:
        break;
    }
    // Only Pattern formats get here: the pattern result, then FormatValue's tidying.
    return m->tidy(m->pattern(value));
}

QString CompiledFormat::format(double value) const
{
    // Finite numbers under a number pattern skip the QVariant wrapping; every other case goes
    // through the QVariant overload.
    if (m->special == Special::Pattern && m->kind == PatternKind::Number && std::isfinite(value))
        return m->tidy(m->number(digitsOf(value)));
    return format(QVariant(value));
}

QString CompiledFormat::pattern(const QVariant &value) const
{
    // Untidied, and it ignores the Day, Bytes and Plain forms.
    return m->pattern(value);
}

// A small per-thread cache of compiled formats. Being thread_local, it needs no locking, and each
// thread compiles its own copies.
CompiledFormat CompiledFormat::cached(const QString &format)
{
    struct Entry {
        QString text;
        CompiledFormat compiled;
    };
    constexpr size_t kEntries = 8;
    thread_local std::array<std::optional<Entry>, kEntries> entries;
    thread_local size_t last = 0, next = 0;
    // The most recent hit is checked first, since the same format usually comes back for value
    // after value.
    if (entries[last] && entries[last]->text == format)
        return entries[last]->compiled;
    for (size_t i = 0; i < kEntries; ++i) {
        if (entries[i] && entries[i]->text == format) {
            last = i;
            return entries[i]->compiled;
        }
    }
    // On a miss, the slots are replaced in turn, whether or not they were used lately. A
    // CompiledFormat handed out earlier keeps its shared parse after its slot is replaced.
    last = next;
    next = (next + 1) % kEntries;
    // A deep copy: the text may be a grid's raw view of its own storage.
    const QString key(format.constData(), format.size());
    entries[last] = Entry{key, CompiledFormat(key)};
    return entries[last]->compiled;
}

QString FormatPattern(const QVariant &value, const QString &format)
{
    // Goes through the per-thread cache, so repeated patterns are parsed only once in each thread.
    return CompiledFormat::cached(format).pattern(value);
}

} // namespace orvalis
