/*
 * Exact decimal sums are held as a 128-bit integer plus a scale, so the value is digits /
 * 10^scale. They are built from parsed number text or from the digits a double shows. Every
 * operation reports a result that does not fit instead of rounding it. Grid readers count such
 * values in outOfRange and return zero, which analysisOutOfRangeNotice later reports. KeyIndex
 * gives each distinct cell text a small index. sortedKeyOrder and compareKeyTexts order keys with
 * numbers first. Helpers derive display names, byte widths and copy text.
 */
#include "analysis/AnalysisValues.h"

#include "definition/ClsDatAnz.h"
#include "query/MdlFormat.h"
#include "query/MdlNumber.h"
#include "report/GridTable.h"
#include "report/RowTicks.h"

#include <QObject>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace orvalis
{

QString analysisCancelledText()
{
    return QObject::tr("集計を中止しました。");
}

QString analysisOutOfRangeText()
{
    return QObject::tr("範囲外");
}

QString analysisOutOfRangeNotice(qint64 count)
{
    // With no excluded values there is no notice at all, not a zero count.
    if (count == 0)
        return {};
    return QObject::tr("集計できる範囲を超えた値が %1 "
                       "件あり、集計から除きました。その値を含む欄は「%2」と表示しています。")
        .arg(count)
        .arg(analysisOutOfRangeText());
}

namespace
{
using Int128 = __int128;
constexpr Int128 kInt128Max = Int128((~static_cast<unsigned __int128>(0)) >> 1);

// 10^n for n in 0..38.
Int128 pow10(int n)
{
    Int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// v x 10^n, false when it does not fit.
bool scaleUp(Int128 &v, int n)
{
    if (n == 0 || v == 0)
        return true;
    // 10^39 exceeds the Int128 maximum (about 1.7 x 10^38), so no nonzero value can be scaled that
    // far.
    if (n > 38)
        return false;
    const Int128 factor = pow10(n);
    // The limit is tested before multiplying, so overflow is caught without ever happening. For
    // example, v=2 and n=3 gives factor 1000 and v=2000.
    const Int128 limit = kInt128Max / factor;
    if (v > limit || v < -limit)
        return false;
    v *= factor;
    return true;
}

// Both to the larger scale; false when one does not fit.
bool aligned(ExactSum &a, ExactSum &b)
{
    // Only the smaller scale is raised, because lowering would drop digits. For example, 1.5 (15,
    // scale 1) and 2.25 (225, scale 2) become 150 and 225 at scale 2. Callers pass copies, since a
    // failed call may leave an operand changed.
    if (a.scale < b.scale) {
        if (!scaleUp(a.digits, b.scale - a.scale))
            return false;
        a.scale = b.scale;
    } else if (b.scale < a.scale) {
        if (!scaleUp(b.digits, a.scale - b.scale))
            return false;
        b.scale = a.scale;
    }
    return true;
}

// Appends ASCII digits to v; false when it does not fit.
bool appendDigits(Int128 &v, const QString &digits)
{
    for (const QChar ch : digits) {
        // The bound keeps v*10+9 within the maximum. v is still non-negative here, because the
        // sign is applied only after all digits are read.
        if (v > (kInt128Max - 9) / 10)
            return false;
        v = v * 10 + (ch.unicode() - u'0');
    }
    return true;
}
} // namespace

std::optional<ExactSum> ExactSum::fromDecimal(const Decimal &value)
{
    ExactSum n;
    if (value.fracDigits.size() > kMaxScale)
        return std::nullopt;
    // The integer and fraction digits are concatenated: "12" and "34" give 1234 at scale 2, which
    // is 12.34.
    if (!appendDigits(n.digits, value.intDigits) || !appendDigits(n.digits, value.fracDigits))
        return std::nullopt;
    n.scale = int(value.fracDigits.size());
    if (value.negative)
        n.digits = -n.digits;
    return n;
}

bool ExactSum::add(const ExactSum &other)
{
    // Copies keep *this unchanged when alignment or the addition overflows.
    ExactSum a = *this, b = other;
    if (!aligned(a, b))
        return false;
    Int128 sum = 0;
    if (__builtin_add_overflow(a.digits, b.digits, &sum))
        return false;
    digits = sum;
    scale = a.scale;
    return true;
}

int ExactSum::compare(const ExactSum &other) const
{
    ExactSum a = *this, b = other;
    if (!aligned(a, b)) {
        // Only sums of wildly different size get here: their doubles differ.
        const double x = toDouble(), y = other.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return a.digits < b.digits ? -1 : (b.digits < a.digits ? 1 : 0);
}

QString ExactSum::toPlainText() const
{
    const bool negative = digits < 0;
    // Negating as unsigned also handles the most negative value.
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(digits) : digits;
    QString text;
    do {
        text.prepend(QChar(char16_t(u'0' + int(magnitude % 10))));
        magnitude /= 10;
    } while (magnitude != 0);
    // Leading zeros guarantee at least one whole digit. For example, digits 5 at scale 3 pad to
    // "0005", giving whole "0" and fraction "005", which reads "0.005".
    while (text.size() < scale + 1)
        text.prepend(QLatin1Char('0'));
    QString whole = text.left(text.size() - scale);
    QString frac = text.right(scale);
    // Trailing fraction zeros are dropped: 1500 at scale 3 prints "1.5", and 1000 at scale 3
    // prints "1".
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString result =
        negative && !(whole == QLatin1String("0") && frac.isEmpty()) ? QStringLiteral("-") : QString();
    result += whole;
    if (!frac.isEmpty())
        result += QLatin1Char('.') + frac;
    return result;
}

double ExactSum::toDouble() const
{
    // Parsing the plain text gives the double nearest to the exact decimal.
    return toPlainText().toDouble();
}

QString ExactSum::formatted(const QString &format) const
{
    return FormatValue(QVariant(toPlainText()), format);
}

qint64 ExactSum::shareTenths(const ExactSum &part, const ExactSum &whole)
{
    ExactSum a = part, b = whole;
    // The result is the share in tenths of a percent, truncated toward zero: part 1 of whole 3
    // gives 1000/3 = 333. The integer path needs both values aligned, a nonzero whole and a part
    // small enough to multiply by 1000 without overflow; otherwise doubles are used.
    if (aligned(a, b) && b.digits != 0 && a.digits <= kInt128Max / 1000 && a.digits >= -kInt128Max / 1000)
        return qint64(a.digits * 1000 / b.digits);
    return qint64(std::trunc(part.toDouble() * 1000.0 / whole.toDouble()));
}

std::optional<ExactSum> ExactSum::fromDouble(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    if (v == 0)
        return ExactSum();
    // The digits the number shows: 0.d1d2..dn x 10^point.
    const ShownDigits shown = shownDigits(v);
    ExactSum n;
    for (int i = 0; i < shown.count; ++i)
        n.digits = n.digits * 10 + (shown.digits[i] - '0');
    // The exponent is point minus count. Digits 125 with point 0 give exponent -3, which is scale
    // 3 (0.125). Digits 12 with point 4 give exponent 2, which scales up to 1200.
    const int exponent = shown.point - shown.count;
    if (exponent < -kMaxScale)
        return std::nullopt;
    if (exponent >= 0) {
        if (!scaleUp(n.digits, exponent))
            return std::nullopt;
    } else {
        n.scale = -exponent;
    }
    if (shown.negative)
        n.digits = -n.digits;
    return n;
}

ExactSum CellNumberReader::read(int row)
{
    // The numeric value is tried first; NaN means the cell holds no number, so its text is parsed
    // instead. Empty or unparseable text returns zero without counting anything. Only values too
    // large or too fine to hold are counted.
    const double v = m_grid.value(row, m_col);
    if (!std::isnan(v)) {
        const std::optional<ExactSum> n = ExactSum::fromDouble(v);
        if (!n) {
            ++outOfRange;
            return {};
        }
        return *n;
    }
    const QStringView view = m_grid.textView(row, m_col);
    if (view.isEmpty())
        return {};
    const std::optional<Decimal> d = ParseNumberText(view.toString());
    if (!d)
        return {};
    const std::optional<ExactSum> n = ExactSum::fromDecimal(*d);
    if (!n) {
        ++outOfRange;
        return {};
    }
    return *n;
}

int KeyIndex::intern(QStringView text)
{
    const auto it = m_byText.find(text);
    if (it != m_byText.end())
        return it->second;
    // The map key views the stored copy, not the caller's text, so the key does not depend on the
    // cell's buffer.
    m_texts.emplace_back(text.toString());
    const int index = int(m_texts.size()) - 1;
    m_byText.emplace(QStringView(m_texts.back()), index);
    return index;
}

int KeyIndex::indexOf(int row)
{
    const QStringView view = m_grid.textView(row, m_col);
    if (!view.isEmpty()) {
        // Rows whose text sits at the same address skip hashing. The length check rejects a cached
        // address whose stored text differs in length.
        const auto known = m_byAddress.find(view.data());
        if (known != m_byAddress.end() && m_texts[size_t(known->second)].size() == view.size())
            return known->second;
        const int index = intern(view);
        m_byAddress[view.data()] = index;
        return index;
    }
    // With empty text, a numeric cell is keyed by its value and interned under its displayed text,
    // so equal numbers share one index. A NaN cell is interned as the empty text.
    const double v = m_grid.value(row, m_col);
    if (std::isnan(v))
        return intern(view);
    const auto it = m_byValue.find(v);
    if (it != m_byValue.end())
        return it->second;
    const int index = intern(m_grid.TextMatrix(row, m_col));
    m_byValue.emplace(v, index);
    return index;
}

namespace
{
template <typename Texts> std::vector<int> sortedOrder(const Texts &texts)
{
    struct Key {
        std::optional<double> number;
        int index;
    };
    std::vector<Key> keys;
    keys.reserve(texts.size());
    int i = 0;
    for (const QString &t : texts) {
        Key k{std::nullopt, i++};
        if (const std::optional<Decimal> d = ParseNumberText(t))
            k.number = DecimalToDouble(*d);
        keys.push_back(k);
    }
    // Numbers sort first by value, then non-numbers by text. The sort is stable, so
    // "10","2","b","a" gives "2","10","a","b" and ties keep input order.
    std::stable_sort(keys.begin(), keys.end(), [&texts](const Key &a, const Key &b) {
        if (a.number && b.number)
            return *a.number < *b.number;
        // When exactly one key is a number, the numeric one sorts first.
        if (a.number != b.number)
            return bool(a.number);
        return texts[size_t(a.index)] < texts[size_t(b.index)];
    });
    std::vector<int> order;
    order.reserve(keys.size());
    for (const Key &k : keys)
        order.push_back(k.index);
    return order;
}
} // namespace

std::vector<int> sortedKeyOrder(const std::deque<QString> &texts)
{
    return sortedOrder(texts);
}

std::vector<int> sortedKeyOrder(const std::vector<QString> &texts)
{
    return sortedOrder(texts);
}

// This applies the same ordering as sortedKeyOrder to a single pair, returning -1, 0 or 1.
int compareKeyTexts(const QString &a, const QString &b)
{
    const std::optional<Decimal> da = ParseNumberText(a);
    const std::optional<Decimal> db = ParseNumberText(b);
    if (da && db) {
        const double x = DecimalToDouble(*da), y = DecimalToDouble(*db);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (da || db)
        return da ? -1 : 1;
    return a < b ? -1 : (b < a ? 1 : 0);
}

QString analysisColumnName(const ClsDatAnzCol &col)
{
    QString name = col.DspName;
    // A double underscore survives as one underscore while single ones are removed, via a
    // placeholder: "A__B_C" becomes "A_BC".
    name.replace(QStringLiteral("__"), QStringLiteral("\x01"));
    name.remove(QLatin1Char('_'));
    name.replace(QLatin1Char('\x01'), QLatin1Char('_'));
    return name;
}

int analysisGridColumn(const ClsDatAnz &def, const GridTable &grid, const QString &table,
                       const QString &source)
{
    if (source.isEmpty())
        return -1;
    const auto col = def.ColInfo(table + QLatin1Char('.') + source);
    // Position 0 and positions past the grid's columns count as absent, giving -1.
    if (!col || col->Position < 1 || col->Position >= grid.Cols())
        return -1;
    return col->Position;
}

int analysisTextBytes(const QString &text)
{
    int n = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // ASCII and the halfwidth katakana block U+FF61 to U+FF9F count one byte each; every other
        // character counts two.
        n += (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) ? 1 : 2;
    }
    return n;
}

int textWidth(const GridTable &table, int col, double charUnit)
{
    int widest = 0;
    for (int r = 0; r < table.Rows(); ++r)
        widest = std::max(widest, analysisTextBytes(table.TextMatrix(r, col)));
    // One extra character of room is added before rounding: widest 4 and unit 90 give 450.
    return int(std::lround((widest + 1) * charUnit));
}

QString analysisCopyText(const GridTable &table)
{
    return gridCopyText(table, false, u"\r\n");
}

} // namespace orvalis
