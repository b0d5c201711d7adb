#include "CliCommand.h"

#include "db/DbConnection.h"
#include "db/DbSchema.h"
#include "db/DemoDatabase.h"

namespace orvalis::cli
{
namespace
{
// "--demo" stands for the demo database's connection string.
QString connectionStringArgument(const QString &arg)
{
    return arg == QLatin1String("--demo") ? DemoConnectionString() : arg;
}

bool openOrReport(DbConnection &connection, CliIo &io)
{
    if (connection.open())
        return true;
    io.err << "データベースの接続に失敗しました。 " << connection.lastError().description << '\n';
    return false;
}

const CliCommandRegistrar tables({QStringLiteral("tables"), QStringLiteral("tables CONNECTION-STRING|--demo"),
                                  [](const QStringList &args, CliIo &io) {
                                      if (args.size() != 1) {
                                          io.err << "usage: orvalis-cli tables CONNECTION-STRING|--demo\n";
                                          return int(ExitBadArguments);
                                      }
                                      DbConnection connection(connectionStringArgument(args.at(0)));
                                      if (!openOrReport(connection, io))
                                          return int(ExitFailed);
                                      for (const ClsTblListItem &t : ListTables(connection))
                                          io.out << t.TblName << '\t' << t.TblType << '\n';
                                      return int(ExitOk);
                                  }});

const CliCommandRegistrar
    columns({QStringLiteral("columns"), QStringLiteral("columns CONNECTION-STRING|--demo TABLE"),
             [](const QStringList &args, CliIo &io) {
                 if (args.size() != 2) {
                     io.err << "usage: orvalis-cli columns CONNECTION-STRING|--demo TABLE\n";
                     return int(ExitBadArguments);
                 }
                 DbConnection connection(connectionStringArgument(args.at(0)));
                 if (!openOrReport(connection, io))
                     return int(ExitFailed);
                 QList<DbColumnListItem> list;
                 DbError error;
                 if (!ListColumns(connection, args.at(1), ColumnListPurpose::NewReport, list, &error)) {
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
