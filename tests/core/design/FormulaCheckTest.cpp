// The formula editor's check at OK: text the language drops, unknown names,
// conditionals that never apply, a failing evaluation, line breaks of the
// box ending "@CASE" lines.
#include "design/FormulaCheck.h"
#include "formula/MdlCalc.h"

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
const QList<FormulaColumn> kColumns{{QStringLiteral("数量"), QStringLiteral("INTEGER")},
                                    {QStringLiteral("区分"), QStringLiteral("STRING")}};
}

TEST(FormulaCheck, FindsWhatTheStoredFormWouldLose)
{
    struct Case {
        const char *typed;
        const char *type;
        QStringList unknownText;
        QStringList unknownNames;
        int badLines;
        bool evalFailed;
    } cases[] = {
        {"{数量}*2", "NUMBER", {}, {}, 0, false},
        {"ABS({数量})+2^3", "NUMBER", {"ABS", "^"}, {}, 0, false},
        {"{数量}＋１", "NUMBER", {"＋１"}, {}, 0, false}, // full-width text is not the language
        {"{売上}*2", "NUMBER", {}, {"売上"}, 0, false},
        {"@IF({区分}='a,b',1,2)", "NUMBER", {}, {}, 1, false},            // four parts: never applied
        {"@IF({数量}>1,'多',x)", "STRING", {"x"}, {}, 0, false},          // inside a branch
        {"1+@IF({数量}>1,1,2)", "NUMBER", {}, {}, 1, false},              // not at the start
        {"@CASE({数量}>1,1)\n2", "NUMBER", {}, {}, 1, true},              // a line that is no case
        {"@if({数量}>1,1,2)", "NUMBER", {"@if", ",", ","}, {}, 0, false}, // lower case is no keyword
        {"{数量}**2", "NUMBER", {}, {}, 0, false},
        {"SQR(0-1)", "NUMBER", {"SQR"}, {}, 0, false},
        {"2^3", "YESNO", {"^"}, {}, 0, false},
    };
    for (const Case &c : cases) {
        const FormulaProblems p = CheckFormula(QString::fromUtf8(c.typed), QLatin1String(c.type), kColumns);
        EXPECT_EQ(p.unknownText, c.unknownText) << c.typed;
        EXPECT_EQ(p.unknownNames, c.unknownNames) << c.typed;
        EXPECT_EQ(p.badLines.size(), c.badLines) << c.typed;
        EXPECT_EQ(p.evalFailed, c.evalFailed) << c.typed;
        EXPECT_EQ(p.isEmpty(),
                  c.unknownText.isEmpty() && c.unknownNames.isEmpty() && !c.badLines && !c.evalFailed);
    }
}

TEST(FormulaCheck, AnEvaluationErrorOnAnEmptyRowIsReported)
{
    // Too few operands for "*": a run-time error, the cell would be empty.
    // An ordinary sum of columns is no error on a row of empty values.
    EXPECT_FALSE(
        CheckFormula(QStringLiteral("{数量}+{数量}"), QStringLiteral("NUMBER"), kColumns).evalFailed);
    const FormulaProblems p = CheckFormula(QStringLiteral("2*"), QStringLiteral("NUMBER"), kColumns);
    EXPECT_TRUE(p.evalFailed);
    EXPECT_TRUE(p.text().contains(QStringLiteral("空の行")));
}

TEST(FormulaCheck, LineBreaksOfTheBoxEndCaseLines)
{
    // The box gives LF; the stored form needs one token per line.
    const QString typed = QStringLiteral("@CASE({数量}>10,3)\n@CASE({数量}>5,2)\n@CASE(1=1,1)\n");
    const QString stored = SplitFormula(FormulaInputText(typed));
    EXPECT_EQ(stored.count(QLatin1Char('~')), 2);
    EXPECT_TRUE(CheckFormula(typed, QStringLiteral("NUMBER"), kColumns).isEmpty());
    for (const auto &[qty, expected] : {std::pair{11, "3"}, {6, "2"}, {1, "1"}})
        EXPECT_EQ(EvalFormula(QStringLiteral("NUMBER"), stored, kColumns, {qty, QStringLiteral("x")}, {}),
                  QLatin1String(expected));
    // Typed without the conversion, the three lines stay one token: the
    // first test decides alone, the others are never read.
    EXPECT_EQ(SplitFormula(typed).count(QLatin1Char('~')), 0);
    // The editable form brings the stored lines back for the next edit.
    EXPECT_EQ(SplitFormula(FormulaInputText(EditableFormula(stored))), stored);
}

TEST(FormulaCheck, ArithmeticOverNumericColumnsIsNumeric)
{
    const QList<FormulaColumn> columns = {{QStringLiteral("売上金額"), QStringLiteral("CURRENCY")},
                                          {QStringLiteral("原価"), QStringLiteral("INTEGER")},
                                          {QStringLiteral("品名"), QStringLiteral("STRING")}};
    const struct {
        const char *formula;
        bool numeric;
    } cases[] = {
        {"{売上金額}-{原価}", true},
        {"({売上金額} - {原価}) * 1.1", true},
        {"{原価}/2", true},
        {"{売上金額}", false},
        {"1", false},
        {"{品名}+{原価}", false},
        {"{不明}-{原価}", false},
        {"@IF({原価}>1,1,0)", false},
        {"{原価}＊2", false},
        {"{売上金額}-{原価", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormulaIsNumericArithmetic(QString::fromUtf8(c.formula), columns), c.numeric) << c.formula;
}

TEST(FormulaCheck, RenamingAndNames)
{
    const QString f = SplitFormula(QStringLiteral("@IF({A}>{AB},{A},{B})"));
    EXPECT_EQ(FormulaNames(f), (QStringList{"A", "AB", "A", "B"}));
    EXPECT_EQ(RenameInFormula(f, QStringLiteral("A"), QStringLiteral("売上")),
              QStringLiteral("@IF({売上}>{AB},{売上},{B})"));
    EXPECT_TRUE(HasReservedNameChars(QStringLiteral("a~b")));
    EXPECT_FALSE(HasReservedNameChars(QStringLiteral("売上_合計")));
}
