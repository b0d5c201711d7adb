// The pattern engine behind FormatValue: number, date and text patterns.
#include "query/MdlDate.h"
#include "query/MdlFormat.h"
#include "query/MdlNumber.h"

#include <QList>

#include <cmath>
#include <optional>

namespace orvalis
{
namespace
{

// The yen sign, written by parseNumberPattern for a backslash that stands before a digit
// placeholder, ends the section or is doubled.
const QChar kYen(0x00A5);

// kindOf picks this once for the whole format text, so every ";" section of one text is handled as
// the same kind.
enum class PatternKind { Number, Date, Text };

// Splits at ";" outside quoted text and "\" escapes.
QStringList splitSections(const QString &format)
{
    // Quoted runs and escapes are copied whole, with their quotes and backslash, so each section
    // can still tell literals from placeholders. For example `0;"a;b"0` gives the sections `0` and
    // `"a;b"0`. An unclosed quote takes the rest of the text.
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
    // The last section is always appended, so the list is never empty and an empty format gives
    // one empty section; callers read at(0) without a check.
    sections.append(current);
    return sections;
}

// Quotes and escapes are skipped. The first "#" or "0" decides Number at once. Otherwise any date
// letter, in either case, makes the kind Date ahead of text markers. So "yyyy/mm/dd" is Date, "@"
// and "<@" are Text, and an empty or literal-only format is Number.
PatternKind kindOf(const QString &format)
{
    bool date = false;
    bool text = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(QLatin1Char('"'), i + 1);
            i = end < 0 ? format.size() : end;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('#') || c == QLatin1Char('0'))
            return PatternKind::Number;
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
    // Tokens keep the pattern's order, so formatNumberSection writes literals in place between the
    // digits.
    enum Type { IntDigit, FracDigit, Point, Comma, Literal } type;
    QChar placeholder; // '#' or '0'
    QString text;      // literal text
};

struct NumPattern {
    QList<NumToken> tokens;
    bool grouping = false;
    int scale = 0; // each trailing comma divides by 1000
    bool percent = false;
    // Counts every integer placeholder, "#" and "0" alike; "#,##0" has four.
    int intPlaceholders = 0;
    // Counts the placeholders from the first integer "0" to the last integer placeholder. "#,##0"
    // needs 1 digit and "00#" needs 3; zero padding fills up to this count.
    int requiredInt = 0;
    int fracPlaceholders = 0;
    // The position of the last "0" after the point, so "0.0#" always shows one fraction digit and
    // may show two.
    int requiredFrac = 0;
};

NumPattern parseNumberPattern(const QString &section)
{
    NumPattern p;
    bool afterPoint = false;
    // The first pass makes one token per placeholder, point, comma or literal. Only the first "."
    // is the point; a later "." or any "," after the point falls through as a literal character.
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            // The quotes themselves are dropped. An unclosed quote runs to the end of the section.
            p.tokens.append({NumToken::Literal, QChar(), section.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == QLatin1Char('\\')) {
            // A backslash in front of the number is the yen sign, as Japanese
            // users read it; otherwise it shows the next character as is.
            const QChar next = i + 1 < section.size() ? section.at(i + 1) : QChar();
            if (next.isNull() || next == QLatin1Char('#') || next == QLatin1Char('0')) {
                // Only the backslash is consumed here, so a following placeholder is still read as
                // a digit.
                p.tokens.append({NumToken::Literal, QChar(), QString(kYen)});
            } else {
                p.tokens.append(
                    {NumToken::Literal, QChar(), next == QLatin1Char('\\') ? QString(kYen) : QString(next)});
                ++i;
            }
        } else if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            p.tokens.append({afterPoint ? NumToken::FracDigit : NumToken::IntDigit, c, QString()});
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = true;
            p.tokens.append({NumToken::Point, QChar(), QString()});
        } else if (c == QLatin1Char(',') && !afterPoint) {
            p.tokens.append({NumToken::Comma, QChar(), QString()});
        } else if (c == QLatin1Char('%')) {
            // The "%" stays as a literal where it stands, and the flag makes formatNumberSection
            // multiply by 100.
            p.percent = true;
            p.tokens.append({NumToken::Literal, QChar(), QStringLiteral("%")});
        } else {
            p.tokens.append({NumToken::Literal, QChar(), QString(c)});
        }
    }
    // Commas between integer placeholders group; commas after the last one scale.
    int lastInt = -1;
    // lastInt has to be known first, because a comma's meaning depends on whether another integer
    // placeholder follows it.
    for (int i = 0; i < p.tokens.size(); ++i) {
        if (p.tokens[i].type == NumToken::IntDigit)
            lastInt = i;
    }
    bool seenInt = false;
    int firstZero = -1;
    // A comma before the first integer placeholder is neither grouping nor scale, and it prints
    // nothing. For example "#,##0,," sets grouping and scale 2, which divides by a million.
    for (int i = 0; i < p.tokens.size(); ++i) {
        const NumToken &t = p.tokens[i];
        if (t.type == NumToken::IntDigit) {
            if (t.placeholder == QLatin1Char('0') && firstZero < 0)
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
            if (t.placeholder == QLatin1Char('0'))
                p.requiredFrac = p.fracPlaceholders;
        }
    }
    p.requiredInt = firstZero < 0 ? 0 : p.intPlaceholders - firstZero;
    return p;
}

