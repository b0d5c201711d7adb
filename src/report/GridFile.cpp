// The report data file (".orvd"): the whole grid in one binary file.
//
// Layout (little-endian): "ORVD", u16 version, u16 0, then the body, then a
// 64-bit checksum of everything before it. The body holds the shape, the
// text table (every distinct text once, UTF-16), per column its properties
// and then its cells as text ids (numbers, check states and picture indexes
// only for columns that use them), per row its flags, level, colours,
// heights and data, and the pictures as PNG. Every length is checked against
// the bytes that remain before anything is allocated, so a damaged file is
// rejected without reading past its end or reserving unbounded memory.
#include "report/GridTable.h"

#include "query/MdlFormat.h"
#include "report/GridFileFormat.h"
#include "report/GridFileStream.h"
#include "shell/SafeFileWriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QtEndian>

#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace orvalis
{

namespace
{

constexpr char kMagic[4] = {'O', 'R', 'V', 'D'};
constexpr quint16 kVersion = 1;
constexpr uint32_t kNoId = 0xFFFFFFFFu;

// A fast 64-bit checksum over 8-byte words; detects damage, not tampering.
class Checksum
{
public:
    // Bytes are buffered so that the words formed do not depend on how the input is split: a
    // partial word is completed first, then whole words are taken straight from data, then the
    // tail is kept. For example, 5 bytes then 11 bytes give the same two words as one call with 16
    // bytes. This matters because the writer sums its output in buffer-sized pieces while the
    // reader sums the whole file at once.
    void update(const char *data, size_t size)
    {
        while (size > 0 && m_partialSize > 0) {
            m_partial[m_partialSize++] = *data++;
            --size;
            if (m_partialSize == 8) {
                word(m_partial);
                m_partialSize = 0;
            }
        }
        while (size >= 8) {
            word(data);
            data += 8;
            size -= 8;
        }
        while (size > 0) {
            m_partial[m_partialSize++] = *data++;
            --size;
        }
    }
    // Const, so the running state is left as it is. Leftover bytes are folded in one at a time,
    // and the total length is mixed in so that extra trailing zero bytes change the result. For
    // example, 10 bytes give one word, 2 leftover bytes and a length of 8 + 2 = 10.
    quint64 finish() const
    {
        quint64 h = m_hash;
        for (int i = 0; i < m_partialSize; ++i)
            h = (h ^ static_cast<unsigned char>(m_partial[i])) * 0x100000001b3ULL;
        h ^= m_length + m_partialSize;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return h;
    }

private:
    // memcpy is used because p may sit at any alignment within a buffer.
    void word(const char *p)
    {
        quint64 w;
        std::memcpy(&w, p, 8);
        m_hash = ((m_hash ^ w) * 0x9E3779B97F4A7C15ULL);
        m_hash ^= m_hash >> 29;
        m_length += 8;
    }
    quint64 m_hash = 0xcbf29ce484222325ULL;
    // Counts only the bytes consumed as whole words; the leftover bytes are added in finish().
    quint64 m_length = 0;
    char m_partial[8] = {};
    // Between calls this is 0 to 7, since a full word is consumed as soon as the eighth byte
    // arrives.
    int m_partialSize = 0;
};

// Every message in this file is translated under the "GridFile" context.
QString tr(const char *text)
{
    return QCoreApplication::translate("GridFile", text);
}

} // namespace

// Writes a file from rows given in parts: each array of the file (a
// column's text ids, its numbers, the row flags, the text table, ...) is
// gathered in its own part, small parts in memory and the rest in an
// unnamed scratch file beside the target, and the file is put together from
// them once the last rows are in. The whole grid is one part, so a file
// written in parts equals the file of the same rows in one grid.
class GridFileWriter
{
public:
    // wholeGrid: the rows come in one part, the grid that holds them all is
    // in memory anyway: every distinct text is remembered (in parts, only
    // the first kMaxKnownTexts), and the pictures no cell shows are written
    // too (rows in parts bring only the ones they show).
    GridFileWriter(const QString &path, bool wholeGrid) : m_path(path), m_wholeGrid(wholeGrid)
    {
        m_known.reserve(1024);
        // m_parts is still empty here, so these bytes go to m_firstTexts, which writeBody copies
        // ahead of the kTexts part; the empty text therefore always has file id 0.
        idForText(QStringView()); // id 0: the empty text
    }
    // The scratch descriptor is owned here and closed only in the destructor, which is why copying
    // is deleted below: a copy would close it twice.
    ~GridFileWriter()
    {
        if (m_scratch >= 0)
            ::close(m_scratch);
    }
    GridFileWriter(const GridFileWriter &) = delete;
    GridFileWriter &operator=(const GridFileWriter &) = delete;

    // Rows from first to the grid's end.
    bool append(const GridTable &g, int first)
    {
        // Once an error is recorded, later parts add nothing and report failure; finish() then
        // reports the message.
        if (!m_error.isEmpty())
            return false;
        // The first call fixes the column count and creates kColumnParts row-wide parts plus four
        // per column (text ids, values, checks, pictures). For example, 3 columns give 8 + 12 = 20
        // parts.
        if (m_cols < 0) {
            m_cols = static_cast<int>(g.m_cols.size());
            m_parts.resize(kColumnParts + 4 * size_t(m_cols));
        } else if (m_cols != static_cast<int>(g.m_cols.size())) {
            m_error = tr("The columns changed while the file was written.");
            return false;
        }
        const int last = g.m_rows;
        // An empty part is accepted. The column count has already been checked, but nothing else
        // is written.
        if (first >= last)
            return true;
        const auto n = static_cast<qint64>(last - first);
        // Pool ids are the grid's of this part: each maps to a file id once.
        m_map.assign(g.m_pool.count(), kNoId);
        // Indexed by picture index, where 0 means no picture. A zero entry means the picture has
        // not yet been written for this part.
        std::vector<uint32_t> pictures(g.m_pictures.size() + 1, 0);
        // Only the very first part of a whole-grid write adds the pictures no cell shows, so they
        // get the lowest picture ids.
        if (m_rows == 0 && m_wholeGrid)
            keepUnshownPictures(g, pictures);
        Part &data = m_parts[kRowData];
        // This pass runs before the row loop. use() must write out any defaults counted in earlier
        // parts before this part's first real picture id, so that entries stay in row order.
        for (size_t c = 0; c < g.m_cols.size(); ++c) {
            const GridTable::Column &col = g.m_cols[c];
            if (col.picture.empty())
                fill(part(c, 3), kZero, 4, n);
            else
                use(part(c, 3), kZero, 4);
        }
        // The default row-data entry is the single zero byte, which rowData writes as tag 0,
        // meaning no value.
        if (g.m_rowData.empty())
            fill(data, kZero, 1, n);
        else
            use(data, kZero, 1);
        // Texts and pictures get their file ids row by row, so that the ids
        // do not depend on where the parts end.
        for (int r = first; r < last; ++r) {
            for (size_t c = 0; c < g.m_cols.size(); ++c) {
                const GridTable::Column &col = g.m_cols[c];
                const uint32_t id = col.text[size_t(r)];
                // Lazy cells have no pool id, so their text is built by cellText and looked up by
                // content.
                le(part(c, 0), id == GridTable::kLazyText ? idForText(g.cellText(col, r)) : idForPool(g, id));
                if (!col.picture.empty())
                    le(part(c, 3), pictureId(g, pictures, col.picture[size_t(r)]));
            }
            if (!g.m_rowData.empty())
                rowData(data, g.m_rowData[size_t(r)]);
        }
        // Values and checks live in parts of their own, so writing them after the row loop still
        // keeps each array in row order.
        for (size_t c = 0; c < g.m_cols.size(); ++c) {
            const GridTable::Column &col = g.m_cols[c];
            Part &values = part(c, 1), &checks = part(c, 2);
            if (col.value.empty()) {
                fill(values, kNoValueBytes, 8, n);
            } else {
                use(values, kNoValueBytes, 8);
                for (int r = first; r < last; ++r)
                    f64(values, col.value[size_t(r)]);
            }
            if (col.check.empty()) {
                fill(checks, kZero, 1, n);
            } else {
                use(checks, kZero, 1);
                put(checks, col.check.data() + first, size_t(n));
            }
        }
        // Flags and levels are always written as one byte per row, with no default tracking,
        // because the reader always expects both arrays.
        put(m_parts[kFlags], g.m_rowFlags.data() + first, size_t(n));
        put(m_parts[kLevels], g.m_rowLevel.data() + first, size_t(n));
        rowArray(m_parts[kBack], g.m_rowBack, first, last, GridTable::kDefaultColor);
        rowArray(m_parts[kFore], g.m_rowFore, first, last, GridTable::kDefaultColor);
        // When a part has no such row vector, the entries default to kDefaultColor for the colours
        // and -1 for heights.
        rowArray(m_parts[kHeights], g.m_rowHeight, first, last, int32_t(-1));
        // The running total over all parts, written as the file's row count.
        m_rows += n;
        return m_error.isEmpty();
    }

    // The file from the parts and the grid's own settings; the target is
    // replaced only when it is complete.
    bool finish(const GridTable &g, QString *error)
    {
        // Each column's key, format and combo text ids. They are resolved only now, so their texts
        // get ids after all the row texts.
        std::vector<std::array<uint32_t, 3>> colTexts;
        if (m_error.isEmpty() && m_cols != static_cast<int>(g.m_cols.size()))
            m_error = tr("The columns changed while the file was written.");
        if (m_error.isEmpty()) {
            // g may be a different object from the last appended grid, so the pool mapping is
            // rebuilt for it.
            m_map.assign(g.m_pool.count(), kNoId);
            for (const GridTable::Column &col : g.m_cols)
                colTexts.push_back(
                    {idForPool(g, col.key), idForPool(g, col.format), idForPool(g, col.combo)});
        }
        // The row count is stored as a u32, and the reader refuses anything above 0x7FFFFFFF.
        if (!m_error.isEmpty() || m_rows > 0x7FFFFFFF) {
            if (error)
                *error =
                    m_error.isEmpty() ? tr("The grid has too many rows for a report data file.") : m_error;
            return false;
        }
        SafeFileWriter file(m_path);
        if (file.open()) {
            // The output helpers write through m_file. It points at this local writer only while
            // the body is written.
            m_file = &file;
            m_buffer.reserve(kBufferSize + 64);
            raw(kMagic, 4);
            out<quint16>(kVersion);
            out<quint16>(0);
            writeBody(g, colTexts);
            // The buffer is flushed before the checksum is taken, so the sum covers every byte
            // written. The 8-byte tail itself is written directly and is not part of the sum.
            flush();
            char tail[8];
            qToLittleEndian(m_sum.finish(), tail);
            if (m_error.isEmpty() && !file.write(tail, 8))
                m_error = file.error();
            // An error from the body or the tail is handed to the file writer before commit(). On
            // any failure the message comes from file.error().
            if (!m_error.isEmpty())
                file.setFailed(m_error);
            m_file = nullptr;
            if (file.commit())
                return true;
        }
        if (error)
            *error = file.error();
        return false;
    }

private:
    // The output buffer is flushed to the file once it reaches this size. It is also the chunk
    // size used when reading scratch spans back.
    static constexpr qsizetype kBufferSize = 1 << 20;
    // A part's bytes stay in memory up to this size, then go to the scratch file.
    static constexpr qsizetype kPartBytes = 32 * 1024;
    // Texts remembered for reuse; beyond, a text new to a part is written again.
    static constexpr qsizetype kMaxKnownTexts = 1 << 16;
    // In parts mode, texts longer than this are never remembered, so each new occurrence is
    // written again under a new id.
    static constexpr qsizetype kMaxKnownLength = 256;
    // The default entry for picture ids (4 bytes), check states (1 byte) and the row-data tag (1
    // byte).
    static constexpr char kZero[8] = {};
    static constexpr char kNoValueBytes[8] = {0, 0, 0, 0, 0, 0, char(0xF8), char(0x7F)}; // quiet NaN

    // Indexes of the row-wide parts. kColumnParts is both their count and the index where the
    // per-column parts begin.
    enum : size_t { kTexts, kFlags, kLevels, kBack, kFore, kHeights, kRowData, kPictures, kColumnParts };

    // A part's bytes in order are its spans in the scratch file, then pending. While a part has
    // seen only defaults, they are merely counted in missing; the first real entry writes them
    // out. For example, if two 100-row parts have no colours and the third has, 200 default
    // colours are written before the third part's values.
    struct Part {
        std::vector<std::pair<qint64, qint64>> spans; // in the scratch file
        QByteArray pending;
        qint64 missing = 0; // leading default entries not written yet
        bool used = false;  // an entry other than the default was given
    };
    // which: 0 is the text ids, 1 the values, 2 the check states, 3 the picture ids.
    Part &part(size_t col, size_t which) { return m_parts[kColumnParts + 4 * col + which]; }

    void put(Part &p, const void *data, size_t size)
    {
        p.pending.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
        if (p.pending.size() >= kPartBytes)
            spill(p);
    }
    // Values are always stored little-endian, whatever the host's byte order.
    template <typename T> void le(Part &p, T v)
    {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        put(p, b, sizeof(T));
    }
    void f64(Part &p, double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        le(p, bits);
    }
    // Entries of the default value: counted while the part has no other.
    void fill(Part &p, const char *value, size_t width, qint64 count)
    {
        if (!p.used) {
            p.missing += count;
            return;
        }
        for (qint64 i = 0; i < count; ++i)
            put(p, value, width);
    }
    // Repeat calls do nothing. It must be called before the part's first real entry so that the
    // counted defaults come first.
    void use(Part &p, const char *value, size_t width)
    {
        if (p.used)
            return;
        p.used = true;
        fill(p, value, width, std::exchange(p.missing, 0));
    }
    // An empty vector means this grid part has no per-row values of this kind, so every row takes
    // the default none.
    template <typename T> void rowArray(Part &p, const std::vector<T> &v, int first, int last, T none)
    {
        char noneBytes[sizeof(T)];
        qToLittleEndian(none, noneBytes);
        if (v.empty()) {
            fill(p, noneBytes, sizeof(T), last - first);
            return;
        }
        use(p, noneBytes, sizeof(T));
        for (int r = first; r < last; ++r)
            le(p, v[size_t(r)]);
    }
    // One tag byte, then the payload: 0 no value, 1 a 64-bit integer, 2 a double, 3 a text id. Any
    // other variant type is stored as its toString() text and reads back as text.
    void rowData(Part &p, const QVariant &v)
    {
        if (!v.isValid() || v.isNull()) {
            le(p, uint8_t(0));
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                   v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Short) {
            le(p, uint8_t(1));
            le(p, qint64(v.toLongLong()));
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            le(p, uint8_t(2));
            f64(p, v.toDouble());
        } else {
            le(p, uint8_t(3));
            le(p, idForText(v.toString()));
        }
    }

    // Appends pending to the end of the scratch file and records the span. The scratch file is
    // opened in the target's folder only when a part first grows past kPartBytes, so small grids
    // never create one.
    void spill(Part &p)
    {
        if (p.pending.isEmpty() || !m_error.isEmpty())
            return;
        if (m_scratch < 0) {
            m_scratch = openScratchFile(QFileInfo(m_path).absolutePath(), &m_error);
            if (m_scratch < 0)
                return;
        }
        const char *data = p.pending.constData();
        qint64 left = p.pending.size(), at = m_scratchEnd;
        while (left > 0) {
            // pwrite writes at an explicit offset and may write less than asked, so the loop
            // continues until everything is written. EINTR is retried, and a write of zero bytes
            // is reported as out of space.
            const ssize_t done = ::pwrite(m_scratch, data, size_t(left), at);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                m_error = fileErrorReason(done < 0 ? errno : ENOSPC);
                return;
            }
            data += done;
            at += done;
            left -= done;
        }
        p.spans.emplace_back(m_scratchEnd, p.pending.size());
        m_scratchEnd = at;
        p.pending.clear();
    }

    // Memoises the file id of each pool id for the current part. m_map must already be sized to
    // the pool's count, as append() and finish() do.
    uint32_t idForPool(const GridTable &g, uint32_t poolId)
    {
        uint32_t &m = m_map[poolId];
        if (m == kNoId)
            m = idForText(g.m_pool.view(poolId));
        return m;
    }
    // Ids are given in the order texts first appear, and each new text's length and UTF-16 units
    // are appended to the text table in the same order. The text at table position i therefore has
    // id i, e.g. the empty text first, then "A" as id 1.
    uint32_t idForText(QStringView text)
    {
        // fromRawData wraps the view for the lookup without copying; only a text that is kept is
        // copied, by toString().
        const QString key = QString::fromRawData(text.data(), text.size());
        const auto it = m_known.constFind(key);
        if (it != m_known.constEnd())
            return *it;
        const auto id = m_textCount++;
        if (m_wholeGrid || (m_known.size() < kMaxKnownTexts && text.size() <= kMaxKnownLength))
            m_known.insert(text.toString(), id);
        // Before the first append() the parts do not exist yet, so texts go to m_firstTexts.
        Part &texts = m_parts.empty() ? m_firstTexts : m_parts[kTexts];
        le(texts, static_cast<quint32>(text.size()));
        for (const QChar ch : text)
            le(texts, static_cast<quint16>(ch.unicode()));
        return id;
    }
    // A picture goes to the file when a row first shows it; ids holds the
    // file ids of the grid's pictures (index + 1) given so far.
    uint32_t pictureId(const GridTable &g, std::vector<uint32_t> &ids, uint32_t index)
    {
        if (index == 0 || index > g.m_pictures.size())
            return 0;
        uint32_t &id = ids[index];
        if (id == 0) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!g.m_pictures[index - 1].isNull())
                g.m_pictures[index - 1].save(&buffer, "PNG");
            le(m_parts[kPictures], static_cast<quint32>(png.size()));
            put(m_parts[kPictures], png.constData(), size_t(png.size()));
            id = ++m_pictureCount;
        }
        return id;
    }
    // The grid's pictures that no cell shows (a replaced picture stays in
    // the grid), ahead of the others.
    void keepUnshownPictures(const GridTable &g, std::vector<uint32_t> &ids)
    {
        std::vector<bool> shown(ids.size(), false);
        for (const GridTable::Column &col : g.m_cols)
            for (const uint32_t p : col.picture)
                if (p < shown.size())
                    shown[p] = true;
        for (uint32_t index = 1; index < ids.size(); ++index)
            if (!shown[index])
                pictureId(g, ids, index);
    }

    // --- the file itself -------------------------------------------------
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        m_sum.update(m_buffer.constData(), static_cast<size_t>(m_buffer.size()));
        if (m_error.isEmpty() && !m_file->write(m_buffer))
            m_error = m_file->error();
        m_buffer.clear();
    }
    void raw(const void *p, size_t n)
    {
        m_buffer.append(static_cast<const char *>(p), static_cast<qsizetype>(n));
        if (m_buffer.size() >= kBufferSize)
            flush();
    }
    template <typename T> void out(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        raw(b, sizeof(T));
    }
    // A part as it was given: its spans in the scratch file, then what is
    // still in memory.
    void copy(const Part &p)
    {
        QByteArray chunk(kBufferSize, Qt::Uninitialized);
        for (auto [at, size] : p.spans) {
            while (size > 0 && m_error.isEmpty()) {
                const ssize_t got =
                    ::pread(m_scratch, chunk.data(), size_t(std::min<qint64>(size, kBufferSize)), at);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    m_error = fileErrorReason(got < 0 ? errno : EIO);
                    return;
                }
                raw(chunk.constData(), size_t(got));
                at += got;
                size -= got;
            }
        }
        raw(p.pending.constData(), size_t(p.pending.size()));
    }

    // The field order here must match readBody exactly. The text count precedes the table, and
    // m_firstTexts goes first because it holds id 0.
    void writeBody(const GridTable &g, const std::vector<std::array<uint32_t, 3>> &colTexts)
    {
        out(static_cast<quint32>(m_rows));
        out(static_cast<quint32>(g.m_cols.size()));
        out(qint32(g.m_frozenCols));
        out(qint32(g.m_defaultRowHeight));
        out(qint32(g.m_rowHeightMin));
        out(qint32(g.m_outlineLevel));
        out(static_cast<quint32>(g.m_totalGroupCols.size()));
        for (int gc : g.m_totalGroupCols)
            out(qint32(gc));

        out(static_cast<quint32>(m_textCount));
        copy(m_firstTexts);
        copy(m_parts[kTexts]);

        for (size_t c = 0; c < g.m_cols.size(); ++c) {
            const GridTable::Column &col = g.m_cols[c];
            const Part &values = part(c, 1), &checks = part(c, 2), &pics = part(c, 3);
            // Every column record is 32 bytes: 3×4 text ids, 8 for data, 4 for width and eight
            // single bytes. The reader's bound of cols ≤ left()/32 depends on this size.
            out(colTexts[c][0]);
            out(colTexts[c][1]);
            out(colTexts[c][2]);
            out(qint64(col.data));
            out(qint32(col.width));
            out(static_cast<uint8_t>(col.align));
            out(static_cast<uint8_t>(col.kind));
            out(uint8_t(col.hidden));
            out(uint8_t(col.merge));
            out(uint8_t(values.used));
            out(uint8_t(checks.used));
            out(uint8_t(pics.used));
            // A pad byte, read back and ignored.
            out(uint8_t(0));
            // Text ids are written for every column. Values, check states and pictures are written
            // only when the column used them, as told by the flags above.
            copy(part(c, 0));
            for (const Part *p : {&values, &checks, &pics})
                if (p->used)
                    copy(*p);
        }

        copy(m_parts[kFlags]);
        copy(m_parts[kLevels]);
        // Back and fore colours share one flag, so once either is used, the reader expects both
        // arrays.
        const bool colors = m_parts[kBack].used || m_parts[kFore].used;
        out(uint8_t(colors));
        if (colors) {
            writeDefaults(m_parts[kBack], sizeof(QRgb));
            writeDefaults(m_parts[kFore], sizeof(QRgb));
        }
        out(uint8_t(m_parts[kHeights].used));
        if (m_parts[kHeights].used)
            copy(m_parts[kHeights]);
        out(uint8_t(m_parts[kRowData].used));
        if (m_parts[kRowData].used)
            copy(m_parts[kRowData]);

        out(static_cast<quint32>(m_pictureCount));
        copy(m_parts[kPictures]);
    }
    // A colour part, also when only the other one was used (all defaults).
    void writeDefaults(const Part &p, size_t width)
    {
        if (p.used) {
            copy(p);
            return;
        }
        const char none[8] = {};
        for (qint64 i = 0; i < p.missing; ++i)
            raw(none, width);
    }

    QString m_path;
    bool m_wholeGrid;
    QString m_error;
    // -1 until the first append() fixes the column count.
    int m_cols = -1;
    qint64 m_rows = 0;
    std::vector<Part> m_parts;
    Part m_firstTexts; // the texts given before the first rows
    // Pool id to file text id for the current grid, with kNoId for ids not yet mapped.
    std::vector<uint32_t> m_map;
    QHash<QString, uint32_t> m_known;
    // The next text id to give, which is also the number of texts in the table.
    uint32_t m_textCount = 0;
    uint32_t m_pictureCount = 0;
    // The scratch file's descriptor, or -1 while none is open.
    int m_scratch = -1;
    // The offset where the next spilled span will start.
    qint64 m_scratchEnd = 0;
    SafeFileWriter *m_file = nullptr;
    QByteArray m_buffer;
    Checksum m_sum;
};

