/*
 * Reads dates and times typed in many forms: Japanese era names and letters, kanji numerals,
 * full-width characters, two-digit years, relative day counts and "@" keywords. It turns them into
 * QDate or QDateTime values, or into "yyyy/MM/dd" text. Input passes first through narrowDateText,
 * then through parseTime and either the era forms of eraDate or the numeric forms of
 * parseDatePart, and finally makeDate, which bounds years to 100–9999. Every form that omits the
 * year or counts from today reads Today(), and a TodayOverride can pin that day through the shared
 * g_today. DateFromSerial maps serial day numbers counted from 1899-12-30, and EraDateNote
 * explains an era date that falls in another era.
 */
#include "query/MdlDate.h"

#include <QRegularExpression>

#include <cmath>

namespace orvalis
{
namespace
{

// An invalid date means no override is active.
QDate g_today; // set only by TodayOverride

// The eras are kept in ascending start order. EraOfDate relies on that order, because it keeps the
// last era that started on or before a date.
const Era kEras[] = {
    {QLatin1Char('M'), QDate(1868, 9, 8), QStringLiteral("明治")},
    {QLatin1Char('T'), QDate(1912, 7, 30), QStringLiteral("大正")},
    {QLatin1Char('S'), QDate(1926, 12, 25), QStringLiteral("昭和")},
    {QLatin1Char('H'), QDate(1989, 1, 8), QStringLiteral("平成")},
    {QLatin1Char('R'), QDate(2019, 5, 1), QStringLiteral("令和")},
};

// Kanji numerals as digits: 七 -> 7, 十二 -> 12, 三十一 -> 31, 二〇二五 -> 2025.
QString arabicNumerals(const QString &text)
{
    static const QString digits = QStringLiteral("〇一二三四五六七八九");
    const auto isNumeral = [](QChar c) { return digits.contains(c) || c == QChar(u'十'); };
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        if (!isNumeral(text.at(i))) {
            out += text.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isNumeral(text.at(end)))
            ++end;
        const QString run = text.mid(i, end - i);
        // A run containing 十 is read as a number only as 十, 十N, N十 or N十M, so "十二" gives 1×10+2 =
        // 12 and "三十" gives 30. Runs such as "十十" or "一二十" stay as typed.
        const qsizetype ten = run.indexOf(QChar(u'十'));
        if (ten < 0) {
            // Without 十, each numeral maps to one digit by its index, with 〇 as 0.
            for (const QChar c : run)
                out += QChar(char16_t(u'0' + digits.indexOf(c)));
        } else if (ten <= 1 && run.lastIndexOf(QChar(u'十')) == ten && run.size() - ten <= 2) {
            const int tens = ten == 0 ? 1 : int(digits.indexOf(run.at(0)));
            const int units = ten + 1 < run.size() ? int(digits.indexOf(run.at(ten + 1))) : 0;
            out += QString::number(tens * 10 + units);
        } else {
            out += run; // no number of a date: left for the parser to refuse
        }
        i = end;
    }
    return out;
}

QString narrowDateText(const QString &input)
{
    // Kanji numerals are converted first. Then full-width digits, full-width letters, the
    // full-width separators + - / . : and the ideographic space become ASCII, and U+2212 also
    // becomes "-". Trimming makes a blank-only input empty.
    const QString text = arabicNumerals(input);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)
            out += QChar(char16_t(u'0' + (u - 0xFF10)));
        else if (u >= 0xFF21 && u <= 0xFF3A)
            out += QChar(char16_t(u'A' + (u - 0xFF21)));
        else if (u >= 0xFF41 && u <= 0xFF5A)
            out += QChar(char16_t(u'a' + (u - 0xFF41)));
        else if (u == 0xFF0B)
            out += QLatin1Char('+');
        else if (u == 0x2212)
            out += QLatin1Char('-');
        else if (u == 0xFF0F)
            out += QLatin1Char('/');
        else if (u == 0xFF0D)
            out += QLatin1Char('-');
        else if (u == 0xFF0E)
            out += QLatin1Char('.');
        else if (u == 0xFF1A)
            out += QLatin1Char(':');
        else if (u == 0x3000)
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out.trimmed();
}

// The century window of every typed two-digit year, with separators or
// without (450105, 45/01/05, 45年1月5日): 00-49 are 2000-2049, 50-99 are
// 1950-1999. Three- and four-digit years are taken as typed.
int centuryYear(int twoDigits)
{
    return twoDigits < 50 ? 2000 + twoDigits : 1900 + twoDigits;
}

