/*
 * Evaluates report formulas. SplitFormula turns typed text into tokens joined by "~";
 * CompiledFormula maps those tokens to column values, text pieces, line breaks and @IF/@CASE
 * branches. For a row it either writes the expression out as text and runs CalcExpression (quoted
 * comparisons, operator rewriting, parse to postfix, evaluate), or, when every value is a plain
 * number, compiles one postfix per row shape (which values are null, positive or negative) into a
 * mutex-guarded cache and evaluates it with the values filled in. The shape route is built to give
 * the number the text route gives. Failures travel as EvalError and become an empty result at the
 * entry points.
 */
#include "formula/MdlCalc.h"
#include "definition/FieldVocabulary.h"

#include "query/CompiledFormat.h"
#include "query/MdlFormat.h"
#include "query/MdlNumber.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace orvalis
{
namespace
{

// Forward search for one character that remembers its last answer, so that
// many unmatched openers in a long text do not make tokenizing quadratic.
class NextChar
{
public:
    NextChar(const QString &text, QChar c) : m_text(text), m_char(c) {}
    // Calls must come with non-decreasing pos: a cached position at or after pos is returned as
    // is, and -1 stays -1.
    qsizetype from(qsizetype pos)
    {
        if (m_found == -2 || (m_found >= 0 && m_found < pos))
            m_found = m_text.indexOf(m_char, pos);
        return m_found;
    }

private:
    const QString &m_text;
    QChar m_char;
    qsizetype m_found = -2; // -2: not searched yet; -1: none left
};

bool isDigitOrPoint(QChar c)
{
    // A point counts with the digits, so "12.5" and ".5" are each read as one number run.
    return (c.unicode() >= u'0' && c.unicode() <= u'9') || c == QLatin1Char('.');
}

QString numberText(double value)
{
    // Zero, negative zero included, writes as "0".
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits with an upper-case exponent: 1e20 writes as "1E+20", and 0.1+0.2
    // as "0.3".
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('e'), QLatin1Char('E'));
    return text;
}

struct EvalError {
};

QString testValue(const QString &part, const QList<FormulaColumn> &columns, const QVariantList &row)
{
    // Tests run in "JKN" mode, where text columns are quoted so CompareQuoted can compare them; a
    // test that holds yields "-1".
    return EvalFormula(QStringLiteral("JKN"), SplitFormula(part), columns, row, QString());
}

// The formula that applies to the row: the branch of "@IF(test,a,b)" or the
// first "@CASE(test,a)" line whose test holds; otherwise the formula itself.
QString chosenFormula(const QString &stored, const QList<FormulaColumn> &columns, const QVariantList &row)
{
    QString f = stored;
    if (f.startsWith(QStringLiteral("@IF("))) {
        // A bare "@IF(" has no inner text to cut, so it is an error.
        if (f.size() < 5)
            throw EvalError();
        const QStringList parts = f.mid(4, f.size() - 5).split(QLatin1Char(','));
        // The inner text, with "@IF(" and the last character cut off, must split into exactly
        // three comma parts; otherwise f stays the @IF text.
        if (parts.size() == 3)
            f = SplitFormula(testValue(parts.at(0), columns, row) == QStringLiteral("-1") ? parts.at(1)
                                                                                          : parts.at(2));
    }

    if (f.startsWith(QStringLiteral("@CASE("))) {
        // SplitFormula keeps each @CASE line as one token, so the lines come apart at "~".
        const QStringList lines = f.split(QLatin1Char('~'));
        f.clear();
        for (QString line : lines) {
            line.remove(QStringLiteral("\r\n"));
            // Seven characters is the shortest line, "@CASE(" plus the closing character; shorter
            // lines throw.
            if (line.size() < 7)
                throw EvalError();
            const QStringList parts = line.mid(6, line.size() - 7).split(QLatin1Char(','));
            // The first line whose test yields -1 wins; when none does, the formula is empty.
            if (parts.size() == 2 && testValue(parts.at(0), columns, row) == QStringLiteral("-1")) {
                f = SplitFormula(parts.at(1));
                break;
            }
        }
    }
    return f;
}

// ---- expressions ----------------------------------------------------------

enum Op {
    // The order must match the rows of kOps, which is indexed by these values.
    OpOpen = 0,
    OpNumber = 1,
    OpAbs,
    OpSqr,
    OpSin,
    OpCos,
    OpTan,
    OpAtn,
    OpInt,
    OpPow,
    OpMul,
    OpDiv,
    OpIntDiv,
    OpMod,
    OpAdd,
    OpSub,
    OpGt,
    OpGe,
    OpLt,
    OpLe,
    OpEq,
    OpNe,
    OpNot,
    OpAnd,
    OpOr,
    OpXor,
    OpClose,
    OpCount
};

struct OpInfo {
    const char16_t *text;
    int priority;
};

// Higher priority binds tighter. "(" is highest and ")" lowest, so ")" pops back to its "(";
// numbers at 20 are popped by any later operator; the one-letter words, as rewritten makes them,
// are ABS, SQR, SIN, COS, TAN, ATN and INT; then come "^", "*" and "/", "\", "|", "+" and "-", the
// comparisons, NOT, AND, and OR and XOR.
const OpInfo kOps[OpCount] = {
    {u"(", 21},  {u"NUMBER", 20}, {u"Ｂ", 19}, {u"Ｑ", 19}, {u"Ｓ", 19}, {u"Ｃ", 19}, {u"Ｔ", 19},
    {u"Ａ", 19}, {u"Ｉ", 19},     {u"^", 18},  {u"*", 17},  {u"/", 17},  {u"\\", 16}, {u"|", 15},
    {u"+", 14},  {u"-", 14},      {u">", 4},   {u">=", 4},  {u"<", 4},   {u"<=", 4},  {u"=", 4},
    {u"<>", 4},  {u"Ｎ", 3},      {u"Ｄ", 2},  {u"Ｏ", 1},  {u"Ｘ", 1},  {u")", 0},
};

// Limits on output items, pending operators and calculated values; exceeding any of them throws
// EvalError.
const int kMaxPostfix = 255;
const int kMaxOperators = 255;
const int kMaxValues = 256;
const double kPi = 3.14159; // the constant of every angle conversion

// One postfix item. A number read from a formula's column value (slot >= 0)
// takes that value per row; negated records a "-" read before it.
struct Entry {
    int op;
    double value;
    int slot = -1;
    bool negated = false;
};

// Fail covers unreadable text and division by zero, which callers turn into 0; errors that empty
// the result are thrown as EvalError.
enum class CalcStatus { Ok, Fail, RuntimeError };

using Postfix = QVarLengthArray<Entry, 64>;

double checked(double v)
{
    // Infinite and NaN results throw, so no such value is ever written out.
    if (!std::isfinite(v))
        throw EvalError();
    return v;
}

qint64 toInteger(double v)
{
    const double r = std::nearbyint(v); // halves to even
    // Rounding is half to even, so 2.5 gives 2 and 3.5 gives 4; beyond 2^53 not every integer is
    // exact, so such values throw.
    if (!std::isfinite(r) || std::fabs(r) > 9007199254740992.0)
        throw EvalError();
    return qint64(r);
}

qint32 toLong(double v)
{
    const double r = std::nearbyint(v);
    // Values outside the 32-bit range throw; NaN fails both comparisons and throws too.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw EvalError();
    return qint32(r);
}

// The named operators as the reader knows them (a blank in front, so that
// "ABS(" after a digit still starts a word).
QString rewritten(const QString &input)
{
    static const struct {
        const char16_t *from;
        const char16_t *to;
    } rewrites[] = {
        {u"TAN(", u" Ｔ("},  {u"ATN(", u" Ａ("}, {u"SIN(", u" Ｓ("},  {u"COS(", u" Ｃ("},
        {u"SQR(", u" Ｑ("},  {u"ABS(", u" Ｂ("}, {u"INT(", u" Ｉ("},  {u"NOT(", u" Ｎ("},
        {u" AND ", u" Ｄ "}, {u" OR ", u" Ｏ "}, {u" XOR ", u" Ｘ "}, {u"LEFT(", u" Ｌ("},
    };
    QString text = input;
    // Replacements run one after another over the whole text, each without overlap from the left.
    for (const auto &r : rewrites)
        text = ReplaceAll(text, QString::fromUtf16(r.from), QString::fromUtf16(r.to));
    return text;
}

// Reads rewritten text into postfix order. origin, when given, holds for
// each character the slot it stands for (-1: the formula's own text); a
// number made of one slot's character becomes that slot's entry. *mixed is
// set when a number joins a slot's digits with other digits (the text then
// depends on the value, and the caller reads it per row instead).
CalcStatus parse(const QString &text, const qint8 *origin, Postfix &output, bool *mixed = nullptr)
{
    // The operator stack; numbers also pass through it and leave when the next operator arrives.
    QVarLengthArray<Entry, 64> stack;
    const auto pop = [&stack] {
        const Entry top = stack.last();
        stack.removeLast();
        return top;
    };
    bool lastWasNumber = false;
    bool lastWasClose = false; // the last operator read was ")"
    bool negate = false;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        while (pos < n && text.at(pos) == QLatin1Char(' '))
            ++pos;
        if (pos >= n)
            break;
        const QChar c = text.at(pos);
        Entry entry{OpNumber, 0};
        // A "-" that does not follow a number or ")" is a sign: it toggles negate, so "--2" reads
        // 2, and the sign goes to the next number read.
        if (c == QLatin1Char('-') && !lastWasNumber && !lastWasClose) {
            negate = !negate;
            ++pos;
            continue;
        }
        if (isDigitOrPoint(c)) {
            const qsizetype first = pos;
            // Digits are summed by hand; magnitudeAsRead repeats this exact sum, so slot values
            // equal what reading their text would give.
            double integer = 0;
            double fraction = 0;
            double scale = 1;
            bool afterPoint = false;
            while (pos < n && isDigitOrPoint(text.at(pos))) {
                const QChar d = text.at(pos);
                if (d == QLatin1Char('.')) {
                    afterPoint = true;
                    scale = 1;
                } else if (afterPoint) {
                    scale /= 10;
                    fraction += (d.unicode() - u'0') * scale;
                } else {
                    integer = integer * 10 + (d.unicode() - u'0');
                }
                ++pos;
            }
            if (origin && origin[first] >= 0) {
                // A slot's value is written as one placeholder character, so its run must be
                // exactly that character; a longer run joins it to other digits.
                if (pos - first != 1) {
                    *mixed = true;
                    return CalcStatus::Fail;
                }
                entry.slot = origin[first];
                entry.negated = negate;
            } else {
                if (origin) {
                    // A run that starts in formula text but reaches a slot's character also mixes
                    // them.
                    for (qsizetype i = first; i < pos; ++i)
                        if (origin[i] >= 0) {
                            *mixed = true;
                            return CalcStatus::Fail;
                        }
                }
                entry.value = checked(integer + fraction);
                if (negate)
                    entry.value = -entry.value;
            }
            negate = false;
            lastWasNumber = true;
        } else {
            qsizetype end = pos + 1;
            // Parentheses are one-character words; any other word runs to a blank, a digit or a
            // parenthesis, so ">=" is one word, and two operators written with no blank between
            // them form one word, which is unknown and makes the parse Fail.
            if (c != QLatin1Char('(') && c != QLatin1Char(')')) {
                while (end < n) {
                    const QChar d = text.at(end);
                    if (d == QLatin1Char(' ') || (d.unicode() >= u'0' && d.unicode() <= u'9') ||
                        d == QLatin1Char('(') || d == QLatin1Char(')'))
                        break;
                    ++end;
                }
            }
            const QStringView word = QStringView(text).mid(pos, end - pos);
            int op = -1;
            for (int i = 0; i < OpCount && op < 0; ++i) {
                // NUMBER is skipped, so that word is never taken as an operator.
                if (i != OpNumber && word == QStringView(kOps[i].text))
                    op = i;
            }
            if (op < 0)
                return CalcStatus::Fail;
            entry.op = op;
            lastWasNumber = false;
            lastWasClose = word == u")";
            pos = end;
        }

        const int priority = kOps[entry.op].priority;
        // Equal priorities pop, so operators of one level group from the left: "8-2-1" gives 8 2 -
        // 1 -, that is 5, and "2^3^2" gives 64.
        while (!stack.isEmpty() && stack.last().op != OpOpen && priority <= kOps[stack.last().op].priority) {
            if (output.size() >= kMaxPostfix)
                throw EvalError();
            output.append(pop());
        }
        if (entry.op == OpClose) {
            // Otherwise the top is the matching "(", since ")" at priority 0 pops everything above
            // it.
            if (stack.isEmpty())
                throw EvalError();
            stack.removeLast();
        } else {
            if (stack.size() >= kMaxOperators)
                throw EvalError();
            stack.append(entry);
        }
    }
    // Remaining operators, and any unclosed "(", go to the output; evaluate skips the latter.
    while (!stack.isEmpty()) {
        if (output.size() >= kMaxPostfix)
            throw EvalError();
        output.append(pop());
    }
    return CalcStatus::Ok;
}

