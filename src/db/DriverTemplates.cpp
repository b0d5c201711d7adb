/*
 * Builds the connection-string templates for the driver list: one entry for each known Qt SQL
 * driver found among the given names, in a fixed order, followed by one entry per ODBC driver when
 * QODBC is present.
 */
#include "DriverTemplates.h"

#include "NativeBackend.h"

#include <QSqlDatabase>

namespace orvalis
{

QList<DriverTemplate> driverTemplates(const QStringList &qtDrivers, const QStringList &odbcDrivers)
{
    QList<DriverTemplate> list;
    if (qtDrivers.contains(QStringLiteral("QSQLITE")))
        list.append({QStringLiteral("SQLite (QSQLITE)"), QStringLiteral("Provider=SQLite;Data Source=")});
    if (qtDrivers.contains(QStringLiteral("QPSQL")))
        list.append(
            {QStringLiteral("PostgreSQL (QPSQL)"),
             QStringLiteral("Provider=PostgreSQL;Data Source=localhost:5432;Initial Catalog=;User ID=;"
                            "Password=")});
    // MySQL and MariaDB share one entry. Its caption names QMYSQL when both drivers are present,
    // and QMARIADB otherwise.
    if (qtDrivers.contains(QStringLiteral("QMYSQL")) || qtDrivers.contains(QStringLiteral("QMARIADB")))
        list.append(
            {QStringLiteral("MySQL / MariaDB (%1)")
                 .arg(qtDrivers.contains(QStringLiteral("QMYSQL")) ? QStringLiteral("QMYSQL")
                                                                   : QStringLiteral("QMARIADB")),
             QStringLiteral("Provider=MSDASQL.1;Driver={MySQL};Server=localhost;Port=3306;Database=;Uid=;"
                            "Pwd=")});
    // The ODBC drivers are listed only when Qt's QODBC driver is available. Each name is wrapped
    // in braces in its template, and an empty list adds nothing.
    if (qtDrivers.contains(QStringLiteral("QODBC")))
        for (const QString &d : odbcDrivers)
            list.append({QStringLiteral("ODBC: ") + d,
                         QStringLiteral("Driver={") + d +
                             QStringLiteral("};Server=localhost;Port=;Database=;Uid=;Pwd=;")});
    return list;
}

QList<DriverTemplate> installedDriverTemplates()
{
    return driverTemplates(QSqlDatabase::drivers(), installedOdbcDrivers());
}

} // namespace orvalis
