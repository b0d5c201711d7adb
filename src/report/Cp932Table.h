#pragma once

#include <cstdint>

namespace orvalis
{

// The Japanese multibyte code page (CP932) as one lookup table per UTF-16
// code unit, taken once from iconv's "CP932" converter, so that exports
// encode millions of cells without a converter call per cell and still
// write exactly the bytes iconv writes (both wave dashes to 0x8160, the
// NEC and IBM extensions).
class Cp932Table
{
public:
    static const Cp932Table &instance();

    // 0: the code page cannot hold the character; below 0x200: one byte
    // (the low eight bits); otherwise two bytes, lead byte in the high eight.
    uint16_t code(char16_t unit) const { return m_codes[unit]; }
    static bool isSingle(uint16_t code) { return code < 0x200; }
    // False when iconv has no "CP932": every character outside ASCII then
    // counts as one the code page cannot hold.
    bool available() const { return m_available; }

private:
    Cp932Table();
    uint16_t m_codes[0x10000];
    bool m_available = false;
};

} // namespace orvalis
