// The counters' texts, run error messages, required conditions and the
// formula-column condition test.
#include "ReportTestSupport.h"
#include "db/DbError.h"
#include "definition/ClsDatAnz.h"
#include "report/ReportCounts.h"
#include "report/ReportFill.h"

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{

// Each case feeds ShowCountsTexts and checks the four labels and button states. Example: 45 rows
// at 20 per page over 3 pages gives "1/3" with Previous off and Next on at page 1, and Next off at
// page 3.
TEST(ShowCounts, TextsAndButtonStates)
{
    struct Case {
        ReportMode mode;
        qint64 total;
        int perPage, page, pages;
        const char *count, *pageLabel, *prev, *next;
        bool prevOn, nextOn;
        // These defaults let most cases omit the run end and read limit. A plain run counts as
        // complete with no cap.
        RunEnd end = RunEnd::Complete;
        qint64 limit = 0;
    };
    // Page counts are passed in, not derived. For 1,234,567 rows at 2000 per page, 618 is the
    // rounded-up quotient. Analysis mode and zero pages expect empty page texts, and analysis also
    // expects no captions.
    const Case cases[] = {
        {ReportMode::Search, 45, 20, 1, 3, "該当件数: 45", "1/3 ページを表示", "<前の20件", "次の20件>",
         false, true},
        {ReportMode::Search, 45, 20, 2, 3, "該当件数: 45", "2/3 ページを表示", "<前の20件", "次の20件>", true,
         true},
        {ReportMode::Search, 45, 20, 3, 3, "該当件数: 45", "3/3 ページを表示", "<前の20件", "次の20件>", true,
         false},
        {ReportMode::Search, 1234567, 2000, 1, 618, "該当件数: 1,234,567", "1/618 ページを表示",
         "<前の2000件", "次の2000件>", false, true},
        {ReportMode::Search, 0, 20, 0, 0, "該当件数: 0", "", "<前の20件", "次の20件>", false, false},
        {ReportMode::Analysis, 5, 20, 1, 1, "該当件数: 5", "", "", "", false, false},
        {ReportMode::Analysis, 0, 20, 0, 0, "該当件数: 0", "", "", "", false, false},
        // Before a run nothing is counted; a capped or cancelled run says so.
        {ReportMode::Search, 0, 20, 0, 0, "該当件数: ", "", "<前の20件", "次の20件>", false, false,
         RunEnd::NotRun},
        {ReportMode::Analysis, 50000, 20, 1, 1, "該当件数: 50,000（読込件数の上限 50,000 件で打ち切り）", "",
         "", "", false, false, RunEnd::Capped, 50000},
        {ReportMode::Search, 300, 100, 1, 3, "該当件数: 300（読込件数の上限 300 件で打ち切り）",
         "1/3 ページを表示", "<前の100件", "次の100件>", false, true, RunEnd::Capped, 300},
        {ReportMode::Analysis, 17, 20, 1, 1, "該当件数: 17（中止: 途中までの行）", "", "", "", false, false,
         RunEnd::Interrupted},
        {ReportMode::Analysis, 0, 20, 0, 0, "該当件数: 0（中止: 途中までの行）", "", "", "", false, false,
         RunEnd::Interrupted},
    };
    for (const Case &c : cases) {
        const ReportCounts t = ShowCountsTexts(c.mode, c.total, c.perPage, c.page, c.pages, c.end, c.limit);
        // Tags each failure with the expected count text so the failing case can be found.
        SCOPED_TRACE(c.count);
        EXPECT_EQ(t.countLabel, QString::fromUtf8(c.count));
        EXPECT_EQ(t.pageLabel, QString::fromUtf8(c.pageLabel));
        EXPECT_EQ(t.prevCaption, QString::fromUtf8(c.prev));
        EXPECT_EQ(t.nextCaption, QString::fromUtf8(c.next));
        EXPECT_EQ(t.prevEnabled, c.prevOn);
        // The first-page button is expected to follow Previous, and the last-page button to follow
        // Next.
        EXPECT_EQ(t.firstEnabled, c.prevOn);
        EXPECT_EQ(t.nextEnabled, c.nextOn);
        EXPECT_EQ(t.lastEnabled, c.nextOn);
    }
}

TEST(ShowCounts, ReadLimitMessageNamesTheLimit)
{
    // Only the word for limit and the comma-grouped number are checked, so other wording may
    // change freely.
    const QString text = ReadLimitMessage(50000);
    EXPECT_TRUE(text.contains(QStringLiteral("上限"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("50,000"))) << text.toStdString();
}

TEST(RunErrors, MessagesByNumber)
{
    // A plain failure yields a fixed lead sentence, a line break, then the driver's own text, and
    // is not marked as a warning.
    const RunErrorText other = RunErrorMessage(DbError::failed(QStringLiteral("no such table: x")));
    EXPECT_EQ(other.message,
              QStringLiteral("次のエラーのため処理を続行することができません。\nno such table: x"));
    EXPECT_FALSE(other.warning);
}

// The three conditions are numbered from 1 in the order added, so optional is 1, a is 2 and range
// is 3. The function returns the lowest number still missing a value, or 0.
TEST(RequiredConditions, FirstMissingValueIsReported)
{
    ClsDatAnz def;
    ClsDatAnzSel a, range, optional;
    a.DspName = QStringLiteral("得意先");
    a.HisInpFlg = true;
    // With this kind, one value is enough; range's kind 0 needs both CurValue1 and CurValue2.
    a.SelKind = 3;
    a.CurValue1 = QStringLiteral("A");
    range.DspName = QStringLiteral("売上日");
    range.HisInpFlg = true;
    range.SelKind = 0;
    range.CurValue1 = QStringLiteral("2024/01/01");
    // A condition that is not flagged is never reported, even with no value.
    optional.HisInpFlg = false;
    def.AddSelInfo(0, optional);
    def.AddSelInfo(0, a);
    def.AddSelInfo(0, range);
    EXPECT_EQ(MissingRequiredCondition(def), 3) << "a range needs both values";
    EXPECT_EQ(RequiredConditionMessage(def, 3), QStringLiteral("売上日は、必ず入力してください。"));
    // Filling range's second value leaves nothing missing, so 0 is expected. Clearing a's value
    // then makes 2 the first gap.
    def.SelInfo(3)->CurValue2 = QStringLiteral("2024/01/31");
    EXPECT_EQ(MissingRequiredCondition(def), 0);
    def.SelInfo(2)->CurValue1.clear();
    EXPECT_EQ(MissingRequiredCondition(def), 2);
}

// Numeric types are read as numbers, grouping commas included, so "1,200" is compared as 1200 and
// "10" against "9" is not a text comparison. Text types use case-sensitive code-point order,
// except kind 7, which matches substrings ignoring case. Types outside these two groups keep every
// row. Kind 0 with both values empty keeps the row.
TEST(TestCellCond, OperatorsByType)
{
    struct Case {
        const char *cell, *type;
        int kind;
        const char *a, *b;
        bool keep;
    };
    const Case cases[] = {
        // numbers compare by value, whatever their formatting
        {"1,200", "NUMBER", 1, "999", "", true},
        {"1,200", "CURRENCY", 5, "999", "", false},
        {"10", "INTEGER", 2, "9", "", true}, // not as texts ("10" < "9")
        {"10", "DOUBLE", 3, "10.00", "", true},
        {"10", "DOUBLE", 6, "10", "", false},
        {"5", "NUMBER", 4, "5", "", true},
        {"5", "NUMBER", 0, "1", "5", true},
        {"6", "NUMBER", 0, "1", "5", false},
        {"6", "NUMBER", 0, "", "5", false},
        {"6", "NUMBER", 0, "7", "", false},
        {"6", "NUMBER", 0, "", "", true},
        {"6", "NUMBER", 7, "x", "", true}, // contains: numbers always pass
        {"6", "NUMBER", 1, "", "", true},  // no value: passes
        // texts: code-point order, case-sensitive
        {"b", "STRING", 1, "B", "", true},
        {"B", "STRING", 1, "b", "", false},
        {"2024/02/01", "DATE", 0, "2024/01/01", "2024/01/31", false},
        {"2024/01/31", "DATE", 0, "2024/01/01", "2024/01/31", true},
        {"東京支店", "STRING", 7, "支店", "", true},
        {"Tokyo", "STRING", 7, "TOK", "", true}, // contains ignores case
        {"Tokyo", "STRING", 7, "Osaka", "", false},
        {"abc", "STRING", 3, "abc", "", true},
        {"abc", "STRING", 6, "abc", "", false},
        // other types always pass
        {"x", "YESNO", 3, "y", "", true},
        {"x", "BIN", 3, "y", "", true},
    };
    // The stream message lists every input, because several cases share a cell and type.
    for (const Case &c : cases)
        EXPECT_EQ(TestCellCond(QString::fromUtf8(c.cell), QString::fromUtf8(c.type), c.kind,
                               QString::fromUtf8(c.a), QString::fromUtf8(c.b)),
                  c.keep)
            << c.cell << " " << c.type << " " << c.kind << " " << c.a << " " << c.b;
}

TEST(TotalFormats, ByMethod)
{
    // Methods 1 and 6 keep the column's own format, while 2, 4 and 7 force two decimals with
    // grouping.
    EXPECT_EQ(TotalFormat(1, QStringLiteral("#,###")), QStringLiteral("#,###"));
    EXPECT_EQ(TotalFormat(4, QStringLiteral("#,###")), QStringLiteral("#,##0.00"));
    EXPECT_EQ(TotalFormat(2, QStringLiteral("#,###")), QStringLiteral("#,##0.00"));
    EXPECT_EQ(TotalFormat(7, QStringLiteral("####")), QStringLiteral("#,##0.00"));
    EXPECT_EQ(TotalFormat(6, QStringLiteral("####")), QStringLiteral("####"));
    // SubtotalFunction returns 0 for a code that is no total method and maps 7 to 8.
    EXPECT_EQ(SubtotalFunction(3), 0) << "3 is no total method";
    EXPECT_EQ(SubtotalFunction(7), 8);
}

} // namespace