class GridFileReader
{
public:
    // Reads straight from caller memory, which must stay valid until read() returns.
    GridFileReader(const uchar *data, size_t size) : m_p(data), m_end(data + size) {}

    // At least 16 bytes are needed: 4 magic, 2 version, 2 reserved and the 8-byte checksum. The
    // checksum over everything before its last 8 bytes is verified before any parsing. m_end is
    // then moved back, so the body can never read the checksum.
    bool read(GridTable &g, QString *error)
    {
        if (m_end - m_p < 16 || std::memcmp(m_p, kMagic, 4) != 0)
            return fail(error, tr("This is not a report data file."));
        Checksum sum;
        sum.update(reinterpret_cast<const char *>(m_p), static_cast<size_t>(m_end - m_p - 8));
        if (sum.finish() != qFromLittleEndian<quint64>(m_end - 8))
            return fail(error, tr("The report data file is damaged."));
        m_end -= 8;
        m_p += 4;
        quint16 version = 0, reserved = 0;
        if (!u16(version) || !u16(reserved))
            return fail(error, tr("The report data file is damaged."));
        if (version != kVersion)
            return fail(error, tr("The report data file was written by a newer version."));
        if (!readBody(g))
            return fail(error, m_problem.isEmpty() ? tr("The report data file is damaged.") : m_problem);
        return true;
    }

private:
    static bool fail(QString *error, const QString &text)
    {
        if (error)
            *error = text;
        return false;
    }
    size_t left() const { return static_cast<size_t>(m_end - m_p); }
    bool has(size_t n) const { return left() >= n; }
    // Each read checks the bounds first. On failure it returns false and leaves m_p where it was.
    template <typename T> bool le(T &v)
    {
        if (!has(sizeof(T)))
            return false;
        v = qFromLittleEndian<T>(m_p);
        m_p += sizeof(T);
        return true;
    }
    bool u8(uint8_t &v) { return le(v); }
    bool u16(quint16 &v) { return le(v); }
    bool u32(quint32 &v) { return le(v); }
    bool i32(qint32 &v) { return le(v); }
    bool i64(qint64 &v) { return le(v); }
    bool f64(double &v)
    {
        quint64 bits;
        if (!le(bits))
            return false;
        std::memcpy(&v, &bits, 8);
        return true;
    }
    // Only 0 or 1 is accepted as a flag.
    bool flag(bool &v)
    {
        uint8_t b;
        if (!u8(b) || b > 1)
            return false;
        v = b != 0;
        return true;
    }

