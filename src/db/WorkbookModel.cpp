/*
 * Holds a workbook in memory in the form the readers fill and the loader reads. Texts sit in one
 * pooled buffer and are referred to by index; cells go to the last sheet under a cell limit for
 * the whole book, and each error value's text is pooled once. numberShape decides from a format
 * code, or else a built-in id, whether a numeric cell shows a number, a date or a time of day. The
 * serial functions turn spreadsheet day numbers into date and time text and back, for both the
 * 1900 and the 1904 system.
 */
#include "WorkbookModel.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvalis::workbook
{

std::uint32_t StringPool::add(std::string_view text)
{
    // No lookup is made, so adding the same text twice gives two indexes; a view taken from at()
    // may dangle after a later add, since appending can move the buffer.
    m_spans.push_back(Span{m_bytes.size(), std::uint32_t(text.size())});
    m_bytes.append(text);
    return std::uint32_t(m_spans.size() - 1);
}

void Workbook::addCell(const Cell &cell)
{
    // cellCount counts the cells of all sheets together and is raised first, so with limits.cells
    // = 3 the fourth cell throws; a sheet must exist already, as the cell goes to sheets.back().
    if (++cellCount > limits.cells)
        throw ReadError{QStringLiteral("セルが多すぎます (%1 個まで)").arg(limits.cells)};
    sheets.back().cells.push_back(cell);
}

void Workbook::addError(std::uint32_t row, std::uint16_t col, std::string_view text)
{
    Cell cell;
    cell.row = row;
    cell.col = col;
    cell.kind = Cell::Text;
    // A linear search over one entry per distinct error text, so repeated "#N/A" cells all share
    // the first pooled index.
    const auto known = std::find_if(m_errorTexts.begin(), m_errorTexts.end(),
                                    [&](const auto &e) { return e.first == text; });
    if (known != m_errorTexts.end()) {
        cell.text = known->second;
    } else {
        cell.text = strings.add(text);
        m_errorTexts.emplace_back(std::string(text), cell.text);
    }
    addCell(cell);
}

namespace
{
NumberShape builtInShape(int id)
{
    // Ids in these ranges are date formats, those in the next set time formats, and any other id a
    // plain number.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return NumberShape::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return NumberShape::Time;
    return NumberShape::Number;
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}
} // namespace

NumberShape numberShape(int id, const QString &code)
{
    if (code.isEmpty())
        return builtInShape(id);
    // The localised names of the general format ("G/標準") come with an
    // id of their own in some writers' files.
    if (code.startsWith(QLatin1String("G/")))
        return NumberShape::Number;
    // Letters outside quotes, escapes and [colour/locale] brackets decide;
    // [h], [m] and [s] are elapsed time. Only the first section counts.
    bool date = false, time = false, month = false, other = false;
    // Traced: "yyyy/mm/dd" sets date and is a Date; "h:mm" sets time and month, so m means minutes
    // and it is a Time; "mmm" sets only month and is a Date; "General" reaches n, which sets
    // other, so it is a Number.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('"')) {
            const qsizetype end = code.indexOf(QLatin1Char('"'), i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inner = code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1).toLower();
            // A bracket holding only h, only m or only s, as in "[h]:mm", is elapsed time; any
            // other bracket, such as a colour, is skipped whole.
            if (!inner.isEmpty() && (inner.count(QLatin1Char('h')) == inner.size() ||
                                     inner.count(QLatin1Char('m')) == inner.size() ||
                                     inner.count(QLatin1Char('s')) == inner.size()))
                time = true;
            i = end < 0 ? code.size() : end;
        } else if (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0 ||
                   code.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            time = true;
            // With the loop's ++i this steps past the whole marker: 2 more for the three
            // characters of "A/P", 4 more for the five of "AM/PM", told apart by the third
            // character.
            i += code.at(i + 2) == QLatin1Char('P') || code.at(i + 2) == QLatin1Char('p') ? 2 : 4;
        } else if (isAsciiLetter(c)) {
            const QChar l = c.toLower();
            const QChar after = i + 1 < code.size() ? code.at(i + 1) : QChar();
            const QChar before = i > 0 ? code.at(i - 1) : QChar();
            if (l == QLatin1Char('e') && (after == QLatin1Char('+') || after == QLatin1Char('-')) &&
                QStringLiteral("0#?.").contains(before))
                other = true; // a scientific number: "0.00E+00"
            else if (l == QLatin1Char('y') || l == QLatin1Char('d') || l == QLatin1Char('g') ||
                     l == QLatin1Char('e') || l == QLatin1Char('b') || l == QLatin1Char('a'))
                date = true; // e: era year, g: era, b: Buddhist year, aaa: weekday
            else if (l == QLatin1Char('h') || l == QLatin1Char('s'))
                time = true;
            else if (l == QLatin1Char('m'))
                month = true;
            else
                other = true; // no date or time code has it
        }
    }
    // A letter that no date or time code has makes the code no date format:
    // "General", "Standard" and the other languages' names for it.
    if (other)
        return NumberShape::Number;
    // "m" is minutes beside hours or seconds, a month otherwise.
    if (date || (month && !time))
        return NumberShape::Date;
    return time ? NumberShape::Time : NumberShape::Number;
}

