// orvalis-cli: runs saved reports and inspects definitions without a display.
#include "CliCommand.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace orvalis::cli;

namespace
{
// A command that writes a PDF file (run ... --out FILE.pdf).
bool paintsPages(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--out") == 0 && QByteArray(argv[i + 1]).toLower().endsWith(".pdf"))
            return true;
    return false;
}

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
    std::unique_ptr<QCoreApplication> app;
    if (paintsPages(argc, argv)) {
        // Painting PDF pages needs a GUI application; the offscreen platform
        // gives one without a display, whatever the environment names.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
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
