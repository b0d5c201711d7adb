/*
 * Shared command-line steps for the analysis commands. parseAnalysisArgs reads and checks the
 * options, and findSavedSetting maps a setting name to a 1-based index. startAnalysis runs the
 * parse, report preparation, lookup and the caller's check, then either a grouped database read or
 * the report run. writeAnalysisOutput writes the resulting table. Callers supply the name list,
 * the check and the grouped read as functions, and use the index that startAnalysis stores.
 */
#include "CliAnalysis.h"

#include "report/ExportFile.h"
#include "report/ExportKinds.h"

#include <QFileInfo>

namespace orvalis::cli
{

bool parseAnalysisArgs(const QStringList &args, AnalysisArgs &a, bool chart, QString *error)
{
    for (int i = 0; i < args.size(); ++i) {
        // The report-run options are tried first: a negative result is a parse error already put
        // in error, and a positive one means the shared parser took the option.
        const int shared = parseReportRunOption(args, i, a.run, error);
        if (shared < 0)
            return false;
        if (shared > 0)
            continue;
        const QString &arg = args.at(i);
        const auto next = [&](QString &value) { return takeOptionValue(args, i, value, *error); };
        if (arg == QLatin1String("--name")) {
            if (!next(a.name))
                return false;
        } else if (arg == QLatin1String("--out")) {
            if (!next(a.out))
                return false;
        } else if (chart && arg == QLatin1String("--chart")) {
            if (!next(a.chart))
                return false;
            // The extension is compared without regard to case, so out.PNG passes and out.jpg is
            // refused.
            const QString suffix = QFileInfo(a.chart).suffix().toLower();
            if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
                *error = QStringLiteral("--chart must name a .png or .svg file");
                return false;
            }
        } else if (arg == QLatin1String("--in-database")) {
            a.inDatabase = true;
        } else {
            *error = QStringLiteral("unknown option: ") + arg;
            return false;
        }
    }
    if (!checkReportRunArgs(a.run, error))
        return false;
    if (a.name.isEmpty()) {
        *error = QStringLiteral("--name is required");
        return false;
    }
    const ExportKind kind = exportKindForPath(a.out);
    // An empty --out is accepted; a named file must have a known export kind other than Orvd.
    if (!a.out.isEmpty() && (kind == ExportKind::None || kind == ExportKind::Orvd)) {
        *error = QStringLiteral("--out must name a .csv, .txt, .xlsx or .pdf file");
        return false;
    }
    if (kind != ExportKind::None && !exportKindAvailable(kind)) {
        *error = QStringLiteral("this build cannot write .") + QFileInfo(a.out).suffix() +
                 QStringLiteral(" files");
        return false;
    }
    // Mode 0 becomes 2 here, after the checks; any other mode given is kept.
    if (a.run.mode == 0)
        a.run.mode = 2; // analysis mode reads every row
    return true;
}

int findSavedSetting(const QString &command, const QStringList &names, const QString &name, CliIo &io)
{
    const int index = int(names.indexOf(name));
    // The index is 1-based so that 0 can mean not found: with names {"A", "B"}, "B" gives 2.
    if (index >= 0)
        return index + 1;
    io.err << "orvalis-cli " << command << ": no saved setting \"" << name << "\"; saved: ";
    if (names.isEmpty())
        io.err << "(none)";
    // The saved names are listed quoted and comma-separated, for example saved: "A", "B".
    for (int i = 0; i < names.size(); ++i)
        io.err << (i ? ", " : "") << '"' << names[i] << '"';
    io.err << '\n';
    return 0;
}

int startAnalysis(const QString &command, const QString &usage, const QStringList &args, bool chart,
                  AnalysisArgs &a, ReportRunContext &ctx,
                  const std::function<QStringList(const ClsDatAnz &)> &names,
                  const std::function<QString(int index)> &check,
                  const std::function<GroupedRead(int index)> &readGroups, int *index, CliIo &io)
{
    const QString prefix = QStringLiteral("orvalis-cli ") + command + QStringLiteral(": ");
    QString error;
    if (!parseAnalysisArgs(args, a, chart, &error)) {
        io.err << prefix << error << "\nusage: orvalis-cli " << usage << '\n';
        return ExitBadArguments;
    }
    // A nonzero code from the preparation is returned unchanged.
    if (const int code = prepareReportRun(command, a.run, ctx, io))
        return code;
    *index = findSavedSetting(command, names(ctx.def), a.name, io);
    if (*index == 0)
        return ExitBadArguments;
    // The caller's check runs on the found index, and any nonempty text it returns fails the
    // command.
    if (const QString problem = check(*index); !problem.isEmpty()) {
        io.err << prefix << problem << '\n';
        return ExitFailed;
    }
    if (a.inDatabase) {
        // The groups come from the database; the table is built over them.
        const GroupedRead read = readGroups(*index);
        if (!read.ok) {
            io.err << prefix << (read.refused ? QStringLiteral("--in-database: ") : QString()) << read.message
                   << '\n';
            // A refused database read counts as an argument problem; any other failure is a
            // database error.
            return read.refused ? ExitBadArguments : ExitDbError;
        }
        // A --max of 0 or more overrides the definition's MaxRecs, and the note is printed only
        // for a positive limit: --max 500 prints it for 500, --max 0 prints nothing.
        const qint64 limit = a.run.max >= 0 ? a.run.max : ctx.def.MaxRecs;
        if (limit > 0)
            io.err << prefix << inDatabaseReadLimitNote(limit) << '\n';
        // On this path the report itself is not run; the caller goes on with *index already set.
        return ExitOk;
    }
    if (const int code = runPreparedReport(command, a.run, ctx, io))
        return code;
    io.err << ctx.run.counts().countLabel << '\n';
    return ExitOk;
}

int writeAnalysisOutput(const QString &command, const QString &out, const GridTable &table, ClsDatAnz &def,
                        const QString &mode, const QString &title, const QImage &chart, CliIo &io)
{
    const ExportKind kind = exportKindForPath(out);
    if (kind == ExportKind::None)
        return writeGridOutput(command, out, table, io) ? ExitOk : ExitFailed;
    // The one export entry: safe replacement, sheet limits and failure
    // messages as for every other file the program writes.
    ExportRequest request;
    request.kind = kind;
    request.path = out;
    request.grid = &table;
    request.def = &def;
    request.title = title;
    request.mode = mode;
    request.encoding = TextEncoding::Utf8;
    request.chart = chart;
    // 0.2 mm per pixel: a 1000×600 chart image is placed at 200×120 mm.
    request.chartSizeMm = QSizeF(chart.width() * 0.2, chart.height() * 0.2);
    const ExportOutcome written = writeExportFile(request);
    // The outcome's message is printed on success too, with the command prefix only on failure.
    io.err << (written.ok ? QString() : QStringLiteral("orvalis-cli ") + command + QStringLiteral(": "))
           << written.message(out) << '\n';
    return written.ok ? ExitOk : ExitFailed;
}

} // namespace orvalis::cli