    // Fills g in place, so a failure leaves it partly filled. LoadGridData therefore reads into a
    // fresh table.
    bool readBody(GridTable &g)
    {
        quint32 rows, cols, levels;
        qint32 frozen, defHeight, minHeight, outline;
        if (!u32(rows) || !u32(cols) || !i32(frozen) || !i32(defHeight) || !i32(minHeight) || !i32(outline) ||
            !u32(levels))
            return false;
        // Every row costs at least two bytes and every column 32 bytes, so
        // counts beyond the file's size are damage.
        if (rows > 0x7FFFFFFF || rows > left() / 2 || cols > left() / 32 || levels > 251 || frozen < 0 ||
            defHeight < 0 || minHeight < 0)
            return false;
        // Each total group column must lie between -2 and cols-1, and the first must be -1.
        g.m_totalGroupCols.clear();
        for (quint32 i = 0; i < levels; ++i) {
            qint32 gc;
            if (!i32(gc) || gc < -2 || gc >= static_cast<qint32>(cols))
                return false;
            g.m_totalGroupCols.push_back(gc);
        }
        if (g.m_totalGroupCols.empty() || g.m_totalGroupCols[0] != -1)
            return false;

        quint32 textCount;
        // Every text costs at least its 4-byte length, so a count above left()/4 is damage. Zero
        // is refused because the writer always stores the empty text as id 0.
        if (!u32(textCount) || textCount == 0 || textCount > left() / 4)
            return false;
        std::vector<uint32_t> ids(textCount);
        g.m_pool.reserve(textCount);
        std::vector<char16_t> buffer;
        for (quint32 i = 0; i < textCount; ++i) {
            quint32 length;
            if (!u32(length) || length > GridStringPool::kMaxLength || !has(size_t(length) * 2))
                return false;
            buffer.resize(length);
            // On a little-endian host the file's UTF-16 units already match memory order, so one
            // memcpy suffices.
            if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
                if (length > 0)
                    std::memcpy(buffer.data(), m_p, size_t(length) * 2);
            } else {
                for (quint32 k = 0; k < length; ++k)
                    buffer[k] = qFromLittleEndian<quint16>(m_p + 2 * k);
            }
            m_p += size_t(length) * 2;
            ids[i] = g.m_pool.intern(QStringView(buffer.data(), static_cast<qsizetype>(length)));
        }
        // Maps a file text id to the pool id it was interned as, refusing ids beyond the table.
        auto text = [&](quint32 id, uint32_t &out) {
            if (id >= textCount)
                return false;
            out = ids[id];
            return true;
        };

