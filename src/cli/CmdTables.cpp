/*
 * Registers the tables, columns and make-demo commands. The tables and columns commands both use
 * connectionAndRest, which splits the arguments into a resolved connection string and positional
 * arguments. Any failure there, including a failed resolve, ends with ExitBadArguments. They then
 * open a DbConnection through openOrReport and print tab-separated lines to stdout. A failed open
 * or listing gives ExitFailed. make-demo takes a single folder and calls MakeDemoDatabase on it.
 */
#include "CliCommand.h"
#include "CliConnection.h"

#include "db/DbConnection.h"
#include "db/DbSchema.h"
#include "db/DemoDatabase.h"

namespace orvalis::cli
{
namespace
{
// On failure, prints the connection-failure text followed by the connection's lastError
// description to stderr. The caller turns false into ExitFailed.
bool openOrReport(DbConnection &connection, CliIo &io)
{
    if (connection.open())
        return true;
    io.err << "データベースの接続に失敗しました。 " << connection.lastError().description << '\n';
    return false;
}

// The connection (a string as the first argument, or a connection option)
// and the other arguments; false after printing the reason.
bool connectionAndRest(const QStringList &args, qsizetype restCount, const char *usage, QString &connection,
                       QStringList &rest, CliIo &io)
{
    ConnectionSource source;
    QString error;
    // The loop stops at the first error. Arguments that takeConnectionOption accepts are skipped.
    // Any other argument starting with "--" is an error, and everything else is positional.
    for (qsizetype i = 0; i < args.size() && error.isEmpty(); ++i) {
        if (takeConnectionOption(args, i, source, error))
            continue;
        if (args.at(i).startsWith(QLatin1String("--")))
            error = QStringLiteral("unknown option: ") + args.at(i);
        else
            rest << args.at(i);
    }
    // A bare first argument is the connection string itself.
    if (error.isEmpty() && source.kind == ConnectionSource::None && rest.size() == restCount + 1) {
        source.kind = ConnectionSource::Db;
        source.value = rest.takeFirst();
    }
    // Given both a connection option and a bare string, or missing the table for columns, rest has
    // the wrong size and the call fails.
    if (error.isEmpty() && (source.kind == ConnectionSource::None || rest.size() != restCount))
        error = QStringLiteral("wrong arguments");
    if (error.isEmpty() && !resolveConnection(source, connection, error))
        error.prepend(QStringLiteral("データベースの接続に失敗しました。 "));
    if (!error.isEmpty()) {
        io.err << error << "\nusage: orvalis-cli " << usage << '\n';
        return false;
    }
    return true;
}

const char kTablesUsage[] = "tables CONNECTION-STRING|--db-env VAR|--db-file FILE|--connection NAME|--demo";
const char kColumnsUsage[] =
    "columns CONNECTION-STRING|--db-env VAR|--db-file FILE|--connection NAME|--demo TABLE";

// tables takes no positional argument besides the connection.
const CliCommandRegistrar tables({QStringLiteral("tables"), QLatin1String(kTablesUsage),
                                  [](const QStringList &args, CliIo &io) {
                                      QString text;
                                      QStringList rest;
                                      if (!connectionAndRest(args, 0, kTablesUsage, text, rest, io))
                                          return int(ExitBadArguments);
                                      DbConnection connection(text);
                                      if (!openOrReport(connection, io))
                                          return int(ExitFailed);
                                      for (const ClsTblListItem &t : ListTables(connection))
                                          io.out << t.TblName << '\t' << t.TblType << '\n';
                                      return int(ExitOk);
                                  }});

const CliCommandRegistrar
    columns({QStringLiteral("columns"), QLatin1String(kColumnsUsage), [](const QStringList &args, CliIo &io) {
                 QString text;
                 QStringList rest;
                 // restCount 1, so rest.at(0) is always the table name once the call succeeds.
                 if (!connectionAndRest(args, 1, kColumnsUsage, text, rest, io))
                     return int(ExitBadArguments);
                 DbConnection connection(text);
                 if (!openOrReport(connection, io))
                     return int(ExitFailed);
                 QList<DbColumnListItem> list;
                 DbError error;
                 // The listing is asked for with ColumnListPurpose::NewReport. Its error
                 // description goes to stderr without a command prefix.
                 if (!ListColumns(connection, rest.at(0), ColumnListPurpose::NewReport, list, &error)) {
                     io.err << error.description << '\n';
                     return int(ExitFailed);
                 }
                 for (const DbColumnListItem &c : list)
                     io.out << c.name << '\t' << c.typeText << '\t' << c.definedSize << '\n';
                 return int(ExitOk);
             }});

const CliCommandRegistrar makeDemo({QStringLiteral("make-demo"), QStringLiteral("make-demo FOLDER"),
                                    [](const QStringList &args, CliIo &io) {
                                        if (args.size() != 1) {
                                            io.err << "usage: orvalis-cli make-demo FOLDER\n";
                                            return int(ExitBadArguments);
                                        }
                                        QString error;
                                        if (!MakeDemoDatabase(args.at(0), &error)) {
                                            io.err << error << '\n';
                                            return int(ExitFailed);
                                        }
                                        return int(ExitOk);
                                    }});
} // namespace
} // namespace orvalis::cli
