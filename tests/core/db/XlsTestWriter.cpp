/*
 * Builds an Excel 97 or Excel 5/95 workbook in memory and saves it as a compound file with one
 * stream, so the .xls reader can be tested on chosen layouts. workbookStream first renders each
 * sheet's cell records with sheetStream. Those sheets fill an SstBuilder as they meet texts and
 * share the list of format codes from ownFormats. The globals are then rendered once to learn
 * their size and again with the real sheet offsets. writeXls pads that stream to whole sectors and
 * puts the FAT, the directory and the stream behind a fixed header.
 */
#include "XlsTestWriter.h"

#include <QDate>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <iconv.h>

namespace orvalis::test
{

namespace
{
void u8(QByteArray &b, quint8 v)
{
    b.append(char(v));
}
// Little-endian order whatever the host: 0x1234 becomes the bytes 34 12; u32 is built from two u16
// calls the same way.
void u16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
void u32(QByteArray &b, quint32 v)
{
    u16(b, quint16(v & 0xFFFF));
    u16(b, quint16(v >> 16));
}
// The double's eight bytes are copied as the host stores them.
void f64(QByteArray &b, double v)
{
    char raw[8];
    std::memcpy(raw, &v, 8);
    b.append(raw, 8);
}
// Only the UTF-16 code units are written, with no length or terminator; callers write the length
// they need first.
void utf16(QByteArray &b, const QString &s)
{
    for (QChar c : s)
        u16(b, c.unicode());
}
// Each record is its type, its data length as 16 bits, then the data.
void record(QByteArray &stream, quint16 type, const QByteArray &data)
{
    u16(stream, type);
    u16(stream, quint16(data.size()));
    stream.append(data);
}
// The version word is 0x0500 for Excel 5/95 and 0x0600 otherwise; kind tells the globals,
// worksheet and chart BOFs apart.
QByteArray bof(quint16 kind, bool biff5 = false)
{
    QByteArray d;
    u16(d, biff5 ? 0x0500 : 0x0600);
    u16(d, kind);
    u16(d, 0x0DBB);
    u16(d, 0x07CC);
    u32(d, 0);
    u32(d, 6);
    return d;
}
// style picks between the style XFs and the cell XFs that workbookStream writes; format is the
// number format id the cell XF points at.
QByteArray xf(quint16 format, bool style)
{
    QByteArray d;
    u16(d, 0);      // font
    u16(d, format); // number format
    u16(d, style ? 0xFFF5 : 0x0001);
    u8(d, 0x20);
    u8(d, 0);
    u16(d, 0);
    u16(d, 0);
    u16(d, 0);
    u32(d, 0);
    u16(d, 0x20C0);
    return d;
}

// The shared string table: strings as Excel writes them, cut into a SST
// record and CONTINUE records of at most `limit` bytes. A cut inside the
// characters repeats the flags byte; anywhere else the bytes just go on.
class SstBuilder
{
public:
    // announced below 0 means the true string count is written; cut is the number of bytes chopped
    // off the table's last record.
    SstBuilder(int limit, int announced, int cut) : m_limit(limit), m_announced(announced), m_cut(cut) {}
    // Texts are kept once each, in first-seen order: adding "a", "b", "a" returns 0, 1, 0, so
    // LABELSST indices match the table.
    int add(const QString &text)
    {
        const qsizetype known = m_strings.indexOf(text);
        if (known >= 0)
            return int(known);
        m_strings << text;
        return int(m_strings.size() - 1);
    }
    // parts[0] becomes the SST record's data and each later part a CONTINUE record; a part is only
    // opened when the next bytes would pass m_limit.
    QByteArray records() const
    {
        std::vector<QByteArray> parts(1);
        // The same count is written in both count fields.
        const quint32 count = m_announced < 0 ? quint32(m_strings.size()) : quint32(m_announced);
        u32(parts[0], count);
        u32(parts[0], count);
        // Opens a new part without any flags byte when n more bytes would not fit; it is used for
        // string headers and tails.
        const auto room = [&](int n) {
            if (parts.back().size() + n > m_limit)
                parts.emplace_back();
        };
        for (qsizetype i = 0; i < m_strings.size(); ++i) {
            const QString &text = m_strings.at(i);
            // Only the first string gets the rich-text flag, a run count of 2 and the runs in its
            // tail.
            const bool rich = i == 0;
            // Room is checked for the longest header, 9 bytes, even when a plain string writes
            // only 7, so no header is ever split.
            room(2 + 1 + 2 + 4);
            u16(parts.back(), quint16(text.size()));
            u8(parts.back(), quint8(0x01 | 0x04 | (rich ? 0x08 : 0)));
            if (rich)
                u16(parts.back(), 2);
            // 14 is the byte size of the phonetic tail written below: seven 16-bit values.
            u32(parts.back(), 14); // the phonetic block below
            for (const QChar c : text) {
                // A character is never split; when its two bytes do not fit, the new part starts
                // with the 0x01 flags byte before the character.
                if (parts.back().size() + 2 > m_limit) {
                    parts.emplace_back();
                    u8(parts.back(), 0x01);
                }
                u16(parts.back(), c.unicode());
            }
            // The tail, runs then phonetic block, may be cut at any byte, so it is appended one
            // byte at a time through room.
            QByteArray tail;
            if (rich) {
                u16(tail, 0);
                u16(tail, 1);
                u16(tail, 1);
                u16(tail, 2);
            }
            // A phonetic block: header, one reading "ア" over the first char.
            u16(tail, 1);
            u16(tail, 10);
            u16(tail, 0);
            u16(tail, 0);
            u16(tail, 1);
            u16(tail, 1);
            u16(tail, 0x30A2);
            for (const char b : tail) {
                room(1);
                parts.back().append(b);
            }
        }
        // Chopping only touches the last part's data, and the record length written afterwards
        // reflects the shortened size.
        parts.back().chop(m_cut);
        QByteArray out;
        for (size_t i = 0; i < parts.size(); ++i)
            record(out, i == 0 ? 0x00FC : 0x003C, parts[i]);
        return out;
    }
    bool empty() const { return m_strings.isEmpty(); }

private:
    int m_limit;
    int m_announced;
    int m_cut;
    QStringList m_strings;
};

// Converts text to CP932 bytes through iconv for the Excel 5/95 LABEL and sheet name records.
QByteArray toCp932(const QString &text)
{
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 2 + 8, '\0');
    iconv_t cd = iconv_open("CP932", "UTF-8");
    char *src = in.data();
    char *dst = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    // The bytes left in out are trimmed by the resize that follows, using outLeft.
    iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - qsizetype(outLeft));
    // DEL stands for a byte the code page does not define (0xFF), as damaged
    // old workbooks hold.
    out.replace('\x7f', '\xff');
    return out;
}