// Calculates postfix items; slotValues holds the values of slot entries.
CalcStatus evaluate(const Entry *begin, const Entry *end, const double *slotValues, double &result)
{
    QVarLengthArray<double, 64> values;
    for (const Entry *it = begin; it != end; ++it) {
        const Entry &entry = *it;
        switch (entry.op) {
        case OpOpen:
            continue; // left over from an unclosed parenthesis
        case OpNumber:
            if (values.size() >= kMaxValues)
                throw EvalError();
            if (entry.slot >= 0)
                values.append(entry.negated ? -slotValues[entry.slot] : slotValues[entry.slot]);
            else
                values.append(entry.value);
            continue;
        case OpAbs:
        case OpSqr:
        case OpSin:
        case OpCos:
        case OpTan:
        case OpAtn:
        case OpInt:
        case OpNot: {
            if (values.isEmpty())
                throw EvalError();
            const double x = values.last();
            double r = 0;
            switch (entry.op) {
            case OpAbs:
                r = std::fabs(x);
                break;
            case OpSqr:
                if (x < 0)
                    throw EvalError();
                r = std::sqrt(x);
                break;
            case OpSin:
                // Angles are in degrees: SIN(90) is sin(90 * kPi / 180).
                r = std::sin(x * kPi / 180);
                break;
            case OpCos:
                r = std::cos(x * kPi / 180);
                break;
            case OpTan:
                r = std::tan(x * kPi / 180);
                break;
            case OpAtn:
                r = std::atan(x) * 180 / kPi;
                break;
            case OpInt:
                r = std::floor(x);
                break;
            default:
                // NOT is the 32-bit complement: NOT(0) gives -1 and NOT(-1) gives 0, matching true
                // as -1.
                r = double(~toLong(x));
                break;
            }
            values.last() = checked(r);
            continue;
        }
        default:
            break;
        }
        if (values.size() < 2)
            throw EvalError();
        const double right = values.last();
        values.removeLast();
        const double left = values.last();
        double r = 0;
        switch (entry.op) {
        case OpPow:
            r = std::pow(left, right);
            break;
        case OpMul:
            r = left * right;
            break;
        case OpDiv:
            // Only an exact zero divisor gives Fail, and with it 0.
            if (right == 0)
                return CalcStatus::Fail;
            r = left / right;
            break;
        case OpIntDiv:
        case OpMod: {
            if (right == 0)
                return CalcStatus::Fail;
            // Operands round half to even and then divide truncating toward zero: 7\2 gives 3,
            // -7\2 gives -3, 7|2 gives 1 and -7|2 gives -1. A divisor such as 0.4 passes the zero
            // test but rounds to 0 and throws.
            const qint64 a = toInteger(left);
            const qint64 b = toInteger(right);
            if (b == 0)
                throw EvalError();
            r = entry.op == OpIntDiv ? double(a / b) : double(a % b);
            break;
        }
        case OpAdd:
            r = left + right;
            break;
        case OpSub:
            r = left - right;
            break;
        case OpGt:
            // True is -1, all bits set, so comparisons combine with the bitwise AND, OR, XOR and
            // NOT.
            r = left > right ? -1 : 0;
            break;
        case OpGe:
            r = left >= right ? -1 : 0;
            break;
        case OpLt:
            r = left < right ? -1 : 0;
            break;
        case OpLe:
            r = left <= right ? -1 : 0;
            break;
        case OpEq:
            r = left == right ? -1 : 0;
            break;
        case OpNe:
            r = left != right ? -1 : 0;
            break;
        case OpAnd:
            r = double(toLong(left) & toLong(right));
            break;
        case OpOr:
            r = double(toLong(left) | toLong(right));
            break;
        case OpXor:
            r = double(toLong(left) ^ toLong(right));
            break;
        default:
            throw EvalError();
        }
        values.last() = checked(r);
    }
    // The bottom value is the result, so of any leftover values the first one read wins; nothing
    // left gives 0.
    result = values.isEmpty() ? 0 : values.first();
    return CalcStatus::Ok;
}

