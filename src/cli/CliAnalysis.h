#pragma once

#include "CliCommand.h"
#include "CliReportRun.h"

#include "analysis/InDatabase.h"

#include <QImage>
#include <QSizeF>

namespace orvalis::cli
{

// What `cross` and `rank` read besides the run options.
struct AnalysisArgs {
    ReportRunArgs run;
    QString name;
    QString out;
    QString chart; // rank only
    bool inDatabase = false;
};

// Reads the arguments of an analysis command; chart: whether --chart is
// allowed. False with *error set.
bool parseAnalysisArgs(const QStringList &args, AnalysisArgs &a, bool chart, QString *error);

// The 1-based index of the saved setting called name among names, or 0
// after writing "no saved setting NAME" and the saved names to io.err.
int findSavedSetting(const QString &command, const QStringList &names, const QString &name, CliIo &io);

// The common start of `cross` and `rank`: parses the arguments, prepares the
// report, finds the saved setting a.name among names(def), refuses it when
// check(index) names a problem (ExitFailed, before any row is read) and fills
// ctx.grid with the report's rows, or with the groups the database computes
// (--in-database) through readGroups(index); the read limit does not apply
// to those and, when one is set, a note says so. ExitOk with *index set
// (1-based), else the exit code after writing the cause and, for bad
// arguments, `usage`.
int startAnalysis(const QString &command, const QString &usage, const QStringList &args, bool chart,
                  AnalysisArgs &a, ReportRunContext &ctx,
                  const std::function<QStringList(const ClsDatAnz &)> &names,
                  const std::function<QString(int index)> &check,
                  const std::function<GroupedRead(int index)> &readGroups, int *index, CliIo &io);

// Writes the result table: UTF-8 TSV to standard output without --out,
// else by the file's extension: .csv/.txt (UTF-8 as shown), .xlsx/.pdf
// laid out by the sheet writer in mode "CROSS" or "GRAPH" (with the chart).
int writeAnalysisOutput(const QString &command, const QString &out, const GridTable &table, ClsDatAnz &def,
                        const QString &mode, const QString &title, const QImage &chart, CliIo &io);

} // namespace orvalis::cli
