// Feeds arbitrary text to the formula language: tokenizing, row evaluation
// with a few columns of every type, and the expression evaluator. Besides
// crashes and hangs it checks the few promises the evaluator makes.
//
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DORVALIS_BUILD_FUZZ=ON \
//       -DORVALIS_BUILD_TESTS=OFF -DORVALIS_BUILD_BENCH=OFF
//   cmake --build build-fuzz --target fuzz_formula
//   mkdir -p fuzz-corpus && build-fuzz/bin/fuzz_formula -dict=fuzz/formula.dict \
//       -max_total_time=600 -rss_limit_mb=2048 -timeout=10 fuzz-corpus
#include "formula/MdlCalc.h"
#include "query/MdlFormat.h"

#include <QByteArray>
#include <QDate>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace orvalis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    static const QList<FormulaColumn> columns = {
        {QStringLiteral("A"), QStringLiteral("STRING")},  {QStringLiteral("N"), QStringLiteral("NUMBER")},
        {QStringLiteral("Q"), QStringLiteral("INTEGER")}, {QStringLiteral("D"), QStringLiteral("DATE")},
        {QStringLiteral("Y"), QStringLiteral("YESNO")},   {QStringLiteral("X"), QStringLiteral("DOUBLE")},
    };
    const QVariantList row = {text.left(8), text.left(12), 42, QDate(2001, 4, 1), QVariant(), -1.5};
    static const char *const types[] = {"STRING", "NUMBER", "DATE", "YESNO", "JKN"};
    const QString type = QString::fromLatin1(types[mode % 5]);

    switch ((mode >> 3) % 4) {
    case 0: {
        const QString stored = SplitFormula(text);
        // Tokens are never empty, so without a typed "~" none stands at an end.
        if (!text.contains(QLatin1Char('~')) &&
            (stored.startsWith(QLatin1Char('~')) || stored.endsWith(QLatin1Char('~')))) {
            std::fprintf(stderr, "stored form with a separator at an end\n");
            std::abort();
        }
        EvalFormula(type, stored, columns, row, QString());
        EvalFormula(type, stored, columns, row, QStringLiteral("#,##0.00"));
        break;
    }
    case 1:
        EvalFormula(type, text, columns, row, text.left(6));
        break;
    case 2: {
        double value = 1;
        bool runtimeError = false;
        const bool ok = CalcExpression(text, value, &runtimeError);
        if ((!ok && value != 0) || (ok && runtimeError) || !std::isfinite(value)) {
            std::fprintf(stderr, "inconsistent result of CalcExpression\n");
            std::abort();
        }
        QString copy = text;
        CompareQuoted(copy);
        break;
    }
    default: {
        const qsizetype cut = text.indexOf(QLatin1Char('\n'));
        const QString format = cut < 0 ? text : text.left(cut);
        const QString value = cut < 0 ? QString() : text.mid(cut + 1);
        FormatValue(QVariant(value), format);
        FormatValue(QVariant(1234.5), format);
        FormatValue(QVariant(QDate(2019, 5, 1)), format);
        break;
    }
    }
    return 0;
}
