#include "XlsReader.h"

#include "CodePageText.h"
#include "LittleEndian.h"

#include <QHash>

#include <cstring>

namespace orvalis::workbook
{

namespace
{
enum : std::uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kDateMode = 0x0022,
    kCodePage = 0x0042,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kNumber = 0x0203,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kRString = 0x00D6,
    kBoolErr = 0x0205,
    kFormula = 0x0006,
    kString = 0x0207,
};

[[noreturn]] void broken(const QString &what)
{
    throw ReadError{QStringLiteral("壊れています (%1)").arg(what)};
}

// The text a spreadsheet shows for an error value's code.
std::string_view errorText(std::uint8_t code)
{
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    case 0x2B:
        return "#GETTING_DATA";
    default:
        return "#N/A";
    }
}

double rkValue(std::uint32_t rk)
{
    double v = 0;
    if (rk & 0x02) {
        v = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 0x01) ? v / 100 : v;
}

struct Record {
    std::uint16_t type;
    const char *data;
    std::uint16_t size;
    qsizetype offset; // of the record header in the stream
};

class RecordReader
{
public:
    explicit RecordReader(const QByteArray &stream, qsizetype from = 0) : m_s(stream), m_pos(from) {}
    bool next(Record &r)
    {
        if (m_pos + 4 > m_s.size())
            return false;
        r.offset = m_pos;
        r.type = le16(m_s.constData() + m_pos);
        r.size = le16(m_s.constData() + m_pos + 2);
        if (m_pos + 4 + r.size > m_s.size())
            broken(QStringLiteral("レコードが途中で切れています"));
        r.data = m_s.constData() + m_pos + 4;
        m_pos += 4 + r.size;
        return true;
    }
    bool peek(Record &r)
    {
        const qsizetype at = m_pos;
        const bool ok = next(r);
        m_pos = at;
        return ok;
    }

private:
    const QByteArray &m_s;
    qsizetype m_pos;
};

// 8-bit texts of Excel 5 workbooks are in the workbook's code page.
class CodePage
{
public:
    void set(std::uint16_t page)
    {
        if (page == 1200 || page == 0)
            return;
        m_name = page == 367     ? QByteArrayLiteral("ASCII")
                 : page == 10000 ? QByteArrayLiteral("MACINTOSH")
                 : page == 32768 ? QByteArrayLiteral("MACINTOSH")
                                 : "CP" + QByteArray::number(page);
    }
    QString decode(const char *p, qsizetype n) const
    {
        if (m_name.isEmpty())
            return QString::fromLatin1(p, n);
        // A byte the code page does not know becomes U+FFFD and the rest of
        // the text is still read, never cut off at that byte.
        std::string out;
        if (!codePageToUtf8(p, std::size_t(n), m_name.constData(), UnknownBytes::Replace, &out))
            return QString::fromLatin1(p, n);
        return QString::fromUtf8(out.data(), qsizetype(out.size()));
    }

private:
    QByteArray m_name;
};

