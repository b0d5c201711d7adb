#include "WorkbookModel.h"

#include <QDate>

#include <cmath>
#include <cstdio>

namespace orvalis::workbook
{

std::uint32_t StringPool::add(std::string_view text)
{
    m_spans.push_back(Span{m_bytes.size(), std::uint32_t(text.size())});
    m_bytes.append(text);
    return std::uint32_t(m_spans.size() - 1);
}

void Workbook::addCell(const Cell &cell)
{
    if (++cellCount > limits.cells)
        throw ReadError{QStringLiteral("セルが多すぎます (%1 個まで)").arg(limits.cells)};
    sheets.back().cells.push_back(cell);
}

NumberShape numberShape(int id, const QString &code)
{
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return NumberShape::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return NumberShape::Time;
    if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return NumberShape::Number;
    // Letters outside quotes, escapes and [colour/locale] brackets decide;
    // [h], [m] and [s] are elapsed time. Only the first section counts.
    bool date = false, time = false, month = false;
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
            if (!inner.isEmpty() && (inner.count(QLatin1Char('h')) == inner.size() ||
                                     inner.count(QLatin1Char('m')) == inner.size() ||
                                     inner.count(QLatin1Char('s')) == inner.size()))
                time = true;
            i = end < 0 ? code.size() : end;
        } else {
            const QChar l = c.toLower();
            if (l == QLatin1Char('y') || l == QLatin1Char('d') || l == QLatin1Char('g'))
                date = true;
            else if (l == QLatin1Char('h') || l == QLatin1Char('s'))
                time = true;
            else if (l == QLatin1Char('m'))
                month = true;
        }
    }
    // "m" is minutes beside hours or seconds, a month otherwise.
    if (date || (month && !time))
        return NumberShape::Date;
    return time ? NumberShape::Time : NumberShape::Number;
}

bool serialToDateText(double serial, bool date1904, std::string &out)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return false;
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
    const long long seconds = std::llround(serial * 86400.0) % 86400;
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", int(seconds / 3600),
                                int(seconds / 60 % 60), int(seconds % 60));
    return std::string(buffer, size_t(n));
}

} // namespace orvalis::workbook
