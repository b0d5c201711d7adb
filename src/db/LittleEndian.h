#pragma once

#include <cstdint>
#include <cstring>

namespace orvalis
{

// Numbers stored little-endian in binary files (compound documents, old
// workbooks), read from any address; the machines we build for are
// little-endian.
inline std::uint16_t le16(const char *p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline std::uint32_t le32(const char *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline double le64Double(const char *p)
{
    double v;
    std::memcpy(&v, p, 8);
    return v;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the binary readers assume a little-endian machine");

} // namespace orvalis
