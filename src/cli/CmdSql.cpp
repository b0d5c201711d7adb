// orvalis-cli sql DEFINITION [--kind KIND] [--cond NAME=VALUE]...
//     [--cond NAME=VALUE1..VALUE2]... [--op NAME=CODE]...
// Prints the statement a report run would send for the condition panel's
// values, without a connection: KIND picks the dialect.
#include "CliCommand.h"
#include "CliCondArgs.h"

#include "definition/ClsDatAnz.h"
#include "query/ReportSql.h"

namespace orvalis::cli
{
namespace
{

// The values --kind accepts. An option value is upper-cased before it is looked up, so "sqlite"
// matches SQLITE.
const QStringList kKinds = {
    QStringLiteral("JET"),       QStringLiteral("JET-EXCEL"), QStringLiteral("JET-CSV"),
    QStringLiteral("SQLSERVER"), QStringLiteral("ORACLE"),    QStringLiteral("MYSQL"),
    QStringLiteral("EXCEL"),     QStringLiteral("ODBC-JET"),  QStringLiteral("ODBC"),
    QStringLiteral("SQLITE"),    QStringLiteral("POSTGRES")};

// Printed after most argument errors. The registrar's usage text below lists the same options in a
// shorter form.
const char kUsage[] = "usage: orvalis-cli sql DEFINITION [--kind KIND] [--cond NAME=VALUE]... "
                      "[--cond NAME=VALUE1..VALUE2]... [--cond-value NAME=VALUE]... [--op NAME=CODE]...\n";

int sql(const QStringList &args, CliIo &io)
{
    QString file;
    // Used when --kind is not given. A repeated --kind replaces the earlier one, so the last one
    // wins.
    QString kind = QStringLiteral("SQLITE");
    QList<CondArg> settings;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        QString option = arg;
        QString value;
        bool hasValue = false;
        // Any argument that starts with "--" is an option. Any other argument is the definition
        // file.
        if (arg.startsWith(QStringLiteral("--"))) {
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            // Only the four known options may carry an attached value, split at the first '='. For
            // example, "--cond=A=1" gives option "--cond" and value "A=1". An unknown option keeps
            // its whole text in option, so the check below rejects it.
            if (eq > 0 &&
                (arg.startsWith(QStringLiteral("--kind=")) || arg.startsWith(QStringLiteral("--cond=")) ||
                 arg.startsWith(QStringLiteral("--cond-value=")) ||
                 arg.startsWith(QStringLiteral("--op=")))) {
                option = arg.left(eq);
                value = arg.mid(eq + 1);
                hasValue = true;
            }
            if (option != QStringLiteral("--kind") && option != QStringLiteral("--cond") &&
                option != QStringLiteral("--cond-value") && option != QStringLiteral("--op")) {
                io.err << "orvalis-cli sql: unknown option " << arg << '\n' << kUsage;
                return ExitBadArguments;
            }
            // A detached value is the next argument, and ++i consumes it. So "--cond A=1" is read
            // the same as "--cond=A=1".
            if (!hasValue) {
                if (i + 1 >= args.size()) {
                    io.err << "orvalis-cli sql: " << option << " needs a value\n" << kUsage;
                    return ExitBadArguments;
                }
                value = args.at(++i);
            }
            if (option == QStringLiteral("--kind")) {
                kind = value.toUpper();
                if (!kKinds.contains(kind)) {
                    io.err << "orvalis-cli sql: unknown database kind " << value << '\n';
                    return ExitBadArguments;
                }
                continue;
            }
            // --cond, --cond-value and --op all go through ParseCondArg. The settings are kept in
            // the order they were given, and ApplyCondArgs later applies them in that order.
            CondArg setting;
            QString error;
            if (!ParseCondArg(option, value, setting, &error)) {
                io.err << "orvalis-cli sql: " << error << '\n';
                return ExitBadArguments;
            }
            settings.append(setting);
        } else if (file.isEmpty()) {
            file = arg;
        } else {
            io.err << "orvalis-cli sql: more than one definition given\n" << kUsage;
            return ExitBadArguments;
        }
    }
    if (file.isEmpty()) {
        io.err << kUsage;
        return ExitBadArguments;
    }

    ClsDatAnz def;
    def.FileName = file;
    QString error;
    // A definition that fails to load gives ExitFailed, while bad or missing arguments give
    // ExitBadArguments.
    if (!def.Load(&error)) {
        io.err << "orvalis-cli sql: " << error << '\n';
        return ExitFailed;
    }
    // The panel as after a reset, then the given values as if typed.
    if (!ApplyCondArgs(def, settings, &error)) {
        io.err << "orvalis-cli sql: " << error << '\n';
        return ExitBadArguments;
    }
    // CurrentPanelRows reads the panel after ApplyCondArgs has changed it. The statement is only
    // built and printed, and no connection is opened.
    io.out << BuildReportSql(def, CurrentPanelRows(def), kind) << '\n';
    return ExitOk;
}

const CliCommandRegistrar
    registrar({QStringLiteral("sql"),
               QStringLiteral("sql DEFINITION [--kind KIND] [--cond NAME=VALUE[..VALUE2]]... "
                              "[--cond-value NAME=VALUE]... [--op NAME=CODE]..."),
               sql});
} // namespace
} // namespace orvalis::cli
