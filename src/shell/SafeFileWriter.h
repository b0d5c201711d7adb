#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace orvalis
{

// Replaces a file only once its new content is complete: the bytes go to a
// file without a name (Linux O_TMPFILE) in the target's folder, which is
// flushed, given a name of its own and renamed over the target. A process
// killed meanwhile leaves the old file and no temporary file behind; two
// writers of one path never share a temporary file. Where the file system
// has no unnamed files, a uniquely named hidden file beside the target takes
// its place and is removed on failure.
//
// An existing target's permissions are kept; a new file gets 0666 less the
// umask, or 0600 with ownerOnly. Failures give a Japanese reason (disk full,
// no permission, ...), written for the user.
//
// Sequence: open(); write() ... (or hand libraryPath() to a library that
// opens a file name itself); commit(). Destroying an uncommitted writer
// discards the new content.
class SafeFileWriter
{
public:
    explicit SafeFileWriter(const QString &path, bool ownerOnly = false);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter &) = delete;
    SafeFileWriter &operator=(const SafeFileWriter &) = delete;

    bool open();
    // All bytes or false (with error()).
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // A name under which the temporary file can be opened again for
    // writing ("/proc/self/fd/N"), for writers that take a file name.
    QString libraryPath() const;
    // After a library wrote through libraryPath(): checks what it left.
    bool commit();
    void discard();
    // Records a failure found by the caller (a library's own error); the
    // commit then fails with the reason.
    void setFailed(const QString &reason);
    // A library that wrote through libraryPath() failed with its own
    // message: a full disk or the file size limit is named when it is the
    // cause (the library keeps no error number), else the message is used.
    void setLibraryFailed(const QString &libraryMessage);

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    int handle() const { return m_fd; }

private:
    bool fail(int err);

    QString m_path;
    bool m_ownerOnly;
    int m_fd = -1;
    QByteArray m_namedTemp; // the fallback's temporary file name
    QString m_error;
};

// A QIODevice over a SafeFileWriter for writers that want a device (PDF,
// report data files). close() does not commit.
class SafeFileDevice : public QIODevice
{
public:
    explicit SafeFileDevice(SafeFileWriter &writer);
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    SafeFileWriter &m_writer;
};

// An unnamed read-write scratch file in folder, for a writer that gathers
// parts before it writes its file: it vanishes when closed or when the
// process is killed (where the folder cannot hold unnamed files, a named one
// is removed at once). The descriptor, or -1 with *error set.
int openScratchFile(const QString &folder, QString *error);

// The reason for a system error number, in Japanese for the ones users meet
// (disk full, no permission, missing folder, read-only, file too large).
QString fileErrorReason(int err);

// Replaces path with data as SafeFileWriter does. On failure returns false
// and sets *error to the reason.
bool writeFileAtomically(const QString &path, const QByteArray &data, bool ownerOnly,
                         QString *error = nullptr);

// Creates the folder and its missing parents; the folder itself (when it is
// created here) is readable by its owner alone. True when it exists after.
bool makeOwnerOnlyFolder(const QString &path);

} // namespace orvalis
