#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvalis
{

// Interned cell texts. Every distinct text is stored once, in large shared
// chunks of UTF-16 code units, and named by a 32-bit id; equal texts get
// equal ids, so cells compare by id and a million repeated group values cost
// four bytes each. Id 0 is the empty text. Texts are never freed one by one:
// a grid rebuilds its pool (compact) when most of it has gone out of use.
class GridStringPool
{
public:
    GridStringPool();

    uint32_t intern(QStringView text);
    QStringView view(uint32_t id) const
    {
        if (id >= m_entries.size())
            return {};
        const uint64_t e = m_entries[id];
        const size_t length = e & 0xFFFFFF;
        if (length == 0)
            return {};
        const size_t chunk = e >> 44;
        const size_t offset = (e >> 24) & 0xFFFFF;
        return QStringView(m_chunks[chunk].get() + offset, static_cast<qsizetype>(length));
    }
    QString text(uint32_t id) const { return view(id).toString(); }
    uint32_t count() const { return static_cast<uint32_t>(m_entries.size()); }
    void clear();
    void reserve(size_t strings);

    // Bytes held by the pool, capacity included.
    size_t memoryBytes() const;

    // Longest text a cell keeps; longer texts are cut (16M code units).
    static constexpr size_t kMaxLength = (size_t(1) << 24) - 1;

private:
    static constexpr size_t kChunkUnits = size_t(1) << 20;

    uint32_t *findSlot(QStringView text, size_t hash);
    // The slots (a power of two) filled again from the entries.
    void rehash(size_t size);

    // Entry: chunk (20 bits) | offset in chunk (20 bits) | length (24 bits).
    std::vector<uint64_t> m_entries;
    std::vector<std::unique_ptr<char16_t[]>> m_chunks;
    size_t m_chunkUsed = 0; // units used in the last normal chunk
    size_t m_chunkSize = 0; // its size
    size_t m_lastNormalChunk = SIZE_MAX;
    size_t m_charBytes = 0;
    std::vector<uint32_t> m_slots; // open addressing: id + 1, 0 = free
    uint64_t m_seed;
};

} // namespace orvalis