        const size_t n = rows;
        // rows was checked to be at most 0x7FFFFFFF, so the int cast keeps the value.
        g.m_rows = static_cast<int>(rows);
        g.m_cols.clear();
        g.m_cols.resize(cols);
        std::vector<GridTable::Column *> pictureCols;
        for (GridTable::Column &c : g.m_cols) {
            quint32 key, format, combo;
            qint32 width;
            uint8_t align, kind, pad;
            bool hasValue, hasCheck, hasPicture;
            // Reads the fixed 32-byte record. Align and kind must be 0 to 2, width must not be
            // negative, and all three text ids must exist.
            if (!u32(key) || !u32(format) || !u32(combo) || !i64(c.data) || !i32(width) || !u8(align) ||
                !u8(kind) || !flag(c.hidden) || !flag(c.merge) || !flag(hasValue) || !flag(hasCheck) ||
                !flag(hasPicture) || !u8(pad) || align > 2 || kind > 2 || width < 0 || !text(key, c.key) ||
                !text(format, c.format) || !text(combo, c.combo))
                return false;
            // The format's length gets a message of its own in m_problem rather than being
            // reported as damage.
            if (g.m_pool.view(c.format).size() > kMaxFormatLength) {
                m_problem = tr("A column format of the report data file is longer than %1 characters.")
                                .arg(kMaxFormatLength);
                return false;
            }
            c.width = width;
            c.align = static_cast<GridTable::Align>(align);
            c.kind = static_cast<GridTable::ColKind>(kind);
            // The whole array is bounded by the remaining bytes before resize(), so memory is
            // limited by the file's size. For example, 1000 rows need 4000 bytes. The individual
            // reads below therefore cannot run out.
            if (!has(n * 4))
                return false;
            c.text.resize(n);
            for (size_t r = 0; r < n; ++r) {
                quint32 id = 0;
                u32(id);
                if (!text(id, c.text[r]))
                    return false;
            }
            if (hasValue) {
                if (!has(n * 8))
                    return false;
                c.value.resize(n);
                for (size_t r = 0; r < n; ++r)
                    f64(c.value[r]);
            }
            if (hasCheck) {
                if (!has(n))
                    return false;
                c.check.assign(m_p, m_p + n);
                m_p += n;
                // Every check state must lie within the GridTable states, up to Unchecked.
                for (uint8_t s : c.check)
                    if (s > GridTable::Unchecked)
                        return false;
            }
            if (hasPicture) {
                if (!has(n * 4))
                    return false;
                c.picture.resize(n);
                for (size_t r = 0; r < n; ++r)
                    u32(c.picture[r]);
                pictureCols.push_back(&c);
            }
        }