// A record with its CONTINUE records, read as one: character data split at
// a record boundary goes on with a fresh flags byte, everything else simply
// goes on in the next record.
class Continued
{
public:
    void add(const char *data, std::uint16_t size) { m_parts.push_back({data, size}); }
    bool atEnd() const { return m_part >= m_parts.size(); }
    // No byte left to read (atEnd() only turns true on the next read).
    bool exhausted() const
    {
        for (size_t p = m_part; p < m_parts.size(); ++p)
            if (m_parts[p].second > (p == m_part ? m_at : 0))
                return false;
        return true;
    }
    std::uint8_t byte()
    {
        while (!atEnd() && m_at >= m_parts[m_part].second) {
            ++m_part;
            m_at = 0;
        }
        if (atEnd())
            broken(QStringLiteral("文字列が途中で切れています"));
        return std::uint8_t(m_parts[m_part].first[m_at++]);
    }
    std::uint16_t u16()
    {
        const std::uint16_t lo = byte();
        return std::uint16_t(lo | (byte() << 8));
    }
    std::uint32_t u32()
    {
        const std::uint32_t lo = u16();
        return lo | (std::uint32_t(u16()) << 16);
    }
    void skip(std::uint64_t n)
    {
        while (n > 0) {
            if (atEnd())
                broken(QStringLiteral("文字列が途中で切れています"));
            const std::uint64_t left = m_parts[m_part].second - m_at;
            const std::uint64_t step = std::min(left, n);
            m_at += size_t(step);
            n -= step;
            if (m_at >= m_parts[m_part].second && n > 0) {
                ++m_part;
                m_at = 0;
            }
        }
    }
    // An XLUnicodeString (BIFF8): count, flags, [runs], [phonetic], chars,
    // then the runs and the phonetic block, which are skipped: the text is
    // the characters alone.
    QString unicodeString(bool withOptions = true)
    {
        const std::uint16_t count = u16();
        const std::uint8_t flags = byte();
        std::uint16_t runs = 0;
        std::uint32_t extra = 0;
        if (withOptions && (flags & 0x08))
            runs = u16();
        if (withOptions && (flags & 0x04))
            extra = u32();
        QString text;
        text.reserve(count);
        bool wide = flags & 0x01;
        for (std::uint16_t i = 0; i < count; ++i) {
            if (!atEnd() && m_at >= m_parts[m_part].second) {
                // A new record: the rest of the characters has its own flags.
                ++m_part;
                m_at = 0;
                wide = byte() & 0x01;
            }
            text += QChar(wide ? u16() : byte());
        }
        skip(std::uint64_t(runs) * 4 + extra);
        return text;
    }

private:
    std::vector<std::pair<const char *, size_t>> m_parts;
    size_t m_part = 0;
    size_t m_at = 0;
};

struct Globals {
    int biff = 8;
    CodePage codePage;
    QHash<int, QString> formats;
    std::vector<int> xfFormats;
    std::vector<NumberShape> xfShapes;
    struct SheetRef {
        QString name;
        std::uint32_t offset;
        std::uint8_t type;
    };
    std::vector<SheetRef> sheets;
    qsizetype end = 0; // where the globals' records end
};

// A string in a single record: BIFF8 XLUnicodeString or, in BIFF5, a count
// and code-page bytes. `countBytes` is 1 or 2.
QString recordString(const Globals &g, const char *p, qsizetype size, int countBytes)
{
    if (size < countBytes)
        broken(QStringLiteral("文字列"));
    const std::uint16_t count = countBytes == 1 ? std::uint8_t(p[0]) : le16(p);
    p += countBytes;
    size -= countBytes;
    if (g.biff < 8) {
        if (count > size)
            broken(QStringLiteral("文字列"));
        return g.codePage.decode(p, count);
    }
    if (size < 1)
        broken(QStringLiteral("文字列"));
    const std::uint8_t flags = std::uint8_t(p[0]);
    ++p;
    --size;
    if (flags & 0x08) {
        p += 2;
        size -= 2;
    }
    if (flags & 0x04) {
        p += 4;
        size -= 4;
    }
    const bool wide = flags & 0x01;
    if (size < qsizetype(count) * (wide ? 2 : 1))
        broken(QStringLiteral("文字列"));
    if (!wide)
        return QString::fromLatin1(p, count);
    QString text(count, Qt::Uninitialized);
    for (std::uint16_t i = 0; i < count; ++i)
        text[i] = QChar(le16(p + 2 * i));
    return text;
}

void readSst(RecordReader &reader, const Record &sst, Workbook &book)
{
    Continued data;
    data.add(sst.data, sst.size);
    Record r;
    while (reader.peek(r) && r.type == kContinue) {
        reader.next(r);
        data.add(r.data, r.size);
    }
    if (sst.size < 8)
        broken(QStringLiteral("共有文字列"));
    // Several writers announce a count that does not match the strings that
    // follow, so the strings themselves decide: all of them are read. A
    // string cut short is refused; past the announced count it is filler
    // after the table, and a cell that needs it is refused for want of it.
    const std::uint32_t announced = le32(sst.data + 4);
    data.skip(8);
    for (std::uint32_t i = 0; !data.exhausted(); ++i) {
        if (i < announced) {
            book.strings.add(data.unicodeString().toUtf8().toStdString());
            continue;
        }
        try {
            const QString text = data.unicodeString();
            book.strings.add(text.toUtf8().toStdString());
        } catch (const ReadError &) {
            break;
        }
    }
    book.sharedStringCount = book.strings.size();
}

