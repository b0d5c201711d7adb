#pragma once

#include <QHash>
#include <QIODevice>
#include <QString>

#include "WorkbookModel.h"

#include <cstdint>
#include <memory>

struct zip;

namespace orvalis::workbook
{

// The parts of a zip package (an .xlsx workbook), found by name the way a
// spreadsheet program finds them: in any letter case, with "\" or "/"
// between folders. Reading counts the unpacked bytes of all parts against
// a limit, so a package that unpacks to gigabytes ends in a
// ReadError instead of filling memory. Errors are thrown as ReadError.
class ZipPackage
{
public:
    ZipPackage(const QString &file, std::uint64_t unpackLimit);
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    bool contains(const QString &part) const { return m_index.contains(normalised(part)); }
    // A sequential device over the unpacked part; null when there is none.
    std::unique_ptr<QIODevice> open(const QString &part);

    // The part a relationship target names, seen from the part `source`:
    // absolute ("/xl/...") or relative to the source's folder; %-escapes,
    // "." and ".." resolved.
    static QString resolve(const QString &source, const QString &target);
    // The relationships part of a part: "xl/workbook.xml" ->
    // "xl/_rels/workbook.xml.rels"; "" -> "_rels/.rels".
    static QString relationshipsOf(const QString &part);

    // Throws the failure met while a part was read (a broken or oversized
    // part), if any; the XML reader only sees its input end early.
    void throwFailure() const
    {
        if (!m_failure.isEmpty())
            throw ReadError{m_failure};
    }

private:
    static QString normalised(const QString &name);

    zip *m_zip = nullptr;
    QHash<QString, std::uint64_t> m_index;
    std::uint64_t m_unpacked = 0;
    std::uint64_t m_limit;
    QString m_failure;
    friend class ZipPartDevice;
};

} // namespace orvalis::workbook