// The workbook's own number formats: FORMAT ids from 164, cell XFs from 17.
std::vector<QString> ownFormats(const std::vector<XlsSheet> &sheets)
{
    // Collects the distinct format codes of all XlsFormatted cells over all sheets in first-seen
    // order, so a code's index i gives FORMAT id 164 + i and XF 17 + i.
    std::vector<QString> formats;
    for (const auto &sheet : sheets)
        for (const auto &row : sheet.rows)
            for (const QVariant &v : row)
                if (v.typeId() == qMetaTypeId<XlsFormatted>() &&
                    std::find(formats.begin(), formats.end(), v.value<XlsFormatted>().format) ==
                        formats.end())
                    formats.push_back(v.value<XlsFormatted>().format);
    return formats;
}

// Renders one sheet's substream; sst is null when texts go into LABEL records.
QByteArray sheetStream(const XlsSheet &sheet, const XlsOptions &options, SstBuilder *sst,
                       const std::vector<QString> &formats)
{
    QByteArray s;
    // A chart sheet gets only a chart BOF and the end record, ignoring its rows.
    if (sheet.chart) {
        record(s, 0x0809, bof(0x0020));
        record(s, 0x000A, {});
        return s;
    }
    record(s, 0x0809, bof(0x0010, options.biff5));
    // Rows run from 0 to the row count and columns from 0 to the widest row's size, both as limits
    // past the last used index.
    QByteArray dim;
    quint16 columns = 0;
    for (const auto &row : sheet.rows)
        columns = std::max<quint16>(columns, quint16(row.size()));
    u32(dim, 0);
    u32(dim, quint32(sheet.rows.size()));
    u16(dim, 0);
    u16(dim, columns);
    u16(dim, 0);
    record(s, 0x0200, dim);
    // Null cells are skipped, so ragged or sparse rows work; row and column are stored in 16 bits.
    for (size_t r = 0; r < sheet.rows.size(); ++r)
        for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
            const QVariant &v = sheet.rows[r][c];
            if (v.isNull())
                continue;
            QByteArray d;
            u16(d, quint16(r));
            u16(d, quint16(c));
            if (v.typeId() == qMetaTypeId<XlsFormatted>()) {
                const XlsFormatted f = v.value<XlsFormatted>();
                // The format is always found, since ownFormats saw every XlsFormatted cell.
                const auto at = std::find(formats.begin(), formats.end(), f.format) - formats.begin();
                u16(d, quint16(17 + at));
                f64(d, f.value);
                record(s, 0x0203, d);
                continue;
            }
            if (v.typeId() == qMetaTypeId<XlsError>()) {
                // 15 is the general cell XF; the trailing 1 tells an error value from a boolean,
                // whose second byte is 0.
                u16(d, 15);
                u8(d, v.value<XlsError>().code);
                u8(d, 1);
                record(s, 0x0205, d); // BOOLERR holding an error
                continue;
            }
            if (v.typeId() == qMetaTypeId<XlsFormula>()) {
                const QVariant result = v.value<XlsFormula>().result;
                u16(d, 15);
                // Non-number results fill the eight result bytes with a type byte, a value byte
                // and 0xFFFF in the top two bytes; numbers are the plain double.
                if (result.typeId() == qMetaTypeId<XlsError>()) {
                    u8(d, 2);
                    u8(d, 0);
                    u8(d, result.value<XlsError>().code);
                    u8(d, 0);
                    u16(d, 0);
                    u16(d, 0xFFFF);
                } else if (result.typeId() == QMetaType::QString) {
                    u8(d, 0);
                    u8(d, 0);
                    u32(d, 0);
                    u16(d, 0xFFFF);
                } else if (result.typeId() == QMetaType::Bool) {
                    u8(d, 1);
                    u8(d, 0);
                    u8(d, result.toBool() ? 1 : 0);
                    u8(d, 0);
                    u16(d, 0);
                    u16(d, 0xFFFF);
                } else {
                    f64(d, result.toDouble());
                }
                u16(d, 0); // flags
                u32(d, 0);
                u16(d, 3); // =1, as a formula: ptgInt 1
                u8(d, 0x1E);
                u16(d, 1);
                record(s, 0x0006, d);
                // A text result is stored in a separate record right after the formula, as a
                // 16-bit length, flag 1 and UTF-16.
                if (result.typeId() == QMetaType::QString) {
                    QByteArray str;
                    u16(str, quint16(result.toString().size()));
                    u8(str, 1);
                    utf16(str, result.toString());
                    record(s, 0x0207, str);
                }
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::QString: {
                // With shared strings on, the cell holds only the table index from add, and the
                // string goes into the globals later.
                if (sst) {
                    u16(d, 15);
                    u32(d, quint32(sst->add(v.toString())));
                    record(s, 0x00FD, d); // LABELSST
                    break;
                }
                u16(d, 15);
                const QString text = v.toString();
                // Excel 5/95 labels carry a byte count and CP932 bytes; Excel 97 labels carry a
                // character count, flag 1 and UTF-16.
                if (options.biff5) {
                    const QByteArray bytes = toCp932(text);
                    u16(d, quint16(bytes.size()));
                    d.append(bytes);
                } else {
                    u16(d, quint16(text.size()));
                    u8(d, 1);
                    utf16(d, text);
                }
                record(s, 0x0204, d); // LABEL
                break;
            }
            case QMetaType::Bool:
                u16(d, 15);
                u8(d, v.toBool() ? 1 : 0);
                u8(d, 0);
                record(s, 0x0205, d); // BOOLERR
                break;
            case QMetaType::QDate:
                u16(d, 16); // the XF with the date format
                // The day count from the epoch: 1900-01-01 with the 1899-12-30 epoch gives 2, and
                // 1904-01-02 with the 1904 epoch gives 1.
                f64(d,
                    double((options.date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30)).daysTo(v.toDate())));
                record(s, 0x0203, d);
                break;
            default:
                u16(d, 15);
                f64(d, v.toDouble());
                record(s, 0x0203, d); // NUMBER
            }
        }
    record(s, 0x000A, {});
    return s;
}

