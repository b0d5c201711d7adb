/*
 * Registers version, which ignores its arguments and prints appVersionText to stdout with ExitOk.
 * main also sends --version here.
 */
#include "CliCommand.h"

#include "shell/AppVersion.h"

namespace orvalis::cli
{
namespace
{
const CliCommandRegistrar registrar({QStringLiteral("version"), QStringLiteral("version"),
                                     [](const QStringList &, CliIo &io) {
                                         io.out << appVersionText() << '\n';
                                         return int(ExitOk);
                                     }});
} // namespace
} // namespace orvalis::cli
