// orvalis-cli: runs saved reports and inspects definitions without a display.
#include "CliCommand.h"

#include <QCoreApplication>

#include <cstdio>

using namespace orvalis::cli;

namespace
{
int printUsage(QTextStream &stream)
{
    stream << "usage: orvalis-cli COMMAND [ARGUMENTS]\n\ncommands:\n";
    for (const CliCommand &command : CliCommandRegistry::instance().all())
        stream << "  " << command.usage << '\n';
    return ExitBadArguments;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvalis-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    CliIo io{out, err};

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return printUsage(err);
    const QString name = args.takeFirst();
    if (name == QLatin1String("help") || name == QLatin1String("--help")) {
        printUsage(out);
        return ExitOk;
    }
    const CliCommand *command = CliCommandRegistry::instance().find(name);
    if (!command) {
        err << "orvalis-cli: unknown command: " << name << '\n';
        return printUsage(err);
    }
    const int code = command->run(args, io);
    out.flush();
    err.flush();
    return code;
}
