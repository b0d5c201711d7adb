#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace orvalis
{

// Today's date as the value functions see it. Tests pin it with TodayOverride.
QDate Today();

class TodayOverride
{
public:
    explicit TodayOverride(QDate day);
    ~TodayOverride();
    TodayOverride(const TodayOverride &) = delete;
    TodayOverride &operator=(const TodayOverride &) = delete;

private:
    QDate m_previous;
};

// Japanese era by its letter (M, T, S, H, R; case ignored): first day and name.
struct Era {
    QChar letter;
    QDate start;
    QString name; // 明治, 大正, 昭和, 平成, 令和
};
const Era *EraByLetter(QChar letter);
// The era a date falls in; nullptr before Meiji.
const Era *EraOfDate(QDate date);

// The date parsing used for "is this a valid date": year/month/day with a
// four- or two-digit year, month/day of this year, year/month, the era forms
// (H13/04/01, R8.4.1, R元.5.1, 令和7.1.5, 令和7年1月5日, 令和七年一月五日),
// "2001年4月1日", with "/", "-" or "." between the parts, optionally followed
// by a time; or a time alone (on 1899/12/30). A two-digit year is 2000-2049
// for 00-49 and 1950-1999 for 50-99.
std::optional<QDateTime> ParseDateText(const QString &text);

// The keyword's date ("@本日", "@当月末", ...) as "yyyy/mm/dd"; nothing when
// the text is not a date keyword (compared exactly).
std::optional<QString> ExpandDateKeyword(const QString &text);

// The text formatted "yyyy/mm/dd" when it is a valid date, else empty text.
QString DateText(const QString &text);

// Typed date text to "yyyy/mm/dd" (era forms, yyyymmdd, yymmdd, mmdd, +n/-n
// days from today), the last `length` characters of it; empty text when no
// date. yymmdd uses the two-digit year window of ParseDateText; an era
// letter takes exactly six digits (H130401): R70105 is refused, not guessed.
QString NormDate(const QString &text, bool shortYear = false, int length = 10);

// A note for a date typed in an era it does not belong to: after the era
// ended ("平成31年5月1日は令和元年5月1日です。") or before it began. The date
// is still used as typed; empty text for every other text.
QString EraDateNote(const QString &typed);

// The date serial number of day-based date values (days since 1899/12/30).
QDateTime DateFromSerial(double serial, bool *ok = nullptr);

} // namespace orvalis
