#pragma once

#include "CliCommand.h"
#include "CliCondArgs.h"
#include "CliConnection.h"

#include "db/DbConnection.h"
#include "definition/ClsDatAnz.h"
#include "report/GridTable.h"
#include "report/ReportRun.h"

#include <memory>

namespace orvalis::cli
{

// The options every command that runs a report shares with `run`.
struct ReportRunArgs {
    QString definition;
    ConnectionSource connection;
    QList<CondArg> conds;
    int mode = 0; // 0: as the definition says; 1 search, 2 analysis
    qint64 perPage = -1, max = -1;
};

inline const QString kReportRunUsage =
    QStringLiteral("DEFINITION [--db-env VAR | --db-file FILE | --connection NAME | --demo | --db STRING] "
                   "[--cond NAME=VALUE]... "
                   "[--cond NAME=VALUE1..VALUE2]... [--cond-value NAME=VALUE]... [--op NAME=CODE]... "
                   "[--mode search|analysis] "
                   "[--per-page N] [--max N]");

// Reads the run option at args[i] (moving i past its value): 1 when it was
// one, 0 when args[i] is no run option (the command reads it), -1 with
// *error set when it was one but wrong. A bare word is the definition.
int parseReportRunOption(const QStringList &args, int &i, ReportRunArgs &a, QString *error);
// After the loop: the definition given.
bool checkReportRunArgs(const ReportRunArgs &a, QString *error);

// A connected report run: the definition loaded with the arguments applied,
// the connection open, the grid laid out from the definition.
struct ReportRunContext {
    ClsDatAnz def;
    std::unique_ptr<DbConnection> connection;
    GridTable grid;
    ReportRun run;
};

// Loads the definition, applies the options and condition values and opens
// the connection. ExitOk, or the exit code after writing the cause to
// io.err prefixed with "orvalis-cli COMMAND: ".
int prepareReportRun(const QString &command, const ReportRunArgs &a, ReportRunContext &ctx, CliIo &io);
// Runs the prepared report into ctx.grid. ExitOk or ExitDbError (cause
// written).
int runPreparedReport(const QString &command, const ReportRunArgs &a, ReportRunContext &ctx, CliIo &io);

// Rows of a grid as UTF-8 TSV (writeGridTsv): shown rows (header first) and
// shown columns from 1, line breaks in cells written as "_", tabs as blanks.
QByteArray gridTsv(const GridTable &grid);
// Writes bytes to the file atomically, or to standard output when the
// file name is empty. False with the cause written.
bool writeOutput(const QString &command, const QString &file, const QByteArray &bytes, CliIo &io);
// gridTsv of the grid into the file atomically, or streamed to standard
// output when the file name is empty. False with the cause written.
bool writeGridOutput(const QString &command, const QString &file, const GridTable &grid, CliIo &io);

} // namespace orvalis::cli
