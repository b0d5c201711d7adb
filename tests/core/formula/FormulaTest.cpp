/*
 * Checks the formula layer from typed text to shown cell. SplitFormula turns a typed formula into
 * the "~"-joined stored form and EditableFormula turns it back. EvalFormula and CompiledFormula
 * evaluate a stored form against one row of column values, and CalcExpression computes the plain
 * arithmetic text that remains once values are written in. CompareQuoted, CaptionFromDspName and
 * ReplaceAll are covered as text helpers, and FormulaCellText ties a definition's column to a
 * formatted cell. Each test is a table of inputs with the exact expected text or number, and the
 * input is streamed into each failure message.
 */
#include "definition/ClsDatAnz.h"
#include "formula/FormulaCell.h"
#include "formula/MdlCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace orvalis;

namespace
{
// Builds QStrings from UTF-8 literals, so non-ASCII texts such as those in the CompareQuoted case
// keep their characters.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Builds the column list that "{name}" references are resolved against. A column's position here
// is the index of its value in each row, so case rows must list their values in the same order.
QList<FormulaColumn> columns(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<FormulaColumn> out;
    for (const auto &c : list)
        out.append({S(c.first), S(c.second)});
    return out;
}
} // namespace

TEST(SplitFormula, TokensAndStoredForm)
{
    // Each case pairs what a user types with the expected stored form: operators and comparisons
    // become their own "~"-separated tokens, while "@IF" and "@CASE" bodies stay whole and each
    // CRLF between "@CASE" lines gets a "~" after it. Some inputs lose characters on the way, as
    // "2^3^2" giving "2~3~2", and the expectations pin that down too.
    const struct {
        const char *typed;
        const char *stored;
    } cases[] = {
        {"{A}&'-'&{B}", "{A}~&~'-'~&~{B}"},
        {"2^3^2", "2~3~2"},
        {"ABS(-5)", "(~-~5~)"},
        {"{x} >= 1.5 <> 2 <= 3 < 4 > 5", "{x}~>=~1.5~<>~2~<=~3~<~4~>~5"},
        {"{open + 'unclosed", "+"},
        {"{A}_{B}", "{A}~_~{B}"},
        {"1+@IF({Q}>10,'a','b')", "1~+~@IF({Q}>10,'a','b')"},
        {"@CASE({Q}>1,'a')\r\n@CASE({Q}>0,'b')\r\n@CASE(1=1,'c')",
         "@CASE({Q}>1,'a')\r\n~@CASE({Q}>0,'b')\r\n~@CASE(1=1,'c')"},
        {"@if(1) @X 7", "(~1~)~7"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitFormula(S(c.typed)), S(c.stored)) << c.typed;
    // EditableFormula is the reverse step: it rejoins tokens with blanks around operators and
    // drops the "~" after each CRLF, so every @CASE line shows as it was typed.
    EXPECT_EQ(EditableFormula(S("{A}~&~'-'")), S("{A} & '-'"));
    EXPECT_EQ(EditableFormula(S("@CASE(1=1,'a')\r\n~@CASE(1=0,'b')")), S("@CASE(1=1,'a')\r\n@CASE(1=0,'b')"));
}

TEST(EvalFormula, WorkedExamples)
{
    const QList<FormulaColumn> cols = columns({{"A", "STRING"},
                                               {"B", "STRING"},
                                               {"Q", "INTEGER"},
                                               {"N", "STRING"},
                                               {"M", "NUMBER"},
                                               {"D", "DOUBLE"}});
    // Each formula goes through SplitFormula first, so results include what splitting keeps and
    // drops. For "2^3^2" the "^" tokens are gone and the three digits join into "232". Row values
    // map to the columns above by position, so {"", "", 11} sets Q to 11.
    const struct {
        const char *formula;
        const char *type;
        QVariantList row;
        const char *result;
    } cases[] = {
        {"{A}&'-'&{B}", "STRING", {"X", "Y"}, "X-Y"},
        {"{A}+{B}", "STRING", {"X", "Y"}, "X+Y"},
        {"{A}&{B}", "STRING", {"X", QVariant()}, "X"},
        {"2+3*4", "NUMBER", {}, "14"},
        {"(2+3)*4", "NUMBER", {}, "20"},
        {"7/0", "NUMBER", {}, "0"},
        {"2^3^2", "NUMBER", {}, "232"},
        {"ABS(-5)", "NUMBER", {}, "-5"},
        {"@IF({Q}>10,'many','few')", "STRING", {"", "", 11}, "many"},
        {"@IF({Q}>10,'many','few')", "STRING", {"", "", 10}, "few"},
        {"@IF({N}='abc',1,2)", "NUMBER", {"", "", 0, "abc "}, "1"},
        {"@IF({N}='abc',1,2)", "NUMBER", {"", "", 0, "ABC"}, "2"},
        {"@IF({N}='a,b',1,2)", "STRING", {"", "", 0, "a,b"}, "@IF({N}='a,b',1,2)"},
        {"{M}", "NUMBER", {"", "", 0, "", 1234.56789}, "1234.5679"},
        {"{D}", "NUMBER", {"", "", 0, "", 0, 1234.56789}, "1234.56789"},
        {"{M}*2", "NUMBER", {"", "", 0, "", "1,000"}, "2000"},
        {"{Nobody}+1", "NUMBER", {}, "0"},
        {"{Nobody}&'x'", "STRING", {}, "{Nobody}x"},
        {"{Q}>10", "YESNO", {"", "", 11}, "-1"},
        {"{Q}>10", "YESNO", {"", "", 9}, "0"},
        {"{A}_{B}", "NUMBER", {"X", "Y"}, "X\r\nY"},
        {"{M}", "NUMBER", {"", "", 0, "", "1e30"}, ""},
        {"{M}", "NUMBER", {"", "", 0, "", QVariant()}, "0"},
    };
    for (const auto &c : cases) {
        // With no format the result shows as evaluated: the NUMBER column M turns 1234.56789 into
        // 1234.5679, rounded at four places, while the DOUBLE column D keeps every digit. A null M
        // gives "0", and "1e30" gives an empty result.
        EXPECT_EQ(EvalFormula(S(c.type), SplitFormula(S(c.formula)), cols, c.row, QString()), S(c.result))
            << c.formula;
    }
}

TEST(EvalFormula, CaseLinesAndFormattedLines)
{
    const QList<FormulaColumn> cols = columns({{"Q", "INTEGER"}, {"P", "NUMBER"}});
    // The @CASE lines are tried in order and the first whose condition holds gives the result, so
    // 500 stops at 'big' even though all three conditions hold. When none holds, a STRING result
    // is empty, while the NUMBER formula below gives "0".
    const QString stored =
        SplitFormula(S("@CASE({Q}>100,'big')\r\n@CASE({Q}>10,'mid')\r\n@CASE({Q}>0,'small')"));
    EXPECT_EQ(EvalFormula(S("STRING"), stored, cols, {500}, QString()), S("big"));
    EXPECT_EQ(EvalFormula(S("STRING"), stored, cols, {50}, QString()), S("mid"));
    EXPECT_EQ(EvalFormula(S("STRING"), stored, cols, {5}, QString()), S("small"));
    EXPECT_EQ(EvalFormula(S("STRING"), stored, cols, {-5}, QString()), QString());
    const QString numeric = SplitFormula(S("@CASE({Q}>10,{Q}*2)\r\n@CASE({Q}>0,{Q})"));
    EXPECT_EQ(EvalFormula(S("NUMBER"), numeric, cols, {20}, QString()), S("40"));
    EXPECT_EQ(EvalFormula(S("NUMBER"), numeric, cols, {-1}, QString()), S("0"));
    // A formula that starts with "@CASE(" or "@IF(" and ends there gives an empty result rather
    // than a failure.
    EXPECT_EQ(EvalFormula(S("NUMBER"), S("@CASE("), cols, {1}, QString()), QString()) << "too short to cut";
    EXPECT_EQ(EvalFormula(S("NUMBER"), S("@IF("), cols, {1}, QString()), QString()) << "too short to cut";

    // With "_" each line is formatted with the column's format.
    EXPECT_EQ(EvalFormula(S("NUMBER"), SplitFormula(S("{Q}_{P}")), cols, {1234, 0.5}, S("#,##0.00")),
              S("1,234.00\r\n0.50"));
}

TEST(CompiledFormula, ReadOnceRowAfterRow)
{
    // One compiled formula per column, rows in turn: each row's own result,
    // whatever the rows before it held (branches, nulls, short rows).
    const QList<FormulaColumn> cols = columns({{"Q", "INTEGER"}, {"M", "NUMBER"}, {"N", "STRING"}});
    const struct {
        const char *formula;
        const char *type;
        std::vector<std::pair<QVariantList, const char *>> rows;
    } cases[] = {
        {"{M}*1.1+{Q}", "NUMBER", {{{2, 100}, "112"}, {{1}, ""}, {{3, "1,000"}, "1103"}, {{2, 100}, "112"}}},
        {"@IF({Q}>10,{M}*2,'few')", "NUMBER", {{{11, 5}, "10"}, {{10, 5}, "0"}, {{12, 7}, "14"}}},
        {"@IF({Q}>10,{M}*2,'few')", "STRING", {{{11, 5}, "5*2"}, {{10, 5}, "few"}}},
        {"{N}&'/'&{Q}", "STRING", {{{1, 0, "a"}, "a/1"}, {{2, 0, QVariant()}, "/2"}, {{3, 0, "b"}, "b/3"}}},
        {"{M}_{N}", "NUMBER", {{{0, 1234.5, "x"}, "1,234.50\r\nx"}, {{0, QVariant(), "y"}, "\r\ny"}}},
    };
    for (const auto &c : cases) {
        const QString stored = SplitFormula(S(c.formula));
        // The column format is passed only for formulas containing "_", since only those format
        // each line; every other case is compared unformatted.
        const QString format = QString(c.formula).contains(QLatin1Char('_')) ? S("#,##0.00") : QString();
        // One compiled object serves every row of a case. So a row that comes after a short or
        // null row, such as {2, 100} again after {1}, must give the same text it gave the first
        // time, and each result is also checked against EvalFormula on the same stored form.
        const CompiledFormula compiled(S(c.type), stored, cols);
        for (const auto &[row, expected] : c.rows) {
            EXPECT_EQ(compiled.eval(row, format), S(expected)) << c.formula;
            EXPECT_EQ(EvalFormula(S(c.type), stored, cols, row, format), S(expected)) << c.formula;
        }
    }
}

TEST(CalcExpression, OperatorsPrioritiesAndFailures)
{
    // CalcExpression reads plain text, returns whether it got a number, and uses -1 for true.
    // Operators of one rank work left to right, so "2^3^2" is (2^3)^2 = 64 and "10-4-3" is 3. AND,
    // OR and XOR act on bits: 12 AND 10 is 1100 & 1010 = 1000, which is 8. "\\" truncates toward
    // zero (-7\\2 is -3), "|" keeps the dividend's sign (-7|3 is -1), INT rounds down (-2.5 to
    // -3), and the trigonometric functions take degrees, with 3.14159 as pi.
    const struct {
        const char *expression;
        bool ok;
        double value;
    } cases[] = {
        {"2^3^2", true, 64},
        {"2+3*4", true, 14},
        {"10-4-3", true, 3},
        {"2*3^2", true, 18},
        {"-3+5", true, 2},
        {"3 - -5", true, 8},
        {"3*-5", false, 0},
        {"7\\2", true, 3},
        {"-7\\2", true, -3},
        {"7.5\\2", true, 4},
        {"-7|3", true, -1},
        {"7|0", false, 0},
        {"7\\0", false, 0},
        {"7/0", false, 0},
        {"ABS(-5)*2", true, 10},
        {"2*ABS(-5)", true, 10},
        {"SQR(16)", true, 4},
        {"INT(-2.5)", true, -3},
        {"SIN(90)", true, std::sin(90 * 3.14159 / 180)},
        {"ATN(1)", true, std::atan(1.0) * 180 / 3.14159},
        {"NOT(1=1)", true, 0},
        {"NOT(0)", true, -1},
        {"1=1 AND 2>1", true, -1},
        {"12 AND 10", true, 8},
        {"12 OR 3", true, 15},
        {"12 XOR 10", true, 6},
        {"1<>2", true, -1},
        {"2<=1", true, 0},
        {"'abc'='abc'", true, -1},
        {"' b '>'a'", true, -1},
        {"'B'<'a'", true, -1},
        {"'x'&'y'", false, 0},
        {"1.2.5", true, 1.7},
        {"(1+2", true, 3},
        {"LEFT(1)", false, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"2 3", true, 2},
    };
    for (const auto &c : cases) {
        // value starts at 99, so the check also shows that a failing call overwrites it, with the
        // 0 that every failing case expects.
        double value = 99;
        EXPECT_EQ(CalcExpression(S(c.expression), value), c.ok) << c.expression;
        EXPECT_NEAR(value, c.value, 1e-9) << c.expression;
    }
}

TEST(CalcExpression, RuntimeErrorsAndLimits)
{
    // Each of these expressions fails, and each leaves value at 0 whatever it held before. All of
    // them except "NOT(3e)" must also set the runtime flag; for that one the flag is left
    // unchecked.
    const char *errors[] = {"SQR(-1)", "(-8)^0.5",          "5\\0.4", "+", "1)",
                            "9^999",   "99999999999 AND 1", "NOT(3e)"};
    for (const char *e : errors) {
        double value = 1;
        bool runtime = false;
        EXPECT_FALSE(CalcExpression(S(e), value, &runtime)) << e;
        EXPECT_EQ(value, 0) << e;
        if (QByteArray(e) != "NOT(3e)") {
            EXPECT_TRUE(runtime) << e;
        }
    }
    // 128 additions need 255 postfix entries; one more number goes past the limit.
    QString sum = QStringLiteral("1");
    // The first "1" plus 127 more "+1" make 128 ones and 127 pluses, which is 255 postfix entries
    // and fits. The extra "+1" below makes 257 entries and fails at run time.
    for (int i = 0; i < 127; ++i)
        sum += QStringLiteral("+1");
    double value = 0;
    EXPECT_TRUE(CalcExpression(sum, value));
    EXPECT_EQ(value, 128);
    bool runtime = false;
    EXPECT_FALSE(CalcExpression(sum + QStringLiteral("+1"), value, &runtime));
    EXPECT_TRUE(runtime);
    // Deep nesting fills the operator stack.
    EXPECT_FALSE(CalcExpression(QString(300, QLatin1Char('(')) + QStringLiteral("1"), value, &runtime));
    EXPECT_TRUE(runtime);
    // Two hundred balanced pairs make a longer text than the 300 open parentheses and still pass,
    // so the failure above comes from nesting depth, not text length.
    EXPECT_TRUE(CalcExpression(
        QString(200, QLatin1Char('(')) + QStringLiteral("1") + QString(200, QLatin1Char(')')), value));
    EXPECT_EQ(value, 1);
}

TEST(CompareQuoted, ReplacesGroupsInPlace)
{
    // Each quoted comparison is replaced in place by -1 or 0. The scan stops at "'x' 'y'", where
    // no comparison operator follows the first quoted text, and the rest is left as it was.
    QString e = S("'a'='a' AND 'b'<>'c' + 'x' 'y'");
    CompareQuoted(e);
    EXPECT_EQ(e, S("-1 AND -1 + 'x' 'y'")) << "an unknown operator stops the scan";
    e = S("'日本' > '日' AND 'z`' = 'z`'");
    CompareQuoted(e);
    EXPECT_EQ(e, S("-1 AND -1"));
    e = S("'a'='b'");
    CompareQuoted(e);
    EXPECT_EQ(e, S("0"));
}

TEST(Captions, CaptionAndReplaceAll)
{
    // A single "_" in a display name becomes CRLF and a doubled "__" becomes a literal "_". So
    // "_A___B_" reads as CRLF, "A", "_" then CRLF, "B", CRLF.
    EXPECT_EQ(CaptionFromDspName(S("A_B")), S("A\r\nB"));
    EXPECT_EQ(CaptionFromDspName(S("A__B")), S("A_B"));
    EXPECT_EQ(CaptionFromDspName(S("_A___B_")), S("\r\nA_\r\nB\r\n"));
    // ReplaceAll works left to right without overlapping matches, so "aaa" gives "ba". It leaves
    // the text alone when the search text is empty, and it matches case exactly.
    EXPECT_EQ(ReplaceAll(S("aaa"), S("aa"), S("b")), S("ba"));
    EXPECT_EQ(ReplaceAll(S("abc"), QString(), S("x")), S("abc"));
    EXPECT_EQ(ReplaceAll(S("aXa"), S("x"), S("y")), S("aXa")) << "case counts";
}

TEST(FormulaCell, CallingRuleOfTheReportGrid)
{
    ClsDatAnz def;
    // Formula columns get no table name and plain columns get "T". The handle returned by
    // AddColInfo is what FormulaCellText takes later.
    auto add = [&def](const char *name, const char *type, const char *formula, const char *format) {
        ClsDatAnzCol c;
        c.TblName = *formula ? QString() : QStringLiteral("T");
        c.SrcName = S(name);
        c.DspName = S(name);
        c.FldType = S(type);
        c.FormulaString = SplitFormula(S(formula));
        c.FormatString = S(format);
        return def.AddColInfo(c);
    };
    add("Price", "NUMBER", "", "");
    add("Qty", "INTEGER", "", "");
    const auto total = add("Total", "NUMBER", "{Price}*{Qty}", "#,##0");
    const auto lines = add("Lines", "NUMBER", "{Price}_{Qty}", "#,##0.0");
    const auto zero = add("Zero", "NUMBER", "{Price}-{Price}", "#,###");
    // FormulaColumnsOf lists all five columns, formula columns included, in the order they were
    // added, which is also the order of the row's values.
    const QList<FormulaColumn> cols = FormulaColumnsOf(def);
    ASSERT_EQ(cols.size(), 5);
    EXPECT_EQ(cols.at(2).dspName, S("Total"));
    // Price is given as text with a thousands separator. 1234.5 * 3 = 3703.5, which "#,##0" rounds
    // to "3,704". "{Price}-{Price}" is 0, and "#,###" shows nothing for 0.
    const QVariantList row = {QStringLiteral("1,234.5"), 3, QVariant(), QVariant(), QVariant()};
    EXPECT_EQ(FormulaCellText(*total, cols, row), S("3,704")) << "formatted after evaluation";
    EXPECT_EQ(FormulaCellText(*lines, cols, row), S("1,234.5\r\n3.0")) << "each line formatted";
    EXPECT_EQ(FormulaCellText(*zero, cols, row), S(" ")) << "an empty result shows as a blank";
}
