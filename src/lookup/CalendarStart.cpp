/*
 * Maps a condition's text to the day the calendar opens on, falling back to Today() when no valid
 * date results, and maps a chosen day back to text through NormDate.
 */
#include "lookup/CalendarStart.h"

#include "query/MdlDate.h"

namespace orvalis
{

QDate CalendarStartDate(const QString &text)
{
    const QString day = NormDate(text);
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy/MM/dd"));
    return date.isValid() ? date : Today();
}

QString CalendarDateText(QDate day)
{
    return NormDate(day.toString(QStringLiteral("yyyy/MM/dd")));
}

} // namespace orvalis
