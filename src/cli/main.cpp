// orvalis-cli: runs saved reports and inspects definitions without a display.
#include "CliCommand.h"
#include "CliConnection.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <memory>

using namespace orvalis::cli;

namespace
{
int printUsage(QTextStream &stream)
{
    stream << "usage: orvalis-cli COMMAND [ARGUMENTS]\n\ncommands:\n";
    for (const CliCommand &command : CliCommandRegistry::instance().all())
        stream << "  " << command.usage << '\n';
    stream << '\n' << connectionOptionsHelp();
    return ExitBadArguments;
}
} // namespace

// PDF pages are painted with fonts, which needs a GUI application object;
// everything else runs on the lighter core one.
bool paintsPages(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--out") == 0 && QByteArray(argv[i + 1]).toLower().endsWith(".pdf"))
            return true;
    }
    return false;
}

int main(int argc, char **argv)
{
    // Past a file size limit a write fails (and the user is told) instead of
    // the process being ended with a half-written file.
    std::signal(SIGXFSZ, SIG_IGN);
    std::unique_ptr<QCoreApplication> application;
    // Making a report measures the grid font for its column widths.
    if (paintsPages(argc, argv) || (argc > 1 && qstrcmp(argv[1], "make-report") == 0)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("orvalis-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    CliIo io{out, err};

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return printUsage(err);
    const QString name = args.takeFirst();
    if (name == QLatin1String("--version")) {
        const CliCommand *version = CliCommandRegistry::instance().find(QStringLiteral("version"));
        return version->run({}, io);
    }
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
