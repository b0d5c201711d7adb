/*
 * Writes files so that readers see either the old content or the complete new content, using Linux
 * system calls. SafeFileWriter opens an unnamed temporary file in the target's folder, or a hidden
 * named one where unnamed files are not supported. It takes data through write, or from a library
 * writing to libraryPath. commit then syncs the file, gives it a hidden sibling name and renames
 * it over the target. The first failure is kept as a readable reason and blocks later writes;
 * discard closes and removes the temporary file.
 */
#include "SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace orvalis
{

namespace
{

// Builds the /proc path for an open descriptor, through which a file without a name can be linked
// or passed to a library.
QByteArray procPath(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

// A hidden name beside the target that no other writer uses now.
QByteArray uniqueSibling(const QString &target)
{
    const QFileInfo info(target);
    // A random 64-bit number in base 36 makes the name unique, so "/d/a.ini" gives a name of the
    // form "/d/.a.ini.<random>.tmp".
    const QString name = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                         QString::number(QRandomGenerator::system()->generate64(), 36) +
                         QStringLiteral(".tmp");
    return QFile::encodeName(name);
}

} // namespace

QString fileErrorReason(int err)
{
    // Common errno values map to fixed user messages; any other value carries the system's own
    // text.
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空き容量が足りません。");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎて書き込めません（ファイルサイズの上限を超えました）。");
    case EACCES:
    case EPERM:
        return QStringLiteral("ファイルまたはフォルダーへ書き込む権限がありません。");
    case EROFS:
        return QStringLiteral("読み取り専用の場所には書き込めません。");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("保存先のフォルダーがありません。");
    case EISDIR:
        return QStringLiteral("同じ名前のフォルダーがあります。");
    case EIO:
        return QStringLiteral("ディスクの読み書きでエラーが発生しました。");
    default:
        return QStringLiteral("ファイルを書き込めません（%1）。")
            .arg(QString::fromLocal8Bit(std::strerror(err)));
    }
}

// Returns a read-write descriptor for a file without a name in folder, or -1 with the reason.
// Where O_TMPFILE is not supported, it creates a file and unlinks it at once, trying up to 100
// random names while they collide.
int openScratchFile(const QString &folder, QString *error)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(folder).absoluteFilePath());
    int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            const QByteArray name = dir + QByteArrayLiteral("/.scratch.") +
                                    QByteArray::number(QRandomGenerator::system()->generate64(), 36);
            fd = ::open(name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
            if (fd >= 0)
                ::unlink(name.constData());
            else if (errno != EEXIST)
                break;
        }
    }
    if (fd < 0 && error)
        *error = fileErrorReason(errno);
    return fd;
}

SafeFileWriter::SafeFileWriter(const QString &path, bool ownerOnly) : m_path(path), m_ownerOnly(ownerOnly)
{
    // A link is followed: the file it points to is replaced, the link stays.
    const QFileInfo info(path);
    // A link whose target cannot be read keeps its own path, so commit would replace the link
    // itself.
    if (info.isSymLink() && !info.symLinkTarget().isEmpty())
        m_path = info.symLinkTarget();
    m_path = QFileInfo(m_path).absoluteFilePath();
}

SafeFileWriter::~SafeFileWriter()
{
    discard();
}

// Keeps only the first reason and always returns false, so callers can write return fail(errno).
bool SafeFileWriter::fail(int err)
{
    if (m_error.isEmpty())
        m_error = fileErrorReason(err);
    return false;
}

void SafeFileWriter::setFailed(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason;
}

void SafeFileWriter::setLibraryFailed(const QString &libraryMessage)
{
    if (m_fd >= 0) {
        struct statvfs fs {
        };
        // Less than 1 MiB (1 << 20 bytes) free for unprivileged users is reported as a full disk.
        if (::fstatvfs(m_fd, &fs) == 0 && quint64(fs.f_bavail) * fs.f_frsize < (quint64(1) << 20)) {
            fail(ENOSPC);
            return;
        }
        // A failed library write is the size limit only when the file has
        // come near it (the library's work files count as well, so within
        // a megabyte); else the library's own reason stands.
        struct rlimit limit {
        };
        struct stat written {
        };
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            ::fstat(m_fd, &written) == 0 && quint64(written.st_size) + (quint64(1) << 20) >= limit.rlim_cur) {
            fail(EFBIG);
            return;
        }
    }
    setFailed(libraryMessage);
}