// The most values one compiled formula calculates with (two bits each in a
// row's shape key).
const int kMaxSlots = 16;

// ValCur(ValueText(value)), read directly for whole numbers. Beyond the
// fixed-point range: an error, as the text route gives.
Currency currencyOf(const QVariant &value)
{
    const qint64 largest = 922337203685477; // whole part of the fixed-point range
    qint64 whole = 0;
    bool isWhole = false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        whole = value.toLongLong();
        isWhole = true;
        break;
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Whole doubles under 1e15 are taken directly; others go through their text.
        if (std::fabs(d) < 1e15 && d == std::trunc(d)) {
            whole = qint64(d);
            isWhole = true;
        }
        break;
    }
    default:
        break;
    }
    if (isWhole) {
        if (whole > largest || whole < -largest)
            throw EvalError();
        // Four implied decimals: 12 becomes 120000.
        return Currency{whole * 10000};
    }
    bool overflow = false;
    // This is the text route, as evalTokens reads number columns; an overflow throws.
    const Currency c = ValCur(ValueText(value), &overflow);
    if (overflow)
        throw EvalError();
    return c;
}

// Whether ValueText(value) is a whole number's digits (with "-" when
// negative) that the reader takes exactly: below 2^53.
bool wholeNumberText(const QVariant &value, qint64 &whole)
{
    // Integers must lie strictly within ±2^53, and whole doubles below 1e15 in size, so their
    // digits read back exactly.
    const qint64 exact = qint64(1) << 53;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        whole = value.toLongLong();
        return whole < exact && whole > -exact;
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (!(std::fabs(d) < 1e15 && d == std::trunc(d)))
            return false;
        whole = qint64(d);
        return true;
    }
    default:
        return false;
    }
}