// Sheets are rendered before the globals, because rendering them is what fills the shared string
// table the globals end with.
QByteArray workbookStream(const std::vector<XlsSheet> &sheets, const XlsOptions &options)
{
    std::vector<QByteArray> bodies;
    // One builder serves all sheets, so a text repeated across sheets shares one index.
    SstBuilder sst(options.sharedStringsSplit, options.sharedStringsAnnounced, options.sharedStringsCutBytes);
    const std::vector<QString> formats = ownFormats(sheets);
    for (const auto &sheet : sheets)
        bodies.push_back(
            sheetStream(sheet, options, options.sharedStringsSplit > 0 ? &sst : nullptr, formats));
    // The globals hold the sheets' offsets, so their size is known first.
    const auto globals = [&](const std::vector<quint32> &offsets) {
        // Every record size here is fixed by the options and sheets, not by the offset values, so
        // both renderings of the globals have the same size.
        QByteArray g;
        record(g, 0x0809, bof(0x0005, options.biff5));
        if (options.encrypted) {
            QByteArray pass;
            u16(pass, 0);
            u16(pass, 0x1234);
            u16(pass, 0x5678);
            record(g, 0x002F, pass);
        }
        if (options.date1904) {
            QByteArray mode;
            u16(mode, 1);
            record(g, 0x0022, mode);
        }
        // 932 is written for Excel 5/95, matching the CP932 text; 1200 is written otherwise.
        QByteArray cp;
        u16(cp, options.biff5 ? 932 : 1200);
        record(g, 0x0042, cp);
        QByteArray font;
        u16(font, 200);
        u16(font, 0);
        u16(font, 0x7FFF);
        u16(font, 400);
        u16(font, 0);
        u8(font, 0);
        u8(font, 0);
        u8(font, 0);
        u8(font, 0);
        u8(font, 5);
        u8(font, 1);
        utf16(font, QStringLiteral("Arial"));
        // The same font record is written four times.
        for (int i = 0; i < 4; ++i)
            record(g, 0x0031, font);
        for (size_t i = 0; i < formats.size(); ++i) {
            QByteArray f;
            u16(f, quint16(164 + i));
            u16(f, quint16(formats[i].size()));
            u8(f, 1);
            utf16(f, formats[i]);
            record(g, 0x041E, f);
        }
        // XF indices must match sheetStream: 0 to 14 are style XFs, 15 general, 16 date, then one
        // per own format from 17.
        for (int i = 0; i < 15; ++i)
            record(g, 0x00E0, xf(0, true));
        record(g, 0x00E0, xf(0, false));  // 15: general
        record(g, 0x00E0, xf(14, false)); // 16: date
        for (size_t i = 0; i < formats.size(); ++i)
            record(g, 0x00E0, xf(quint16(164 + i), false));
        for (size_t i = 0; i < sheets.size(); ++i) {
            QByteArray d;
            // Offsets stay 0 on the sizing pass, and always 0 when badSheetOffsets is set.
            u32(d, offsets.empty() || options.badSheetOffsets ? 0 : offsets[i]);
            u8(d, 0);
            // Type byte 2 marks a chart sheet and 0 a worksheet.
            u8(d, sheets[i].chart ? 2 : 0);
            if (options.biff5) {
                const QByteArray bytes = toCp932(sheets[i].name);
                u8(d, quint8(bytes.size()));
                d.append(bytes);
            } else {
                // The name length is a single byte followed by flag 1 and the UTF-16 name.
                u8(d, quint8(sheets[i].name.size()));
                u8(d, 1);
                utf16(d, sheets[i].name);
            }
            record(g, 0x0085, d);
        }
        if (!sst.empty())
            g.append(sst.records());
        record(g, 0x000A, {});
        return g;
    };
    // Worked example: globals of 300 bytes and sheet bodies of 50 and 80 bytes give offsets 300
    // and 350.
    const qsizetype globalsSize = globals({}).size();
    std::vector<quint32> offsets;
    quint32 at = quint32(globalsSize);
    for (const auto &b : bodies) {
        offsets.push_back(at);
        at += quint32(b.size());
    }
    QByteArray stream = globals(offsets);
    for (const auto &b : bodies)
        stream.append(b);
    return stream;
}
} // namespace

