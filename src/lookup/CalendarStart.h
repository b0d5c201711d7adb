#pragma once

#include <QDate>
#include <QString>

namespace orvalis
{

// The day the calendar opens on for a condition's text: the text's date
// when it is any valid date (read as the condition panel reads dates),
// otherwise today.
QDate CalendarStartDate(const QString &text);

// The chosen day as the condition receives it: "yyyy/mm/dd".
QString CalendarDateText(QDate day);

} // namespace orvalis