// The number the reader makes of Currency::toString() without its sign:
// whole digits, then each decimal digit times a tenth of the one before.
double magnitudeAsRead(const Currency &c)
{
    // Negated in unsigned arithmetic, so even the most negative scaled value has a magnitude.
    const quint64 magnitude = c.scaled < 0 ? quint64(0) - quint64(c.scaled) : quint64(c.scaled);
    const double integer = double(magnitude / 10000); // exact: below 2^53
    const unsigned decimals = unsigned(magnitude % 10000);
    double fraction = 0;
    double scale = 1;
    // The four decimals in turn: scaled 12345 gives 1, then 0.2, 0.03, 0.004 and 0.0005 added one
    // by one, as parse would add them.
    for (unsigned unit = 1000; unit >= 1; unit /= 10) {
        scale /= 10;
        fraction += int(decimals / unit % 10) * scale; // a zero adds nothing
    }
    return integer + fraction;
}

// Whether evaluate fails for too few (or too many) operands before any value
// could end it otherwise (a zero divisor gives 0 rather than an error): a
// row shape such as "*1.1+1", where a value is absent, is then an error
// without calculating (or throwing) per row.
bool fewOperandsWhateverTheValues(const Postfix &postfix)
{
    int depth = 0;
    for (const Entry &entry : postfix) {
        switch (entry.op) {
        case OpOpen:
            continue;
        case OpNumber:
            if (depth >= kMaxValues)
                return true;
            ++depth;
            continue;
        case OpAbs:
        case OpSqr:
        case OpSin:
        case OpCos:
        case OpTan:
        case OpAtn:
        case OpInt:
        case OpNot:
            if (depth == 0)
                return true;
            continue;
        case OpDiv:
        case OpIntDiv:
        case OpMod:
            // From a division on, a zero divisor could end evaluate with 0 before any shortage, so
            // only this division's operands are judged.
            return depth < 2; // past here a zero divisor may end it first
        default:
            // Binary operators need two values and leave one.
            if (depth < 2)
                return true;
            --depth;
            continue;
        }
    }
    return false;
}

// What numberText(value) reads back as: 15 significant digits.
double readBack(double value)
{
    if (value == 0)
        return 0;
    char buffer[40];
    // These are the same fifteen significant digits numberText writes, read back: 0.1+0.2 comes
    // back as 0.3.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    double result = 0;
    std::from_chars(buffer, written.ptr, result);
    return result;
}

