#include "formula/MdlCalc.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace orvalis;

namespace
{
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const QList<FormulaColumn> kColumns = {{S("M"), S("NUMBER")}, {S("Q"), S("NUMBER")}, {S("R"), S("NUMBER")},
                                       {S("S"), S("STRING")}, {S("Y"), S("YESNO")},  {S("C"), S("CURRENCY")},
                                       {S("I"), S("INTEGER")}};

// Rows that reach every corner of reading a value: signs, decimals that
// round at four places, nulls, numeric and other texts, the edges of the
// fixed-point range, doubles too large for it, and other value types.
std::vector<QVariantList> rows()
{
    const QVariant null;
    std::vector<QVariantList> table = {
        {100, 3, 2, S("a"), true},
        {-5, 3, 0, S("b"), false},
        {0.5, -0.25, 7, null, null},
        {null, 3, 2, S("c"), true},
        {100, null, null, S("d"), null},
        {null, null, null, null, null},
        {1.23456789, 2.5e-5, -3, S("e"), true},
        {12.00005, 0.00015, 1, S("f"), false},
        {S("1,000"), S("abc"), 4, S("g"), true},
        {S(" -12.5 "), S("¥3"), S("1e3"), S("h"), true},
        {qlonglong(922337203685477), 1, 1, S("i"), true},
        {qlonglong(-922337203685477), -1, 1, S("j"), true},
        {qlonglong(922337203685478), 1, 1, S("k"), true},
        {-922337203685477.5, 1, 1, S("l"), true},
        {1e20, 1, 2, S("m"), true},
        {-0.0, 0.0, -0.0001, S("n"), true},
        {true, 2, 3, S("o"), true},
        {QVariant::fromValue(quint64(18446744073709551615ULL)), 1, 1, S("p"), true},
        {QVariant::fromValue(uint(4000000000U)), 7, 3, S("q"), true},
        {99999.99995, 33333.33335, 3, S("r"), true},
        {0.3, 0.7, 0.1, S("s"), true},
        {S("0.0003"), S("123.4567"), 3.9999, S("t"), true},
        {1}, // shorter than the columns the formula reads
        {1, 2, 3, S("u"), true, qlonglong(9007199254740993), qlonglong(-9007199254740991)},
    };
    // The columns written as they are (currency, integer) take M and R.
    for (QVariantList &row : table)
        if (row.size() == 5)
            row << row.at(0) << row.at(2);
    return table;
}

// Stored formulas (tokens joined by "~", as definitions hold them).
const char *const kFormulas[] = {
    "{M}~*~1.1~+~{Q}",
    "{M}~-~{Q}",   // a negative Q reads "--": no operator
    "{M}~+~{Q}",   // and "+-" neither
    "{M}~ - ~{Q}", // with blanks the sign is Q's own
    "-~{M}",       // negation of a negative value
    "-~-~{M}~*~{Q}",
    "{M}~ ~{Q}", // two numbers, no operator: a negative Q subtracts
    "{M}~{Q}",   // digits of two values joined
    "{M}~.5",    // a value's digits joined with the formula's
    "5~{M}",
    "{M}~/~{R}",               // division by zero
    "{M}~\\~{R}",              // integer division
    "{M}~|~{R}",               // remainder
    "{M}~^~{R}",               // powers: overflow with big values
    "{M}~^~{M}~*~{M}~*~{M}",   // overflow for the largest values
    "ABS(~{M}~)~*~SQR(~{Q}~)", // square root of a negative number
    "INT(~{M}~/~3~)~+~ABS(~-~{Q}~)",
    "(~(~{M}~+~{Q}~)~*~(~{R}~-~1~)~)",
    "ABS(~INT(~SQR(~ABS(~{C}~)~)~*~-~{R}~)~-~{I}~)~\\~(~{Q}~|~{R}~)",
    "SIN(~{M}~)~+~COS(~{Q}~)~+~TAN(~{R}~)~+~ATN(~{M}~)",
    "{M}~>~{Q}~ AND ~{Q}~<>~0",
    "{M}~ OR ~{R}",
    "{M}~ XOR ~{R}",
    "NOT(~{R}~)",
    "{M}~<=~{Q}~ AND ~NOT(~{R}~>=~{Q}~)",
    "{M}~*",          // too few operands
    "(~(~{M}",        // unclosed
    "{M}~)",          // closed without opening
    "{M}~AN~{Q}~D~1", // a null Q joins the word "AND"
    "{M}~=~{Q}~=~{R}",
    // a value read one bit apart from its text shows here
    "(~{M}~-~1.2346~)~*~1000000000000000000",
    "(~{M}~-~0.3~)~*~1000000000000000000",
    "(~{Q}~-~123.4567~)~*~1000000000000000000~+~(~{R}~-~3.9999~)~*~1000000000000000000",
    "10~/~0",
    "",
    "{M}",
    "{X}~+~1",   // not a column: stays as text
    "{S}~+~1",   // a text column's value as written
    "{Y}~*~{M}", // a yes/no value as written
    "'1'~+~{M}", // quoted literal
    "{M}~*~1.1~_~{Q}",
    "{C}~*~1.1~+~{I}",
    "{C}~-~{I}",
    "{C}~ - ~{I}",
    "{C}~ ~{I}",
    "-~{C}~*~{M}",
    "{C}~{I}",
    "{C}~/~{I}",
    "SQR(~{C}~)~+~{I}",
    "(~{C}~-~0.3~)~*~1000000000000000000", // each line formatted
    "@IF({M}>{Q},{M}*2,{Q}-1)",
    "@CASE({M}>10,{M}*2)\r\n~@CASE(1=1,{Q})",
};
} // namespace

