/*
 * Reads test server settings and folders from environment variables; each call rereads its
 * variable, so ORVALIS_HOME must be set before testHome or freshFolder run.
 */
#include "TestEnvironment.h"

#include <QDir>

namespace orvalis::test
{

namespace
{
ServerInfo serverFromEnv(const char *prefix)
{
    const auto var = [prefix](const char *name) {
        // The prefix and suffix are joined, so "ORVALIS_TEST_PG" and "_PORT" read
        // ORVALIS_TEST_PG_PORT; an unset variable gives an empty string, and toInt turns that port
        // into 0.
        return qEnvironmentVariable((QByteArray(prefix) + name).constData());
    };
    ServerInfo info;
    info.host = var("_HOST");
    info.port = var("_PORT").toInt();
    info.user = var("_USER");
    info.password = var("_PASSWORD");
    info.socket = var("_SOCKET");
    return info;
}
} // namespace

ServerInfo postgresServer()
{
    return serverFromEnv("ORVALIS_TEST_PG");
}
ServerInfo mariadbServer()
{
    return serverFromEnv("ORVALIS_TEST_MY");
}

QString testHome()
{
    return qEnvironmentVariable("ORVALIS_HOME");
}

QString freshFolder(const QString &name)
{
    QDir dir(testHome() + QDir::separator() + QStringLiteral("t"));
    const QString path = dir.filePath(name);
    // Anything left from an earlier run under home/t/name is removed, then mkpath recreates the
    // folder along with "t".
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString sourceDir()
{
    return qEnvironmentVariable("ORVALIS_SOURCE_DIR");
}
QString binDir()
{
    return qEnvironmentVariable("ORVALIS_BIN_DIR");
}

} // namespace orvalis::test