int windowYear(const QString &digits)
{
    const int y = digits.toInt();
    // Only one- and two-digit years are windowed. "45" gives 2045, while "045" stays 45, and
    // makeDate then refuses it.
    return digits.size() <= 2 ? centuryYear(y) : y;
}

QDate makeDate(int y, int m, int d)
{
    // A year outside 100–9999 gives an invalid date, the same result as a bad month or day.
    if (y < 100 || y > 9999)
        return QDate();
    return QDate(y, m, d); // invalid when the parts do not form a date
}

std::optional<QTime> parseTime(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^(午前|午後|AM|PM)?\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*(AM|PM|午前|午後)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int h = m.captured(2).toInt();
    // A marker may stand before or after the time. Giving both makes a four-character marker,
    // which is refused. With a marker the hour must be at most 12, and 12 maps to 0 for AM and to
    // 12 for PM, so "12:30 AM" is 00:30 and "午後3:05" is 15:05.
    const QString marker = (m.captured(1) + m.captured(5)).toUpper();
    if (!marker.isEmpty()) {
        if (h > 12 || marker.size() > 2)
            return std::nullopt;
        const bool pm = marker == QStringLiteral("PM") || marker == QStringLiteral("午後");
        h = h % 12 + (pm ? 12 : 0);
    }
    // Missing seconds read as 0. Without a marker, an hour of 24 or a minute of 60 fails QTime's
    // own check.
    const QTime t(h, m.captured(3).toInt(), m.captured(4).toInt());
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// Matches full names only; single letters go through EraByLetter.
const Era *eraByName(const QString &name)
{
    for (const Era &era : kEras) {
        if (era.name == name)
            return &era;
    }
    return nullptr;
}

// A date typed in an era: the era, the era's year and the date.
struct EraDate {
    const Era *era = nullptr;
    int year = 0;
    QDate date;
};

bool isAsciiDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    // An empty view counts as no digits, so callers can read true as "non-empty and all digits".
    return !text.isEmpty();
}

// True when the text starts like an era date: an era letter or name, then
// a digit or 元.
bool startsWithEra(const QString &text)
{
    // parseDatePart, NormDate and EraDateNote use this to send such text to the era parser only,
    // ahead of every numeric form.
    static const QRegularExpression re(
        QStringLiteral("^(?:[MTSHRmtshr]|明治|大正|昭和|平成|令和)(?:\\d|元)"));
    return re.match(text).hasMatch();
}

// The era forms: H13/04/01, R7.1.5, R元.5.1, 令和7.1.5, 令和7年1月5日,
// 令和元年5月1日; with `compact` also the letter and six digits (H130401).
// A letter and another count of digits is no date: R70105 could be R7 or R70.
// `refused` tells an era form that names no date from text of another form.
std::optional<EraDate> eraDate(const QString &text, bool compact, bool *refused = nullptr)
{
    // Unlike the numeric year/month/day form, the two separators here may differ.
    static const QRegularExpression sepRe(QStringLiteral(
        "^([MTSHRmtshr]|明治|大正|昭和|平成|令和)(\\d{1,2}|元)[/.-](\\d{1,2})[/.-](\\d{1,2})$"));
    static const QRegularExpression kanjiRe(
        QStringLiteral("^([MTSHRmtshr]|明治|大正|昭和|平成|令和)(\\d{1,2}|元)年(\\d{1,2})月(\\d{1,2})日$"));
    if (refused)
        *refused = false;
    QString eraText, yearText;
    int month = 0, day = 0;
    QRegularExpressionMatch m = sepRe.match(text);
    if (!m.hasMatch())
        m = kanjiRe.match(text);
    if (m.hasMatch()) {
        eraText = m.captured(1);
        yearText = m.captured(2);
        // Both forms have four groups, so the last two are the month and the day.
        month = m.captured(m.lastCapturedIndex() - 1).toInt();
        day = m.captured(m.lastCapturedIndex()).toInt();
    } else if (compact && text.size() > 1 && EraByLetter(text.at(0)) &&
               isAsciiDigits(QStringView(text).mid(1))) {
        if (text.size() != 7) {
            if (refused)
                *refused = true;
            return std::nullopt;
        }
        // For example H130401 gives era H, year 13, month 04 and day 01.
        eraText = text.left(1);
        yearText = text.mid(1, 2);
        month = text.mid(3, 2).toInt();
        day = text.mid(5, 2).toInt();
    } else {
        return std::nullopt;
    }
    const Era *era = eraText.size() == 1 ? EraByLetter(eraText.at(0)) : eraByName(eraText);
    const int year = yearText == QStringLiteral("元") ? 1 : yearText.toInt();
    if (!era || year < 1) {
        if (refused)
            *refused = true;
        return std::nullopt;
    }
    // The Gregorian year is the era's start year plus the era year minus one, so H13 is 1989 + 12
    // = 2001. The date is not checked against the era's span; EraDateNote reports such dates.
    const QDate date = makeDate(era->start.year() + year - 1, month, day);
    if (!date.isValid()) {
        if (refused)
            *refused = true;
        return std::nullopt;
    }
    return EraDate{era, year, date};
}

