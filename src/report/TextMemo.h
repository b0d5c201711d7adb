#pragma once

#include "report/TextHash.h"

#include <QString>

#include <cstring>
#include <unordered_map>

namespace orvalis
{

namespace detail
{
struct TextMemoHash {
    using is_transparent = void;
    uint64_t seed = textHashSeed();
    size_t operator()(QStringView text) const { return textHash(text, seed); }
};
struct TextMemoEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const
    {
        return a.size() == b.size() &&
               (a.isEmpty() || std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * sizeof(char16_t)) == 0);
    }
};
} // namespace detail

// Texts already worked out for repeated inputs (a date column's dates, a
// code's names): input text -> result. Looked up by a view of the input, so
// that a row's cell is never copied to ask.
class TextMemo
{
public:
    const QString *find(QStringView input) const
    {
        const auto it = m_map.find(input);
        return it == m_map.end() ? nullptr : &it->second;
    }
    void insert(QStringView input, const QString &result)
    {
        m_map.insert_or_assign(input.toString(), result);
    }
    bool isEmpty() const { return m_map.empty(); }
    size_t size() const { return m_map.size(); }
    void clear() { m_map.clear(); }

private:
    std::unordered_map<QString, QString, detail::TextMemoHash, detail::TextMemoEqual> m_map;
};

} // namespace orvalis
