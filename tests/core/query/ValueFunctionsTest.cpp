/*
 * Tests the value helpers one call at a time: typed dates normalised to text, date keywords
 * expanded from a pinned today, format patterns for numbers, dates and text, byte and width
 * measures, the shown digits of a double, fixed-point parsing with four places, and text
 * splitting. Each test is a table of input and expected result run through one call, with the
 * input streamed into the failure message. Tests that depend on the current date hold a
 * TodayOverride for their scope, so every result follows from the day it names.
 */
#include "query/MdlDate.h"
#include "query/MdlFormat.h"
#include "query/MdlNumber.h"
#include "query/MdlText.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvalis;

namespace
{
// Turns a UTF-8 literal into a QString, so the tables can hold Japanese and full-width text as
// plain char strings.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

// With today pinned to 2025/06/15, the table shows how NormDate reads typed text. "+7" is seven
// days later (2025/06/22) and "-15" is fifteen days earlier (2025/05/31). A bare "0401" takes the
// current year. Two-digit years split between 49 (2049) and 50 (1950). Impossible days such as
// 250230, and any date up to 1900/01/01, give the empty string.
TEST(NormDate, TypedDatesWithShortYearFlag)
{
    const TodayOverride today(QDate(2025, 6, 15));
    const struct {
        const char *typed;
        const char *result;
    } cases[] = {
        {"0401", "2025/04/01"},
        {"250401", "2025/04/01"},
        {"20010401", "2001/04/01"},
        {"990401", "1999/04/01"},
        {"2001/4/1", "2001/04/01"},
        {"abc", ""},
        {"+7", "2025/06/22"},
        {"-15", "2025/05/31"},
        {"2049/12/31", "2049/12/31"},
        {"491231", "2049/12/31"},
        {"501231", "1950/12/31"},
        {"H130401", "2001/04/01"},
        {"H13/04/01", "2001/04/01"},
        {"R080401", "2026/04/01"},
        {"R08/04/01", "2026/04/01"},
        {"s640107", "1989/01/07"},
        {"1899/12/30", ""},
        {"1900/01/01", ""},
        {"1900/01/02", "1900/01/02"},
        {"4/1", "2025/04/01"},
        {"", ""},
        {"250230", ""},
        {"2001-04-01", "2001/04/01"},
        {"2001-4-1 10:00", "2001/04/01"},
        // Dates as people type them: era letters and names, full-width forms.
        {"R07/01/05", "2025/01/05"},
        {"R7.1.5", "2025/01/05"},
        {"H31/04/30", "2019/04/30"},
        {"令和7年1月5日", "2025/01/05"},
        {"令和元年5月1日", "2019/05/01"},
        {"平成31年4月30日", "2019/04/30"},
        {"昭和64年1月7日", "1989/01/07"},
        {"大正15年12月24日", "1926/12/24"},
        {"明治45年7月29日", "1912/07/29"},
        {"2025年1月5日", "2025/01/05"},
        {"Ｒ０７／０１／０５", "2025/01/05"},
        {"２０２５／０１／０５", "2025/01/05"},
        {"令和７年１月５日", "2025/01/05"},
        {"２５０１０５", "2025/01/05"},
        {"20250105", "2025/01/05"},
        {"＋７", "2025/06/22"},
        {"2025/02/30", ""},
        {"令和7年2月30日", ""},
        {"令和0年1月5日", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NormDate(S(c.typed), true, 10), S(c.result)) << c.typed;
    // With the flag false, the bare month and day get the year 2000, not the year of today.
    EXPECT_EQ(NormDate(QStringLiteral("0401"), false, 10), QStringLiteral("2000/04/01"));
    // A third argument of 8 gives the two-digit year form "01/04/01" instead of the four-digit
    // one.
    EXPECT_EQ(NormDate(QStringLiteral("20010401"), true, 8), QStringLiteral("01/04/01"));
}

// Each case sets its own today inside the loop, so every keyword is worked from that day. For
// example, 2024/02/10 gives a month end of 02/29 (a leap year), and 2025/01/31 gives a next month
// end of 2025/02/28.
TEST(DateKeywords, ExpandRelativeToToday)
{
    const struct {
        QDate today;
        const char *keyword;
        const char *result;
    } cases[] = {
        {QDate(2024, 2, 10), "@当月末", "2024/02/29"}, {QDate(2025, 1, 31), "@次月末", "2025/02/28"},
        {QDate(2025, 1, 15), "@前月初", "2024/12/01"}, {QDate(2025, 1, 15), "@前月末", "2024/12/31"},
        {QDate(2025, 3, 1), "@昨日", "2025/02/28"},    {QDate(2024, 12, 31), "@明日", "2025/01/01"},
        {QDate(2025, 12, 5), "@次月初", "2026/01/01"}, {QDate(2025, 4, 1), "@本日", "2025/04/01"},
        {QDate(2025, 4, 1), "@当月初", "2025/04/01"},  {QDate(2025, 4, 1), "@当年初", "2025/01/01"},
        {QDate(2025, 4, 1), "@当年末", "2025/12/31"},  {QDate(2025, 4, 1), "@前年初", "2024/01/01"},
        {QDate(2025, 4, 1), "@前年末", "2024/12/31"},  {QDate(2025, 4, 1), "@次年初", "2026/01/01"},
        {QDate(2025, 4, 1), "@次年末", "2026/12/31"},
    };
    for (const auto &c : cases) {
        const TodayOverride today(c.today);
        QVariant value = S(c.keyword);
        EXPECT_EQ(FormatValue(value, QStringLiteral("YYYY/MM/DD")), S(c.result)) << c.keyword;
        // FormatValue takes the QVariant by reference and writes the expanded date back into it,
        // so the keyword is gone afterwards.
        EXPECT_EQ(value.toString(), S(c.result)) << "the expanded date is written back";
    }
    const TodayOverride today(QDate(2025, 4, 1));
    QVariant value = S("@本日");
    EXPECT_EQ(FormatValue(value, QStringLiteral("YY/MM/DD")), QStringLiteral("25/04/01"));
    // The keyword is reset because the previous call replaced it with the date.
    value = S("@本日");
    // With an empty format, the keyword is neither expanded nor written back.
    EXPECT_EQ(FormatValue(value, QString()), S("@本日"));
    EXPECT_EQ(value.toString(), S("@本日"));
    // Only the listed spellings expand: a kana spelling and a full-width at sign both give no
    // value.
    EXPECT_FALSE(ExpandDateKeyword(S("@ほんじつ")).has_value());
    EXPECT_FALSE(ExpandDateKeyword(S("＠本日")).has_value()) << "width counts";
}

// A "#" prints no digit for zero, while a "0" forces one, so 0 under "#,###.##" is empty but under
// "#,##0.00" it is "0.00". Halves round away from zero (2.5 gives 3, -2.5 gives -3). A backslash
// before "#" yields the yen sign. Sections split by ";" pick the negative or zero form. Text that
// is not a number passes through unchanged.
TEST(FormatValue, NumberPatterns)
{
    const struct {
        QVariant value;
        const char *format;
        const char *result;
    } cases[] = {
        {0, "#,###.##", ""},
        {0, "#,##0.00", "0.00"},
        {1234.5, "###0.####", "1234.5"},
        {QStringLiteral("1234.5"), "###0.####", "1234.5"},
        {QStringLiteral("1,234.5"), "###0.####", "1234.5"},
        {1234, "#,###.##", "1,234"},
        {1234.567, "#,###.##", "1,234.57"},
        {1234567, "#,###", "1,234,567"},
        {-1234567, "#,###", "-1,234,567"},
        {1234, "\\#,###-", "\u00a51,234-"},
        {1234, "\\\\#,###", "\u00a51,234"},
        {1234, "#,###\\円", "1,234円"},
        {1234, "\\#,##0", "\u00a51,234"},
        {-1234, "\\#,##0-", "-\u00a51,234-"},
        {0, "\\#,##0", "\u00a50"},
        {5, "000", "005"},
        {0.5, "0.00", "0.50"},
        {0.5, "#.##", ".5"},
        {0.125, "0.00", "0.13"},
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {1231, "00/00", "12/31"},
        {0.256, "0.0%", "25.6%"},
        {-5, "0;(0)", "(5)"},
        {0, "0;(0);\"ゼロ\"", "ゼロ"},
        {QStringLiteral("abc"), "#,###", "abc"},
        {123456789012345.0, "#,##0", "123,456,789,012,345"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatValue(c.value, S(c.format)), S(c.result))
            << c.value.toString().toStdString() << " " << c.format;
}

// From 2026/04/01 09:05:07, an "mm" after "hh" is read as minutes (09:05). The era rows cross
// boundaries: 1989/01/07 is still the 64th year of its era, and 1912/07/30 is the first year of
// the next. Days up to 1899/12/30 show as empty under a day format. Under a time format, anything
// before 1901/01/01 is empty, yet "yyyy/mm" still shows 1899/12.
TEST(FormatValue, DatePatternsAndEras)
{
    const QDateTime dt(QDate(2026, 4, 1), QTime(9, 5, 7));
    const struct {
        QVariant value;
        const char *format;
        const char *result;
    } cases[] = {
        {dt, "yyyy/mm/dd hh:nn:ss", "2026/04/01 09:05:07"},
        {dt, "yy-mm-dd", "26-04-01"},
        {dt, "hh:mm", "09:05"},
        {dt, "mm/dd(aaa)", "04/01(水)"},
        {dt, "gggee年mm月dd日", "令和08年04月01日"},
        {QDate(2019, 4, 30), "gggee年", "平成31年"},
        {QDate(1989, 1, 7), "ggge", "昭和64"},
        {QDate(1912, 7, 30), "gggee", "大正01"},
        {QDate(1900, 1, 1), "gggee", "明治33"},
        {QStringLiteral("2001/4/1"), "yyyy年m月d日", "2001年4月1日"},
        {QStringLiteral("R8/4/1"), "yyyy/mm/dd aaaa", "2026/04/01 水曜日"},
        {QDate(1899, 12, 30), "yyyy/mm/dd", ""},
        {QDate(1899, 12, 30), "yyyy/mm/dd hh:nn", ""},
        {QDate(1900, 12, 31), "yyyy/mm/dd hh:nn", ""},
        {QDate(1901, 1, 1), "yyyy/mm/dd hh:nn", "1901/01/01 00:00"},
        {QDate(1899, 12, 30), "yyyy/mm", "1899/12"},
        {QStringLiteral("abc"), "yyyy/mm/dd hh:nn", "abc"},
        {QDate(2001, 4, 1), "yymmdd", "010401"},
        {QDate(2001, 4, 1), "yymmdd(aaa)", "010401(日)"},
        {QDate(2001, 4, 1), "yy/mm/dd(aaa)", "01/04/01(日)"},
        {QDate(2001, 4, 1), "yy/mm/dd", "01/04/01"},
        {QDate(2001, 4, 1), "yyyy年mm月dd日(aaa)", "2001年04月01日(日)"},
        {QDate(2001, 4, 1), "gggee年mm月dd日(aaa)", "平成13年04月01日(日)"},
        {QStringLiteral("2001-04-01"), "yyyy/mm/dd", "2001/04/01"},
        {QStringLiteral("2001-04-01 10:30:00"), "yyyy/mm/dd", "2001/04/01"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatValue(c.value, S(c.format)), S(c.result)) << c.format;
}

// Each "@" stands for one byte. Twelve full-width letters under ten "@" keep five, since each
// takes two bytes, while half-width katakana take one each. A wide character that does not fit
// whole is dropped. An empty QVariant gives one space. Padding goes on the left ("(  ab)") unless
// "!" is given, which pads on the right ("ab  ").
TEST(FormatValue, TextPatternsAndByteWidths)
{
    const QString twelve = S("ＡＢＣＤＥＦＧＨＩＪＫＬ");
    EXPECT_EQ(FormatValue(twelve, QStringLiteral("@@@@@@@@@@")), S("ＡＢＣＤＥ"));
    EXPECT_EQ(FormatValue(S("ｱｲｳｴｵｶ"), QStringLiteral("@@@@@")), S("ｱｲｳｴｵ"));
    EXPECT_EQ(FormatValue(S("あいう"), QStringLiteral("@@@")), S("あ")) << "a character is never split";
    EXPECT_EQ(FormatValue(S("ab"), QStringLiteral("@@@@ ")), S("ab"));
    EXPECT_EQ(FormatValue(QVariant(), QStringLiteral("@@@")), QStringLiteral(" "));
    EXPECT_EQ(FormatValue(S("abc"), QStringLiteral(">")), S("ABC"));
    EXPECT_EQ(FormatValue(S("ABC"), QStringLiteral("<")), S("abc"));
    EXPECT_EQ(FormatValue(S("aBc"), QStringLiteral("!")), S("aBc"));
    EXPECT_EQ(FormatValue(S("ab"), QStringLiteral(">&&&&")), S("AB"));
    EXPECT_EQ(FormatValue(S("ab"), QStringLiteral("!@@@@")), S("ab  "));
    EXPECT_EQ(FormatValue(S("ab"), QStringLiteral("(@@@@)")), S("(  ab)"));

    const struct {
        const char *text;
        int bytes;
    } widths[] = {{"", 0}, {"abc", 3}, {"日本語", 6}, {"ｶﾀｶﾅ", 4}, {"〜～①髙㈱", 10}, {"Aあｱ", 4}};
    // AnsiLen counts full-width characters as two bytes and ASCII and half-width katakana as one;
    // the mixed row "Aあｱ" adds up to 1+2+1 = 4.
    for (const auto &w : widths)
        EXPECT_EQ(AnsiLen(S(w.text)), w.bytes) << w.text;
    // AnsiMid takes a 1-based byte start and a byte count. Start 2 with length 3 covers bytes 2 to
    // 4, which are あ (2-3) and b (4). Start 3 falls in the middle of あ, so only b is returned.
    EXPECT_EQ(AnsiMid(S("aあbい"), 2, 3), S("あb"));
    EXPECT_EQ(AnsiMid(S("aあbい"), 3, 3), S("b")) << "the halves of あ and い are left out";
    EXPECT_EQ(AnsiMid(S("abc"), 2, 10), S("abc")) << "too short: the whole text";
    // A negative start gives a null string, not part of the text.
    EXPECT_EQ(AnsiMid(S("abc"), -1, 2), QString());

    // Column widths: the widest line in half-width units; Latin-1 and
    // half-width katakana are narrow, a surrogate pair is one wide character.
    const struct {
        const char *text;
        int units;
    } units[] = {{"", 0},     {"Price", 5},          {"単価", 4}, {"ｶﾀｶﾅ", 4},
                 {"café", 4}, {"品名\r\nコード", 6}, {"𠮷野", 4}, {"a\nbcd\n", 3}};
    // The widest line counts, across both \r\n and \n breaks: "品名\r\nコード" is 6 because コード has
    // three wide characters.
    for (const auto &u : units)
        EXPECT_EQ(TextWidthUnits(S(u.text)), u.units) << u.text;
}

// The digits the hand-placing writers use are the ones DecimalFromDouble
// (through text) gives: 15 digits where they stand for the number, else the
// shortest that read back; no trailing zero; the point where it belongs.
TEST(ShownDigits, SameDigitsAsTheDecimalOfADouble)
{
    const struct {
        double value;
        const char *digits;
        int point;
    } cases[] = {
        {0.1 + 0.2, "3", 0},
        {-12.5, "125", 2},
        {1e20, "1", 21},
        {1234567890123456.0, "1234567890123456", 16},
        {12345678901234.56, "1234567890123456", 14},
        {0.000123, "123", -3},
        {100.25, "10025", 3},
        {5e-324, nullptr, -323}, // only as the text path gives it
        {1.7976931348623157e308, nullptr, 309},
    };
    // Each case is checked two ways: the ShownDigits themselves, and agreement with the digits of
    // DecimalFromDouble. The point field places the decimal point relative to the first digit, so
    // 0.000123 has point -3 (three zeros after the point). When the expected digits are null, only
    // the point, the sign and that agreement are checked.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const ShownDigits shown = shownDigits(c.value);
        const QString digits = QString::fromLatin1(shown.digits, shown.count);
        if (c.digits) {
            EXPECT_EQ(digits, QString::fromLatin1(c.digits));
        }
        EXPECT_EQ(shown.point, c.point);
        EXPECT_EQ(shown.negative, c.value < 0);
        // The same number as the decimal read from text.
        const Decimal d = DecimalFromDouble(c.value);
        const QString all = d.intDigits + d.fracDigits;
        // Leading zeros are stripped from the concatenated integer and fraction digits before they
        // are compared.
        qsizetype lead = 0;
        while (lead < all.size() && all[lead] == QLatin1Char('0'))
            ++lead;
        qsizetype end = all.size();
        // The bound lead + 1 stops trailing-zero stripping at one character past the leading
        // zeros, so a digit run is never emptied from the end.
        while (end > lead + 1 && all[end - 1] == QLatin1Char('0'))
            --end;
        EXPECT_EQ(all.mid(lead, end - lead), digits);
        // The decimal must have exactly max(point, 0) integer digits; for point <= 0, its count of
        // leading zeros must equal -point.
        EXPECT_EQ(d.intDigits.size(), qsizetype(std::max(c.point, 0)));
        if (c.point <= 0) {
            EXPECT_EQ(lead, -c.point);
        }
    }
}

// ValCur rounds to four places, and ties go to the even digit: 0.00005 gives 0 and 0.00015 gives
// 0.0002. Unreadable text gives 0, and a trailing minus or parentheses mean negative. The two
// extreme rows are the limits of a signed 64-bit integer scaled by 10^4.
TEST(ValCur, FixedPointWithFourPlaces)
{
    const struct {
        const char *text;
        const char *result;
    } cases[] = {
        {"1,234.56789", "1234.5679"},
        {"", "0"},
        {"abc", "0"},
        {"-12.5", "-12.5"},
        {"1e3", "1000"},
        {"0.00005", "0"},
        {"0.00015", "0.0002"},
        {" 42 ", "42"},
        {"１２３", "123"},
        {"12-", "-12"},
        {"(5)", "-5"},
        {"1.2.3", "0"},
        {"922337203685477.5807", "922337203685477.5807"},
        {"-922337203685477.5808", "-922337203685477.5808"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ValCur(S(c.text)).toString(), S(c.result)) << c.text;
    bool overflow = false;
    // One unit past the maximum sets the overflow flag and yields a scaled value of 0.
    EXPECT_EQ(ValCur(QStringLiteral("922337203685477.5808"), &overflow).scaled, 0);
    EXPECT_TRUE(overflow);
    // A good parse sets the flag back to false.
    ValCur(QStringLiteral("12"), &overflow);
    EXPECT_FALSE(overflow);
}

TEST(TextHelpers, SplitFunctions)
{
    // A null string still splits into one empty element, and the third argument true keeps each
    // separator as its own element.
    EXPECT_EQ(SplitText(QString(), QLatin1Char(',')), QStringList{QString()});
    EXPECT_EQ(SplitText(QStringLiteral("a,,b"), QLatin1Char(',')), (QStringList{"a", "", "b"}));
    EXPECT_EQ(SplitText(QStringLiteral("a,b"), QLatin1Char(','), true), (QStringList{"a", ",", "b"}));

    QString left, right;
    EXPECT_TRUE(SplitAt(QStringLiteral("key=value"), QStringLiteral("="), left, right));
    EXPECT_EQ(left, QStringLiteral("key"));
    EXPECT_EQ(right, QStringLiteral("value"));
    EXPECT_TRUE(SplitAt(QStringLiteral("=v"), QStringLiteral("="), left, right));
    EXPECT_EQ(left, QString());
    // SplitAt is false when nothing follows the separator or it is absent; on failure, both
    // outputs are cleared.
    EXPECT_FALSE(SplitAt(QStringLiteral("="), QStringLiteral("="), left, right));
    EXPECT_FALSE(SplitAt(QStringLiteral("abc"), QStringLiteral("x"), left, right));
    EXPECT_TRUE(left.isEmpty() && right.isEmpty());

    // Only the last dot starts the extension, so "Sales.v2" stays whole as the name.
    const PathParts p = SplitPath(QStringLiteral("C:\\Def\\Sales.v2.AZD"));
    EXPECT_EQ(p.folder, QStringLiteral("C:\\Def\\"));
    EXPECT_EQ(p.name, QStringLiteral("Sales.v2"));
    EXPECT_EQ(p.extension, QStringLiteral(".AZD"));
    const PathParts bare = SplitPath(QStringLiteral("README"));
    EXPECT_TRUE(bare.folder.isEmpty() && bare.extension.isEmpty());
    EXPECT_EQ(bare.name, QStringLiteral("README"));
}
