/*
 * Keeps each distinct text once in chunks of UTF-16 units and finds it again through an
 * open-addressing table whose slots hold id + 1, probed linearly from the text's seeded hash.
 * intern() looks a text up first; a new text is copied into the current shared chunk or a chunk of
 * its own, recorded as a packed entry, and the table doubles once over 70% full. rehash() refills
 * the slots from the entries alone.
 */
#include "report/GridStringPool.h"

#include "report/TextHash.h"

#include <algorithm>
#include <cstring>

namespace orvalis
{

namespace
{

// Example: chunk 2, offset 5, length 3 packs as (2 << 44) | (5 << 24) | 3; view() undoes the same
// shifts. Offsets stay under 2^20 because no shared chunk exceeds kChunkUnits.
inline uint64_t packEntry(uint64_t chunk, uint64_t offset, uint64_t length)
{
    return (chunk << 44) | (offset << 24) | length;
}

} // namespace

GridStringPool::GridStringPool() : m_seed(textHashSeed())
{
    clear();
}

void GridStringPool::clear()
{
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_chunkUsed = 0;
    m_chunkSize = 0;
    m_lastNormalChunk = SIZE_MAX;
    m_charBytes = 0;
    m_slots.assign(64, 0);
    m_entries.push_back(0); // id 0: the empty text (length 0)
    // Id 0 gets a slot like any entry, so the table matches the entries, though intern() answers
    // empty texts without probing.
    m_slots[textHash(QStringView(), m_seed) & 63] = 1;
}

void GridStringPool::reserve(size_t strings)
{
    m_entries.reserve(strings);
    size_t wanted = 64;
    // Keeps the load at or under 70%: 1,000 strings need 1,429 slots, so 2,048; the table never
    // shrinks here.
    while (wanted * 7 < strings * 10)
        wanted *= 2;
    if (wanted > m_slots.size())
        rehash(wanted);
}

uint32_t *GridStringPool::findSlot(QStringView text, size_t hash)
{
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    // Ends at a free slot, which the 70% bound guarantees; that slot is where intern() stores a
    // new text.
    while (m_slots[at] != 0) {
        const QStringView there = view(m_slots[at] - 1);
        if (there.size() == text.size() &&
            (text.isEmpty() ||
             std::memcmp(there.utf16(), text.utf16(), size_t(text.size()) * sizeof(char16_t)) == 0))
            return &m_slots[at];
        at = (at + 1) & mask;
    }
    return &m_slots[at];
}

void GridStringPool::rehash(size_t size)
{
    std::vector<uint32_t> table(size, 0);
    const size_t mask = size - 1;
    for (uint32_t id = 0; id < m_entries.size(); ++id) {
        size_t at = textHash(view(id), m_seed) & mask;
        while (table[at] != 0)
            at = (at + 1) & mask;
        table[at] = id + 1;
    }
    m_slots.swap(table);
}

uint32_t GridStringPool::intern(QStringView text)
{
    if (text.isEmpty())
        return 0;
    // Cut so the length fits the entry's 24 bits.
    if (static_cast<size_t>(text.size()) > kMaxLength)
        text = text.first(static_cast<qsizetype>(kMaxLength));
    const size_t hash = textHash(text, m_seed);
    uint32_t *slot = findSlot(text, hash);
    if (*slot != 0)
        return *slot - 1;

    const size_t length = static_cast<size_t>(text.size());
    size_t chunk;
    size_t offset;
    if (length > kChunkUnits / 4) {
        // A long text gets a chunk of its own.
        chunk = m_chunks.size();
        m_chunks.emplace_back(new char16_t[length]);
        offset = 0;
        m_charBytes += length * sizeof(char16_t);
    } else {
        // Example: with 100,000 units already allocated, the next chunk holds 100,000 units, never
        // under 4,096 or over 2^20. The unused end of the old chunk stays counted in m_charBytes.
        if (m_lastNormalChunk == SIZE_MAX || m_chunkUsed + length > m_chunkSize) {
            // Chunks grow with the pool, so that the many small grids of the
            // dialogs stay small.
            m_chunkSize =
                std::max(length, std::clamp(m_charBytes / sizeof(char16_t), kChunkUnits / 256, kChunkUnits));
            m_lastNormalChunk = m_chunks.size();
            m_chunks.emplace_back(new char16_t[m_chunkSize]);
            m_chunkUsed = 0;
            m_charBytes += m_chunkSize * sizeof(char16_t);
        }
        chunk = m_lastNormalChunk;
        offset = m_chunkUsed;
        m_chunkUsed += length;
    }
    std::memcpy(m_chunks[chunk].get() + offset, text.utf16(), length * sizeof(char16_t));
    const auto id = static_cast<uint32_t>(m_entries.size());
    m_entries.push_back(packEntry(chunk, offset, length));
    *slot = id + 1;
    // With 64 slots, the 45th entry (450 > 448) doubles the table to 128.
    if (m_entries.size() * 10 > m_slots.size() * 7)
        rehash(m_slots.size() * 2);
    return id;
}

size_t GridStringPool::memoryBytes() const
{
    return m_entries.capacity() * sizeof(uint64_t) + m_chunks.capacity() * sizeof(void *) + m_charBytes +
           m_slots.capacity() * sizeof(uint32_t);
}

} // namespace orvalis
