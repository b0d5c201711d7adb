// The report data file (".orvd"): the whole grid in one binary file.
//
// Layout (little-endian): "ORVD", u16 version, u16 0, then the body, then a
// 64-bit checksum of everything before it. The body holds the shape, the
// text table (every distinct text once, UTF-16), per column its properties
// and then its cells as text ids (numbers, check states, picture indexes
// and cell backgrounds only for columns that use them), per row its flags, level, colours,
// heights and data, and the pictures as PNG. Every length is checked against
// the bytes that remain before anything is allocated, so a damaged file is
// rejected without reading past its end or reserving unbounded memory.
#include "report/GridTable.h"

#include "query/MdlFormat.h"
#include "report/GridFileFormat.h"
#include "shell/SafeFileWriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QtEndian>

#include <cstring>
#include <type_traits>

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
    void word(const char *p)
    {
        quint64 w;
        std::memcpy(&w, p, 8);
        m_hash = ((m_hash ^ w) * 0x9E3779B97F4A7C15ULL);
        m_hash ^= m_hash >> 29;
        m_length += 8;
    }
    quint64 m_hash = 0xcbf29ce484222325ULL;
    quint64 m_length = 0;
    char m_partial[8] = {};
    int m_partialSize = 0;
};

QString tr(const char *text)
{
    return QCoreApplication::translate("GridFile", text);
}

} // namespace

class GridFileWriter
{
public:
    GridFileWriter(const GridTable &grid, QIODevice &file) : m_grid(grid), m_file(file) {}

