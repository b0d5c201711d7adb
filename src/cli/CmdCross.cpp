// orvalis-cli cross: runs a report as `run` does, then builds one of its
// saved cross tables over the rows and prints it as UTF-8 TSV (or writes it
// by the --out file's extension).
#include "CliAnalysis.h"

#include "analysis/AnalysisChecks.h"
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
    ReportRunContext ctx;
    int index = 0;
    const auto names = [](const ClsDatAnz &def) {
        QStringList list;
        for (int i = 1; i <= def.CrsCount(); ++i)
            list << def.CrsInfo(i)->CrsLstNam;
        return list;
    };
    const auto readGroups = [&ctx](int i) {
        return readCrossGroups(*ctx.connection, ctx.def, *ctx.def.CrsInfo(i), ctx.grid);
    };
    const auto check = [&ctx](int i) { return crossSettingProblem(ctx.def, *ctx.def.CrsInfo(i)); };
    if (const int code =
            startAnalysis(command, kUsage, args, false, a, ctx, names, check, readGroups, &index, io))
        return code;
    const ClsCross setting = *ctx.def.CrsInfo(index);

    CrossTable table;
    table.capped = ctx.run.limitReached();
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
