#include "XlsxReader.h"

#include "XmlScanner.h"
#include "ZipPackage.h"

#include <QBuffer>
#include <QHash>
#include <QXmlStreamReader>

#include <QStringDecoder>

#include <charconv>
#include <memory>

namespace orvalis::workbook
{

namespace
{
struct Relationship {
    QString type; // the last segment of the type URI: "worksheet", "styles", ...
    QString target;
};

// Relationship types differ between transitional and strict packages only
// in their namespace, so the last segment of the type decides.
QString typeName(QStringView uri)
{
    return uri.mid(uri.lastIndexOf(QLatin1Char('/')) + 1).toString();
}

class PartReader
{
public:
    PartReader(ZipPackage &package, const QString &part) : m_package(package), m_part(part)
    {
        m_device = package.open(part);
        if (m_device)
            xml.setDevice(m_device.get());
    }
    bool exists() const { return m_device != nullptr; }
    // Throws when the part was broken, cut short or too large.
    void finish()
    {
        m_package.throwFailure();
        if (xml.hasError())
            throw ReadError{QStringLiteral("壊れています (%1: %2)").arg(m_part, xml.errorString())};
    }

    QXmlStreamReader xml;

private:
    ZipPackage &m_package;
    QString m_part;
    std::unique_ptr<QIODevice> m_device;
};

QHash<QString, Relationship> readRelationships(ZipPackage &package, const QString &part)
{
    QHash<QString, Relationship> out;
    PartReader r(package, ZipPackage::relationshipsOf(part));
    if (!r.exists())
        return out;
    while (!r.xml.atEnd()) {
        r.xml.readNext();
        if (!r.xml.isStartElement() || r.xml.name() != QLatin1String("Relationship"))
            continue;
        const auto a = r.xml.attributes();
        if (a.value(QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
            continue;
        out.insert(a.value(QLatin1String("Id")).toString(),
                   {typeName(a.value(QLatin1String("Type"))),
                    ZipPackage::resolve(part, a.value(QLatin1String("Target")).toString())});
    }
    r.finish();
    return out;
}

// Excel writes characters that XML cannot hold as _xHHHH_ ("_x000D_" for
// CR); each escape is decoded once, so "_x005F_x000D_" is the text
// "_x000D_". A character outside the BMP comes as two escapes of its
// surrogates.
void decodeEscapes(std::string &text)
{
    if (text.find("_x") == std::string::npos)
        return;
    const auto escape = [&](size_t i, unsigned &code) {
        return text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
               std::from_chars(text.data() + i + 2, text.data() + i + 6, code, 16).ptr == text.data() + i + 6;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned code = 0, low = 0;
        if (!escape(i, code)) {
            out += text[i];
            continue;
        }
        QString c{QChar(char16_t(code))};
        if (QChar::isHighSurrogate(code) && escape(i + 7, low) && QChar::isLowSurrogate(low)) {
            c += QChar(char16_t(low));
            i += 7;
        }
        out += c.toUtf8().toStdString();
        i += 6;
    }
    text.swap(out);
}

// A part as a UTF-8 device: parts are UTF-8 as a rule, a UTF-16 part is
// converted first.
class Utf8Part
{
public:
    Utf8Part(ZipPackage &package, const QString &part)
    {
        m_device = package.open(part);
        if (!m_device)
            throw ReadError{QStringLiteral("壊れています (%1 がありません)").arg(part)};
        const QByteArray head = m_device->peek(2);
        if (head != QByteArray("\xFF\xFE", 2) && head != QByteArray("\xFE\xFF", 2))
            return;
        const QByteArray all = m_device->readAll();
        package.throwFailure();
        QStringDecoder decode(head.at(0) == '\xFF' ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                              QStringDecoder::Flag::ConvertInitialBom);
        QString text = decode(all);
        if (decode.hasError())
            throw ReadError{
                QStringLiteral("壊れています (%1: UTF-16 として読めない文字があります)").arg(part)};
        text.replace(QStringLiteral("encoding=\"UTF-16\""), QStringLiteral("encoding=\"UTF-8\""),
                     Qt::CaseInsensitive);
        m_converted.setData(text.toUtf8());
        m_converted.open(QIODevice::ReadOnly);
    }
    QIODevice &device() { return m_converted.isOpen() ? static_cast<QIODevice &>(m_converted) : *m_device; }

private:
    std::unique_ptr<QIODevice> m_device;
    QBuffer m_converted;
};

// The text of each <si>: its own <t> and those of its rich-text runs;
// phonetic readings (<rPh>) are not part of the text.
void readSharedStrings(ZipPackage &package, const QString &part, Workbook &book)
{
    Utf8Part source(package, part);
    XmlScanner xml(source.device(), part);
    std::string text;
    for (XmlScanner::Token t = xml.next(); t != XmlScanner::End; t = xml.next()) {
        if (t != XmlScanner::StartTag || xml.name() != "si")
            continue;
        text.clear();
        if (!xml.selfClosing()) {
            int phonetic = 0;
            for (;;) {
                const XmlScanner::Token inner = xml.next();
                if (inner == XmlScanner::End)
                    throw ReadError{QStringLiteral("壊れています (%1: 文字列が閉じていません)").arg(part)};
                const std::string_view name = xml.name();
                if (inner == XmlScanner::EndTag) {
                    if (name == "si")
                        break;
                    if (name == "rPh")
                        --phonetic;
                } else if (name == "rPh") {
                    phonetic += xml.selfClosing() ? 0 : 1;
                } else if (name == "t" && phonetic == 0 && !xml.selfClosing()) {
                    xml.readText(text);
                }
            }
        }
        decodeEscapes(text);
        book.strings.add(text);
    }
    package.throwFailure();
}

std::vector<NumberShape> readStyles(ZipPackage &package, const QString &part)
{
    std::vector<NumberShape> shapes;
    PartReader r(package, part);
    if (!r.exists())
        return shapes;
    QHash<int, QString> codes;
    bool inCellXfs = false, inNumFmts = false;
    while (!r.xml.atEnd()) {
        r.xml.readNext();
        if (r.xml.isStartElement()) {
            const auto name = r.xml.name();
            if (name == QLatin1String("numFmts")) {
                inNumFmts = true;
            } else if (inNumFmts && name == QLatin1String("numFmt")) {
                // Only the workbook's own formats: those of conditional
                // formats (<dxfs>) reuse their ids for other codes.
                codes.insert(r.xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                             r.xml.attributes().value(QLatin1String("formatCode")).toString());
            } else if (name == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && name == QLatin1String("xf")) {
                const int id = r.xml.attributes().value(QLatin1String("numFmtId")).toInt();
                shapes.push_back(numberShape(id, codes.value(id)));
                r.xml.skipCurrentElement();
            }
        } else if (r.xml.isEndElement() && r.xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        } else if (r.xml.isEndElement() && r.xml.name() == QLatin1String("numFmts")) {
            inNumFmts = false;
        }
    }
    r.finish();
    return shapes;
}

// "BC12" -> column 54, row 11 (both from 0); false when it is no address.
bool parseAddress(std::string_view ref, long &row, long &col)
{
    long c = 0, r = 0;
    size_t i = 0;
    for (; i < ref.size(); ++i) {
        const char ch = ref[i];
        if (ch >= 'A' && ch <= 'Z')
            c = c * 26 + (ch - 'A' + 1);
        else if (ch >= 'a' && ch <= 'z')
            c = c * 26 + (ch - 'a' + 1);
        else
            break;
        if (c > 16384)
            return false;
    }
    for (; i < ref.size(); ++i) {
        const char ch = ref[i];
        if (ch < '0' || ch > '9')
            return false;
        r = r * 10 + (ch - '0');
        if (r > 1048576)
            return false;
    }
    if (c == 0 || r == 0)
        return false;
    row = r - 1;
    col = c - 1;
    return true;
}

std::string_view trimmedView(const std::string &s)
{
    std::string_view v(s);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\n' || v.front() == '\r' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\n' || v.back() == '\r' || v.back() == '\t'))
        v.remove_suffix(1);
    return v;
}

void readWorksheet(ZipPackage &package, const QString &part, const std::vector<NumberShape> &shapes,
                   Workbook &book)
{
    Utf8Part source(package, part);
    const QString where = QStringLiteral("シート「%1」 %2").arg(book.sheets.back().name, part);
    XmlScanner xml(source.device(), where);
    std::string attr, value, inlineText, type;
    long row = -1, col = -1;
    const auto corrupt = [&](const QString &what) {
        return ReadError{QStringLiteral("壊れています (%1: %2)").arg(where, what)};
    };
    for (XmlScanner::Token t = xml.next(); t != XmlScanner::End; t = xml.next()) {
        if (t != XmlScanner::StartTag)
            continue;
        if (xml.name() == "row") {
            long n = 0;
            const bool ok = xml.attribute("r", attr) &&
                            std::from_chars(attr.data(), attr.data() + attr.size(), n).ec == std::errc();
            row = ok && n >= 1 && n <= 1048576 ? n - 1 : row + 1;
            col = -1;
            continue;
        }
        if (xml.name() != "c")
            continue;
        long cellRow = 0, cellCol = 0;
        if (xml.attribute("r", attr) && parseAddress(attr, cellRow, cellCol)) {
            row = cellRow;
            col = cellCol;
        } else {
            row = std::max(row, 0L);
            ++col;
        }
        if (!xml.attribute("t", type))
            type.clear();
        size_t style = 0;
        if (xml.attribute("s", attr))
            std::from_chars(attr.data(), attr.data() + attr.size(), style);
        // A rich value (a picture in the cell) stands behind the stored value.
        const bool richValue = xml.attribute("vm", attr);
        value.clear();
        inlineText.clear();
        bool hasValue = false, hasInline = false;
        if (!xml.selfClosing()) {
            bool inInline = false;
            int phonetic = 0;
            for (;;) {
                const XmlScanner::Token inner = xml.next();
                if (inner == XmlScanner::End)
                    throw corrupt(QStringLiteral("セルが閉じていません"));
                const std::string_view name = xml.name();
                if (inner == XmlScanner::EndTag) {
                    if (name == "c")
                        break;
                    if (name == "is")
                        inInline = false;
                    else if (name == "rPh")
                        --phonetic;
                    continue;
                }
                if (name == "v") {
                    hasValue = true;
                    if (!xml.selfClosing())
                        xml.readText(value);
                } else if (name == "is") {
                    hasInline = true;
                    inInline = !xml.selfClosing();
                } else if (name == "rPh") {
                    phonetic += xml.selfClosing() ? 0 : 1;
                } else if (name == "t" && inInline && phonetic == 0 && !xml.selfClosing()) {
                    xml.readText(inlineText);
                }
            }
        }
        // A cell beyond a sheet's last row or column is never dropped silently.
        if (col > 16383 || row > 1048575)
            throw ReadError{QStringLiteral("壊れています (セルの位置がシートの範囲外です)")};
        Cell cell;
        cell.row = std::uint32_t(row);
        cell.col = std::uint16_t(col);
        const std::string_view v = trimmedView(value);
        if (type == "inlineStr" || (hasInline && !hasValue)) {
            if (!hasInline)
                continue;
            decodeEscapes(inlineText);
            cell.kind = Cell::Text;
            cell.text = book.strings.add(inlineText);
        } else if (!hasValue || (v.empty() && type != "str")) {
            continue; // a formatted empty cell, or a formula without a result
        } else if (type == "s") {
            std::uint32_t index = 0;
            const auto r = std::from_chars(v.data(), v.data() + v.size(), index);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || index >= book.sharedStringCount)
                throw corrupt(QStringLiteral("共有文字列 %1 がありません").arg(QString::fromUtf8(value)));
            cell.kind = Cell::Text;
            cell.text = index;
        } else if (type == "str") {
            decodeEscapes(value);
            cell.kind = Cell::Text;
            cell.text = book.strings.add(value);
        } else if (type == "b") {
            cell.kind = Cell::Bool;
            cell.number = v == "1" || v == "true";
        } else if (type == "e") {
            // A picture in a cell stores "#VALUE!" for programs without
            // pictures; it is no error, and the table has no value to show.
            if (richValue) {
                cell.kind = Cell::Blank;
                book.addCell(cell);
            } else {
                book.addError(cell.row, cell.col, v);
            }
            continue;
        } else if (type == "d") {
            bool timeOfDay = false;
            if (!isoToSerial(v, book.date1904, cell.number, timeOfDay))
                throw corrupt(QStringLiteral("日付 %1").arg(QString::fromUtf8(value)));
            cell.kind = timeOfDay ? Cell::Time : Cell::Date;
        } else {
            const char *first = v.data();
            if (!v.empty() && v.front() == '+')
                ++first;
            const auto r = std::from_chars(first, v.data() + v.size(), cell.number);
            if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size())
                throw corrupt(QStringLiteral("数値 %1").arg(QString::fromUtf8(value)));
            const NumberShape shape = style < shapes.size() ? shapes[style] : NumberShape::Number;
            cell.kind = shape == NumberShape::Date   ? Cell::Date
                        : shape == NumberShape::Time ? Cell::Time
                                                     : Cell::Number;
        }
        book.addCell(cell);
    }
    package.throwFailure();
}
} // namespace

