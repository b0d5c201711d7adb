/*
 * Reads named streams from a compound file held in memory. The constructor checks the header,
 * gathers the FAT's sector list from the header and the DIFAT chain, and loads the FAT. It then
 * reads the directory into entries and loads the mini stream and the mini FAT. read finds a stream
 * entry by name and follows either the FAT through regular sectors or the mini FAT through 64-byte
 * mini sectors. Every failure throws ReadError through broken.
 */
#include "CompoundFile.h"

#include "LittleEndian.h"
#include "WorkbookModel.h"

#include <cstring>

namespace orvalis::workbook
{

namespace
{
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;

// Throws a ReadError whose message names the broken part.
[[noreturn]] void broken(const char *what)
{
    throw ReadError{QStringLiteral("壊れています (複合ファイルの%1)").arg(QString::fromUtf8(what))};
}
} // namespace

bool CompoundFile::hasSignature(const QByteArray &head)
{
    // Compares the first eight bytes with the fixed compound-file signature; shorter input gives
    // false.
    return head.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
}

CompoundFile::CompoundFile(QByteArray data) : m_data(std::move(data))
{
    // Anything under 512 bytes cannot hold the whole header.
    if (m_data.size() < 512 || !hasSignature(m_data))
        broken("見出し");
    const char *h = m_data.constData();
    const std::uint16_t shift = le16(h + 0x1E);
    // Only shifts 9 and 12 are accepted, so sectors are 512 or 4096 bytes.
    if (shift != 9 && shift != 12)
        broken("セクタの大きさ");
    m_sectorSize = 1u << shift;
    m_miniCutoff = le32(h + 0x38);
    const std::uint32_t fatSectors = le32(h + 0x2C);
    const std::uint32_t directoryStart = le32(h + 0x30);
    const std::uint32_t miniFatStart = le32(h + 0x3C);
    std::uint32_t difatNext = le32(h + 0x44);
    // The sector count is rounded up, e.g. 1300 bytes with 512-byte sectors count as 3. A FAT that
    // claims more sectors than that is refused.
    const std::uint64_t sectorCount = (std::uint64_t(m_data.size()) + m_sectorSize - 1) / m_sectorSize;
    if (fatSectors > sectorCount)
        broken("割り当て表");

    // The FAT's own sectors: 109 in the header, the rest in DIFAT sectors.
    std::vector<std::uint32_t> fatList;
    // At most 109 FAT sector numbers come from the header. The rest come from the DIFAT chain,
    // where each sector holds sectorSize/4 − 1 numbers (127 for 512 bytes) and ends with the next
    // DIFAT sector's index.
    for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i)
        fatList.push_back(le32(h + 0x4C + 4 * i));
    for (std::uint64_t guard = 0; fatList.size() < fatSectors && difatNext < kEndOfChain; ++guard) {
        // guard bounds the DIFAT walk by the sector count, so a looping chain throws instead of
        // spinning.
        if (guard > sectorCount)
            broken("割り当て表");
        const char *d = sector(difatNext);
        const std::uint32_t per = m_sectorSize / 4 - 1;
        for (std::uint32_t i = 0; i < per && fatList.size() < fatSectors; ++i)
            fatList.push_back(le32(d + 4 * i));
        difatNext = le32(d + 4 * per);
    }
    for (const std::uint32_t s : fatList) {
        const char *f = sector(s);
        for (std::uint32_t i = 0; i < m_sectorSize / 4; ++i)
            m_fat.push_back(le32(f + 4 * i));
    }

