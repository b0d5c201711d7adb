// orvalis-cli rank: runs a report as `run` does, then builds one of its
// saved rankings over the rows and prints it as UTF-8 TSV (or writes it by
// the --out file's extension, with the bar graph in workbooks and PDF);
// --chart writes the bar graph as a picture or SVG file.
#include "CliAnalysis.h"

#include "analysis/AnalysisChecks.h"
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
    ReportRunContext ctx;
    int index = 0;
    const auto names = [](const ClsDatAnz &def) {
        QStringList list;
        for (int i = 1; i <= def.RnkCount(); ++i)
            list << def.RnkInfo(i)->RankLstNam;
        return list;
    };
    const auto readGroups = [&ctx](int i) {
        return readRankingGroups(*ctx.connection, ctx.def, *ctx.def.RnkInfo(i), ctx.grid);
    };
    const auto check = [&ctx](int i) { return rankingSettingProblem(ctx.def, *ctx.def.RnkInfo(i)); };
    if (const int code =
            startAnalysis(command, kUsage, args, true, a, ctx, names, check, readGroups, &index, io))
        return code;
    const ClsRanking setting = *ctx.def.RnkInfo(index);

    RankingTable table;
    table.capped = ctx.run.limitReached();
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
