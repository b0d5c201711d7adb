/*
 * Fills a 65,536-entry table on the first call to instance() by running each first-plane code
 * point through iconv's CP932 converter and storing the bytes it produces. ASCII is filled before
 * iconv is opened, so it maps even when the converter is missing.
 */
#include "report/Cp932Table.h"

#include <iconv.h>

namespace orvalis
{

const Cp932Table &Cp932Table::instance()
{
    static const Cp932Table table;
    return table;
}

Cp932Table::Cp932Table() : m_codes{}
{
    for (char16_t u = 0; u < 0x80; ++u)
        m_codes[u] = 0x100 | u;
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1))
        return;
    m_available = true;
    for (uint32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp < 0xE000)
            continue; // surrogates: the code page has nothing beyond the first plane
        char in[3];
        size_t inLeft;
        // The code point is encoded as UTF-8 by hand for iconv: two bytes below 0x800, otherwise
        // three. For example, U+3042 becomes E3 81 82.
        if (cp < 0x800) {
            in[0] = char(0xC0 | (cp >> 6));
            in[1] = char(0x80 | (cp & 0x3F));
            inLeft = 2;
        } else {
            in[0] = char(0xE0 | (cp >> 12));
            in[1] = char(0x80 | ((cp >> 6) & 0x3F));
            in[2] = char(0x80 | (cp & 0x3F));
            inLeft = 3;
        }
        unsigned char out[8];
        char *inPtr = in;
        char *outPtr = reinterpret_cast<char *>(out);
        size_t outLeft = sizeof out;
        // The converter's state is reset before each character, so a failed conversion cannot
        // affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A character iconv rejects keeps the 0 that m_codes{} put there, meaning the code page
        // cannot hold it.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
            continue;
        const size_t bytes = sizeof out - outLeft;
        if (bytes == 1)
            m_codes[cp] = uint16_t(0x100 | out[0]);
        else if (bytes == 2 && out[0] >= 0x80)
            m_codes[cp] = uint16_t(out[0] << 8 | out[1]);
    }
    iconv_close(cd);
}

} // namespace orvalis