    bool write()
    {
        m_buffer.reserve(kBufferSize + 64);
        raw(kMagic, 4);
        u16(kVersion);
        u16(0);
        writeBody();
        flush();
        const quint64 sum = m_sum.finish();
        char tail[8];
        qToLittleEndian(sum, tail);
        return m_ok && m_file.write(tail, 8) == 8;
    }

private:
    static constexpr qsizetype kBufferSize = 1 << 20;

    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        m_sum.update(m_buffer.constData(), static_cast<size_t>(m_buffer.size()));
        if (m_file.write(m_buffer) != m_buffer.size())
            m_ok = false;
        m_buffer.clear();
    }
    void raw(const void *p, size_t n)
    {
        m_buffer.append(static_cast<const char *>(p), static_cast<qsizetype>(n));
        if (m_buffer.size() >= kBufferSize)
            flush();
    }
    // A whole array at once: its memory is the file's byte order already on
    // little-endian machines.
    template <typename T> void array(const T *data, size_t count)
    {
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            const auto *bytes = reinterpret_cast<const char *>(data);
            size_t left = count * sizeof(T);
            while (left > 0) {
                const size_t part = std::min(left, size_t(kBufferSize));
                raw(bytes, part);
                bytes += part;
                left -= part;
            }
        } else {
            for (size_t i = 0; i < count; ++i) {
                if constexpr (std::is_same_v<T, double>)
                    f64(data[i]);
                else
                    le(data[i]);
            }
        }
    }
    template <typename T> void array(const std::vector<T> &v) { array(v.data(), v.size()); }
    template <typename T> void le(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        raw(b, sizeof(T));
    }
    void u8(uint8_t v) { raw(&v, 1); }
    void u16(quint16 v) { le(v); }
    void u32(quint32 v) { le(v); }
    void i32(qint32 v) { le(v); }
    void i64(qint64 v) { le(v); }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        le(bits);
    }

    // Gives the text a number in the file's text table.
    uint32_t idFor(uint32_t poolId)
    {
        uint32_t &m = m_map[poolId];
        if (m == kNoId) {
            m = static_cast<uint32_t>(m_texts.size());
            m_texts.push_back(m_grid.m_pool.view(poolId));
        }
        return m;
    }
    uint32_t idForText(const QString &text)
    {
        auto it = m_extra.constFind(text);
        if (it != m_extra.constEnd())
            return *it;
        m_extraStore.push_back(text);
        const auto id = static_cast<uint32_t>(m_texts.size());
        m_texts.push_back(m_extraStore.back());
        m_extra.insert(text, id);
        return id;
    }

    void writeBody()
    {
        const GridTable &g = m_grid;
        const auto rows = static_cast<size_t>(g.m_rows);
        m_map.assign(g.m_pool.count(), kNoId);
        idFor(0);

        // Cell text ids first (in memory), so the text table can precede them.
        std::vector<std::vector<uint32_t>> cells(g.m_cols.size());
        std::vector<uint32_t> keys, formats, combos;
        for (size_t c = 0; c < g.m_cols.size(); ++c) {
            const GridTable::Column &col = g.m_cols[c];
            keys.push_back(idFor(col.key));
            formats.push_back(idFor(col.format));
            combos.push_back(idFor(col.combo));
            cells[c].resize(rows);
            for (size_t r = 0; r < rows; ++r) {
                const uint32_t id = col.text[r];
                cells[c][r] =
                    id == GridTable::kLazyText ? idForText(g.cellText(col, static_cast<int>(r))) : idFor(id);
            }
        }
        std::vector<uint8_t> rowDataKind;
        std::vector<qint64> rowDataInt;
        std::vector<double> rowDataReal;
        std::vector<uint32_t> rowDataText;
        if (!g.m_rowData.empty()) {
            for (const QVariant &v : g.m_rowData) {
                uint8_t kind = 0;
                qint64 i = 0;
                double d = 0;
                uint32_t t = 0;
                if (!v.isValid() || v.isNull()) {
                } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                           v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Short) {
                    kind = 1;
                    i = v.toLongLong();
                } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                    kind = 2;
                    d = v.toDouble();
                } else {
                    kind = 3;
                    t = idForText(v.toString());
                }
                rowDataKind.push_back(kind);
                rowDataInt.push_back(i);
                rowDataReal.push_back(d);
                rowDataText.push_back(t);
            }
        }

        u32(static_cast<quint32>(rows));
        u32(static_cast<quint32>(g.m_cols.size()));
        i32(g.m_frozenCols);
        i32(g.m_defaultRowHeight);
        i32(g.m_rowHeightMin);
        i32(g.m_outlineLevel);
        u32(static_cast<quint32>(g.m_totalGroupCols.size()));
        for (int gc : g.m_totalGroupCols)
            i32(gc);

        u32(static_cast<quint32>(m_texts.size()));
        for (QStringView t : m_texts) {
            u32(static_cast<quint32>(t.size()));
            array(t.utf16(), static_cast<size_t>(t.size()));
        }

        for (size_t c = 0; c < g.m_cols.size(); ++c) {
            const GridTable::Column &col = g.m_cols[c];
            u32(keys[c]);
            u32(formats[c]);
            u32(combos[c]);
            i64(col.data);
            i32(col.width);
            u8(static_cast<uint8_t>(col.align));
            u8(static_cast<uint8_t>(col.kind));
            u8(col.hidden);
            u8(col.merge);
            u8(!col.value.empty());
            u8(!col.check.empty());
            u8(!col.picture.empty());
            u8(!col.back.empty());
            array(cells[c]);
            array(col.value);
            array(col.check);
            array(col.picture);
            array(col.back);
            std::vector<uint32_t>().swap(cells[c]);
        }

        array(g.m_rowFlags);
        array(g.m_rowLevel);
        u8(!g.m_rowBack.empty());
        array(g.m_rowBack);
        array(g.m_rowFore);
        u8(!g.m_rowHeight.empty());
        array(g.m_rowHeight);
        u8(!rowDataKind.empty());
        for (size_t r = 0; r < rowDataKind.size(); ++r) {
            u8(rowDataKind[r]);
            if (rowDataKind[r] == 1)
                i64(rowDataInt[r]);
            else if (rowDataKind[r] == 2)
                f64(rowDataReal[r]);
            else if (rowDataKind[r] == 3)
                u32(rowDataText[r]);
        }

        u32(static_cast<quint32>(g.m_pictures.size()));
        for (const QImage &p : g.m_pictures) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!p.isNull())
                p.save(&buffer, "PNG");
            u32(static_cast<quint32>(png.size()));
            raw(png.constData(), static_cast<size_t>(png.size()));
        }
    }

    const GridTable &m_grid;
    QIODevice &m_file;
    QByteArray m_buffer;
    Checksum m_sum;
    bool m_ok = true;
    std::vector<uint32_t> m_map;
    std::vector<QStringView> m_texts;
    std::vector<QString> m_extraStore; // keeps formatted texts alive for m_texts
    QHash<QString, uint32_t> m_extra;
};

