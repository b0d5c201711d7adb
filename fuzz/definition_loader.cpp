// Feeds arbitrary bytes to the definition reader. Besides crashes and hangs it
// checks that whatever loads, saves and loads again to the same text.
#include "definition/ClsDatAnz.h"
#include "definition/DefFile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace orvalis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    DefTable table;
    if (!decodeDefTable(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)),
                        table))
        return 0;
    ClsDatAnz def;
    if (!def.Load(table, true))
        return 0;
    // Save refuses a definition whose panel and hidden conditions share keys.
    if (def.SelCount() >= 200 && def.SelCount2() >= 1)
        return 0;
    DefTable first;
    def.PutToTable(first, QStringLiteral("2001/01/01 00:00:00"));
    const QByteArray saved = encodeDefTable(first);

    DefTable reread;
    ClsDatAnz again;
    if (!decodeDefTable(saved, reread) || !again.Load(reread, true)) {
        std::fprintf(stderr, "a saved definition does not load again\n");
        std::abort();
    }
    DefTable second;
    again.PutToTable(second, QStringLiteral("2001/01/01 00:00:00"));
    if (encodeDefTable(second) != saved) {
        std::fprintf(stderr, "save -> load -> save changed the text\n");
        std::abort();
    }
    return 0;
}
