#pragma once

#include <QString>

namespace orvalis::test
{

// Where the test servers started by test.sh listen; empty when a server is
// not available (the tests that need it then skip with a reason).
struct ServerInfo {
    QString host; // loopback address or socket folder
    int port = 0;
    QString user;
    QString password;
    QString socket; // Unix socket path (MariaDB) or folder (PostgreSQL)
    bool available() const { return !host.isEmpty() || !socket.isEmpty(); }
};

ServerInfo postgresServer();
ServerInfo mariadbServer();

// Per-process temporary application home ($ORVALIS_HOME), made by the test main.
QString testHome();

// A fresh empty folder under the test home for one test.
QString freshFolder(const QString &name);

// Folder of the source tree and of the built executables (set by CTest).
QString sourceDir();
QString binDir();

} // namespace orvalis::test
