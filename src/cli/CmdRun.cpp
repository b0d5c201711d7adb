// orvalis-cli run: runs a report definition as the report window would and
// prints the rows a user would see as tab-separated UTF-8 lines, or writes
// them to a file by its extension: .csv and .txt as the save dialog writes
// them (CP932 unless --encoding utf-8), .orvd as a report data file, .xlsx
// and .pdf laid out as the print preview lays them out. In search mode a
// file gets every row of the query unless --page names one page.
#include "CliCommand.h"
#include "CliCondArgs.h"
#include "CliReportRun.h"

#include "definition/ClsDatAnz.h"
#include "report/ExportFile.h"
#include "report/ExportKinds.h"
#include "report/GridTable.h"
#include "report/ReportFill.h"
#include "report/ReportRun.h"
#include "shell/SafeFileWriter.h"

#include <QFileInfo>

namespace orvalis::cli
{
namespace
{

const QString kUsage = QStringLiteral("run ") + kReportRunUsage +
                       QStringLiteral(" [--page N] [--out FILE] [--encoding cp932|utf-8]");

struct RunArgs {
    ReportRunArgs run;
    int page = 1;
    bool pageGiven = false;
    QString out;
    QString encoding; // empty: cp932
};

bool parseArgs(const QStringList &args, RunArgs &a, QString &error)
{
    for (int i = 0; i < args.size(); ++i) {
        const int shared = parseReportRunOption(args, i, a.run, &error);
        if (shared < 0)
            return false;
        if (shared > 0)
            continue;
        const QString &arg = args.at(i);
        auto next = [&](QString &value) { return takeOptionValue(args, i, value, error); };
        QString v;
        if (arg == QLatin1String("--page")) {
            if (!next(v))
                return false;
            bool ok = false;
            const int n = v.toInt(&ok);
            if (!ok || n < 1 || n > 32767) {
                error = QStringLiteral("--page must be a number from 1");
                return false;
            }
            a.page = n;
            a.pageGiven = true;
        } else if (arg == QLatin1String("--out")) {
            if (!next(a.out))
                return false;
        } else if (arg == QLatin1String("--encoding")) {
            if (!next(a.encoding))
                return false;
            if (a.encoding != QLatin1String("cp932") && a.encoding != QLatin1String("utf-8")) {
                error = QStringLiteral("--encoding must be cp932 or utf-8");
                return false;
            }
        } else {
            error = QStringLiteral("unknown option: ") + arg;
            return false;
        }
    }
    if (!checkReportRunArgs(a.run, &error))
        return false;
    const ExportKind kind = exportKindForPath(a.out);
    if (!a.encoding.isEmpty() && kind != ExportKind::Txt && kind != ExportKind::Csv) {
        error = QStringLiteral("--encoding needs --out with a .csv or .txt file");
        return false;
    }
    if (kind != ExportKind::None && !exportKindAvailable(kind)) {
        error = QStringLiteral("this build cannot write .") + QFileInfo(a.out).suffix() +
                QStringLiteral(" files");
        return false;
    }
    return true;
}

int run(const QStringList &args, CliIo &io)
{
    RunArgs a;
    QString error;
    if (!parseArgs(args, a, error)) {
        io.err << "orvalis-cli run: " << error << "\nusage: orvalis-cli " << kUsage << '\n';
        return ExitBadArguments;
    }

    const QString command = QStringLiteral("run");
    ReportRunContext ctx;
    if (const int code = prepareReportRun(command, a.run, ctx, io))
        return code;
    ClsDatAnz &def = ctx.def;
    GridTable &grid = ctx.grid;
    ReportRun &report = ctx.run;

    const ExportKind kind = exportKindForPath(a.out);
    ExportRequest request;
    request.kind = kind;
    request.path = a.out;
    request.title = def.Title;
    request.encoding = a.encoding == QLatin1String("utf-8") ? TextEncoding::Utf8 : TextEncoding::Cp932;
    // A search-mode export writes every row of the query, not the first
    // page, unless a page is asked for.
    const bool allRows = !a.out.isEmpty() && !a.pageGiven && reportModeOf(def.Mode) == ReportMode::Search;
    if (allRows && kind != ExportKind::None) {
        const ExportOutcome written =
            exportQueryRows(*ctx.connection, def, request, std::max<qint64>(a.run.max, 0));
        io.err << (written.ok ? QString() : QStringLiteral("orvalis-cli run: ")) << written.message(a.out)
               << '\n';
        return written.ok ? ExitOk : ExitFailed;
    }

    if (const int code = runPreparedReport(command, a.run, ctx, io))
        return code;
    if (a.page > 1) {
        if (a.page > report.pageCount()) {
            io.err << "orvalis-cli run: page " << a.page << " of " << report.pageCount() << '\n';
            return ExitBadArguments;
        }
        if (!report.gotoPage(a.page) || !report.waitForDone()) {
            io.err << "orvalis-cli run: " << RunErrorMessage(report.lastError()).message << '\n';
            return ExitDbError;
        }
    }

    const ReportCounts counts = report.counts();
    io.err << counts.countLabel;
    if (!counts.pageLabel.isEmpty())
        io.err << "  " << counts.pageLabel;
    io.err << '\n';

    if (kind != ExportKind::None) {
        request.grid = &grid;
        request.def = &def;
        const ExportOutcome written = writeExportFile(request);
        io.err << (written.ok ? QString() : QStringLiteral("orvalis-cli run: ")) << written.message(a.out)
               << '\n';
        return written.ok ? ExitOk : ExitFailed;
    }

    return writeGridOutput(command, a.out, grid, io) ? ExitOk : ExitFailed;
}

const CliCommandRegistrar registrar({QStringLiteral("run"), kUsage, run});

} // namespace
} // namespace orvalis::cli
