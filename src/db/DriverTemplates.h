#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvalis
{

// An installed driver as the connection-string dialog lists it, with the
// connection string it starts from.
struct DriverTemplate {
    QString caption;
    QString text;
};

// Templates for the Qt SQL drivers this program can open and for the ODBC
// drivers unixODBC knows (odbcinst.ini), in that order.
QList<DriverTemplate> driverTemplates(const QStringList &qtDrivers, const QStringList &odbcDrivers);

// The same for this machine.
QList<DriverTemplate> installedDriverTemplates();

} // namespace orvalis