QDate parseDatePart(const QString &text)
{
    // The backreference makes both separators the same character.
    static const QRegularExpression ymdRe(QStringLiteral("^(\\d{1,4})([/.-])(\\d{1,2})\\2(\\d{1,4})$"));
    static const QRegularExpression twoRe(QStringLiteral("^(\\d{1,4})[/.-](\\d{1,2})$"));
    static const QRegularExpression kanjiRe(QStringLiteral("^(?:(\\d{1,4})年)?(\\d{1,2})月(\\d{1,2})日$"));

    if (startsWithEra(text)) {
        const std::optional<EraDate> e = eraDate(text, false);
        return e ? e->date : QDate();
    }
    QRegularExpressionMatch m;
    m = ymdRe.match(text);
    if (m.hasMatch()) {
        const QString a = m.captured(1);
        const QString c = m.captured(4);
        // A last part of three or four digits after a short first part means month/day/year, as in
        // "1/5/2025". A long last part after a long first part is refused.
        if (c.size() >= 3 && a.size() <= 2) // month/day/year
            return makeDate(windowYear(c), a.toInt(), m.captured(3).toInt());
        if (c.size() > 2)
            return QDate();
        // Otherwise the order is year/month/day, with the first part windowed: "45/1/5" is
        // 2045/01/05, and "2025-1-5" is taken as typed.
        return makeDate(windowYear(a), m.captured(3).toInt(), c.toInt());
    }
    m = twoRe.match(text);
    if (m.hasMatch()) {
        const QString a = m.captured(1);
        // "2025/3" gives the first of that month; "3/15" gives that day in the current year.
        if (a.size() >= 3) // year/month
            return makeDate(a.toInt(), m.captured(2).toInt(), 1);
        return makeDate(Today().year(), a.toInt(), m.captured(2).toInt());
    }
    m = kanjiRe.match(text);
    if (m.hasMatch()) {
        // Without 年 the year is today's; with it, a two-digit year is windowed.
        const int y = m.captured(1).isEmpty() ? Today().year() : windowYear(m.captured(1));
        return makeDate(y, m.captured(2).toInt(), m.captured(3).toInt());
    }
    return QDate();
}

QString ymd(QDate d)
{
    // Four-digit year with zero-padded month and day, so these strings sort in date order;
    // NormDate compares them as text.
    return d.toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace

QDate Today()
{
    // Every relative form (year-less dates, "+n", keywords, shortYear) reads this, so an override
    // changes them all.
    return g_today.isValid() ? g_today : QDate::currentDate();
}

// Overrides nest. Each one saves the value before it and restores that value when destroyed, so
// they must end in the reverse order of their creation.
TodayOverride::TodayOverride(QDate day) : m_previous(g_today)
{
    g_today = day;
}

TodayOverride::~TodayOverride()
{
    g_today = m_previous;
}

const Era *EraByLetter(QChar letter)
{
    // Letters match in either case.
    const QChar upper = letter.toUpper();
    for (const Era &era : kEras) {
        if (era.letter == upper)
            return &era;
    }
    return nullptr;
}

const Era *EraOfDate(QDate date)
{
    const Era *found = nullptr;
    for (const Era &era : kEras) {
        if (date >= era.start)
            found = &era;
    }
    return found;
}

std::optional<QDateTime> ParseDateText(const QString &input)
{
    const QString text = narrowDateText(input);
    // Texts longer than 64 characters after narrowing are refused.
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    // A whole text that is a time gives that time on 1899-12-30. Otherwise the first blank splits
    // the text into a date and an optional time, and a time part that does not parse fails the
    // whole text. A date without a time is at midnight.
    if (const std::optional<QTime> t = parseTime(text))
        return QDateTime(QDate(1899, 12, 30), *t);
    QString datePart = text;
    QString timePart;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank > 0) {
        datePart = text.left(blank);
        timePart = text.mid(blank + 1).trimmed();
    }
    const QDate d = parseDatePart(datePart);
    if (!d.isValid())
        return std::nullopt;
    QTime t(0, 0);
    if (!timePart.isEmpty()) {
        const std::optional<QTime> parsed = parseTime(timePart);
        if (!parsed)
            return std::nullopt;
        t = *parsed;
    }
    return QDateTime(d, t);
}

