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
    if (count == 0)
        return {};
    return QObject::tr("集計できる範囲を超えた値が %1 "
                       "件あり、集計から除きました。その値を含む欄は「%2」と表示しています。")
        .arg(count)
        .arg(analysisOutOfRangeText());
}

QString ExactSum::toPlainText() const
{
    const bool negative = scaled < 0;
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(scaled) : scaled;
    QString digits;
    do {
        digits.prepend(QChar(char16_t(u'0' + int(magnitude % 10))));
        magnitude /= 10;
    } while (magnitude != 0);
    while (digits.size() < 5)
        digits.prepend(QLatin1Char('0'));
    QString whole = digits.left(digits.size() - 4);
    QString frac = digits.right(4);
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString text = negative ? QStringLiteral("-") : QString();
    text += whole;
    if (!frac.isEmpty())
        text += QLatin1Char('.') + frac;
    return text;
}

QString ExactSum::formatted(const QString &format) const
{
    return FormatValue(QVariant(toPlainText()), format);
}

namespace
{
// The fixed-point range in ten-thousandths, as a double bound: a cell whose
// number lies beyond it is refused rather than wrapped.
constexpr double kMaxScaled = 9223372036854775807.0;
} // namespace

qint64 CellNumberReader::read(int row)
{
    const double v = m_grid.value(row, m_col);
    if (!std::isnan(v)) {
        const double scaled = std::nearbyint(v * 10000.0);
        if (!(std::fabs(scaled) < kMaxScaled)) {
            ++outOfRange;
            return 0;
        }
        return qint64(scaled);
    }
    const QStringView view = m_grid.textView(row, m_col);
    if (view.isEmpty())
        return 0;
    bool overflow = false;
    const Currency c = ValCur(view.toString(), &overflow);
    if (overflow)
        ++outOfRange;
    return c.scaled;
}

int KeyIndex::intern(QStringView text)
{
    const auto it = m_byText.find(text);
    if (it != m_byText.end())
        return it->second;
    m_texts.emplace_back(text.toString());
    const int index = int(m_texts.size()) - 1;
    m_byText.emplace(QStringView(m_texts.back()), index);
    return index;
}

int KeyIndex::indexOf(int row)
{
    const QStringView view = m_grid.textView(row, m_col);
    if (!view.isEmpty()) {
        const auto known = m_byAddress.find(view.data());
        if (known != m_byAddress.end() && m_texts[size_t(known->second)].size() == view.size())
            return known->second;
        const int index = intern(view);
        m_byAddress[view.data()] = index;
        return index;
    }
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
    std::stable_sort(keys.begin(), keys.end(), [&texts](const Key &a, const Key &b) {
        if (a.number && b.number)
            return *a.number < *b.number;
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
    if (!col || col->Position < 1 || col->Position >= grid.Cols())
        return -1;
    return col->Position;
}

int analysisTextBytes(const QString &text)
{
    int n = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        n += (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) ? 1 : 2;
    }
    return n;
}

int textWidth(const GridTable &table, int col, double charUnit)
{
    int widest = 0;
    for (int r = 0; r < table.Rows(); ++r)
        widest = std::max(widest, analysisTextBytes(table.TextMatrix(r, col)));
    return int(std::lround((widest + 1) * charUnit));
}

QString analysisCopyText(const GridTable &table)
{
    return gridCopyText(table, false, u"\r\n");
}

} // namespace orvalis