class GridFileReader
{
public:
    GridFileReader(const uchar *data, size_t size) : m_p(data), m_end(data + size) {}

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
    bool flag(bool &v)
    {
        uint8_t b;
        if (!u8(b) || b > 1)
            return false;
        v = b != 0;
        return true;
    }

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
        auto text = [&](quint32 id, uint32_t &out) {
            if (id >= textCount)
                return false;
            out = ids[id];
            return true;
        };

        const size_t n = rows;
        g.m_rows = static_cast<int>(rows);
        g.m_cols.clear();
        g.m_cols.resize(cols);
        std::vector<GridTable::Column *> pictureCols;
        for (GridTable::Column &c : g.m_cols) {
            quint32 key, format, combo;
            qint32 width;
            uint8_t align, kind;
            bool hasValue, hasCheck, hasPicture, hasBack;
            if (!u32(key) || !u32(format) || !u32(combo) || !i64(c.data) || !i32(width) || !u8(align) ||
                !u8(kind) || !flag(c.hidden) || !flag(c.merge) || !flag(hasValue) || !flag(hasCheck) ||
                !flag(hasPicture) || !flag(hasBack) || align > 2 || kind > 2 || width < 0 ||
                !text(key, c.key) || !text(format, c.format) || !text(combo, c.combo))
                return false;
            if (g.m_pool.view(c.format).size() > kMaxFormatLength) {
                m_problem = tr("A column format of the report data file is longer than %1 characters.")
                                .arg(kMaxFormatLength);
                return false;
            }
            c.width = width;
            c.align = static_cast<GridTable::Align>(align);
            c.kind = static_cast<GridTable::ColKind>(kind);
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
            if (hasBack) {
                if (!has(n * 4))
                    return false;
                c.back.resize(n);
                for (size_t r = 0; r < n; ++r)
                    u32(c.back[r]);
            }
        }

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
        if (left() != 0)
            return false;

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

quint64 gridFileChecksum(const char *data, size_t size)
{
    Checksum sum;
    sum.update(data, size);
    return sum.finish();
}

bool GridTable::save(const QString &path, QString *error) const
{
    SafeFileWriter file(path);
    if (file.open()) {
        SafeFileDevice device(file);
        GridFileWriter writer(*this, device);
        if (!writer.write())
            file.setFailed(QStringLiteral("ファイルを書き込めません。"));
        if (file.commit())
            return true;
    }
    if (error)
        *error = file.error();
    return false;
}

bool GridTable::LoadGrid(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    QByteArray bytes;
    const uchar *data = size > 0 ? file.map(0, size) : nullptr;
    if (!data && size > 0) {
        bytes = file.readAll();
        if (bytes.size() != size) {
            if (error)
                *error = file.errorString();
            return false;
        }
        data = reinterpret_cast<const uchar *>(bytes.constData());
    }
    return LoadGridData(data, static_cast<size_t>(std::max<qint64>(size, 0)), error);
}

bool GridTable::LoadGridData(const uchar *data, size_t size, QString *error)
{
    GridTable loaded;
    loaded.m_formatter = m_formatter;
    loaded.m_pool.clear();
    GridFileReader reader(data, data ? size : 0);
    if (!reader.read(loaded, error))
        return false;
    loaded.m_listener = m_listener;
    loaded.m_redraw = m_redraw;
    loaded.m_changedWhileOff = m_changedWhileOff;
    *this = std::move(loaded);
    notifyReset();
    return true;
}

} // namespace orvalis