CalcStatus calculate(const QString &input, double &result)
{
    result = 0;
    // An empty expression reads as Fail, so callers give 0.
    if (input.isEmpty())
        return CalcStatus::Fail;
    QString text = input;
    // Quoted comparisons become -1 or 0 first; then named operators turn into their one-letter
    // words.
    CompareQuoted(text);
    text = rewritten(text);
    // On the stack up to a typical expression's size.
    Postfix output;
    if (parse(text, nullptr, output) == CalcStatus::Fail)
        return CalcStatus::Fail;
    return evaluate(output.cbegin(), output.cend(), nullptr, result);
}

} // namespace

QString SplitFormula(const QString &text, QStringList *dropped)
{
    QStringList tokens;
    QString run; // dropped characters since the last token, blanks and line breaks aside
    const auto drop = [&](QChar c) {
        if (!dropped)
            return;
        if (c.isSpace()) {
            if (!run.isEmpty())
                dropped->append(std::exchange(run, QString()));
        } else {
            run += c;
        }
    };
    const auto keep = [&](const QString &token) {
        if (dropped && !run.isEmpty())
            dropped->append(std::exchange(run, QString()));
        tokens.append(token);
    };
    NextChar nextBrace(text, QLatin1Char('}'));
    NextChar nextQuote(text, QLatin1Char('\''));
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('{') || c == QLatin1Char('\'')) {
            const qsizetype end = (c == QLatin1Char('{') ? nextBrace : nextQuote).from(i + 1);
            // An opener without its closer is dropped alone, and reading goes on after it.
            if (end < 0) {
                drop(c);
                ++i;
            } else {
                keep(text.mid(i, end - i + 1));
                i = end + 1;
            }
        } else if (QStringLiteral("+-*/&()=_").contains(c)) {
            keep(QString(c));
            ++i;
        } else if (c == QLatin1Char('>')) {
            const bool twoChars = i + 1 < n && text.at(i + 1) == QLatin1Char('=');
            keep(text.mid(i, twoChars ? 2 : 1));
            i += twoChars ? 2 : 1;
        } else if (c == QLatin1Char('<')) {
            const bool twoChars =
                i + 1 < n && (text.at(i + 1) == QLatin1Char('=') || text.at(i + 1) == QLatin1Char('>'));
            keep(text.mid(i, twoChars ? 2 : 1));
            i += twoChars ? 2 : 1;
        } else if (isDigitOrPoint(c)) {
            qsizetype end = i;
            while (end < n && isDigitOrPoint(text.at(end)))
                ++end;
            keep(text.mid(i, end - i));
            i = end;
        } else if (c == QLatin1Char('@') && QStringView(text).mid(i + 1, 2) == u"IF") {
            // @IF takes the rest of the text, so its comma parts stay together for chosenFormula.
            keep(text.mid(i));
            break;
        } else if (c == QLatin1Char('@') && QStringView(text).mid(i + 1, 4) == u"CASE") {
            // An @CASE token runs to and includes the line's CR LF, which chosenFormula removes
            // again.
            const qsizetype lineEnd = text.indexOf(QStringLiteral("\r\n"), i);
            const qsizetype end = lineEnd < 0 ? n : lineEnd + 2;
            keep(text.mid(i, end - i));
            i = end;
        } else {
            drop(c);
            ++i;
        }
    }
    if (dropped && !run.isEmpty())
        dropped->append(run);
    return tokens.join(QLatin1Char('~'));
}

QString EditableFormula(const QString &stored)
{
    QString text = stored;
    // @CASE lines keep their own line breaks, so the separators simply go; elsewhere they become
    // blanks: "{A}~*~2" edits as "{A} * 2".
    if (stored.contains(QStringLiteral("@CASE")))
        return text.remove(QLatin1Char('~'));
    return text.replace(QLatin1Char('~'), QLatin1Char(' '));
}

CompiledFormula::CompiledFormula(const QString &resultType, const QString &stored,
                                 const QList<FormulaColumn> &columns)
    : CompiledFormula(resultType, stored, columns,
                      stored.startsWith(QStringLiteral("@IF(")) ||
                          stored.startsWith(QStringLiteral("@CASE(")))
{
}

