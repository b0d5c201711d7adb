// Any text as a connection string: parsing, the property reads of the
// wizard, kind detection and the choice of back end (nothing is opened).
#include "db/ConnectionString.h"
#include "db/DbBackend.h"
#include "db/DbKind.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const orvalis::ConnectionString cs(text);
    (void)orvalis::ConnectionString(cs.toString());
    (void)orvalis::maskPasswords(text);
    for (const QString &kind :
         {orvalis::ConnectionKind::MySql, orvalis::ConnectionKind::Excel, orvalis::ConnectionKind::SqlServer})
        (void)orvalis::ReadConnectionFields(kind, text);
    orvalis::DbKindInput in;
    in.provider = cs.value(QStringLiteral("Provider"));
    in.connectionString = text;
    in.dataSource = cs.value(QStringLiteral("Data Source"));
    (void)orvalis::DetectDbKind(in);
    (void)orvalis::IsDemoConnectionString(text);
    return 0;
}