        // Flags and levels are one byte per row each. Flags must be at most 15, and a level at
        // most the number of total group columns.
        if (!has(n * 2))
            return false;
        g.m_rowFlags.assign(m_p, m_p + n);
        m_p += n;
        g.m_rowLevel.assign(m_p, m_p + n);
        m_p += n;
        for (size_t r = 0; r < n; ++r)
            if (g.m_rowFlags[r] > 15 || g.m_rowLevel[r] >= g.m_totalGroupCols.size() + 1)
                return false;
        bool hasColors, hasHeights, hasRowData;
        if (!flag(hasColors))
            return false;
        // The back array comes whole, then the fore array, in the order writeBody writes them.
        if (hasColors) {
            if (!has(n * 8))
                return false;
            g.m_rowBack.resize(n);
            g.m_rowFore.resize(n);
            for (size_t r = 0; r < n; ++r)
                u32(g.m_rowBack[r]);
            for (size_t r = 0; r < n; ++r)
                u32(g.m_rowFore[r]);
        }
        if (!flag(hasHeights))
            return false;
        if (hasHeights) {
            if (!has(n * 4))
                return false;
            g.m_rowHeight.resize(n);
            for (size_t r = 0; r < n; ++r)
                i32(g.m_rowHeight[r]);
        }
        if (!flag(hasRowData))
            return false;
        if (hasRowData) {
            // This only ensures one tag byte per row; each payload is bounds-checked as it is
            // read.
            if (!has(n))
                return false;
            g.m_rowData.resize(n);
            for (size_t r = 0; r < n; ++r) {
                uint8_t kind;
                if (!u8(kind))
                    return false;
                if (kind == 1) {
                    qint64 v;
                    if (!i64(v))
                        return false;
                    g.m_rowData[r] = v;
                } else if (kind == 2) {
                    double v;
                    if (!f64(v))
                        return false;
                    g.m_rowData[r] = v;
                } else if (kind == 3) {
                    quint32 id;
                    uint32_t pid;
                    if (!u32(id) || !text(id, pid))
                        return false;
                    g.m_rowData[r] = g.m_pool.text(pid);
                } else if (kind != 0) {
                    return false;
                }
            }
        }

