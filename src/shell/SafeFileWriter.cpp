#include "SafeFileWriter.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalis
{

bool writeFileAtomically(const QString &path, const QByteArray &data, bool ownerOnly, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo target(path);
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open()) // created with mode 0600
        return fail(temp.errorString());
    if (temp.write(data) != data.size() || !temp.flush())
        return fail(temp.errorString());
    if (::fsync(temp.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    mode_t mode = S_IRUSR | S_IWUSR;
    if (!ownerOnly) {
        // Keep the permissions an existing target had, else the usual ones.
        struct stat st {
        };
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
    }
    if (::fchmod(temp.handle(), mode) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    if (std::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        return fail(reason);
    }
    temp.setAutoRemove(false); // it has become the target
    return true;
}

} // namespace orvalis
