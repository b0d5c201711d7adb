#pragma once

#include <QString>
#include <QVariant>

namespace orvalis
{

// Longest format text a definition or a report data file may give a column
// (as long as a spreadsheet's number format may be): every cell shown is
// formatted by it, so its length bounds the work per cell.
inline constexpr qsizetype kMaxFormatLength = 255;

// The text of a value as the program shows it unformatted: dates
// "yyyy/mm/dd" (with the time when it is not midnight), numbers with up to 15
// significant digits, true and false as -1 and 0, null as empty text.
QString ValueText(const QVariant &value);

// Display text of a value under a format text:
// - empty format: the value's text;
// - "YYYY/MM/DD" or "YY/MM/DD" (any case): date keywords are expanded (the
//   expanded date is written back into value) and the text normalised by
//   NormDate (era dates, yymmdd, mmdd, +n/-n);
// - a format starting with "@": the first n CP932 bytes of the text, n the
//   length of the trimmed format; a null value gives one blank;
// - otherwise number patterns ("#", "0", ",", ".", "%", "\" for a literal
//   character or, before a digit, the yen sign), date patterns ("yyyy", "yy",
//   "mm", "dd", "hh", "nn", "ss", "aaa", "ggg", "ee") or text patterns ("@",
//   "&", "<", ">", "!"), with the tidying of a trailing "." and of dates up to
//   1900/12/31 in day formats.
QString FormatValue(QVariant &value, const QString &format);
QString FormatValue(const QVariant &value, const QString &format);

// The format pattern alone, without FormatValue's special formats and tidying.
QString FormatPattern(const QVariant &value, const QString &format);

} // namespace orvalis