        quint32 pictures;
        // Each picture costs at least its 4-byte size, which bounds the count.
        if (!u32(pictures) || pictures > left() / 4)
            return false;
        // Only pictures that a cell shows are decoded, and their decoded size
        // is bounded: a small file must not ask for gigabytes.
        std::vector<bool> used(size_t(pictures) + 1, false);
        for (GridTable::Column *c : pictureCols)
            for (uint32_t p : c->picture) {
                if (p > pictures)
                    return false;
                used[p] = true;
            }
        quint64 pixels = 0;
        for (quint32 i = 0; i < pictures; ++i) {
            quint32 size;
            if (!u32(size) || !has(size))
                return false;
            QImage image;
            // Width and height come from the PNG header, so the limits apply before any decoding,
            // e.g. 4000×3000 is 12,000,000 pixels. Pictures no cell shows are skipped and stay
            // null, yet still take their slot, so indexes stay aligned.
            if (size > 0 && used[i + 1]) {
                quint32 width = 0, height = 0;
                if (!pngSize(m_p, size, width, height))
                    return false;
                const quint64 area = quint64(width) * height;
                pixels += area;
                if (area > kMaxPicturePixels || pixels > kMaxPicturesPixels) {
                    m_problem = tr("The report data file holds pictures too large to show "
                                   "(at most %1 pixels each and %2 in all).")
                                    .arg(kMaxPicturePixels)
                                    .arg(kMaxPicturesPixels);
                    return false;
                }
                if (!image.loadFromData(m_p, static_cast<int>(size), "PNG"))
                    return false;
            }
            m_p += size;
            g.m_pictures.push_back(image);
        }
        // Bytes left over after the pictures mean the file is damaged.
        if (left() != 0)
            return false;