CompiledFormula::CompiledFormula(const QString &resultType, const QString &stored,
                                 const QList<FormulaColumn> &columns, bool branching)
    : m_resultType(resultType), m_stored(stored), m_branching(branching)
{
    // Test mode changes how text columns and quotes are written, for CompareQuoted.
    const bool testMode = resultType == QStringLiteral("JKN");
    m_textResult = isTextType(resultType);
    if (m_branching) {
        // Nothing is compiled here: evalChosen picks the branch per row and compiles it then.
        m_columns = columns; // the branch is known per row only
        return;
    }
    m_lines = stored.contains(QLatin1Char('_'));
    // Neighbouring text pieces merge into one Text token, so the text route and compileShape see
    // one run.
    auto text = [this](const QString &piece) {
        if (!m_tokens.empty() && m_tokens.back().kind == Token::Text)
            m_tokens.back().text += piece;
        else
            m_tokens.push_back({Token::Text, piece, 0});
    };
    for (const QString &token : stored.split(QLatin1Char('~'))) {
        if (token.startsWith(QLatin1Char('{'))) {
            // A lone "{", or outside test mode a lone quote, has no inner text to cut, and
            // evalTokens then throws on every row.
            if (token.size() < 2) {
                m_fails = true;
                return;
            }
            const QString name = token.mid(1, token.size() - 2);
            qsizetype column = -1;
            // The first column with that display name is taken.
            for (qsizetype i = 0; i < columns.size() && column < 0; ++i) {
                if (columns.at(i).dspName == name)
                    column = i;
            }
            if (column < 0) {
                // An unknown name stays in the expression as its literal braced text.
                text(token);
                continue;
            }
            const QString &type = columns.at(column).fldType;
            // Number columns go through Currency; in test mode text columns are quoted for
            // CompareQuoted; anything else is written as its value text.
            const Token::Kind kind = fieldTypeOf(type) == FieldType::Number ? Token::Number
                                     : testMode && isTextType(type)         ? Token::Quoted
                                                                            : Token::Value;
            m_tokens.push_back({kind, QString(), column});
        } else if (token.startsWith(QLatin1Char('\''))) {
            if (testMode) {
                // In test mode the quotes stay for CompareQuoted; otherwise only the inner text is
                // kept.
                text(token);
            } else {
                if (token.size() < 2) {
                    m_fails = true;
                    return;
                }
                text(token.mid(1, token.size() - 2));
            }
        } else if (token == QStringLiteral("&")) {
        } else if (token == QStringLiteral("_")) {
            // The CR LF is what evalTokens later splits on to format each line.
            text(QStringLiteral("\r\n"));
        } else {
            text(token);
        }
    }
    // Text results and line-broken formulas always take the text route.
    if (m_textResult || m_lines)
        return;
    int slotCount = 0;
    for (const Token &token : m_tokens) {
        // Quoted text in the formula, compared by CompareQuoted, needs the text route.
        if (token.kind == Token::Text && token.text.contains(QLatin1Char('\'')))
            return; // quoted texts are compared as text
        // Quoted values, or more values than kMaxSlots, also leave m_slots false.
        if (token.kind != Token::Text && (token.kind == Token::Quoted || ++slotCount > kMaxSlots))
            return;
    }
    m_slots = true;
    // The shape cache exists only for formulas that can take the slot route.
    m_shapes = std::make_shared<Shapes>();
}

bool CompiledFormula::readsColumn(qsizetype column) const
{
    // A branching formula may read any column, depending on the branch chosen.
    if (m_branching)
        return true;
    for (const Token &token : m_tokens)
        if (token.kind != Token::Text && token.column == column)
            return true;
    return false;
}

QString CompiledFormula::eval(const QVariantList &row, const QString &format) const
{
    return evalChosen(row, format, false);
}

QString CompiledFormula::evalThroughText(const QVariantList &row, const QString &format) const
{
    return evalChosen(row, format, true);
}

QString CompiledFormula::evalChosen(const QVariantList &row, const QString &format, bool throughText) const
{
    try {
        // The branch is chosen and compiled per row, as a non-branching formula with its own shape
        // cache.
        if (m_branching)
            return CompiledFormula(m_resultType, chosenFormula(m_stored, m_columns, row), m_columns, false)
                .evalTokens(row, format, throughText);
        return evalTokens(row, format, throughText);
    } catch (const EvalError &) {
        return QString();
    }
}

CompiledFormula::Result CompiledFormula::evalNumber(const QVariantList &row, double &value) const
{
    value = 0;
    // Text tells the caller to use the text route instead.
    if (!m_slots || m_fails)
        return Result::Text;
    try {
        double v = 0;
        const Result result = calcBySlots(row, v);
        // readBack makes the number equal to what numberText's output would read as.
        if (result == Result::Number)
            value = readBack(v);
        return result;
    } catch (const EvalError &) {
        return Result::Empty;
    }
}

struct CompiledFormula::Shape {
    // Calc evaluates the postfix; Zero gives 0, as calculate's Fail does; Error gives an empty
    // result; ByText sends the row to the text route.
    enum Kind : uint8_t { Calc, Zero, Error, ByText } kind = ByText;
    std::vector<Entry> postfix;
};

// The shapes met so far; rows of one report take few.
struct CompiledFormula::Shapes {
    // Guards byKey, since const evaluations of one formula share the cache.
    std::mutex mutex;
    std::unordered_map<quint32, Shape> byKey;
};

