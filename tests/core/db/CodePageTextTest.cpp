#include "db/CodePageText.h"

#include <gtest/gtest.h>

namespace orvalis
{
namespace
{

// One converter serves the CSV folder (a file that is not CP932 fails) and
// old workbooks (an unknown byte reads as U+FFFD, the rest is kept).
TEST(CodePageText, StrictAndReplacingConversions)
{
    const struct {
        const char *label;
        std::string bytes;
        const char *page;
        UnknownBytes unknown;
        bool ok;
        std::string utf8;
    } cases[] = {
        {"CP932 text with both wave dashes' byte",
         "\x93\xfa\x96\x7b\x81\x60"
         "A",
         "CP932", UnknownBytes::Fail, true,
         "\xe6\x97\xa5\xe6\x9c\xac\xef\xbd\x9e"
         "A"},
        {"byte CP932 lacks, strict",
         "A\x80"
         "B",
         "CP932", UnknownBytes::Fail, false, ""},
        {"byte CP932 lacks, replaced",
         "A\x80"
         "B",
         "CP932", UnknownBytes::Replace, true,
         "A\xef\xbf\xbd"
         "B"},
        {"lead byte cut at the end, replaced", "A\x93", "CP932", UnknownBytes::Replace, true,
         "A\xef\xbf\xbd"},
        {"lead byte cut at the end, strict", "A\x93", "CP932", UnknownBytes::Fail, false, ""},
        {"Western code page", "caf\xe9", "CP1252", UnknownBytes::Fail, true, "caf\xc3\xa9"},
        {"unknown code page", "abc", "NO-SUCH-PAGE", UnknownBytes::Replace, false, ""},
        {"empty", "", "CP932", UnknownBytes::Fail, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        std::string out = "unchanged";
        EXPECT_EQ(codePageToUtf8(c.bytes.data(), c.bytes.size(), c.page, c.unknown, &out), c.ok);
        EXPECT_EQ(out, c.ok ? c.utf8 : std::string("unchanged"));
    }
    // Many replaced bytes outgrow the first output buffer.
    const std::string bad(5000, '\x80');
    std::string out;
    ASSERT_TRUE(codePageToUtf8(bad.data(), bad.size(), "CP932", UnknownBytes::Replace, &out));
    EXPECT_EQ(out.size(), 3u * 5000u);
}

} // namespace
} // namespace orvalis
