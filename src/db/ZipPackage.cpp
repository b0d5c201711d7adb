/*
 * Wraps a libzip archive. The constructor opens it read-only and maps every entry name, after
 * normalised(), to its index, so open() can find parts case-insensitively. open() returns a
 * ZipPartDevice that streams one entry. All devices add their unpacked bytes to the package's
 * shared m_unpacked and compare it with m_limit. Read failures are stored in m_failure for
 * throwFailure() rather than thrown, and each device holds a reference to its package, so the
 * package must outlive the devices it opened.
 */
#include "ZipPackage.h"

#include "WorkbookModel.h"

#include <QFile>
#include <QUrl>

#include <zip.h>

namespace orvalis::workbook
{

namespace
{
// Gives the limit in whole megabytes, e.g. a 200 MiB limit prints 200.
QString unpackLimitText(std::uint64_t limit)
{
    return QStringLiteral("展開すると %1 MB を超えます (圧縮爆弾の疑い)").arg(limit / (1024 * 1024));
}
} // namespace

// Reads one part on demand, so no part is ever held whole in memory.
class ZipPartDevice : public QIODevice
{
public:
    // Opens itself read-only at once, so the device can be read as soon as open() returns it.
    ZipPartDevice(ZipPackage &package, zip_file_t *file) : m_package(package), m_file(file)
    {
        QIODevice::open(QIODevice::ReadOnly);
    }
    // Owns the libzip file handle and closes it with the device.
    ~ZipPartDevice() override { zip_fclose(m_file); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // No exception may pass through the XML reader: the failure is kept
        // and the reader sees the end of its input.
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (n < 0) {
            m_package.m_failure =
                QStringLiteral("壊れています (%1)").arg(QString::fromUtf8(zip_file_strerror(m_file)));
            return -1;
        }
        // The count covers every part read from the package, so several moderate parts can pass
        // the limit together.
        m_package.m_unpacked += std::uint64_t(n);
        if (m_package.m_unpacked > m_package.m_limit) {
            m_package.m_failure = unpackLimitText(m_package.m_limit);
            // Returning -1 makes the reader see end of input; the reason waits in m_failure for
            // throwFailure().
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ZipPackage &m_package;
    zip_file_t *m_file;
};

ZipPackage::ZipPackage(const QString &file, std::uint64_t unpackLimit) : m_limit(unpackLimit)
{
    int code = 0;
    m_zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &code);
    if (!m_zip) {
        // Not-a-zip and inconsistent-archive errors get one message for a file that is no
        // workbook; any other code is turned into libzip's own text.
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
            throw ReadError{QStringLiteral("壊れているか、ブックではありません")};
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw ReadError{QStringLiteral("ファイルを開けません (%1)").arg(text)};
    }
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Names libzip cannot give are left out. If two names normalise alike, the later entry
        // replaces the earlier one in m_index.
        const char *name = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (name)
            m_index.insert(normalised(QString::fromUtf8(name)), std::uint64_t(i));
    }
}

ZipPackage::~ZipPackage()
{
    if (m_zip)
        zip_discard(m_zip);
}

// E.g. "\XL\Worksheets\Sheet1.xml" becomes "xl/worksheets/sheet1.xml".
QString ZipPackage::normalised(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (n.startsWith(QLatin1Char('/')))
        n.remove(0, 1);
    return n.toLower();
}

std::unique_ptr<QIODevice> ZipPackage::open(const QString &part)
{
    const auto it = m_index.constFind(normalised(part));
    if (it == m_index.constEnd())
        return nullptr;
    zip_stat_t st;
    zip_stat_init(&st);
    // The size recorded in the archive is checked before unpacking, so a declared oversize fails
    // early. The running count in readData still stops entries that unpack to more than they
    // declare.
    if (zip_stat_index(m_zip, *it, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        m_unpacked + st.size > m_limit)
        throw ReadError{unpackLimitText(m_limit)};
    zip_file_t *file = zip_fopen_index(m_zip, *it, 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(m_zip));
        // Missing or wrong passwords and unsupported encryption are all reported as an encrypted
        // workbook.
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
            throw ReadError{QStringLiteral("暗号化されています")};
        throw ReadError{
            QStringLiteral("壊れています (%1: %2)").arg(part, QString::fromUtf8(zip_strerror(m_zip)))};
    }
    return std::make_unique<ZipPartDevice>(*this, file);
}

// E.g. source "xl/workbook.xml" with target "worksheets/sheet1.xml" gives
// "xl/worksheets/sheet1.xml". From "xl/drawings/d1.xml", "../media/a%20b.png" gives "xl/media/a
// b.png". A ".." past the root is ignored, and an absolute target ignores the source.
QString ZipPackage::resolve(const QString &source, const QString &target)
{
    QString t = QUrl::fromPercentEncoding(target.toUtf8());
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    if (!t.startsWith(QLatin1Char('/'))) {
        parts = source.split(QLatin1Char('/'));
        parts.removeLast(); // the source's own name
    }
    for (const QString &piece : t.split(QLatin1Char('/'))) {
        if (piece.isEmpty() || piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else {
            parts << piece;
        }
    }
    // Drops empty pieces the source itself may carry, e.g. from a leading or doubled '/'.
    parts.removeAll(QString());
    return parts.join(QLatin1Char('/'));
}

QString ZipPackage::relationshipsOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    // With no '/', slash is -1, so left(0) is empty and mid(0) is the whole name: "a.xml" gives
    // "_rels/a.xml.rels".
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

} // namespace orvalis::workbook