bool writeXls(const QString &path, const std::vector<XlsSheet> &sheets, const XlsOptions &options)
{
    QByteArray stream = workbookStream(sheets, options);
    // Streams shorter than the 0x1000 mini stream cut-off in the header are padded up to it, so
    // the stream lives in regular sectors and no mini FAT is needed.
    const quint32 streamSize = quint32(std::max<qsizetype>(stream.size(), 4096));
    stream.resize(streamSize, '\0');
    // Whole 512-byte sectors: a 5000-byte stream is padded to 4096 minimum, stays 5000, takes 10
    // sectors and is padded to 5120.
    const quint32 streamSectors = (streamSize + 511) / 512;
    stream.resize(qsizetype(streamSectors) * 512, '\0');
    // The one FAT sector holds 128 entries, covering the FAT sector, the directory sector and
    // every stream sector.
    if (2 + streamSectors > 128)
        return false; // one FAT sector is enough for the tests' files

    QByteArray file;
    // Header.
    file.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    file.append(QByteArray(16, '\0'));
    // Minor and major version, byte order mark, then sector shift 9 (512-byte sectors) and mini
    // sector shift 6.
    u16(file, 0x003E);
    u16(file, 0x0003);
    u16(file, 0xFFFE);
    u16(file, 9);
    u16(file, 6);
    file.append(QByteArray(6, '\0'));
    u32(file, 0);          // directory sectors (v3)
    u32(file, 1);          // FAT sectors
    u32(file, 1);          // first directory sector
    u32(file, 0);          // transaction
    u32(file, 0x1000);     // mini stream cut-off
    u32(file, 0xFFFFFFFE); // no mini FAT
    u32(file, 0);
    u32(file, 0xFFFFFFFE); // no DIFAT sectors
    u32(file, 0);
    u32(file, 0); // the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        u32(file, 0xFFFFFFFF);
    // Sector 0: FAT.
    QByteArray fat;
    // Entry 0 marks the FAT's own sector and entry 1 ends the directory's one-sector chain.
    u32(fat, 0xFFFFFFFD);
    u32(fat, 0xFFFFFFFE);
    // Stream sector i is file sector 2 + i and points to 2 + i + 1; the last one ends the chain,
    // so 3 stream sectors give 3, 4 and end for entries 2 to 4.
    for (quint32 i = 0; i < streamSectors; ++i)
        u32(fat, i + 1 < streamSectors ? 2 + i + 1 : 0xFFFFFFFE);
    // Unused entries are filled up to 512 bytes as free sectors.
    while (fat.size() < 512)
        u32(fat, 0xFFFFFFFF);
    file.append(fat);
    // Sector 1: directory.
    const auto entry = [](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        // Each entry is 128 bytes: the name with its terminator padded to 64 bytes, the name
        // length in bytes with the terminator, type, colour, no siblings, child, zeroed ids and
        // times, start sector and size.
        QByteArray e;
        utf16(e, name);
        if (!name.isEmpty())
            u16(e, 0);
        e.resize(64, '\0');
        // An empty name gives a name length of 0, as the two filler entries need.
        u16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
        u8(e, type);
        u8(e, 1);
        u32(e, 0xFFFFFFFF);
        u32(e, 0xFFFFFFFF);
        u32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0'));
        u32(e, start);
        u32(e, size);
        u32(e, 0);
        return e;
    };
    QByteArray dir;
    // The root entry's child 1 is the stream entry; its start sector marks that there is no mini
    // stream.
    dir.append(entry(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0));
    dir.append(entry(options.streamName, 2, 0xFFFFFFFF, 2, streamSize));
    // Two empty entries fill the directory sector, since four 128-byte entries make 512 bytes.
    dir.append(entry({}, 0, 0xFFFFFFFF, 0, 0));
    dir.append(entry({}, 0, 0xFFFFFFFF, 0, 0));
    file.append(dir);
    file.append(stream);

    QFile out(path);
    // Success needs the file to open and every byte to be written.
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

} // namespace orvalis::test
