#include "query/MdlDate.h"

#include <QRegularExpression>

#include <cmath>

namespace orvalis
{
namespace
{

QDate g_today; // set only by TodayOverride

const Era kEras[] = {
    {QLatin1Char('M'), QDate(1868, 9, 8), QStringLiteral("明治")},
    {QLatin1Char('T'), QDate(1912, 7, 30), QStringLiteral("大正")},
    {QLatin1Char('S'), QDate(1926, 12, 25), QStringLiteral("昭和")},
    {QLatin1Char('H'), QDate(1989, 1, 8), QStringLiteral("平成")},
    {QLatin1Char('R'), QDate(2019, 5, 1), QStringLiteral("令和")},
};

QString narrowDateText(const QString &text)
{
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

// Two-digit years: 00-29 are this century, 30-99 the last.
int windowYear(const QString &digits)
{
    const int y = digits.toInt();
    if (digits.size() <= 2)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

QDate makeDate(int y, int m, int d)
{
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
    const QString marker = (m.captured(1) + m.captured(5)).toUpper();
    if (!marker.isEmpty()) {
        if (h > 12 || marker.size() > 2)
            return std::nullopt;
        const bool pm = marker == QStringLiteral("PM") || marker == QStringLiteral("午後");
        h = h % 12 + (pm ? 12 : 0);
    }
    const QTime t(h, m.captured(3).toInt(), m.captured(4).toInt());
    if (!t.isValid())
        return std::nullopt;
    return t;
}

QDate parseDatePart(const QString &text)
{
    static const QRegularExpression eraRe(
        QStringLiteral("^([MTSHRmtshr])(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{1,2})$"));
    static const QRegularExpression eraKanjiRe(
        QStringLiteral("^(明治|大正|昭和|平成|令和)(\\d{1,2}|元)年(\\d{1,2})月(\\d{1,2})日$"));
    static const QRegularExpression ymdRe(QStringLiteral("^(\\d{1,4})([/.-])(\\d{1,2})\\2(\\d{1,4})$"));
    static const QRegularExpression twoRe(QStringLiteral("^(\\d{1,4})[/.-](\\d{1,2})$"));
    static const QRegularExpression kanjiRe(QStringLiteral("^(?:(\\d{1,4})年)?(\\d{1,2})月(\\d{1,2})日$"));

    QRegularExpressionMatch m = eraRe.match(text);
    if (m.hasMatch()) {
        const Era *era = EraByLetter(m.captured(1).at(0));
        const int n = m.captured(2).toInt();
        if (!era || n < 1)
            return QDate();
        return makeDate(era->start.year() + n - 1, m.captured(3).toInt(), m.captured(4).toInt());
    }
    m = eraKanjiRe.match(text);
    if (m.hasMatch()) {
        for (const Era &era : kEras) {
            if (era.name == m.captured(1)) {
                const int n = m.captured(2) == QStringLiteral("元") ? 1 : m.captured(2).toInt();
                if (n < 1)
                    return QDate();
                return makeDate(era.start.year() + n - 1, m.captured(3).toInt(), m.captured(4).toInt());
            }
        }
        return QDate();
    }
    m = ymdRe.match(text);
    if (m.hasMatch()) {
        const QString a = m.captured(1);
        const QString c = m.captured(4);
        if (c.size() >= 3 && a.size() <= 2) // month/day/year
            return makeDate(windowYear(c), a.toInt(), m.captured(3).toInt());
        if (c.size() > 2)
            return QDate();
        return makeDate(windowYear(a), m.captured(3).toInt(), c.toInt());
    }
    m = twoRe.match(text);
    if (m.hasMatch()) {
        const QString a = m.captured(1);
        if (a.size() >= 3) // year/month
            return makeDate(a.toInt(), m.captured(2).toInt(), 1);
        return makeDate(Today().year(), a.toInt(), m.captured(2).toInt());
    }
    m = kanjiRe.match(text);
    if (m.hasMatch()) {
        const int y = m.captured(1).isEmpty() ? Today().year() : windowYear(m.captured(1));
        return makeDate(y, m.captured(2).toInt(), m.captured(3).toInt());
    }
    return QDate();
}

QString ymd(QDate d)
{
    return d.toString(QStringLiteral("yyyy/MM/dd"));
}

} // namespace

QDate Today()
{
    return g_today.isValid() ? g_today : QDate::currentDate();
}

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
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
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

QString NormDate(const QString &input, bool shortYear, int length)
{
    // Full-width digits, letters and separators count as their plain forms.
    QString text = narrowDateText(input);
    // Era form: the letter and a two-digit era year, then the rest as a date.
    bool eraLetter = false;
    if (text.size() > 3 && EraByLetter(text.at(0))) {
        const QString inner = NormDate(QStringLiteral("2000") + text.mid(3), false, 10);
        if (!inner.isEmpty()) {
            text = DateText(text.left(3) + inner.mid(4, 6));
        } else {
            // "R7.1.5" and other separators: the era form of the date parser.
            eraLetter = true;
        }
    }

    QString result;
    const std::optional<QDateTime> parsed = ParseDateText(text);
    // Dates as SQLite and PostgreSQL write them ("2001-04-01") count as typed
    // with "/", and so do the forms with 年月日 ("令和7年1月5日", "2025年1月5日").
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}(\\s|$)"));
    if (parsed && (text.contains(QLatin1Char('/')) || isoDate.match(text).hasMatch() ||
                   text.contains(QStringLiteral("月")) || eraLetter)) {
        result = ymd(parsed->date());
    } else {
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
        QString digits = shortYear && text.size() < 5
                             ? Today().toString(QStringLiteral("yy")) + QStringLiteral("0000")
                             : QStringLiteral("000000");
        const QString tail = text.right(6);
        digits.replace(6 - tail.size(), tail.size(), tail);
        const QString trimmed = digits.trimmed();
        bool allDigits = !trimmed.isEmpty();
        for (const QChar c : trimmed)
            allDigits = allDigits && c.unicode() >= u'0' && c.unicode() <= u'9';
        if (allDigits) {
            const QString six = QStringLiteral("%1").arg(trimmed.toInt(), 6, 10, QLatin1Char('0'));
            const QString yy = six.left(2);
            const QString candidate =
                (yy < QStringLiteral("50") ? QStringLiteral("20") : QStringLiteral("19")) + yy +
                QLatin1Char('/') + six.mid(2, 2) + QLatin1Char('/') + six.mid(4, 2);
            const QDate d = QDate::fromString(candidate, QStringLiteral("yyyy/MM/dd"));
            if (d.isValid())
                result = candidate;
        }
    }
    if (result.isEmpty() || result <= QStringLiteral("1900/01/01"))
        return QString();
    return result.right(length);
}

QDateTime DateFromSerial(double serial, bool *ok)
{
    if (ok)
        *ok = false;
    if (!std::isfinite(serial) || serial < -657434.0 || serial >= 2958466.0)
        return QDateTime();
    const double days = std::trunc(serial);
    const double fraction = std::fabs(serial - days);
    qint64 ms = qint64(std::llround(fraction * 86400000.0));
    const QDate d = QDate(1899, 12, 30).addDays(qint64(days));
    if (ms >= 86400000)
        ms = 86400000 - 1;
    if (ok)
        *ok = d.isValid();
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

} // namespace orvalis
