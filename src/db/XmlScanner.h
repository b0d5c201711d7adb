#pragma once

#include <QIODevice>

#include <string>
#include <string_view>

namespace orvalis::workbook
{

// A small pull scanner for the large, plain XML parts of a workbook (the
// worksheets): tags with their local names and attributes, and the text of
// an element on request, read from a device a chunk at a time. It knows the
// five predefined entities and character references and nothing else — no
// document type, no entity of the file's own — and throws ReadError on
// anything malformed. A general XML reader parses these parts several times
// slower.
class XmlScanner
{
public:
    enum Token { StartTag, EndTag, End };

    explicit XmlScanner(QIODevice &device) : m_device(device) {}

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
    bool refill();
    size_t findFrom(size_t from, std::string_view what);

    QIODevice &m_device;
    std::string m_buffer;
    size_t m_pos = 0;
    bool m_eof = false;
    std::string_view m_name;
    std::string_view m_attributes;
    bool m_selfClosing = false;
};

// Decodes entities and character references of XML text; false when one is
// unknown or malformed.
bool decodeXmlText(std::string_view raw, std::string &out);

} // namespace orvalis::workbook
