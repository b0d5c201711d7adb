// orvalis-cli show DEFINITION: prints a definition as a save would write it,
// so that definitions can be compared with diff.
#include "CliCommand.h"

#include "definition/ClsDatAnz.h"
#include "definition/DefFile.h"

namespace orvalis::cli
{
namespace
{
int show(const QStringList &args, CliIo &io)
{
    if (args.size() != 1) {
        io.err << "usage: orvalis-cli show DEFINITION\n";
        return ExitBadArguments;
    }
    ClsDatAnz def;
    def.FileName = args.first();
    DefTable loaded;
    QString error;
    if (!def.Load(loaded, false, &error)) {
        io.err << "orvalis-cli show: " << error << '\n';
        return ExitFailed;
    }
    // The save time as loaded, not the current time: showing a file twice
    // gives the same text.
    DefTable table;
    def.PutToTable(table, VsFGetIni(QStringLiteral("//"), QStringLiteral("DATE"), QString(), loaded));
    io.out << QString::fromUtf8(encodeDefTable(table));
    return ExitOk;
}

const CliCommandRegistrar registrar({QStringLiteral("show"), QStringLiteral("show DEFINITION"), show});
} // namespace
} // namespace orvalis::cli
