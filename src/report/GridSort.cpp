// Stable sorting of a grid's rows by one column or several.
#include "report/GridTable.h"

#include <QLocale>

#include <algorithm>

namespace orvalis
{

namespace
{

// Sort categories: empty cells first, then numbers by value, then texts.
enum : uint8_t { kEmpty = 0, kNumber = 1, kText = 2 };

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

// The stable order of rows by keys that are all empty cells or text ranks,
// found by counting: rows equal in every key keep their order, as in the
// comparison sort. Empty when a key is a number or the combinations of
// ranks are too many to count.
template <typename SortKey>
std::vector<uint32_t> orderByCounting(const std::vector<std::vector<SortKey>> &columns,
                                      const std::vector<uint8_t> &descending, size_t rows)
{
    const uint64_t limit = std::max<uint64_t>(rows, 1u << 16);
    std::vector<uint32_t> combined(rows, 0);
    uint64_t combinations = 1;
    for (size_t k = 0; k < columns.size(); ++k) {
        uint32_t top = 0;
        for (const SortKey &key : columns[k]) {
            if (key.category == kNumber || key.key < 0 || key.key >= double(limit))
                return {};
            top = std::max(top, key.category == kEmpty ? 0u : 1u + uint32_t(key.key));
        }
        const uint64_t ranks = uint64_t(top) + 1;
        combinations *= ranks;
        if (combinations > limit)
            return {};
        for (size_t r = 0; r < rows; ++r) {
            const SortKey &key = columns[k][r];
            uint32_t rank = key.category == kEmpty ? 0u : 1u + uint32_t(key.key);
            if (descending[k])
                rank = uint32_t(ranks - 1) - rank;
            combined[r] = uint32_t(combined[r] * ranks + rank);
        }
    }
    std::vector<uint32_t> start(size_t(combinations) + 1, 0);
    for (const uint32_t c : combined)
        ++start[c + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<uint32_t> order(rows);
    for (size_t r = 0; r < rows; ++r)
        order[start[combined[r]]++] = static_cast<uint32_t>(r);
    return order;
}

} // namespace

// Each row's (category, key) for one column, rows 1.. in order: numbers by
// value, texts by their rank among the column's distinct texts.
std::vector<GridTable::SortKey> GridTable::sortKeys(int col, SortOrder order)
{
    const bool generic = order == SortOrder::GenericAscending || order == SortOrder::GenericDescending;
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
            keys.push_back({v, kNumber});
        } else if (ids[r] == kLazyText) {
            keys.push_back({0, kEmpty});
        } else {
            const uint32_t s = slotOf[ids[r]];
            keys.push_back({number[s], category[s]});
        }
    }
    return keys;
}

void GridTable::sortRows(int col, SortOrder order)
{
    sortRows(std::vector<std::pair<int, SortOrder>>{{col, order}});
}

void GridTable::sortRows(const std::vector<std::pair<int, SortOrder>> &keys)
{
    if (m_rows <= 2)
        return;
    std::vector<std::vector<SortKey>> columns;
    std::vector<uint8_t> descending;
    for (const auto &[col, order] : keys) {
        if (col < 0 || col >= Cols())
            continue;
        columns.push_back(sortKeys(col, order));
        descending.push_back(order == SortOrder::GenericDescending || order == SortOrder::StringDescending);
    }
    if (columns.empty())
        return;

    // One stable sort by every key in turn: the order that stable sorts by
    // each key from the last to the first would give.
    std::vector<uint32_t> order = orderByCounting(columns, descending, static_cast<size_t>(m_rows) - 1);
    if (order.empty()) {
        order.resize(static_cast<size_t>(m_rows) - 1);
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<uint32_t>(i);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            for (size_t k = 0; k < columns.size(); ++k) {
                const SortKey &x = columns[k][a];
                const SortKey &y = columns[k][b];
                if (x.category == y.category && x.key == y.key)
                    continue;
                const bool less = x.category != y.category ? x.category < y.category : x.key < y.key;
                const bool greater = x.category != y.category ? x.category > y.category : x.key > y.key;
                return descending[k] ? greater : less;
            }
            return false;
        });
    }

    std::vector<uint32_t> source;
    source.reserve(static_cast<size_t>(m_rows));
    source.push_back(0);
    for (const uint32_t i : order)
        source.push_back(i + 1);
    rebuildRows(source);
    notifyReset();
}

} // namespace orvalis