// Works on the digit strings. For 12.5 with places 2, the digits join to "125", get padded to
// "1250" and give 1250. With places -3, a zero is prepended and the result is 0.0125. Leading
// integer zeros and trailing fraction zeros are dropped, so the integer part of a value below 1 is
// an empty string.
Decimal shiftDecimal(const Decimal &d, int places)
{
    // Multiplies by 10^places (places may be negative).
    Decimal r = d;
    QString all = r.intDigits + r.fracDigits;
    qsizetype point = r.intDigits.size() + places;
    while (point < 0) {
        all.prepend(QLatin1Char('0'));
        ++point;
    }
    while (point > all.size())
        all += QLatin1Char('0');
    r.intDigits = all.left(point);
    r.fracDigits = all.mid(point);
    while (r.intDigits.startsWith(QLatin1Char('0')))
        r.intDigits.remove(0, 1);
    while (r.fracDigits.endsWith(QLatin1Char('0')))
        r.fracDigits.chop(1);
    // A zero result loses its sign, so it never prints as "-0".
    if (r.isZero())
        r.negative = false;
    return r;
}

QString formatNumberSection(const Decimal &value, const QString &section, bool withSign)
{
    const NumPattern p = parseNumberPattern(section);
    // The sign is cleared here and added back only at the end, so rounding and digit placement
    // work on the magnitude.
    Decimal d = value;
    d.negative = false;
    // Percent and scale are both applied before rounding, so the fraction placeholders count
    // digits of the value as shown.
    if (p.percent)
        d = shiftDecimal(d, 2);
    if (p.scale > 0)
        d = shiftDecimal(d, -3 * p.scale);
    // Rounds to exactly as many fraction digits as there are placeholders; digits beyond them are
    // never written.
    d = RoundDecimal(d, p.fracPlaceholders);

    QString intDigits = d.intDigits;
    // This padding is the only source of leading zeros. 0.5 gets "0" under "0.00", and under
    // "#.##" it keeps an empty integer part and shows ".5".
    while (intDigits.size() < p.requiredInt)
        intDigits.prepend(QLatin1Char('0'));
    if (p.grouping) {
        // Commas go in every three digits from the right: "1234567" becomes "1234,567" and then
        // "1,234,567".
        for (qsizetype at = intDigits.size() - 3; at > 0; at -= 3)
            intDigits.insert(at, QLatin1Char(','));
    }
    QString frac = d.fracDigits;
    while (frac.size() < p.requiredFrac)
        frac += QLatin1Char('0');

    QString out;
    int intIndex = 0;
    int fracIndex = 0;
    for (const NumToken &t : p.tokens) {
        switch (t.type) {
        case NumToken::IntDigit: {
            // With grouping, the whole grouped string goes at the first integer placeholder and
            // the others write nothing. Literals that stand between integer placeholders therefore
            // land after all the digits.
            if (p.grouping) {
                if (intIndex == 0)
                    out += intDigits;
            } else {
                // Digit of this placeholder counted from the right; the first
                // placeholder also takes every digit the pattern has no room for.
                const qsizetype fromRight = p.intPlaceholders - 1 - intIndex;
                // Example: "0-00" with 12345 writes "123" at the first placeholder (pos 2), then
                // "-", "4" and "5". A placeholder whose pos is negative writes nothing, which is
                // how "#" drops unneeded leading digits.
                const qsizetype pos = intDigits.size() - 1 - fromRight;
                if (intIndex == 0 && pos >= 0)
                    out += intDigits.left(pos + 1);
                else if (pos >= 0)
                    out += intDigits.at(pos);
            }
            ++intIndex;
            break;
        }
        case NumToken::FracDigit:
            // Fraction digits fill from left to right. A "#" past the rounded digits writes
            // nothing, so "0.##" shows 1.5 as "1.5".
            if (fracIndex < frac.size())
                out += frac.at(fracIndex);
            ++fracIndex;
            break;
        case NumToken::Point:
            if (p.intPlaceholders == 0 && intIndex == 0 && !intDigits.isEmpty())
                out += intDigits; // ".##" still shows the integer part
            out += QLatin1Char('.');
            break;
        // Commas have already done their work as grouping or scale.
        case NumToken::Comma:
            break;
        case NumToken::Literal:
            out += t.text;
            break;
        }
    }
    // The check uses the rounded magnitude, so -0.004 under "0.00" prints "0.00" with no minus.
    // withSign is false for a negative section, whose own literals show the sign.
    const bool shownNonZero = !d.isZero();
    // The minus goes before everything, literals included, so "$0" shows -5 as "-$5".
    if (withSign && value.negative && shownNonZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

// The section is chosen as follows: the second for a negative value, the third for zero, otherwise
// the first. An empty or missing section falls back to the first, which then carries the minus
// sign. Sections past the third are ignored. For example "0;(0)" shows -5 as "(5)".
QString formatNumber(const Decimal &value, const QString &format)
{
    const QStringList sections = splitSections(format);
    if (value.negative && sections.size() >= 2 && !sections.at(1).isEmpty())
        return formatNumberSection(value, sections.at(1), false);
    if (value.isZero() && sections.size() >= 3 && !sections.at(2).isEmpty())
        return formatNumberSection(value, sections.at(2), false);
    return formatNumberSection(value, sections.at(0), true);
}

// ---- dates ----------------------------------------------------------------

QString pad2(int n)
{
    // Values 0 to 9 get a leading zero; larger values are written whole.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Reads only the first section, left to right. Runs of one letter are grouped without regard to
// case, so "yyyy" and "YYYY" are one part. Characters that are no part are copied as they are.
QString formatDate(const QDateTime &dt, const QString &format)
{
    // Indexed by dayOfWeek() - 1, which runs from Monday as 1 to Sunday as 7.
    static const char16_t *const weekdays[] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};
    const QString section = splitSections(format).at(0);
    const QDate d = dt.date();
    const QTime t = dt.time();
    const Era *era = EraOfDate(d);
    // Era years count from 1 in the era's start year. Before the first era's start there is no
    // era, and the Gregorian year is used instead.
    const int eraYear = era ? d.year() - era->start.year() + 1 : d.year();
    QString out;
    bool lastWasHour = false;
    for (qsizetype i = 0; i < section.size();) {
        const QChar c = section.at(i);
        const QChar lower = c.toLower();
        if (c == QLatin1Char('"')) {
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            out += section.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 < section.size())
                out += section.at(i + 1);
            i += 2;
            continue;
        }
        // This is checked before runs are counted, so the "A" and "M" of AM/PM are not read as
        // weekday or month letters.
        if (section.mid(i, 5).compare(QStringLiteral("AM/PM"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        qsizetype run = 1;
        while (i + run < section.size() && section.at(i + run).toLower() == lower)
            ++run;
        bool consumed = true;
        bool isHour = false;
        switch (lower.unicode()) {
        case u'y':
            // Four or more y's give the full year, two or three give two digits, and a single y
            // gives the day of the year.
            if (run >= 4)
                out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            else if (run >= 2)
                out += pad2(d.year() % 100);
            else
                out += QString::number(d.dayOfYear());
            break;
        case u'm':
            // An "m" run right after an hour part means minutes, so "h:mm" shows minutes while
            // "yyyy/mm" shows months. "n" always means minutes.
            if (lastWasHour)
                out += run >= 2 ? pad2(t.minute()) : QString::number(t.minute());
            else
                out += run >= 2 ? pad2(d.month()) : QString::number(d.month());
            break;
        case u'd':
            out += run >= 2 ? pad2(d.day()) : QString::number(d.day());
            break;
        case u'h':
            out += run >= 2 ? pad2(t.hour()) : QString::number(t.hour());
            isHour = true;
            break;
        case u'n':
            out += run >= 2 ? pad2(t.minute()) : QString::number(t.minute());
            break;
        case u's':
            out += run >= 2 ? pad2(t.second()) : QString::number(t.second());
            break;
        case u'a':
            // One or two a's are no part and are copied literally.
            if (run >= 3) {
                out += QString::fromUtf16(weekdays[d.dayOfWeek() - 1]);
                if (run >= 4)
                    out += QStringLiteral("曜日");
            } else {
                consumed = false;
            }
            break;
        case u'g':
            // Nothing is written for a date before every era. "ggg" writes the era name, "gg" its
            // first character and "g" its letter.
            if (era) {
                if (run >= 3)
                    out += era->name;
                else if (run == 2)
                    out += era->name.left(1);
                else
                    out += era->letter;
            }
            break;
        case u'e':
            out += run >= 2 ? pad2(eraYear) : QString::number(eraYear);
            break;
        default:
            consumed = false;
        }
        // Only a consumed part updates lastWasHour. Literal text and separators between "h" and
        // "m" therefore keep the minute reading, and a later "d" or "y" ends it.
        if (!consumed) {
            out += section.mid(i, run);
        } else if (lower != QLatin1Char(':') && lower != QLatin1Char('/')) {
            lastWasHour = isHour;
        }
        i += run;
    }
    return out;
}

// A string is tried as date text first. If that fails, it falls through to the numeric test, so a
// text such as "45000" is read as a serial day number.
std::optional<QDateTime> dateOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QTime:
        // A bare time sits on day 0 of the serial count, so its serial is just the day fraction.
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    case QMetaType::QString:
        if (const std::optional<QDateTime> parsed = ParseDateText(value.toString()))
            return parsed;
        break;
    default:
        break;
    }
    if (const std::optional<Decimal> n = DecimalFromVariant(value)) {
        bool ok = false;
        const QDateTime dt = DateFromSerial(DecimalToDouble(*n), &ok);
        if (ok)
            return dt;
    }
    return std::nullopt;
}

double serialOf(const QDateTime &dt)
{
    // Days before day 0 are negative and the time is subtracted from them, which mirrors
    // DateFromSerial's truncation toward zero. So 06:00 on the day before day 0 gives -1.25.
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

// ---- text -----------------------------------------------------------------

QString formatText(const QString &value, const QString &format)
{
    // "<" and ">" change the case of the whole value in the order they are met, so the last one
    // wins. A "!" anywhere switches to left-to-right filling.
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
    // Without placeholders the literals come first and the value is appended, so "ID:" with "a"
    // gives "ID:a".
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
        // Right-to-left filling blanks the first `missing` placeholders, left-to-right filling the
        // last ones. A blank "&" writes nothing where a blank "@" writes a space.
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

// A null value gives an empty string whatever the format. A value that does not fit the format's
// kind falls back to ValueText.
QString FormatPattern(const QVariant &value, const QString &format)
{
    if (value.isNull())
        return QString();
    switch (kindOf(format)) {
    case PatternKind::Number: {
        std::optional<Decimal> n;
        const int type = value.typeId();
        // A date under a number format shows its serial day number. dateOf always succeeds for
        // these two types, so the dereference holds.
        if (type == QMetaType::QDate || type == QMetaType::QDateTime)
            n = DecimalFromDouble(serialOf(*dateOf(value)));
        else
            n = DecimalFromVariant(value);
        if (!n)
            return ValueText(value);
        return formatNumber(*n, format);
    }
    case PatternKind::Date: {
        const std::optional<QDateTime> dt = dateOf(value);
        if (!dt)
            return ValueText(value);
        return formatDate(*dt, format);
    }
    case PatternKind::Text:
        return formatText(ValueText(value), format);
    }
    return ValueText(value);
}

} // namespace orvalis