std::optional<QString> ExpandDateKeyword(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return std::nullopt;
    // Every keyword is computed from one reading of Today(). Month ends are the next month's start
    // minus one day, so with today in March of a common year, 当月末 is March 31, 前月末 is February 28
    // and 次月末 is April 30. The text must match a keyword exactly.
    const QDate today = Today();
    const QDate monthStart(today.year(), today.month(), 1);
    const int y = today.year();
    struct Keyword {
        const char16_t *word;
        QDate date;
    };
    const Keyword keywords[] = {
        {u"@本日", today},
        {u"@昨日", today.addDays(-1)},
        {u"@明日", today.addDays(1)},
        {u"@当月初", monthStart},
        {u"@当月末", monthStart.addMonths(1).addDays(-1)},
        {u"@前月初", monthStart.addMonths(-1)},
        {u"@前月末", monthStart.addDays(-1)},
        {u"@次月初", monthStart.addMonths(1)},
        {u"@次月末", monthStart.addMonths(2).addDays(-1)},
        {u"@当年初", QDate(y, 1, 1)},
        {u"@当年末", QDate(y, 12, 31)},
        {u"@前年初", QDate(y - 1, 1, 1)},
        {u"@前年末", QDate(y - 1, 12, 31)},
        {u"@次年初", QDate(y + 1, 1, 1)},
        {u"@次年末", QDate(y + 1, 12, 31)},
    };
    for (const Keyword &k : keywords) {
        if (text == QString::fromUtf16(k.word))
            return ymd(k.date);
    }
    return std::nullopt;
}

QString DateText(const QString &text)
{
    const std::optional<QDateTime> dt = ParseDateText(text);
    return dt ? ymd(dt->date()) : QString();
}

// length takes the tail of "yyyy/MM/dd", so 8 gives "yy/MM/dd". An empty result means no date.
QString NormDate(const QString &input, bool shortYear, int length)
{
    // Full-width digits, letters and separators count as their plain forms.
    QString text = narrowDateText(input);

    QString result;
    if (startsWithEra(text)) {
        // Era dates keep their own years, also those before 1900 (M010123).
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        const QString datePart = blank > 0 ? text.left(blank) : text;
        bool refused = false;
        // Here the compact form is accepted only without a time part. With a time, or for other
        // era texts, the text goes through ParseDateText unless eraDate has already refused it as
        // an era form. Era results skip the 1900/01/01 floor below.
        if (const std::optional<EraDate> e = eraDate(datePart, true, &refused); e && blank < 0)
            result = ymd(e->date);
        else if (!refused)
            if (const std::optional<QDateTime> parsed = ParseDateText(text))
                result = ymd(parsed->date());
        if (result.isEmpty())
            return QString();
        return result.right(length);
    }

    const std::optional<QDateTime> parsed = ParseDateText(text);
    // Dates as SQLite and PostgreSQL write them ("2001-04-01") count as typed
    // with "/", and so do the forms with 年月日 ("2025年1月5日").
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}(\\s|$)"));
    // A parse is accepted only in these forms. Others, such as "3-15" or a lone time, go on to the
    // digit rules below, which refuse them as non-digits.
    if (parsed && (text.contains(QLatin1Char('/')) || isoDate.match(text).hasMatch() ||
                   text.contains(QStringLiteral("月")))) {
        result = ymd(parsed->date());
    } else {
        // "+n" and "-n" move n days from today, with blanks allowed after the sign. Digits stop at
        // the first other character, so "+" alone means today. The result is rewritten as eight
        // digits for the rule below.
        if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
            qint64 n = 0;
            qsizetype i = 1;
            while (i < text.size() && text.at(i) == QLatin1Char(' '))
                ++i;
            while (i < text.size() && text.at(i).unicode() >= u'0' && text.at(i).unicode() <= u'9') {
                n = n * 10 + (text.at(i).unicode() - u'0');
                if (n > 3660000)
                    return QString(); // beyond any date
                ++i;
            }
            const QDate moved = Today().addDays(text.startsWith(QLatin1Char('-')) ? -n : n);
            if (!moved.isValid() || moved.year() < 100 || moved.year() > 9999)
                return QString();
            text = moved.toString(QStringLiteral("yyyyMMdd"));
        }
        if (text.size() == 8 && isAsciiDigits(text)) {
            // Eight digits are yyyymmdd with the century typed: 19450815, 21000101.
            const QDate d = makeDate(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
            if (!d.isValid())
                return QString();
            result = ymd(d);
        } else {
            // Up to six trailing characters are right-aligned over zeros, so "450105" is
            // 2045/01/05 and "0105" is 2000/01/05. With shortYear, in a year ending in 25, "0105"
            // becomes "250105", which is 2025/01/05. Longer texts keep only their last six
            // characters.
            QString digits = shortYear && text.size() < 5
                                 ? Today().toString(QStringLiteral("yy")) + QStringLiteral("0000")
                                 : QStringLiteral("000000");
            const QString tail = text.right(6);
            digits.replace(6 - tail.size(), tail.size(), tail);
            const QString trimmed = digits.trimmed();
            if (isAsciiDigits(trimmed)) {
                const QString six = QStringLiteral("%1").arg(trimmed.toInt(), 6, 10, QLatin1Char('0'));
                const QDate d =
                    makeDate(centuryYear(six.left(2).toInt()), six.mid(2, 2).toInt(), six.mid(4, 2).toInt());
                if (d.isValid())
                    result = ymd(d);
            }
        }
    }
    // The text comparison works because ymd is fixed-width; 1900/01/01 itself and earlier dates
    // are refused.
    if (result.isEmpty() || result <= QStringLiteral("1900/01/01"))
        return QString();
    return result.right(length);
}

