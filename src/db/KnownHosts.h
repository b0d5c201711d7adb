#pragma once

#include <QString>
#include <QStringList>

namespace orvalis
{

// The server names offered by the server chooser: "localhost", the names of
// a hosts file's text, then the servers of saved connections; each once, in
// that order (comments, addresses and ports left out).
QStringList knownHostNames(const QString &hostsText, const QStringList &savedServers);

// The same for this machine: /etc/hosts and the given saved servers.
QStringList knownHostNamesHere(const QStringList &savedServers);

} // namespace orvalis
