/*
 * Shared steps for commands that run a report as `run` does. parseReportRunOption is called for
 * each argument inside the command's own loop and checkReportRunArgs after it; prepareReportRun
 * then loads the definition, applies the options and opens the connection into a ReportRunContext,
 * and runPreparedReport fills its grid. The write helpers send the grid or bytes to a file
 * atomically or to standard output.
 */
#include "CliReportRun.h"

#include "report/ReportCounts.h"
#include "report/TextExport.h"
#include "shell/SafeFileWriter.h"

#include <cstdio>

namespace orvalis::cli
{

namespace
{
bool readNumber(const QString &text, qint64 low, qint64 high, qint64 &value)
{
    bool ok = false;
    // Non-numbers and numbers outside low..high both fail; value is written in either case.
    value = text.toLongLong(&ok);
    return ok && value >= low && value <= high;
}
} // namespace

int parseReportRunOption(const QStringList &args, int &i, ReportRunArgs &a, QString *error)
{
    // takeConnectionOption moves a qsizetype index, copied back whether or not it matched.
    qsizetype at = i;
    const bool connection = takeConnectionOption(args, at, a.connection, *error);
    i = int(at);
    if (connection)
        return error->isEmpty() ? 1 : -1;
    const QString &arg = args.at(i);
    // next moves i onto the value, so the caller's loop increment then steps past it.
    const auto next = [&](QString &value) { return takeOptionValue(args, i, value, *error); };
    QString v;
    if (arg == QLatin1String("--cond") || arg == QLatin1String("--cond-value") ||
        arg == QLatin1String("--op")) {
        CondArg cond;
        if (!next(v) || !ParseCondArg(arg, v, cond, error))
            return -1;
        a.conds << cond;
    } else if (arg == QLatin1String("--mode")) {
        if (!next(v))
            return -1;
        if (v == QLatin1String("search")) {
            a.mode = 1;
        } else if (v == QLatin1String("analysis")) {
            a.mode = 2;
        } else {
            *error = QStringLiteral("--mode must be search or analysis");
            return -1;
        }
    } else if (arg == QLatin1String("--per-page")) {
        if (!next(v))
            return -1;
        // perPage stays -1 (the definition's own value) unless given; 0 to 999999 is accepted.
        if (!readNumber(v, 0, 999999, a.perPage)) {
            *error = QStringLiteral("--per-page must be 0 to 999999");
            return -1;
        }
    } else if (arg == QLatin1String("--max")) {
        if (!next(v))
            return -1;
        if (!readNumber(v, 0, 999999, a.max)) {
            *error = QStringLiteral("--max must be 0 to 999999");
            return -1;
        }
    } else if (arg.startsWith(QLatin1String("--"))) {
        return 0;
    } else if (a.definition.isEmpty()) {
        a.definition = arg;
    } else {
        *error = QStringLiteral("more than one definition given");
        return -1;
    }
    return 1;
}

bool checkReportRunArgs(const ReportRunArgs &a, QString *error)
{
    if (a.definition.isEmpty()) {
        *error = QStringLiteral("no definition given");
        return false;
    }
    return true;
}

int prepareReportRun(const QString &command, const ReportRunArgs &a, ReportRunContext &ctx, CliIo &io)
{
    const QString prefix = QStringLiteral("orvalis-cli ") + command + QStringLiteral(": ");
    QString error;
    ctx.def.FileName = a.definition;
    if (!ctx.def.Load(&error)) {
        io.err << prefix << error << '\n';
        return ExitFailed;
    }
    // Mode 0 keeps the definition's own mode.
    if (a.mode)
        ctx.def.Mode = qint16(a.mode);
    if (a.perPage >= 0)
        ctx.def.RecsPerPage = qint32(a.perPage);
    // Condition errors are bad arguments (2), while a definition that fails to load is 1.
    if (!ApplyCondArgs(ctx.def, a.conds, &error)) {
        io.err << prefix << error << '\n';
        return ExitBadArguments;
    }
    // Checked after the arguments are applied, so a required condition given on the command line
    // passes; the nonzero result names the missing condition.
    if (const int missing = MissingRequiredCondition(ctx.def)) {
        io.err << prefix << RequiredConditionMessage(ctx.def, missing) << '\n';
        return ExitBadArguments;
    }

    QString connectionString;
    // The connection is resolved only after the definition and conditions pass, so bad arguments
    // fail without reading the environment, a file or the keyring.
    if (!resolveConnection(a.connection, connectionString, error)) {
        io.err << prefix << RunErrorMessage(DbError::noConnection()).message << ' ' << error << '\n';
        return ExitDbError;
    }
    // Owned by ctx, so the open connection outlives this call for runPreparedReport.
    ctx.connection = std::make_unique<DbConnection>(connectionString);
    if (!ctx.connection->open()) {
        io.err << prefix << "データベースの接続に失敗しました。 " << ctx.connection->lastError().description
               << '\n';
        return ExitDbError;
    }
    if (!SetupGridColumns(ctx.grid, ctx.def)) {
        io.err << prefix << "定義情報が正しくありません。\n";
        return ExitFailed;
    }
    return ExitOk;
}

int runPreparedReport(const QString &command, const ReportRunArgs &a, ReportRunContext &ctx, CliIo &io)
{
    ctx.run.setKeepRows(false);
    // The read limit is set only when --max was given; --max 0 is passed on as 0.
    if (a.max >= 0)
        ctx.run.setReadLimit(a.max);
    // Both the start and the wait must succeed; either failure is reported with the run's last
    // error as ExitDbError.
    if (!ctx.run.start(*ctx.connection, ctx.def, ctx.grid) || !ctx.run.waitForDone()) {
        io.err << "orvalis-cli " << command << ": " << RunErrorMessage(ctx.run.lastError()).message << '\n';
        return ExitDbError;
    }
    // Rows cut at the read limit are never passed off as all the rows.
    if (ctx.run.limitReached())
        io.err << ReadLimitMessage(ctx.run.readLimit()) << '\n';
    return ExitOk;
}

QByteArray gridTsv(const GridTable &grid)
{
    QByteArray bytes;
    // The sink only appends, so it never reports a failure.
    writeGridTsv(grid, [&bytes](const char *data, qint64 size) {
        bytes.append(data, size);
        return true;
    });
    return bytes;
}

bool writeGridOutput(const QString &command, const QString &file, const GridTable &grid, CliIo &io)
{
    if (!file.isEmpty())
        return writeOutput(command, file, gridTsv(grid), io);
    // Standard output is streamed: no copy of the table in memory.
    io.out.flush();
    const bool written = writeGridTsv(grid, [](const char *data, qint64 size) {
        // A short write makes the sink return false, which writeGridTsv passes back.
        return fwrite(data, 1, size_t(size), stdout) == size_t(size);
    });
    // fflush is checked as well, since buffered bytes can fail only when flushed.
    if (fflush(stdout) != 0 || !written) {
        io.err << "orvalis-cli " << command << ": "
               << "cannot write to standard output" << '\n';
        return false;
    }
    return true;
}

bool writeOutput(const QString &command, const QString &file, const QByteArray &bytes, CliIo &io)
{
    if (!file.isEmpty()) {
        QString error;
        if (!writeFileAtomically(file, bytes, false, &error)) {
            io.err << "orvalis-cli " << command << ": " << error << '\n';
            return false;
        }
        return true;
    }
    // Same ordering as for the streamed grid: io.out first, then the bytes.
    io.out.flush();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    fflush(stdout);
    return true;
}

} // namespace orvalis::cli