QString EraDateNote(const QString &typed)
{
    // Era text is read as NormDate reads it, with any time part dropped. The result is empty
    // unless the text is an era date whose date lies outside the era typed.
    QString text = narrowDateText(typed);
    if (const qsizetype blank = text.indexOf(QLatin1Char(' ')); blank > 0)
        text.truncate(blank);
    if (!startsWithEra(text))
        return QString();
    const std::optional<EraDate> e = eraDate(text, true);
    if (!e)
        return QString();
    // EraOfDate goes by start dates only, so both a date past the typed era's end and one before
    // its start are reported. For example "R1.1.1" lies in 平成.
    const Era *actual = EraOfDate(e->date);
    if (actual == e->era)
        return QString();
    const auto eraText = [&](const Era &era, int year) {
        return era.name + (year == 1 ? QStringLiteral("元") : QString::number(year)) + QStringLiteral("年") +
               QString::number(e->date.month()) + QStringLiteral("月") + QString::number(e->date.day()) +
               QStringLiteral("日");
    };
    const QString typedText = eraText(*e->era, e->year);
    // A null era means the date precedes the first era, so the note gives the Gregorian date.
    if (!actual) {
        return typedText + QStringLiteral("は") + e->era->name + QStringLiteral("より前の") +
               e->date.toString(QStringLiteral("yyyy年M月d日")) + QStringLiteral("です。");
    }
    // Example: "H31.5.1" is 2019/05/01, and the note writes it as 令和元年5月1日, with year 1 written as
    // 元.
    return typedText + QStringLiteral("は") + eraText(*actual, e->date.year() - actual->start.year() + 1) +
           QStringLiteral("です。");
}

QDateTime DateFromSerial(double serial, bool *ok)
{
    // ok is cleared first, so every early return reports failure.
    if (ok)
        *ok = false;
    if (!std::isfinite(serial) || serial < -657434.0 || serial >= 2958466.0)
        return QDateTime();
    // The day part truncates toward zero and the time comes from the absolute fraction. So -1.25
    // is 06:00 on 1899-12-29, and 45000.5 is noon of day 45000.
    const double days = std::trunc(serial);
    const double fraction = std::fabs(serial - days);
    qint64 ms = qint64(std::llround(fraction * 86400000.0));
    const QDate d = QDate(1899, 12, 30).addDays(qint64(days));
    // Rounding a fraction just under 1 can reach a full day, which QTime cannot hold, so it is
    // held at the last millisecond.
    if (ms >= 86400000)
        ms = 86400000 - 1;
    // ok reflects only whether the date is valid.
    if (ok)
        *ok = d.isValid();
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

} // namespace orvalis