TEST(CompiledFormula, CalculatesAsTheTextOfItsValuesReads)
{
    // The compiled calculation against the text route (values written into
    // the expression, the text read), over formulas x rows; one compiled
    // formula serves all rows, so shapes met earlier are reused.
    const std::vector<QVariantList> table = rows();
    for (const char *type : {"NUMBER", "YESNO", "JKN"}) {
        for (const char *formula : kFormulas) {
            const CompiledFormula compiled(S(type), S(formula), kColumns);
            for (int pass = 0; pass < 2; ++pass) {
                for (size_t r = 0; r < table.size(); ++r) {
                    const QVariantList &row = table[r];
                    const QString expected = compiled.evalThroughText(row, S("#,##0.00"));
                    const QString where = S("%1 %2 row %3").arg(S(type), S(formula)).arg(r);
                    EXPECT_EQ(compiled.eval(row, S("#,##0.00")), expected) << qPrintable(where);
                    EXPECT_EQ(EvalFormula(S(type), S(formula), kColumns, row, S("#,##0.00")), expected)
                        << qPrintable(where);

                    double value = std::numeric_limits<double>::quiet_NaN();
                    switch (compiled.evalNumber(row, value)) {
                    case CompiledFormula::Result::Number: {
                        bool ok = false;
                        const double read = QLocale::c().toDouble(expected, &ok);
                        EXPECT_TRUE(ok) << qPrintable(where);
                        EXPECT_EQ(value, read) << qPrintable(where);
                        break;
                    }
                    case CompiledFormula::Result::Empty:
                        EXPECT_EQ(expected, QString()) << qPrintable(where);
                        break;
                    case CompiledFormula::Result::Text:
                        break;
                    }
                }
            }
        }
    }
}

TEST(CompiledFormula, ArithmeticOverNumberColumnsNeedsNoText)
{
    // The number route is taken where it can be (else the comparison above
    // would prove nothing), and left where the text decides.
    double value = 0;
    const CompiledFormula tax(S("NUMBER"), S("{M}~*~1.1~+~{Q}"), kColumns);
    ASSERT_EQ(tax.evalNumber({1000, 7}, value), CompiledFormula::Result::Number);
    EXPECT_EQ(value, 1107);
    ASSERT_EQ(tax.evalNumber({0.1, 0.2}, value), CompiledFormula::Result::Number);
    EXPECT_EQ(value, 0.31) << "15 digits, as the text shows it";
    ASSERT_EQ(tax.evalNumber({QVariant(), 7}, value), CompiledFormula::Result::Empty)
        << "'*1.1+7' has too few operands";
    EXPECT_EQ(tax.evalNumber({qlonglong(922337203685478), 7}, value), CompiledFormula::Result::Empty)
        << "beyond the fixed-point range";

    const CompiledFormula minus(S("NUMBER"), S("{M}~-~{Q}"), kColumns);
    ASSERT_EQ(minus.evalNumber({10, 3}, value), CompiledFormula::Result::Number);
    EXPECT_EQ(value, 7);
    ASSERT_EQ(minus.evalNumber({10, -3}, value), CompiledFormula::Result::Number);
    EXPECT_EQ(value, 0) << "'10--3' has no operator '--'";

    const CompiledFormula division(S("NUMBER"), S("{M}~/~{R}"), kColumns);
    ASSERT_EQ(division.evalNumber({1, 0, 0}, value), CompiledFormula::Result::Number);
    EXPECT_EQ(value, 0) << "a zero divisor gives 0, not an error";

    const CompiledFormula currency(S("NUMBER"), S("{C}~*~1.1~+~{I}"), kColumns);
    const QVariantList written = {0, 0, 0, QVariant(), QVariant(), qlonglong(1000), 7};
    ASSERT_EQ(currency.evalNumber(written, value), CompiledFormula::Result::Number);
    EXPECT_EQ(value, 1107);
    const QVariantList decimals = {0, 0, 0, QVariant(), QVariant(), 0.5, 1};
    EXPECT_EQ(currency.evalNumber(decimals, value), CompiledFormula::Result::Text) << "0.5 is read as text";
    EXPECT_EQ(currency.eval(decimals, QString()), S("1.55"));

    const CompiledFormula joined(S("NUMBER"), S("{M}~{Q}"), kColumns);
    EXPECT_EQ(joined.evalNumber({12, 34}, value), CompiledFormula::Result::Text)
        << "digits joined: read as text";
    EXPECT_EQ(joined.eval({12, 34}, QString()), S("1234"));

    for (const char *text : {"{S}~+~1", "{M}~*~1.1~_~{Q}", "@IF({M}>{Q},{M}*2,{Q}-1)"})
        EXPECT_EQ(CompiledFormula(S("NUMBER"), S(text), kColumns).evalNumber({1, 2, 3, S("4")}, value),
                  CompiledFormula::Result::Text)
            << text;
    EXPECT_EQ(CompiledFormula(S("STRING"), S("{M}~*~2"), kColumns).evalNumber({1}, value),
              CompiledFormula::Result::Text);
    EXPECT_EQ(CompiledFormula(S("JKN"), S("'a'~=~'a'~ AND ~{M}"), kColumns).evalNumber({1}, value),
              CompiledFormula::Result::Text)
        << "quoted texts compared";
}
