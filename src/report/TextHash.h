#pragma once

#include <QStringView>

#include <cstdint>
#include <cstring>

namespace orvalis
{

// The hash of the tables that intern cell texts: a million cells are hashed
// per million rows, most of them short, so the bytes are taken eight at a
// time and mixed by one wide multiplication per sixteen bytes. The seed is
// drawn once per process, so that texts from a database cannot be chosen to
// collide.
uint64_t textHashSeed();

namespace detail
{
inline uint64_t mixWide(uint64_t a, uint64_t b)
{
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}
inline uint64_t read64(const unsigned char *p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint64_t read32(const unsigned char *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
} // namespace detail

inline size_t textHash(QStringView text, uint64_t seed)
{
    constexpr uint64_t k1 = 0xa0761d6478bd642full, k2 = 0xe7037ed1a0b428dbull, k3 = 0x8ebc6af09c88c6e3ull;
    const auto *p = reinterpret_cast<const unsigned char *>(text.utf16());
    size_t n = static_cast<size_t>(text.size()) * sizeof(char16_t);
    const uint64_t length = n;
    uint64_t h = seed ^ k1;
    while (n > 16) {
        h = detail::mixWide(detail::read64(p) ^ k2, detail::read64(p + 8) ^ h);
        p += 16;
        n -= 16;
    }
    uint64_t a = 0, b = 0;
    if (n >= 8) {
        a = detail::read64(p);
        b = detail::read64(p + n - 8);
    } else if (n >= 4) {
        a = detail::read32(p);
        b = detail::read32(p + n - 4);
    } else if (n > 0) {
        a = uint64_t(p[0]) | uint64_t(p[1]) << 8;
    }
    h = detail::mixWide(a ^ k2 ^ length, b ^ h);
    return static_cast<size_t>(detail::mixWide(h ^ k3, length ^ k1));
}

} // namespace orvalis