void readXlsx(const QString &file, Workbook &book)
{
    ZipPackage package(file, book.limits.unpackedBytes);
    const auto root = readRelationships(package, QString());
    QString workbookPart;
    for (const Relationship &rel : root)
        if (rel.type == QLatin1String("officeDocument"))
            workbookPart = rel.target;
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");
    if (workbookPart.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive))
        throw ReadError{QStringLiteral("バイナリ形式 (.xlsb) のブックです")};
    if (!package.contains(workbookPart))
        throw ReadError{QStringLiteral("ブックではありません (%1 がありません)").arg(workbookPart)};

    struct SheetEntry {
        QString name;
        QString id;
    };
    std::vector<SheetEntry> entries;
    {
        PartReader r(package, workbookPart);
        while (!r.xml.atEnd()) {
            r.xml.readNext();
            if (!r.xml.isStartElement())
                continue;
            const QXmlStreamAttributes a = r.xml.attributes();
            if (r.xml.name() == QLatin1String("workbookPr")) {
                const auto v = a.value(QLatin1String("date1904"));
                book.date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (r.xml.name() == QLatin1String("sheet")) {
                SheetEntry e{a.value(QLatin1String("name")).toString(), {}};
                // r:id, whatever the relationships namespace is called.
                for (const QXmlStreamAttribute &attr : a)
                    if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty())
                        e.id = attr.value().toString();
                entries.push_back(e);
            }
        }
        r.finish();
    }
    const auto rels = readRelationships(package, workbookPart);
    std::vector<NumberShape> shapes;
    for (const Relationship &rel : rels) {
        if (rel.type == QLatin1String("sharedStrings")) {
            readSharedStrings(package, rel.target, book);
            book.sharedStringCount = book.strings.size();
        } else if (rel.type == QLatin1String("styles")) {
            shapes = readStyles(package, rel.target);
        }
    }
    for (const SheetEntry &e : entries) {
        const auto rel = rels.constFind(e.id);
        if (rel == rels.constEnd())
            throw ReadError{QStringLiteral("壊れています (シート「%1」の部品がありません)").arg(e.name)};
        if (rel->type != QLatin1String("worksheet"))
            continue; // chart, dialog and macro sheets hold no table
        book.sheets.push_back(Sheet{e.name, {}});
        readWorksheet(package, rel->target, shapes, book);
    }
}

} // namespace orvalis::workbook
