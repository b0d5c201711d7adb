// orvalis-cli cross: runs a report as `run` does, then builds one of its
// saved cross tables over the rows and prints it as UTF-8 TSV (or writes it
// by the --out file's extension).
#include "CliAnalysis.h"

#include "analysis/InDatabase.h"

#include "analysis/CrossTable.h"
#include "definition/ClsCross.h"

namespace orvalis::cli
{
namespace
{

const QString kUsage =
    QStringLiteral("cross ") + kReportRunUsage + QStringLiteral(" --name NAME [--in-database] [--out FILE]");

int cross(const QStringList &args, CliIo &io)
{
    const QString command = QStringLiteral("cross");
    AnalysisArgs a;
    QString error;
    if (!parseAnalysisArgs(args, a, false, &error)) {
        io.err << "orvalis-cli cross: " << error << "\nusage: orvalis-cli " << kUsage << '\n';
        return ExitBadArguments;
    }
    ReportRunContext ctx;
    if (const int code = prepareReportRun(command, a.run, ctx, io))
        return code;
    QStringList names;
    for (int i = 1; i <= ctx.def.CrsCount(); ++i)
        names << ctx.def.CrsInfo(i)->CrsLstNam;
    const int index = findSavedSetting(command, names, a.name, io);
    if (index == 0)
        return ExitBadArguments;
    const ClsCross setting = *ctx.def.CrsInfo(index);
    if (a.inDatabase) {
        // The groups come from the database; the table is built over them.
        const GroupedRead read = readCrossGroups(*ctx.connection, ctx.def, setting, ctx.grid);
        if (!read.ok) {
            io.err << "orvalis-cli cross: " << (read.refused ? QStringLiteral("--in-database: ") : QString())
                   << read.message << '\n';
            return read.refused ? ExitBadArguments : ExitDbError;
        }
    } else {
        if (const int code = runPreparedReport(command, a.run, ctx, io))
            return code;
        io.err << ctx.run.counts().countLabel << '\n';
    }

    CrossTable table;
    if (!table.build(ctx.grid, ctx.def, setting)) {
        io.err << "orvalis-cli cross: " << table.error << '\n';
        return ExitFailed;
    }
    if (!table.notice().isEmpty())
        io.err << "orvalis-cli cross: " << table.notice() << '\n';
    return writeAnalysisOutput(command, a.out, table.table, ctx.def, QStringLiteral("CROSS"), a.name, {}, io);
}

const CliCommandRegistrar registrar({QStringLiteral("cross"), kUsage, cross});

} // namespace
} // namespace orvalis::cli
