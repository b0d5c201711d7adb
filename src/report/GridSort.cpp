// Stable sorting of a grid's rows by one column.
#include "report/GridTable.h"

#include <QLocale>

#include <algorithm>

namespace orvalis
{

namespace
{

// Sort categories: empty cells first, then numbers by value, then texts.
enum : uint8_t { kEmpty = 0, kNumber = 1, kText = 2 };

struct SortKey {
    double key;
    uint32_t row;
    uint8_t category;
};

bool numberFromText(QStringView text, double *out)
{
    QString plain = text.trimmed().toString();
    if (plain.isEmpty())
        return false;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    *out = QLocale::c().toDouble(plain, &ok);
    return ok;
}

} // namespace

void GridTable::sortRows(int col, SortOrder order)
{
    if (col < 0 || col >= Cols() || m_rows <= 2)
        return;
    const bool generic = order == SortOrder::GenericAscending || order == SortOrder::GenericDescending;
    const bool descending = order == SortOrder::GenericDescending || order == SortOrder::StringDescending;
    const auto rows = static_cast<size_t>(m_rows);

    // Text ids of the column; lazily formatted cells get their text interned
    // when the order is by text.
    std::vector<uint32_t> ids(rows);
    {
        const Column &c = m_cols[static_cast<size_t>(col)];
        for (size_t r = 1; r < rows; ++r) {
            uint32_t id = c.text[r];
            if (id == kLazyText && !generic)
                id = m_pool.intern(cellText(c, static_cast<int>(r)));
            ids[r] = id;
        }
    }
    const Column &c = m_cols[static_cast<size_t>(col)];

    // Rank every distinct text once, so that rows compare by integers.
    constexpr uint32_t kUnseen = 0xFFFFFFFFu;
    std::vector<uint32_t> slotOf(m_pool.count(), kUnseen);
    std::vector<uint32_t> distinct;
    for (size_t r = 1; r < rows; ++r) {
        const uint32_t id = ids[r];
        if (id == kLazyText || slotOf[id] != kUnseen ||
            (generic && !c.value.empty() && !std::isnan(c.value[r])))
            continue;
        slotOf[id] = static_cast<uint32_t>(distinct.size());
        distinct.push_back(id);
    }
    std::vector<double> number(distinct.size(), 0);
    std::vector<uint8_t> category(distinct.size(), kText);
    std::vector<uint32_t> textOrder;
    textOrder.reserve(distinct.size());
    for (uint32_t i = 0; i < distinct.size(); ++i) {
        const QStringView t = m_pool.view(distinct[i]);
        if (t.isEmpty())
            category[i] = kEmpty;
        else if (generic && numberFromText(t, &number[i]))
            category[i] = kNumber;
        else
            textOrder.push_back(i);
    }
    const Qt::CaseSensitivity cs = generic ? Qt::CaseInsensitive : Qt::CaseSensitive;
    std::sort(textOrder.begin(), textOrder.end(), [&](uint32_t a, uint32_t b) {
        return m_pool.view(distinct[a]).compare(m_pool.view(distinct[b]), cs) < 0;
    });
    for (size_t i = 0; i < textOrder.size(); ++i) {
        // Texts equal under the comparison share a rank, keeping their order.
        const bool same =
            i > 0 &&
            m_pool.view(distinct[textOrder[i]]).compare(m_pool.view(distinct[textOrder[i - 1]]), cs) == 0;
        number[textOrder[i]] = same ? number[textOrder[i - 1]] : static_cast<double>(i);
    }

    std::vector<SortKey> keys;
    keys.reserve(rows - 1);
    for (size_t r = 1; r < rows; ++r) {
        const double v = c.value.empty() ? std::numeric_limits<double>::quiet_NaN() : c.value[r];
        if (generic && !std::isnan(v)) {
            keys.push_back({v, static_cast<uint32_t>(r), kNumber});
        } else if (ids[r] == kLazyText) {
            keys.push_back({0, static_cast<uint32_t>(r), kEmpty});
        } else {
            const uint32_t s = slotOf[ids[r]];
            keys.push_back({number[s], static_cast<uint32_t>(r), category[s]});
        }
    }
    auto less = [](const SortKey &a, const SortKey &b) {
        return a.category != b.category ? a.category < b.category : a.key < b.key;
    };
    if (descending)
        std::stable_sort(keys.begin(), keys.end(),
                         [&](const SortKey &a, const SortKey &b) { return less(b, a); });
    else
        std::stable_sort(keys.begin(), keys.end(), less);

    std::vector<uint32_t> source;
    source.reserve(rows);
    source.push_back(0);
    for (const SortKey &k : keys)
        source.push_back(k.row);
    rebuildRows(source);
    notifyReset();
}

} // namespace orvalis
