/*
 * Tells whether a saved workbook package was written to its end, by reading it back as a ZIP
 * archive. It finds the end record in the file's last bytes (and the larger 64-bit record when one
 * is pointed to), reads the whole central directory, and for every entry whose name starts with
 * "xl/worksheets/sheet" follows it to its local header and data. deflatedEndsWith then inflates or
 * copies that data, keeping only its last bytes, to see that the sheet's text ends with
 * "</worksheet>". Any break in this chain returns the one message kCut; a file that cannot be
 * opened returns its error text instead.
 */
#include "print/XlsxCheck.h"

#include <QFile>

#include <zlib.h>

#include <cstring>
#include <vector>

namespace orvalis
{
namespace
{

// Reads an unsigned little-endian number of `bytes` bytes (at most 8) from p, last byte first: the
// bytes 34 12 give 0x1234. The caller must make sure that many bytes are readable.
quint64 le(const uchar *p, int bytes)
{
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// The one message for every structural failure below, so the caller cannot tell which check
// failed.
const QString kCut = QStringLiteral("エクセルファイルが途中で切れています。");

// Inflates a raw deflate stream of `size` bytes at `offset` and reports
// whether its text ends with the tag (blanks after it allowed).
bool deflatedEndsWith(QFile &file, qint64 offset, quint64 size, int method, const QByteArray &tag)
{
    if (!file.seek(offset))
        return false;
    QByteArray tail;
    // Keeps only the last 256 bytes seen, so memory stays bounded whatever the sheet's size; the
    // end-tag check needs no more than that.
    const auto keepTail = [&tail](const char *data, size_t n) {
        tail.append(data, qsizetype(n));
        if (tail.size() > 256)
            tail.remove(0, tail.size() - 256);
    };
    std::vector<char> in(1 << 16), out(1 << 16);
    if (method == 0) { // stored
        while (size > 0) {
            const qint64 n = file.read(in.data(), qint64(std::min<quint64>(size, in.size())));
            // A short or failed read before size bytes are consumed means the file ends early.
            if (n <= 0)
                return false;
            keepTail(in.data(), size_t(n));
            size -= quint64(n);
        }
        return tail.trimmed().endsWith(tag);
    }
    // Methods other than stored (0) and deflate (8) cannot be checked and count as cut.
    if (method != 8)
        return false;
    z_stream z{};
    // Negative window bits select a raw deflate stream without a zlib header, which is how a ZIP
    // entry stores its data.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    int status = Z_OK;
    while (size > 0 && status != Z_STREAM_END) {
        const qint64 n = file.read(in.data(), qint64(std::min<quint64>(size, in.size())));
        // A failed read leaves status short of Z_STREAM_END, so the function returns false below.
        if (n <= 0)
            break;
        size -= quint64(n);
        z.next_in = reinterpret_cast<Bytef *>(in.data());
        z.avail_in = uInt(n);
        // Drains the output while each call fills the whole buffer; Z_BUF_ERROR only means no
        // progress was possible with this input, so it is not a failure.
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                inflateEnd(&z);
                return false;
            }
            keepTail(out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0 && status != Z_STREAM_END);
    }
    inflateEnd(&z);
    // A stream cut short never reaches Z_STREAM_END, so a truncated entry fails even if its
    // partial text happens to end with the tag.
    return status == Z_STREAM_END && tail.trimmed().endsWith(tag);
}

} // namespace

QString checkWorkbookComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const qint64 fileSize = file.size();
    // The end record is 22 bytes and may be followed by a comment of up to 65535 bytes, so its
    // start lies within the last 65536 + 22 bytes.
    const qint64 tailSize = std::min<qint64>(fileSize, 65536 + 22);
    // A file shorter than one end record cannot be a package.
    if (tailSize < 22 || !file.seek(fileSize - tailSize))
        return kCut;
    const QByteArray tail = file.read(tailSize);
    const auto *t = reinterpret_cast<const uchar *>(tail.constData());
    qsizetype eocd = -1;
    // Scans backwards from the last position where a whole 22-byte record fits, so the record
    // nearest the end wins.
    for (qsizetype i = tail.size() - 22; i >= 0; --i) {
        if (le(t + i, 4) == 0x06054b50) {
            eocd = i;
            break;
        }
    }
    if (eocd < 0)
        return kCut;
    // Entry count, directory size and directory offset sit at offsets 10, 12 and 16 of the end
    // record.
    quint64 entries = le(t + eocd + 10, 2);
    quint64 dirSize = le(t + eocd + 12, 4);
    quint64 dirOffset = le(t + eocd + 16, 4);
    // The 20-byte locator just before the end record holds, at its offset 8, where the 64-bit end
    // record is; that record's fields at 32, 40 and 48 replace the narrower ones.
    if (eocd >= 20 && le(t + eocd - 20, 4) == 0x07064b50) { // a large package's own directory record
        const quint64 at = le(t + eocd - 20 + 8, 8);
        if (!file.seek(qint64(at)))
            return kCut;
        const QByteArray rec = file.read(56);
        const auto *r = reinterpret_cast<const uchar *>(rec.constData());
        if (rec.size() < 56 || le(r, 4) != 0x06064b50)
            return kCut;
        entries = le(r + 32, 8);
        dirSize = le(r + 40, 8);
        dirOffset = le(r + 48, 8);
    }
    // The directory must lie wholly inside the file; a cut file fails here when its directory was
    // never written.
    if (dirOffset + dirSize > quint64(fileSize) || !file.seek(qint64(dirOffset)))
        return kCut;
    const QByteArray dir = file.read(qint64(dirSize));
    const auto *d = reinterpret_cast<const uchar *>(dir.constData());
    qsizetype pos = 0;
    int sheets = 0;
    // Each directory entry is a 46-byte fixed part followed by its name, extra field and comment.
    for (quint64 e = 0; e < entries; ++e) {
        if (pos + 46 > dir.size() || le(d + pos, 4) != 0x02014b50)
            return kCut;
        const int method = int(le(d + pos + 10, 2));
        quint64 compressed = le(d + pos + 20, 4);
        const int nameLen = int(le(d + pos + 28, 2));
        const int extraLen = int(le(d + pos + 30, 2));
        const int commentLen = int(le(d + pos + 32, 2));
        quint64 local = le(d + pos + 42, 4);
        if (pos + 46 + nameLen + extraLen > dir.size())
            return kCut;
        const QByteArray name(dir.constData() + pos + 46, nameLen);
        // Sizes and offsets too large for their fields are in the extra field.
        for (qsizetype x = pos + 46 + nameLen; x + 4 <= pos + 46 + nameLen + extraLen;) {
            const quint64 id = le(d + x, 2), len = le(d + x + 2, 2);
            // Block 1 is the 64-bit sizes block; it holds only the fields whose 32-bit value is
            // 0xFFFFFFFF, in the order unpacked size, packed size, local offset.
            if (id == 1) {
                qsizetype f = x + 4;
                if (le(d + pos + 24, 4) == 0xFFFFFFFFu)
                    f += 8; // the size unpacked comes first
                if (compressed == 0xFFFFFFFFu) {
                    compressed = le(d + f, 8);
                    f += 8;
                }
                if (local == 0xFFFFFFFFu)
                    local = le(d + f, 8);
            }
            x += 4 + qsizetype(len);
        }
        // Advances past this entry before non-sheet entries are skipped, so every entry still
        // moves the position.
        pos += 46 + nameLen + extraLen + commentLen;
        // Only worksheet parts are checked for their end; other parts only need a valid directory
        // entry.
        if (!name.startsWith("xl/worksheets/sheet"))
            continue;
        ++sheets;
        if (!file.seek(qint64(local)))
            return kCut;
        const QByteArray head = file.read(30);
        const auto *h = reinterpret_cast<const uchar *>(head.constData());
        if (head.size() < 30 || le(h, 4) != 0x04034b50)
            return kCut;
        // The data follows the 30-byte local header plus the local name and extra lengths at
        // offsets 26 and 28, which may differ from the directory's.
        const qint64 data = qint64(local) + 30 + qint64(le(h + 26, 2)) + qint64(le(h + 28, 2));
        if (!deflatedEndsWith(file, data, compressed, method, QByteArrayLiteral("</worksheet>")))
            return kCut;
    }
    // A package without any worksheet part counts as cut; with three sheet parts each ending in
    // the tag the result is an empty string.
    return sheets > 0 ? QString() : kCut;
}

} // namespace orvalis