Globals readGlobals(const QByteArray &stream, Workbook &book)
{
    Globals g;
    RecordReader reader(stream);
    Record r;
    if (!reader.next(r) || (r.type & 0xFF) != 0x09)
        throw ReadError{QStringLiteral("ブックではありません")};
    if (r.type != kBof || r.size < 4)
        throw ReadError{QStringLiteral("Excel 4.0 以前の形式です")};
    const std::uint16_t version = le16(r.data);
    g.biff = version == 0x0500 ? 5 : 8;
    while (reader.next(r) && r.type != kEof) {
        g.end = r.offset + 4 + r.size;
        switch (r.type) {
        case kFilePass:
            throw ReadError{QStringLiteral("パスワードで暗号化されています")};
        case kDateMode:
            if (r.size >= 2)
                book.date1904 = le16(r.data) == 1;
            break;
        case kCodePage:
            if (r.size >= 2)
                g.codePage.set(le16(r.data));
            break;
        case kFormat:
            if (r.size >= 3)
                g.formats.insert(le16(r.data), recordString(g, r.data + 2, r.size - 2, g.biff < 8 ? 1 : 2));
            break;
        case kXf:
            if (r.size >= 4)
                g.xfFormats.push_back(le16(r.data + 2));
            break;
        case kBoundSheet:
            if (r.size >= 7)
                g.sheets.push_back(
                    {recordString(g, r.data + 6, r.size - 6, 1), le32(r.data), std::uint8_t(r.data[5])});
            break;
        case kSst:
            readSst(reader, r, book);
            break;
        default:
            break;
        }
    }
    for (const int f : g.xfFormats)
        g.xfShapes.push_back(numberShape(f, g.formats.value(f)));
    return g;
}

// Where each substream after the globals begins, in file order: the
// fallback for sheets whose recorded offset does not point at one.
std::vector<qsizetype> substreamStarts(const QByteArray &stream)
{
    std::vector<qsizetype> starts;
    RecordReader reader(stream);
    Record r;
    bool first = true;
    try {
        while (reader.next(r))
            if (r.type == kBof) {
                if (!first)
                    starts.push_back(r.offset);
                first = false;
            }
    } catch (const ReadError &) {
        // A cut-off tail still leaves the starts found before it.
    }
    return starts;
}