CompiledFormula::Shape CompiledFormula::compileShape(quint32 key) const
{
    // The expression as the text route would write it, with "1" for each
    // value's digits: how it reads does not depend on which digits they are
    // unless they join other digits (then "mixed": read per row).
    QString text;
    // origin[i] is the slot of text character i, or -1 for the formula's own text, as parse
    // expects.
    std::vector<qint8> origin;
    QString piece;
    const auto flush = [&] {
        // Named operators never hold a value's characters, so rewriting the
        // text between values gives what rewriting the whole text gives.
        const QString r = rewritten(piece);
        text += r;
        origin.insert(origin.end(), size_t(r.size()), qint8(-1));
        piece.clear();
    };
    int slot = 0;
    for (const Token &token : m_tokens) {
        if (token.kind == Token::Text) {
            piece += token.text;
            continue;
        }
        // Two key bits per value token: 0 is null, which writes nothing, as in evalTokens; 1 is
        // positive, written "1"; 2 is negative, written "-1".
        const quint32 state = (key >> (2 * slot)) & 3;
        if (state != 0) {
            flush();
            if (state == 2) {
                text += QLatin1Char('-');
                origin.push_back(qint8(slot));
            }
            text += QLatin1Char('1');
            origin.push_back(qint8(slot));
        }
        ++slot;
    }
    flush();
    Shape shape;
    // Every value is null and there is no text: calculate would Fail on empty input, giving 0.
    if (text.isEmpty()) {
        shape.kind = Shape::Zero;
        return shape;
    }
    try {
        Postfix postfix;
        bool mixed = false;
        const CalcStatus status = parse(text, origin.data(), postfix, &mixed);
        // A value's placeholder is joined to other digits, so the reading depends on the digits
        // and rows of this shape take the text route; for stored tokens "{A}~5" the shape writes
        // "15".
        if (mixed)
            return shape; // ByText
        // Unreadable text: the text route would give 0 as well.
        if (status == CalcStatus::Fail) {
            shape.kind = Shape::Zero;
            return shape;
        }
        // For "{A}*2" with A null the text is "*2", whose postfix 2 * lacks an operand whatever
        // the values: Error.
        shape.kind = fewOperandsWhateverTheValues(postfix) ? Shape::Error : Shape::Calc;
        shape.postfix.assign(postfix.cbegin(), postfix.cend());
    } catch (const EvalError &) {
        // Limits exceeded or a stray ")" while reading: Error.
        shape.kind = Shape::Error;
    }
    return shape;
}

CompiledFormula::Result CompiledFormula::calcBySlots(const QVariantList &row, double &value) const
{
    double slotValues[kMaxSlots];
    // For "{A}+{B}" with A=3 and B=2, the key is 1 | 1<<2 = 5, the shape text is "1+1" with
    // postfix slot0 slot1 +, and slotValues 3 and 2 give 5.
    quint32 key = 0;
    int slot = 0;
    for (const Token &token : m_tokens) {
        if (token.kind == Token::Text)
            continue;
        // A token past the row's end throws, as the text route does.
        if (token.column >= row.size())
            throw EvalError();
        const QVariant &v = row.at(token.column);
        if (token.kind == Token::Number && !v.isNull()) {
            const Currency c = currencyOf(v);
            // Key bits follow the sign; the slot holds the magnitude as parse would read
            // Currency's text, since the sign is written as "-1" in the shape.
            key |= (c.scaled < 0 ? 2u : 1u) << (2 * slot);
            slotValues[slot] = magnitudeAsRead(c);
        } else if (!v.isNull()) {
            // Written as it is: only whole numbers are digits alone.
            qint64 whole = 0;
            // Values that wholeNumberText rejects take the text route.
            if (!wholeNumberText(v, whole))
                return Result::Text;
            key |= (whole < 0 ? 2u : 1u) << (2 * slot);
            slotValues[slot] = double(whole < 0 ? -whole : whole);
        }
        // Null values still take a slot number, leaving their slotValues entry unset; their shape
        // has no entry that reads it.
        ++slot;
    }
    const Shape *shape = nullptr;
    {
        // A miss compiles the shape under the lock, so each key is compiled once.
        const std::lock_guard<std::mutex> lock(m_shapes->mutex);
        auto it = m_shapes->byKey.find(key);
        if (it == m_shapes->byKey.end())
            it = m_shapes->byKey.emplace(key, compileShape(key)).first;
        shape = &it->second; // nodes stay put while others are added
    }
    switch (shape->kind) {
    case Shape::ByText:
        return Result::Text;
    case Shape::Zero:
        value = 0;
        return Result::Number;
    case Shape::Error:
        return Result::Empty;
    case Shape::Calc:
        break;
    }
    value = 0;
    // Division by zero ends with 0, as CalcExpression's Fail gives in the text route.
    if (evaluate(shape->postfix.data(), shape->postfix.data() + shape->postfix.size(), slotValues, value) ==
        CalcStatus::Fail)
        value = 0;
    return Result::Number;
}

QString CompiledFormula::evalTokens(const QVariantList &row, const QString &format, bool throughText) const
{
    if (m_fails)
        throw EvalError();
    // evalThroughText skips the slot route; Empty from it throws, so the result is an empty text.
    if (m_slots && !throughText) {
        double value = 0;
        switch (calcBySlots(row, value)) {
        case Result::Number:
            return numberText(value);
        case Result::Empty:
            throw EvalError();
        case Result::Text:
            break;
        }
    }
    QString e;
    for (const Token &token : m_tokens) {
        if (token.kind == Token::Text) {
            e += token.text;
            continue;
        }
        if (token.column >= row.size())
            throw EvalError();
        const QVariant &value = row.at(token.column);
        // A null value writes nothing, so "{A}+1" with A null reads "+1".
        if (value.isNull())
            continue;
        if (token.kind == Token::Number) {
            bool overflow = false;
            const Currency c = ValCur(ValueText(value), &overflow);
            if (overflow)
                throw EvalError();
            // Number columns are written through Currency, the same value the slot route reads.
            e += c.toString();
        } else if (token.kind == Token::Quoted) {
            e += QLatin1Char('\'') + ValueText(value) + QLatin1Char('\'');
        } else {
            e += ValueText(value);
        }
    }

    if (!m_lines) {
        if (m_textResult)
            return e;
        double value = 0;
        bool runtimeError = false;
        // A Fail leaves value 0 and writes "0"; only a runtime error empties the text.
        CalcExpression(e, value, &runtimeError);
        if (runtimeError)
            throw EvalError();
        return numberText(value);
    }

    // Line-broken formulas: each line formatted on its own.
    const CompiledFormat lineFormat = CompiledFormat::cached(format);
    QString result;
    qsizetype start = 0;
    // Splits at each CR: for "12\r\n5" the pieces are "12" and "\n5", giving format("12"), CR, LF,
    // format("5").
    for (qsizetype i = 0; i <= e.size(); ++i) {
        if (i == e.size() || e.at(i) == QLatin1Char('\r')) {
            QString piece = e.mid(start, i - start);
            // The line feed of a CR LF opens the next piece; it stays, unformatted.
            if (piece.startsWith(QLatin1Char('\n'))) {
                result += QLatin1Char('\n');
                piece.remove(0, 1);
            }
            if (!piece.isEmpty())
                result += lineFormat.format(QVariant(piece));
            if (i < e.size())
                result += QLatin1Char('\r');
            start = i + 1;
        }
    }
    return result;
}

