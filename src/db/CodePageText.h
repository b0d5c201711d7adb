#pragma once

#include <cstddef>
#include <string>

namespace orvalis
{

// What a byte sequence the code page does not hold does to a conversion.
enum class UnknownBytes {
    Fail,   // the conversion fails
    Replace // each such byte reads as U+FFFD and the rest is still read
};

// Text in a code page (iconv's name: "CP932", "CP1252", …) as UTF-8 in *out.
// False when iconv has no such code page, or on an unknown byte with Fail.
bool codePageToUtf8(const char *bytes, std::size_t size, const char *codePage, UnknownBytes unknown,
                    std::string *out);

} // namespace orvalis