void readSheet(const QByteArray &stream, qsizetype offset, const Globals &g, Workbook &book)
{
    RecordReader reader(stream, offset);
    Record r;
    if (!reader.next(r) || r.type != kBof)
        broken(QStringLiteral("シートの始まりがありません"));
    const auto shape = [&](std::uint16_t xf) {
        const NumberShape s = xf < g.xfShapes.size() ? g.xfShapes[xf] : NumberShape::Number;
        return s == NumberShape::Date ? Cell::Date : s == NumberShape::Time ? Cell::Time : Cell::Number;
    };
    const auto number = [&](std::uint16_t row, std::uint16_t col, std::uint16_t xf, double v) {
        Cell c;
        c.row = row;
        c.col = col;
        c.kind = shape(xf);
        c.number = v;
        book.addCell(c);
    };
    const auto text = [&](std::uint16_t row, std::uint16_t col, const QString &t) {
        Cell c;
        c.row = row;
        c.col = col;
        c.kind = Cell::Text;
        c.text = book.strings.add(t.toUtf8().toStdString());
        book.addCell(c);
    };
    int depth = 0; // embedded substreams (charts on a sheet) are skipped
    bool pendingString = false;
    std::uint16_t pendingRow = 0, pendingCol = 0;
    while (reader.next(r)) {
        if (r.type == kBof) {
            ++depth;
            continue;
        }
        if (r.type == kEof) {
            if (depth-- == 0)
                return;
            continue;
        }
        if (depth > 0)
            continue;
        const char *d = r.data;
        switch (r.type) {
        case kNumber:
            if (r.size >= 14)
                number(le16(d), le16(d + 2), le16(d + 4), le64Double(d + 6));
            break;
        case kRk:
            if (r.size >= 10)
                number(le16(d), le16(d + 2), le16(d + 4), rkValue(le32(d + 6)));
            break;
        case kMulRk: {
            if (r.size < 6)
                break;
            const std::uint16_t row = le16(d), first = le16(d + 2);
            const int count = (r.size - 6) / 6;
            for (int i = 0; i < count; ++i)
                number(row, std::uint16_t(first + i), le16(d + 4 + 6 * i), rkValue(le32(d + 6 + 6 * i)));
            break;
        }
        case kLabelSst: {
            if (r.size < 10)
                break;
            const std::uint32_t index = le32(d + 6);
            if (index >= book.sharedStringCount)
                broken(QStringLiteral("共有文字列 %1 がありません").arg(index));
            Cell c;
            c.row = le16(d);
            c.col = le16(d + 2);
            c.kind = Cell::Text;
            c.text = index;
            book.addCell(c);
            break;
        }
        case kLabel:
        case kRString:
            if (r.size >= 8)
                text(le16(d), le16(d + 2), recordString(g, d + 6, r.size - 6, 2));
            break;
        case kBoolErr:
            if (r.size < 8)
                break;
            if (d[7] != 0) {
                book.addError(le16(d), le16(d + 2), errorText(std::uint8_t(d[6])));
            } else {
                Cell c;
                c.row = le16(d);
                c.col = le16(d + 2);
                c.kind = Cell::Bool;
                c.number = d[6] ? 1 : 0;
                book.addCell(c);
            }
            break;
        case kFormula: {
            if (r.size < 20)
                break;
            const std::uint16_t row = le16(d), col = le16(d + 2), xf = le16(d + 4);
            const char *result = d + 6;
            if (std::uint8_t(result[6]) != 0xFF || std::uint8_t(result[7]) != 0xFF) {
                number(row, col, xf, le64Double(result));
                break;
            }
            switch (result[0]) {
            case 0: // the text follows in a STRING record
                pendingString = true;
                pendingRow = row;
                pendingCol = col;
                break;
            case 1: {
                Cell c;
                c.row = row;
                c.col = col;
                c.kind = Cell::Bool;
                c.number = result[2] ? 1 : 0;
                book.addCell(c);
                break;
            }
            case 2:
                book.addError(row, col, errorText(std::uint8_t(result[2])));
                break;
            case 3:
                text(row, col, QString());
                break;
            default:
                break;
            }
            break;
        }
        case kString: {
            if (!pendingString)
                break;
            pendingString = false;
            if (g.biff < 8) {
                text(pendingRow, pendingCol, recordString(g, d, r.size, 2));
                break;
            }
            Continued data;
            data.add(d, r.size);
            Record next;
            while (reader.peek(next) && next.type == kContinue) {
                reader.next(next);
                data.add(next.data, next.size);
            }
            text(pendingRow, pendingCol, data.unicodeString(false));
            break;
        }
        default:
            break;
        }
    }
    broken(QStringLiteral("シートの終わりがありません"));
}
} // namespace

void readXlsStream(const QByteArray &stream, Workbook &book)
{
    const Globals g = readGlobals(stream, book);
    const std::vector<qsizetype> starts = substreamStarts(stream);
    for (size_t i = 0; i < g.sheets.size(); ++i) {
        const Globals::SheetRef &ref = g.sheets[i];
        if (ref.type != 0)
            continue; // macro sheets, chart sheets, modules
        qsizetype offset = qsizetype(ref.offset);
        const bool atBof =
            offset > g.end && offset + 4 <= stream.size() && le16(stream.constData() + offset) == kBof;
        if (!atBof) {
            if (i >= starts.size())
                broken(QStringLiteral("シート「%1」の位置").arg(ref.name));
            offset = starts[i];
        }
        book.sheets.push_back(Sheet{ref.name, {}});
        readSheet(stream, offset, g, book);
    }
}

} // namespace orvalis::workbook
