#pragma once

#include <QIODevice>

#include <string>
#include <string_view>
#include <vector>

namespace orvalis::workbook
{

// A small pull scanner for the large, plain XML parts of a workbook (the
// worksheets): tags with their local names and attributes, and the text of
// an element on request, read from a device a chunk at a time. It knows the
// five predefined entities and character references and nothing else — no
// document type, no entity of the file's own — and throws ReadError on
// anything malformed, end tags that do not match and bytes that are no
// UTF-8 included. Line ends are read as XML reads them (LF). A general XML
// reader parses these parts several times slower.
class XmlScanner
{
public:
    enum Token { StartTag, EndTag, End };

    // `part` names the part in error messages.
    XmlScanner(QIODevice &device, QString part) : m_device(device), m_part(std::move(part)) {}

    // The next tag; the text before it is skipped.
    Token next();
    // Of the current tag; valid until the next call of next() or readText().
    std::string_view name() const { return m_name; }
    bool selfClosing() const { return m_selfClosing; }
    // The decoded value of the attribute with this local name.
    bool attribute(std::string_view localName, std::string &value) const;
    // Appends the text up to the next tag (CDATA included, comments left
    // out), decoded, to out; next() then returns that tag.
    void readText(std::string &out);

private:
    [[noreturn]] void malformed(const char *what) const;
    bool refill();
    void checkUtf8();
    size_t findFrom(size_t from, std::string_view what);

    QIODevice &m_device;
    QString m_part;
    std::vector<std::string> m_open; // names of the elements not closed yet
    std::string m_buffer;
    size_t m_pos = 0;
    size_t m_checked = 0; // bytes of the buffer known to be UTF-8
    bool m_eof = false;
    std::string_view m_name;
    std::string_view m_attributes;
    bool m_selfClosing = false;
};

// Decodes entities and character references of XML text, line ends as LF;
// false when an entity is unknown or malformed.
bool decodeXmlText(std::string_view raw, std::string &out);

} // namespace orvalis::workbook
