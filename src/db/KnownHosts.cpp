/*
 * Collects the server names offered to the user from a hosts file's text and from saved connection
 * servers. knownHostNames seeds the list with localhost, adds every field after the address on
 * each hosts line, then the host part of each saved server. addOnce keeps each name once, ignoring
 * case.
 */
#include "KnownHosts.h"

#include <QFile>
#include <QRegularExpression>

namespace orvalis
{

namespace
{
void addOnce(QStringList &names, const QString &name)
{
    if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
        names.append(name);
}

// "host:port", "host,port" (SQL Server) and socket folders give no host name.
QString hostPart(const QString &server)
{
    QString s = server.trimmed();
    if (s.startsWith(QLatin1Char('/')))
        return {};
    // The text is cut at the first colon or comma only when it holds at most one colon. So
    // "db:5432" and "db,1433" both give "db", while an IPv6 address such as "::1" stays whole.
    const qsizetype cut = s.indexOf(QRegularExpression(QStringLiteral("[:,]")));
    if (cut >= 0 && s.count(QLatin1Char(':')) <= 1)
        s = s.left(cut);
    return s;
}
} // namespace

QStringList knownHostNames(const QString &hostsText, const QStringList &savedServers)
{
    QStringList names{QStringLiteral("localhost")};
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList lines = hostsText.split(QLatin1Char('\n'));
    for (QString line : lines) {
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < fields.size(); ++i) // field 0 is the address
            addOnce(names, fields.at(i));
    }
    for (const QString &server : savedServers)
        addOnce(names, hostPart(server));
    return names;
}

QStringList knownHostNamesHere(const QStringList &savedServers)
{
    QFile hosts(QStringLiteral("/etc/hosts"));
    QString text;
    if (hosts.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(hosts.read(1 << 20));
    return knownHostNames(text, savedServers);
}

} // namespace orvalis