        // The header settings are applied only after everything else has passed its checks.
        g.m_frozenCols = frozen;
        g.m_rowHeightMin = minHeight;
        g.m_defaultRowHeight = defHeight;
        g.m_outlineLevel = outline;
        return true;
    }

    // Width and height from the header of a PNG image.
    static bool pngSize(const uchar *data, size_t size, quint32 &width, quint32 &height)
    {
        static const uchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        if (size < 24 || std::memcmp(data, signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
            return false;
        width = qFromBigEndian<quint32>(data + 16);
        height = qFromBigEndian<quint32>(data + 20);
        return true;
    }

    const uchar *m_p;
    const uchar *m_end;
    QString m_problem; // why a file was refused, when it is not damage
};

// The same checksum a file ends with, for data given in one piece.
quint64 gridFileChecksum(const char *data, size_t size)
{
    Checksum sum;
    sum.update(data, size);
    return sum.finish();
}

// The whole grid is one part, from row 0, so every distinct text is reused and unshown pictures
// are kept.
bool GridTable::save(const QString &path, QString *error) const
{
    GridFileWriter writer(path, true);
    // The result of append() is not needed: any error is kept in the writer and reported by
    // finish().
    writer.append(*this, 0);
    return writer.finish(*this, error);
}

// Parts mode: texts are remembered only within the known-text limits, and only shown pictures are
// written.
GridFileStream::GridFileStream(const QString &path) : m_writer(std::make_unique<GridFileWriter>(path, false))
{
}

GridFileStream::~GridFileStream() = default;

bool GridFileStream::append(const GridTable &grid)
{
    // The first call writes from row 0. Later calls start at row 1, so row 0 comes only from the
    // first grid, and the rows after it are the new ones the caller has added since.
    const bool ok = m_writer->append(grid, m_started ? 1 : 0);
    m_started = true;
    return ok;
}

bool GridFileStream::finish(const GridTable &grid, QString *error)
{
    // The grid's remaining rows are appended before the file is written. A grid passed to finish()
    // must therefore not hold rows already given to append().
    append(grid);
    return m_writer->finish(grid, error);
}

bool GridTable::LoadGrid(const QString &path, QString *error)
{
    // The file is mapped when possible, with readAll() as the fallback. QFile unmaps its mappings
    // when it is destroyed, so the mapped data stays valid until this function returns.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    QByteArray bytes;
    const uchar *data = size > 0 ? file.map(0, size) : nullptr;
    // A mapping failure falls back to reading the whole file. A short read is reported as an error
    // rather than parsed.
    if (!data && size > 0) {
        bytes = file.readAll();
        if (bytes.size() != size) {
            if (error)
                *error = file.errorString();
            return false;
        }
        data = reinterpret_cast<const uchar *>(bytes.constData());
    }
    // An empty file passes size 0, which read() refuses as not a report data file.
    return LoadGridData(data, static_cast<size_t>(std::max<qint64>(size, 0)), error);
}

// Parses into a fresh table. This table is replaced only on success, so a damaged file leaves the
// current grid untouched.
bool GridTable::LoadGridData(const uchar *data, size_t size, QString *error)
{
    GridTable loaded;
    loaded.m_formatter = m_formatter;
    loaded.m_pool.clear();
    // A null pointer is read as an empty file.
    GridFileReader reader(data, data ? size : 0);
    if (!reader.read(loaded, error))
        return false;
    // The listener and redraw state carry over, so the replaced table keeps notifying the same
    // views.
    loaded.m_listener = m_listener;
    loaded.m_redraw = m_redraw;
    loaded.m_changedWhileOff = m_changedWhileOff;
    *this = std::move(loaded);
    // Sent after the move, so listeners see the loaded contents.
    notifyReset();
    return true;
}

} // namespace orvalis
