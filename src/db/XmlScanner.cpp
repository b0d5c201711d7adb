/*
 * Implements the streaming scanner behind XmlScanner. next() finds each tag by searching the
 * buffer for '<' through findFrom(), which calls refill() to append 256 KiB chunks from the device
 * whenever a search runs off the end. refill() also runs checkUtf8() on every chunk it appends.
 * m_open tracks the element nesting so that end tags are matched. next() skips comments, CDATA and
 * processing instructions; readText() keeps CDATA text. attribute() and readText() decode entities
 * through decodeXmlText().
 */
#include "XmlScanner.h"

#include "WorkbookModel.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace orvalis::workbook
{

namespace
{
// Encodes one code point as UTF-8 in 1 to 4 bytes; e.g. U+00E9 gives 0xC3 (0xC0|0x3) then 0xA9
// (0x80|0x29). decodeXmlText passes no value above 0x10FFFF.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Strips a namespace prefix: "x:row" gives "row", and a name without ':' is returned whole.
std::string_view localName(std::string_view qualified)
{
    const size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The four XML whitespace characters; they separate a tag name from its attributes and attributes
// from each other.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Appends text as XML reads it: a line break is LF however the file ends
// its lines (CR LF or CR alone); a CR written as &#13; stays.
void appendLines(std::string &out, std::string_view raw)
{
    // Each pass copies the text before a CR and writes one LF in its place; e.g. "a\r\nb\rc"
    // becomes "a\nb\nc".
    for (size_t cr = raw.find('\r'); cr != std::string_view::npos; cr = raw.find('\r')) {
        out.append(raw.substr(0, cr));
        out += '\n';
        // Skips the LF too when it directly follows the CR, so CR LF yields a single LF.
        raw.remove_prefix(cr + 1 < raw.size() && raw[cr + 1] == '\n' ? cr + 2 : cr + 1);
    }
    out.append(raw);
}

// Bytes of the UTF-8 sequence that starts at p, 0 when it is no valid one;
// -1 when it may be valid but is cut off at end.
int utf8Sequence(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = p[0];
    int n = 0;
    char32_t code = 0, least = 0;
    // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF never start a valid sequence, and neither does a
    // stray continuation byte, so all of them fall to 0.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        code = c & 0x1F;
        least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        code = c & 0x0F;
        least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        code = c & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    for (int i = 1; i < n; ++i) {
        // The sequence runs past the bytes read so far; the rest may come with the next chunk.
        if (p + i >= end)
            return -1;
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong forms (0xE0 0x80 0x80 decodes to 0, below the 0x800 a three-byte form
    // needs), values past U+10FFFF and UTF-16 surrogates.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}
} // namespace

// Copies the text between entities through appendLines and replaces each entity. out is appended
// to, not cleared, and may hold a partial result when false is returned.
bool decodeXmlText(std::string_view raw, std::string &out)
{
    size_t from = 0;
    for (size_t amp = raw.find('&'); amp != std::string_view::npos; amp = raw.find('&', from)) {
        appendLines(out, raw.substr(from, amp - from));
        const size_t semi = raw.find(';', amp);
        // A bare '&' without ';' is refused, and so is an entity of more than 11 characters
        // between '&' and ';'. A hex reference such as #x10FFFF fits well inside that.
        if (semi == std::string_view::npos || semi - amp > 12)
            return false;
        const std::string_view entity = raw.substr(amp + 1, semi - amp - 1);
        if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "amp")
            out += '&';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            // Numeric reference: &#65; and &#x41; both give 'A'. from_chars must consume every
            // digit, so "#x" with no digits, or "#12a", fails.
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            unsigned long code = 0;
            const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (r.ec != std::errc() || r.ptr != digits.data() + digits.size() || code > 0x10FFFF)
                return false;
            appendUtf8(out, char32_t(code));
        } else {
            return false;
        }
        from = semi + 1;
    }
    appendLines(out, raw.substr(from));
    return true;
}

// Every format error ends here as a ReadError naming the part; being [[noreturn]], callers may
// treat the call as leaving the function.
void XmlScanner::malformed(const char *what) const
{
    throw ReadError{QStringLiteral("壊れています (%1: XML の%2)").arg(m_part, QString::fromUtf8(what))};
}

// Appends up to 256 KiB from the device. It returns false once the device gives nothing more (0 or
// an error), and m_eof then stops later calls from reading again.
bool XmlScanner::refill()
{
    if (m_eof)
        return false;
    // Keep what is not consumed yet; drop the rest once it is large.
    if (m_pos > (1 << 20)) {
        // Compaction shifts every offset, so m_checked and m_pos are rebased here. findFrom and
        // next() re-derive their own positions from m_pos after calling refill().
        m_buffer.erase(0, m_pos);
        m_checked = m_checked > m_pos ? m_checked - m_pos : 0;
        m_pos = 0;
    }
    const size_t old = m_buffer.size();
    const qint64 chunk = 256 * 1024;
    m_buffer.resize(old + size_t(chunk));
    const qint64 n = m_device.read(m_buffer.data() + old, chunk);
    // A negative read is treated like end of input: the buffer shrinks back to the bytes actually
    // read.
    m_buffer.resize(old + size_t(std::max<qint64>(n, 0)));
    if (n <= 0)
        m_eof = true;
    checkUtf8();
    return n > 0;
}

// A part that is not UTF-8 is refused, as a spreadsheet program refuses it,
// rather than read with replacement characters. Checked as it is read; a
// sequence cut off at the end of a chunk waits for the next one.
void XmlScanner::checkUtf8()
{
    const auto *p = reinterpret_cast<const unsigned char *>(m_buffer.data()) + m_checked;
    const auto *end = reinterpret_cast<const unsigned char *>(m_buffer.data()) + m_buffer.size();
    while (p < end) {
        // Eight ASCII bytes at a time: most of a worksheet is ASCII.
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // All eight high bits clear means eight ASCII bytes in one test.
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = utf8Sequence(p, end);
        // A sequence cut at the buffer end is left unchecked, and m_checked stops before it until
        // more bytes arrive. At end of input it counts as invalid.
        if (n < 0 && !m_eof)
            break;
        if (n <= 0)
            throw ReadError{
                QStringLiteral("壊れています (%1: UTF-8 として読めない文字があります)").arg(m_part)};
        p += n;
    }
    // Records how far the buffer is verified, so the next chunk resumes here instead of being
    // rechecked from the start.
    m_checked = size_t(p - reinterpret_cast<const unsigned char *>(m_buffer.data()));
}

// Position of `what` at or after `from`, reading on as needed; npos at the end.
size_t XmlScanner::findFrom(size_t from, std::string_view what)
{
    for (;;) {
        const size_t at = std::string_view(m_buffer).find(what, from);
        if (at != std::string_view::npos)
            return at;
        // A match may straddle the old end, so after refill the search restarts what.size()-1
        // bytes before it. E.g. with a 100-byte buffer and "-->", keep is 98, so "--" at 98..99
        // plus '>' in the new chunk is found.
        const size_t keep = m_buffer.size() >= what.size() ? m_buffer.size() - what.size() + 1 : 0;
        const size_t consumed = m_pos;
        if (!refill())
            return std::string_view::npos;
        // refill() may have moved the unconsumed bytes to the front.
        from = std::max(keep, consumed) - consumed + m_pos;
    }
}

// Returns StartTag for ordinary and self-closing start tags alike (selfClosing() tells them
// apart), EndTag for end tags, and End at end of input. Reaching the end is an error while any
// element is still open.
XmlScanner::Token XmlScanner::next()
{
    for (;;) {
        const size_t lt = findFrom(m_pos, "<");
        if (lt == std::string_view::npos) {
            if (!m_open.empty())
                malformed("要素が閉じていません");
            return End;
        }
        m_pos = lt;
        // Makes at least nine bytes past '<' available when the file has them, the length of
        // "<![CDATA[". This way the prefix tests below never miss a marker split between chunks.
        while (m_buffer.size() - m_pos < 9 && refill()) {
        }
        const std::string_view head = std::string_view(m_buffer).substr(m_pos);
        if (head.substr(0, 4) == "<!--") {
            const size_t end = findFrom(m_pos + 4, "-->");
            if (end == std::string_view::npos)
                malformed("注釈");
            m_pos = end + 3;
            continue;
        }
        // next() skips text, so CDATA found between tags is dropped along with it.
        if (head.substr(0, 9) == "<![CDATA[") {
            const size_t end = findFrom(m_pos + 9, "]]>");
            if (end == std::string_view::npos)
                malformed("CDATA");
            m_pos = end + 3;
            continue;
        }
        if (head.substr(0, 2) == "<?") {
            const size_t end = findFrom(m_pos + 2, "?>");
            if (end == std::string_view::npos)
                malformed("処理命令");
            m_pos = end + 2;
            continue;
        }
        if (head.substr(0, 2) == "<!")
            malformed("文書型宣言"); // no document type in a workbook part
        // The tag ends at the first ">" outside quotes.
        size_t at = m_pos + 1;
        char quote = 0;
        // A '>' inside a quoted attribute value does not end the tag. When the buffer runs out,
        // refill() may move its bytes, so the position is kept as an offset from m_pos and rebuilt
        // afterwards.
        for (;; ++at) {
            if (at >= m_buffer.size()) {
                const size_t offset = at - m_pos;
                if (!refill())
                    malformed("タグ");
                at = m_pos + offset;
            }
            const char c = m_buffer[at];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        // tag is everything between '<' and '>', e.g. c r="A1" s="2" or /row.
        const std::string_view tag = std::string_view(m_buffer).substr(m_pos + 1, at - m_pos - 1);
        m_pos = at + 1;
        const bool end = !tag.empty() && tag[0] == '/';
        std::string_view body = end ? tag.substr(1) : tag;
        // A trailing '/' marks a self-closing tag such as <c r="A1"/>. No end tag follows it, so
        // it is never pushed on m_open.
        m_selfClosing = !end && !body.empty() && body.back() == '/';
        if (m_selfClosing)
            body.remove_suffix(1);
        size_t nameEnd = 0;
        // The name runs to the first whitespace; "</>" and "< a>" give an empty name and are
        // refused.
        while (nameEnd < body.size() && !isSpace(body[nameEnd]))
            ++nameEnd;
        if (nameEnd == 0)
            malformed("タグ");
        const std::string_view qualified = body.substr(0, nameEnd);
        if (end) {
            // End tags must match the innermost open name exactly, prefix included: <x:row> closed
            // by </row> is refused.
            if (m_open.empty() || m_open.back() != qualified)
                malformed("終了タグが合いません");
            m_open.pop_back();
        } else if (!m_selfClosing) {
            m_open.emplace_back(qualified);
        }
        // Both views point into m_buffer, so they last only until the buffer is next refilled or
        // changed.
        m_name = localName(qualified);
        m_attributes = body.substr(nameEnd);
        return end ? EndTag : StartTag;
    }
}

// Walks the name="value" pairs of the current tag. It returns false when no name matches, or as
// soon as the text left is not followed by a quoted value.
bool XmlScanner::attribute(std::string_view wanted, std::string &value) const
{
    std::string_view a = m_attributes;
    while (!a.empty()) {
        size_t i = 0;
        while (i < a.size() && isSpace(a[i]))
            ++i;
        const size_t nameStart = i;
        while (i < a.size() && a[i] != '=' && !isSpace(a[i]))
            ++i;
        const std::string_view name = a.substr(nameStart, i - nameStart);
        while (i < a.size() && (isSpace(a[i]) || a[i] == '='))
            ++i;
        if (i >= a.size() || (a[i] != '"' && a[i] != '\''))
            return false;
        const char quote = a[i];
        const size_t close = a.find(quote, i + 1);
        if (close == std::string_view::npos)
            malformed("属性");
        // Namespace declarations such as xmlns:r are skipped, while a prefixed attribute such as
        // r:id still matches a wanted "id".
        if (localName(name) == wanted && name.substr(0, 6) != "xmlns:") {
            // Unlike readText(), the value is replaced rather than appended to.
            value.clear();
            if (!decodeXmlText(a.substr(i + 1, close - i - 1), value))
                malformed("実体参照");
            return true;
        }
        a.remove_prefix(close + 1);
    }
    return false;
}

// Decodes text and CDATA sections up to the first tag, skipping comments between them, and leaves
// m_pos on that tag's '<'. E.g. a&amp;<![CDATA[<b>]]>c</t> appends "a&<b>c".
void XmlScanner::readText(std::string &out)
{
    for (;;) {
        const size_t lt = findFrom(m_pos, "<");
        // Text that runs to the end of input without another tag is malformed.
        if (lt == std::string_view::npos)
            malformed("テキスト");
        if (!decodeXmlText(std::string_view(m_buffer).substr(m_pos, lt - m_pos), out))
            malformed("実体参照");
        m_pos = lt;
        while (m_buffer.size() - m_pos < 9 && refill()) {
        }
        const std::string_view head = std::string_view(m_buffer).substr(m_pos);
        if (head.substr(0, 9) == "<![CDATA[") {
            const size_t end = findFrom(m_pos + 9, "]]>");
            if (end == std::string_view::npos)
                malformed("CDATA");
            // CDATA content is taken literally, entities untouched, but its line ends still become
            // LF.
            appendLines(out, std::string_view(m_buffer).substr(m_pos + 9, end - m_pos - 9));
            m_pos = end + 3;
        } else if (head.substr(0, 4) == "<!--") {
            const size_t end = findFrom(m_pos + 4, "-->");
            if (end == std::string_view::npos)
                malformed("注釈");
            m_pos = end + 3;
        } else {
            return;
        }
    }
}

} // namespace orvalis::workbook
