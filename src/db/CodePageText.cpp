/*
 * Converts code-page bytes to UTF-8 with iconv. The output buffer grows as needed, and in Replace
 * mode each byte iconv rejects is written as U+FFFD and then skipped.
 */
#include "CodePageText.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace orvalis
{

bool codePageToUtf8(const char *bytes, std::size_t size, const char *codePage, UnknownBytes unknown,
                    std::string *out)
{
    iconv_t cd = iconv_open("UTF-8", codePage);
    if (cd == iconv_t(-1))
        return false;
    // The buffer starts at 1.5 bytes per input byte plus 16, e.g. 10 bytes give 31. It is doubled
    // whenever iconv runs out of room, or when fewer than 3 bytes remain for a replacement.
    std::string result(size * 3 / 2 + 16, '\0');
    char *in = const_cast<char *>(bytes); // iconv's signature; it does not write there
    std::size_t inLeft = size;
    char *o = result.data();
    std::size_t outLeft = result.size();
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != std::size_t(-1))
            continue;
        if (errno == E2BIG ||
            ((errno == EILSEQ || errno == EINVAL) && unknown == UnknownBytes::Replace && outLeft < 3)) {
            const std::size_t used = std::size_t(o - result.data());
            result.resize(result.size() * 2);
            o = result.data() + used;
            outLeft = result.size() - used;
            continue;
        }
        if ((errno == EILSEQ || errno == EINVAL) && unknown == UnknownBytes::Replace) {
            std::memcpy(o, "\xEF\xBF\xBD", 3);
            o += 3;
            outLeft -= 3;
            ++in;
            --inLeft;
            continue;
        }
        ok = false;
        break;
    }
    iconv_close(cd);
    if (!ok)
        return false;
    // *out is written only on success, cut to the bytes actually produced.
    result.resize(std::size_t(o - result.data()));
    out->swap(result);
    return true;
}

} // namespace orvalis
