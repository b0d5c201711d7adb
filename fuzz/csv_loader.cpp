// Any bytes as a CSV file: the loader must neither crash nor read outside
// its buffer, whatever the quotes, line ends and code page.
#include "db/CsvFolderLoader.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    sqlite3 *db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        return 0;
    QString error;
    const bool header = size > 0 && (data[0] & 1);
    orvalis::loadCsvBytes(db, std::string(reinterpret_cast<const char *>(data), size), QStringLiteral("t"),
                          header, error);
    sqlite3_close(db);
    return 0;
}