bool serialToDateText(double serial, bool date1904, std::string &out)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return false;
    // Rounding to whole seconds first lets a time just short of midnight roll into the next day:
    // 0.9999999 gives 86400 seconds, so days = 1 and seconds = 0.
    const long long totalSeconds = std::llround(serial * 86400.0);
    long long days = totalSeconds / 86400;
    const long long seconds = totalSeconds % 86400;
    QDate day;
    if (date1904) {
        day = QDate(1904, 1, 1).addDays(days);
    } else {
        // The 1900 system counts a 29 February 1900 that never was: serial
        // 1 is 1900-01-01 and from 61 on the days are one less.
        if (days == 0 && seconds == 0)
            return false;
        // Serial 1 gives 1899-12-31 + 1 = 1900-01-01 and 59 gives 1900-02-28; 60, the day that
        // never was, lands on 1900-03-01 like 61 = 1899-12-30 + 61; 61.75 gives "1900-03-01
        // 18:00:00".
        day = days < 61 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    }
    char buffer[40];
    int n = 0;
    if (seconds == 0)
        n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", day.year(), day.month(), day.day());
    else
        n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", day.year(), day.month(),
                          day.day(), int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    out.assign(buffer, size_t(n));
    return true;
}

std::string serialToTimeText(double serial)
{
    // The modulo drops the day part and a time rounded up to midnight: 1.25 gives "06:00:00" and
    // 0.9999999 gives "00:00:00".
    const long long seconds = std::llround(serial * 86400.0) % 86400;
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", int(seconds / 3600),
                                int(seconds / 60 % 60), int(seconds % 60));
    return std::string(buffer, size_t(n));
}

bool isoToSerial(std::string_view text, bool date1904, double &serial, bool &time)
{
    // Reads n digits starting at from into v; false when the text is too short or any of those
    // characters is not a digit.
    const auto digits = [&](size_t from, size_t n, int &v) {
        if (from + n > text.size())
            return false;
        v = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            v = v * 10 + (text[i] - '0');
        }
        return true;
    };
    size_t at = 0;
    long long days = 0;
    time = true;
    if (text.size() >= 10 && text[4] == '-') {
        int y = 0, m = 0, d = 0;
        if (!digits(0, 4, y) || !digits(5, 2, m) || text[7] != '-' || !digits(8, 2, d))
            return false;
        const QDate day(y, m, d);
        if (!day.isValid())
            return false;
        // Days count from 1899-12-30 in the 1900 system, so 1900-03-01 gives 61; earlier days lose
        // one, so 1900-02-28 gives 59 and 1900-01-01 gives 1, the same serials serialToDateText
        // turns back into these dates.
        days = (date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30)).daysTo(day);
        // The 1900 system counts a 29 February 1900 that never was.
        if (!date1904 && days < 61)
            days -= 1;
        time = false;
        at = 10;
        if (at == text.size()) {
            serial = double(days);
            // A date before the start of its system, such as 1903-12-31 with date1904, gives a
            // negative count and false.
            return days >= 0;
        }
        if (text[at] != 'T' && text[at] != ' ')
            return false;
        ++at;
    }
    int hh = 0, mm = 0, ss = 0;
    // The size check guards the read of text[at + 2]; digits checks the bounds of the minutes
    // itself.
    if (!digits(at, 2, hh) || at + 2 >= text.size() || text[at + 2] != ':' || !digits(at + 3, 2, mm))
        return false;
    at += 5;
    double fraction = 0;
    if (at < text.size() && text[at] == ':') {
        if (!digits(at + 1, 2, ss))
            return false;
        at += 3;
        // Fractional seconds add each digit times its place value: ".25" adds 0.25 seconds.
        if (at < text.size() && text[at] == '.') {
            double scale = 0.1;
            for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
                fraction += (text[at] - '0') * scale;
        }
    }
    // A zone ("Z", "+09:00") is not part of what the cell shows.
    if (at < text.size() && text[at] != 'Z' && text[at] != '+' && text[at] != '-')
        return false;
    if (hh > 24 || mm > 59 || ss > 59)
        return false;
    // For example "10:30" alone gives (36000 + 1800) / 86400 = 0.4375 with time left true.
    serial = double(days) + (hh * 3600 + mm * 60 + ss + fraction) / 86400.0;
    return serial >= 0;
}

} // namespace orvalis::workbook
