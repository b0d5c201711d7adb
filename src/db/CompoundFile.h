#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace orvalis::workbook
{

// A compound file (the container of .xls workbooks, and of encrypted .xlsx
// packages): its streams by name. Every sector chain is checked against the
// file's size and walked at most once per sector, so a broken file ends in
// a ReadError, never in a loop or a crash.
class CompoundFile
{
public:
    explicit CompoundFile(QByteArray data); // throws ReadError
    static bool hasSignature(const QByteArray &head);

    QStringList streamNames() const;
    // The stream whose name matches in any letter case; false if none.
    bool read(const QString &name, QByteArray &out) const;

private:
    struct Entry {
        QString name;
        std::uint8_t type;
        std::uint32_t start;
        std::uint64_t size;
    };
    const char *sector(std::uint32_t index) const;
    std::vector<std::uint32_t> chain(std::uint32_t start, const std::vector<std::uint32_t> &table) const;
    QByteArray readChain(std::uint32_t start, std::uint64_t size) const;

    QByteArray m_data;
    std::uint32_t m_sectorSize = 512;
    std::uint32_t m_miniCutoff = 4096;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    QByteArray m_miniStream;
    std::vector<Entry> m_entries;
};

} // namespace orvalis::workbook
