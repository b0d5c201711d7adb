// orvalis-cli rank: runs a report as `run` does, then builds one of its
// saved rankings over the rows and prints it as UTF-8 TSV (or writes it by
// the --out file's extension, with the bar graph in workbooks and PDF);
// --chart writes the bar graph as a picture or SVG file.
#include "CliAnalysis.h"

#include "analysis/InDatabase.h"

#include "analysis/RankingChart.h"
#include "analysis/RankingTable.h"
#include "definition/ClsRanking.h"
#include "print/SheetWriter.h"
#include "shell/SafeFileWriter.h"

#include <QBuffer>
#include <QFileInfo>

namespace orvalis::cli
{
namespace
{

const QString kUsage =
    QStringLiteral("rank ") + kReportRunUsage +
    QStringLiteral(" --name NAME [--in-database] [--out FILE] [--chart FILE.png|FILE.svg]");

bool writeChart(const QString &file, const RankingChartData &data, CliIo &io)
{
    QByteArray bytes;
    if (QFileInfo(file).suffix().toLower() == QLatin1String("svg")) {
        bytes = rankingChartSvg(data, false);
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        paintRankingChart(data, false).save(&buffer, "PNG");
    }
    QString error;
    if (!writeFileAtomically(file, bytes, false, &error)) {
        io.err << "orvalis-cli rank: " << error << '\n';
        return false;
    }
    return true;
}

int rank(const QStringList &args, CliIo &io)
{
    const QString command = QStringLiteral("rank");
    AnalysisArgs a;
    QString error;
    if (!parseAnalysisArgs(args, a, true, &error)) {
        io.err << "orvalis-cli rank: " << error << "\nusage: orvalis-cli " << kUsage << '\n';
        return ExitBadArguments;
    }
    ReportRunContext ctx;
    if (const int code = prepareReportRun(command, a.run, ctx, io))
        return code;
    QStringList names;
    for (int i = 1; i <= ctx.def.RnkCount(); ++i)
        names << ctx.def.RnkInfo(i)->RankLstNam;
    const int index = findSavedSetting(command, names, a.name, io);
    if (index == 0)
        return ExitBadArguments;
    const ClsRanking setting = *ctx.def.RnkInfo(index);
    if (a.inDatabase) {
        // The groups come from the database; the table is built over them.
        const GroupedRead read = readRankingGroups(*ctx.connection, ctx.def, setting, ctx.grid);
        if (!read.ok) {
            io.err << "orvalis-cli rank: " << (read.refused ? QStringLiteral("--in-database: ") : QString())
                   << read.message << '\n';
            return read.refused ? ExitBadArguments : ExitDbError;
        }
    } else {
        if (const int code = runPreparedReport(command, a.run, ctx, io))
            return code;
        io.err << ctx.run.counts().countLabel << '\n';
    }

    RankingTable table;
    if (!table.build(ctx.grid, ctx.def, setting)) {
        io.err << "orvalis-cli rank: " << table.error << '\n';
        return ExitFailed;
    }
    if (!table.notice().isEmpty())
        io.err << "orvalis-cli rank: " << table.notice() << '\n';
    const RankingChartData chart = RankingChartData::fromTable(table);
    if (!a.chart.isEmpty() && !writeChart(a.chart, chart, io))
        return ExitFailed;
    const QString sheet = SheetKindForFile(a.out);
    const QImage picture = sheet.isEmpty() ? QImage() : paintRankingChart(chart, false);
    return writeAnalysisOutput(command, a.out, table.table, ctx.def, QStringLiteral("GRAPH"), table.title,
                               picture, io);
}

const CliCommandRegistrar registrar({QStringLiteral("rank"), kUsage, rank});

} // namespace
} // namespace orvalis::cli