QString EvalFormula(const QString &resultType, const QString &stored, const QList<FormulaColumn> &columns,
                    const QVariantList &row, const QString &format)
{
    // Compiles on every call, so no shape is reused between calls.
    return CompiledFormula(resultType, stored, columns).eval(row, format);
}

bool CalcExpression(const QString &expression, double &value, bool *runtimeError)
{
    // True only when the text parsed and evaluated; division by zero and unreadable text return
    // false with value 0 and no runtime error.
    if (runtimeError)
        *runtimeError = false;
    value = 0;
    try {
        return calculate(expression, value) == CalcStatus::Ok;
    } catch (const EvalError &) {
        value = 0;
        if (runtimeError)
            *runtimeError = true;
        return false;
    }
}

void CompareQuoted(QString &expression)
{
    const QChar quote(QLatin1Char('\''));
    qsizetype pos = 0;
    for (;;) {
        // Works on groups of four quotes, 'a' op 'b'; when fewer are left, the loop ends.
        const qsizetype q1 = expression.indexOf(quote, pos);
        const qsizetype q2 = q1 < 0 ? -1 : expression.indexOf(quote, q1 + 1);
        const qsizetype q3 = q2 < 0 ? -1 : expression.indexOf(quote, q2 + 1);
        const qsizetype q4 = q3 < 0 ? -1 : expression.indexOf(quote, q3 + 1);
        if (q4 < 0)
            break;
        auto blanksTrimmed = [&](qsizetype from, qsizetype to) {
            while (from < to && expression.at(from) == QLatin1Char(' '))
                ++from;
            while (to > from && expression.at(to - 1) == QLatin1Char(' '))
                --to;
            return expression.mid(from, to - from);
        };
        const QString a = blanksTrimmed(q1 + 1, q2);
        const QString op = blanksTrimmed(q2 + 1, q3);
        const QString b = blanksTrimmed(q3 + 1, q4);
        // Blanks at both ends are trimmed, then a and b are compared case-sensitively by UTF-16
        // code units: "'abc' < 'abd'" becomes "-1".
        const int cmp = QString::compare(a, b, Qt::CaseSensitive);
        bool holds = false;
        // An unknown operator ends the loop and leaves that group and any later ones as written.
        if (op == QStringLiteral("="))
            holds = cmp == 0;
        else if (op == QStringLiteral(">"))
            holds = cmp > 0;
        else if (op == QStringLiteral(">="))
            holds = cmp >= 0;
        else if (op == QStringLiteral("<"))
            holds = cmp < 0;
        else if (op == QStringLiteral("<="))
            holds = cmp <= 0;
        else if (op == QStringLiteral("<>"))
            holds = cmp != 0;
        else
            break;
        // Padded to the group's length so that later positions do not move.
        QString replacement = holds ? QStringLiteral("-1") : QStringLiteral("0");
        const qsizetype length = q4 - q1 + 1;
        replacement = replacement.leftJustified(length, QLatin1Char('`'));
        expression.replace(q1, length, replacement);
        // The search resumes after the group, which kept its length.
        pos = q4 + 1;
    }
    // The padding is removed only once every group is done.
    expression.remove(QLatin1Char('`'));
}

QString CaptionFromDspName(const QString &dspName)
{
    QString caption;
    for (qsizetype i = 0; i < dspName.size(); ++i) {
        // A lone "_" is a line break and "__" a literal "_": "Net__Sum_Total" gives "Net_Sum", a
        // CR LF, then "Total".
        if (dspName.at(i) != QLatin1Char('_')) {
            caption += dspName.at(i);
        } else if (i + 1 < dspName.size() && dspName.at(i + 1) == QLatin1Char('_')) {
            caption += QLatin1Char('_');
            ++i;
        } else {
            caption += QStringLiteral("\r\n");
        }
    }
    return caption;
}

QString ReplaceAll(const QString &text, const QString &what, const QString &with)
{
    // An empty search text returns the text unchanged rather than matching everywhere.
    if (what.isEmpty())
        return text;
    qsizetype at = text.indexOf(what, 0, Qt::CaseSensitive);
    if (at < 0)
        return text; // shared, not copied
    QString result;
    qsizetype from = 0;
    // Matches are replaced left to right without overlap: "aaa" with "aa" replaced by "b" gives
    // "ba".
    for (;; at = text.indexOf(what, from, Qt::CaseSensitive)) {
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += with;
        from = at + what.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

} // namespace orvalis
