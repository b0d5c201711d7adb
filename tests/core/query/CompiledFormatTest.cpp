// A format read once and applied to many values: each value's own result,
// the same digits whichever way the number arrives, and the per-thread cache
// never serving one format's result for another.
#include "query/CompiledFormat.h"
#include "query/MdlFormat.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <vector>

using namespace orvalis;

namespace
{
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

TEST(CompiledFormat, OneObjectManyValuesRoundingAndCarries)
{
    const struct {
        const char *format;
        std::vector<std::pair<double, const char *>> values;
    } cases[] = {
        {"#,##0.00",
         {{999.995, "1,000.00"},
          {-0.004, "0.00"},
          {0.1 + 0.2, "0.30"},
          {1234567.891, "1,234,567.89"},
          {0, "0.00"}}},
        {"0.00", {{9.995, "10.00"}, {-9.995, "-10.00"}, {0.005, "0.01"}, {1e-7, "0.00"}}},
        {"#,###",
         {{1e20, "100,000,000,000,000,000,000"},
          {-1, "-1"},
          {0, ""},
          {1234567890123456.0, "1,234,567,890,123,456"}}},
        {"#,##0,", {{1234567, "1,235"}, {499, "0"}, {-1500, "-2"}}},
        {"0.0%", {{0.00125, "0.1%"}, {-0.5, "-50.0%"}, {1, "100.0%"}}},
        {"0.0000000000000000", {{0.1 + 0.2, "0.3000000000000000"}, {1.0 / 3, "0.3333333333333333"}}},
        {"\\#,##0;(\\#,##0);-", {{-1234, "(\u00a51,234)"}, {0, "-"}, {5, "\u00a55"}}},
        {"###0.####", {{12.5, "12.5"}, {1234, "1234"}, {0, "0"}}},
    };
    for (const auto &c : cases) {
        const CompiledFormat format(S(c.format));
        // Twice over, so that a value never sees what an earlier one left.
        for (int round = 0; round < 2; ++round)
            for (const auto &[value, expected] : c.values) {
                EXPECT_EQ(format.format(value), S(expected)) << c.format << " " << value;
                EXPECT_EQ(FormatValue(QVariant(value), S(c.format)), S(expected)) << c.format << " " << value;
            }
    }
}

TEST(CompiledFormat, NumbersGiveTheSameTextWhateverTheirType)
{
    // Doubles are turned into digits directly; integers and numeric texts go
    // through the decimal reader. Both roads must meet.
    const char *formats[] = {"#,##0.00", "0", "#,###", "0.0%", "#,##0,", "000000", ".##", "0.00;(0.00);zero"};
    const struct {
        double value;
        const char *text;
    } numbers[] = {{1234.5, "1234.5"},
                   {-0.125, "-0.125"},
                   {123456789012345.0, "123456789012345"},
                   {1e20, "1e20"},
                   {0.000123, "0.000123"},
                   {-98765.4321, "-98765.4321"},
                   {0, "0"},
                   {2.5, "2.5"}};
    for (const char *f : formats) {
        const CompiledFormat format(S(f));
        for (const auto &n : numbers) {
            const QString fromDouble = format.format(n.value);
            EXPECT_EQ(fromDouble, format.format(QVariant(QString::fromLatin1(n.text)))) << f << " " << n.text;
            if (std::fabs(n.value) < 1e15 && n.value == double(qint64(n.value))) {
                EXPECT_EQ(fromDouble, format.format(QVariant(qint64(n.value)))) << f << " " << n.text;
            }
        }
    }
}

TEST(CompiledFormat, DatesTextsAndSpecialFormats)
{
    const QDateTime dt(QDate(2026, 4, 1), QTime(13, 5, 7));
    const struct {
        QVariant value;
        const char *format;
        const char *result;
    } cases[] = {
        {dt, "hh:mm:ss", "13:05:07"},
        {dt, "yyyy/m/d h:n", "2026/4/1 13:5"},
        {dt, "ge.m.d AM/PM", "R8.4.1 PM"},
        {dt, "\"年\"yyyy aaaa", "年2026 水曜日"},
        {QDate(1989, 1, 8), "gge", "平1"},
        {QString(), "yyyy/mm/dd", ""},
        {S("abc"), "@@@@@", "abc"},
        {S("abc"), "(&&&&)", "(abc)"},
        {S("2026-04-01"), "YY/MM/DD", "26/04/01"},
        {S("あいう"), "@@@@", "あい"},
    };
    for (const auto &c : cases) {
        const CompiledFormat format(S(c.format));
        EXPECT_EQ(format.format(c.value), S(c.result)) << c.format;
        EXPECT_EQ(format.format(c.value), FormatValue(c.value, S(c.format))) << c.format;
    }
}

TEST(CompiledFormat, CacheServesEachFormatItsOwnResult)
{
    // More formats than the cache holds, in turn, twice.
    QStringList formats;
    for (int i = 0; i < 12; ++i)
        formats << QStringLiteral("#,##0.") + QString(i, QLatin1Char('0'));
    for (int round = 0; round < 2; ++round)
        for (const QString &f : formats)
            EXPECT_EQ(FormatValue(QVariant(1234.5), f), CompiledFormat(f).format(1234.5)) << f.toStdString();

    // A format handed over as a view of someone else's storage (a grid's
    // pool) is copied: changing the storage later changes nothing cached.
    char16_t storage[] = u"#,##0";
    const QString view = QString::fromRawData(reinterpret_cast<const QChar *>(storage), 5);
    EXPECT_EQ(FormatValue(QVariant(1234.0), view), QStringLiteral("1,234"));
    const char16_t other[] = u"0.000";
    std::copy(other, other + 5, storage);
    EXPECT_EQ(FormatValue(QVariant(1234.0), QStringLiteral("0.000")), QStringLiteral("1234.000"));
    EXPECT_EQ(FormatValue(QVariant(1234.0), QStringLiteral("#,##0")), QStringLiteral("1,234"));
}