bool SafeFileWriter::open()
{
    // Opening again starts over: any earlier temporary file is dropped and the old error cleared.
    discard();
    m_error.clear();
    const QByteArray target = QFile::encodeName(m_path);
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    struct stat st {
    };
    mode_t mode;
    // stat follows links. A missing target is not an error; it only changes how the new mode is
    // chosen.
    bool exists = ::stat(target.constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return fail(EISDIR);
    if (m_ownerOnly) {
        mode = S_IRUSR | S_IWUSR;
    } else if (exists) {
        // Keeps all permission bits of an existing file, including the setuid, setgid and sticky
        // bits (07777).
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is set to 0 and restored at once; with a
        // mask of 022 the mode is 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // Created 0600; the chosen mode is applied with fchmod below, which the umask does not affect.
    m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No unnamed files here: a named one, removed again on failure.
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_namedTemp = uniqueSibling(m_path);
            m_fd =
                ::open(m_namedTemp.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
            // Only a name collision (EEXIST) is retried, up to 100 times; any other error stops
            // the loop at once.
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            m_namedTemp.clear();
    }
    if (m_fd < 0)
        return fail(errno);
    if (::fchmod(m_fd, mode) != 0) {
        const int err = errno;
        discard();
        return fail(err);
    }
    // Only root can give the file to another owner. A failed fchown is ignored, and the file then
    // stays owned by root.
    if (exists && ::geteuid() == 0 && (st.st_uid != 0 || st.st_gid != 0)) {
        // Written by the administrator for someone else: the file stays theirs.
        if (::fchown(m_fd, st.st_uid, st.st_gid) != 0) {
        }
    }
    return true;
}

bool SafeFileWriter::write(const char *data, qint64 size)
{
    // Writing with nothing open fails with EBADF, unless an earlier reason is already kept.
    if (m_fd < 0)
        return m_error.isEmpty() ? fail(EBADF) : false;
    if (!m_error.isEmpty())
        return false;
    // Loops because write may accept fewer bytes than asked; an interrupted call is repeated.
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        // A write that accepts no bytes would loop forever, so it is reported as a full disk.
        if (n == 0)
            return fail(ENOSPC);
        data += n;
        size -= n;
    }
    return true;
}

QString SafeFileWriter::libraryPath() const
{
    if (m_fd < 0)
        return {};
    // Gives the /proc path for an unnamed file and the hidden name otherwise; returns empty when
    // nothing is open.
    return QFile::decodeName(m_namedTemp.isEmpty() ? procPath(m_fd) : m_namedTemp);
}

bool SafeFileWriter::commit()
{
    if (m_fd < 0) {
        if (m_error.isEmpty())
            fail(EBADF);
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the target with empty
    // or partial content.
    if (m_error.isEmpty() && ::fsync(m_fd) != 0)
        fail(errno);
    if (!m_error.isEmpty()) {
        discard();
        return false;
    }
    const QByteArray target = QFile::encodeName(m_path);
    QByteArray named = m_namedTemp;
    if (named.isEmpty()) {
        // Give the unnamed file a name of its own, then move it over the target.
        const QByteArray source = procPath(m_fd);
        // linkat with AT_SYMLINK_FOLLOW through /proc gives the unnamed file a name; a name that
        // is already taken is retried up to 100 times.
        for (int attempt = 0; attempt < 100; ++attempt) {
            named = uniqueSibling(m_path);
            if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, named.constData(), AT_SYMLINK_FOLLOW) == 0)
                break;
            if (errno != EEXIST) {
                fail(errno);
                discard();
                return false;
            }
            named.clear();
        }
        if (named.isEmpty()) {
            fail(EEXIST);
            discard();
            return false;
        }
    }
    // rename replaces the target in one step. On failure, the hidden name is removed and the
    // target is left as it was.
    if (std::rename(named.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(named.constData());
        m_namedTemp.clear();
        discard();
        return fail(err);
    }
    // The hidden name is now the target, so it is forgotten here and the destructor's discard
    // leaves the new file alone.
    m_namedTemp.clear();
    ::close(m_fd);
    m_fd = -1;
    // The rename itself survives a power cut only once the folder is synced.
    const int dir = ::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Closes the descriptor and removes a named temporary file; an unnamed one disappears when it is
// closed. A second call does nothing more.
void SafeFileWriter::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_namedTemp.isEmpty()) {
        ::unlink(m_namedTemp.constData());
        m_namedTemp.clear();
    }
}

SafeFileDevice::SafeFileDevice(SafeFileWriter &writer) : m_writer(writer)
{
    // Opened write-only at construction so callers can write at once; each write goes straight to
    // the writer.
    QIODevice::open(QIODevice::WriteOnly);
}

qint64 SafeFileDevice::writeData(const char *data, qint64 size)
{
    // A failed write returns -1 and copies the writer's reason as the device error. Success
    // reports the full size, because the writer loops until every byte is written.
    if (!m_writer.write(data, size)) {
        setErrorString(m_writer.error());
        return -1;
    }
    return size;
}

bool writeFileAtomically(const QString &path, const QByteArray &data, bool ownerOnly, QString *error)
{
    SafeFileWriter file(path, ownerOnly);
    // The order matters: commit runs only after open and write succeed, and on any failure the
    // destructor discards the temporary file.
    if (file.open() && file.write(data) && file.commit())
        return true;
    if (error)
        *error = file.error();
    return false;
}

bool makeOwnerOnlyFolder(const QString &path)
{
    // Returns true for a folder that already exists, whatever its mode; only a newly made last
    // folder gets mode 0700.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    // Missing parent folders are made by Qt with its default mode; only the last folder is made
    // owner-only.
    if (parent != clean && !QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return false;
    // EEXIST is accepted because the folder may appear in the meantime; the final check confirms
    // that a folder is there.
    if (::mkdir(QFile::encodeName(clean).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    return QFileInfo(clean).isDir();
}

} // namespace orvalis