    // The directory's length is not stored, so it is read to the end of its chain. Each 128-byte
    // slot is one entry, and a trailing partial slot is ignored.
    const QByteArray directory = readChain(directoryStart, ~std::uint64_t(0));
    for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
        const char *e = directory.constData() + at;
        // The name length is in bytes, clamped to 64; the UTF-16 name stops at the first NUL.
        const std::uint16_t nameBytes = std::min<std::uint16_t>(le16(e + 64), 64);
        QString name;
        for (int i = 0; i + 1 < nameBytes; i += 2) {
            const char16_t c = le16(e + i);
            if (c == 0)
                break;
            name += QChar(c);
        }
        std::uint64_t size = le32(e + 0x78);
        // The upper 32 bits of the size are used only with 4096-byte sectors.
        if (m_sectorSize == 4096)
            size |= std::uint64_t(le32(e + 0x7C)) << 32;
        m_entries.push_back(Entry{name, std::uint8_t(e[66]), le32(e + 0x74), size});
    }
    // The first entry must be of type 5.
    if (m_entries.empty() || m_entries.front().type != 5)
        broken("目次");
    // The root entry holds the mini stream, in which small streams live.
    m_miniStream = readChain(m_entries.front().start, m_entries.front().size);
    if (miniFatStart < kEndOfChain) {
        const QByteArray miniFat = readChain(miniFatStart, ~std::uint64_t(0));
        for (qsizetype i = 0; i + 4 <= miniFat.size(); i += 4)
            m_miniFat.push_back(le32(miniFat.constData() + i));
    }
}

// Sector n begins at (n + 1) × sectorSize, past the header's sector, so sector 0 of a
// 512-byte-sector file starts at byte 512. A sector that would run past the data throws.
const char *CompoundFile::sector(std::uint32_t index) const
{
    const std::uint64_t at = (std::uint64_t(index) + 1) * m_sectorSize;
    if (at + m_sectorSize > std::uint64_t(m_data.size()))
        broken("セクタ");
    return m_data.constData() + at;
}

std::vector<std::uint32_t> CompoundFile::chain(std::uint32_t start,
                                               const std::vector<std::uint32_t> &table) const
{
    std::vector<std::uint32_t> out;
    // Follows table from start to the end marker. An index outside table, or more steps than table
    // has entries, throws, so a cycle cannot loop forever.
    for (std::uint32_t s = start; s != kEndOfChain; s = table[s]) {
        if (s >= table.size() || out.size() > table.size())
            broken("セクタの連鎖");
        out.push_back(s);
    }
    return out;
}

// A free or end-of-chain start gives an empty result. A size of ~0 reads the whole chain;
// otherwise reading stops once size bytes are gathered, a shorter chain throws, and the result is
// cut to size. A last sector cut off by the file's end is taken as far as it goes.
QByteArray CompoundFile::readChain(std::uint32_t start, std::uint64_t size) const
{
    QByteArray out;
    if (start == kEndOfChain || start == kFreeSector)
        return out;
    for (const std::uint32_t s : chain(start, m_fat)) {
        const std::uint64_t at = (std::uint64_t(s) + 1) * m_sectorSize;
        if (at >= std::uint64_t(m_data.size()))
            broken("セクタ");
        const std::uint64_t n = std::min<std::uint64_t>(m_sectorSize, std::uint64_t(m_data.size()) - at);
        out.append(m_data.constData() + at, qsizetype(n));
        if (std::uint64_t(out.size()) >= size)
            break;
    }
    if (size != ~std::uint64_t(0)) {
        if (std::uint64_t(out.size()) < size)
            broken("ストリームの長さ");
        out.truncate(qsizetype(size));
    }
    return out;
}

// Only type-2 entries are listed, in directory order.
QStringList CompoundFile::streamNames() const
{
    QStringList names;
    for (const Entry &e : m_entries)
        if (e.type == 2)
            names << e.name;
    return names;
}

bool CompoundFile::read(const QString &name, QByteArray &out) const
{
    for (const Entry &e : m_entries) {
        if (e.type != 2 || e.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Streams at or above the mini cutoff live in regular sectors. Smaller ones are gathered
        // from 64-byte pieces of the mini stream, e.g. a 100-byte stream takes two mini sectors
        // and is cut to 100 bytes.
        if (e.size >= m_miniCutoff) {
            out = readChain(e.start, e.size);
            return true;
        }
        out.clear();
        if (e.size == 0)
            return true;
        for (const std::uint32_t s : chain(e.start, m_miniFat)) {
            const qsizetype at = qsizetype(s) * 64;
            if (at + 64 > m_miniStream.size())
                broken("ミニストリーム");
            out.append(m_miniStream.constData() + at, 64);
            if (std::uint64_t(out.size()) >= e.size)
                break;
        }
        if (std::uint64_t(out.size()) < e.size)
            broken("ストリームの長さ");
        out.truncate(qsizetype(e.size));
        return true;
    }
    // No type-2 entry has that name.
    return false;
}

} // namespace orvalis::workbook
