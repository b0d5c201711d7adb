// orvalis-cli run: runs a report definition as the report window would and
// prints the rows a user would see as tab-separated UTF-8 lines, or writes
// them to a file by its extension: .csv and .txt as the save dialog writes
// them (CP932 unless --encoding utf-8), .orvd as a report data file, .xlsx
// and .pdf laid out as the print preview lays them out. In search mode a
// file gets every row of the query unless --page names one page.
#include "CliCommand.h"
#include "CliCondArgs.h"
#include "CliConnection.h"

#include "db/DbConnection.h"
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

const QString kUsage = QStringLiteral(
    "run DEFINITION [--db-env VAR | --db-file FILE | --connection NAME | --demo | --db STRING] "
    "[--cond NAME=VALUE]... "
    "[--cond NAME=VALUE1..VALUE2]... [--op NAME=CODE]... [--mode search|analysis] "
    "[--page N] [--per-page N] [--max N] [--out FILE] [--encoding cp932|utf-8]");

struct RunArgs {
    QString definition;
    ConnectionSource connection;
    QList<CondArg> conds;
    int mode = 0; // 0: as the definition says
    int page = 1;
    bool pageGiven = false;
    qint64 perPage = -1, max = -1;
    QString out;
    QString encoding; // empty: cp932
};

bool readNumber(const QString &text, qint64 low, qint64 high, qint64 &value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= low && value <= high;
}

bool parseArgs(const QStringList &args, RunArgs &a, QString &error)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (takeConnectionOption(args, i, a.connection, error)) {
            if (!error.isEmpty())
                return false;
            continue;
        }
        const QString &arg = args.at(i);
        auto next = [&](QString &value) {
            if (i + 1 >= args.size()) {
                error = arg + QStringLiteral(" needs a value");
                return false;
            }
            value = args.at(++i);
            return true;
        };
        QString v;
        qint64 n = 0;
        if (arg == QLatin1String("--cond") || arg == QLatin1String("--op")) {
            CondArg cond;
            if (!next(v) || !ParseCondArg(arg == QLatin1String("--op"), v, cond, &error))
                return false;
            a.conds << cond;
        } else if (arg == QLatin1String("--mode")) {
            if (!next(v))
                return false;
            if (v == QLatin1String("search"))
                a.mode = 1;
            else if (v == QLatin1String("analysis"))
                a.mode = 2;
            else {
                error = QStringLiteral("--mode must be search or analysis");
                return false;
            }
        } else if (arg == QLatin1String("--page")) {
            if (!next(v))
                return false;
            if (!readNumber(v, 1, 32767, n)) {
                error = QStringLiteral("--page must be a number from 1");
                return false;
            }
            a.page = int(n);
            a.pageGiven = true;
        } else if (arg == QLatin1String("--per-page")) {
            if (!next(v))
                return false;
            if (!readNumber(v, 0, 999999, a.perPage)) {
                error = QStringLiteral("--per-page must be 0 to 999999");
                return false;
            }
        } else if (arg == QLatin1String("--max")) {
            if (!next(v))
                return false;
            if (!readNumber(v, 0, 999999, a.max)) {
                error = QStringLiteral("--max must be 0 to 999999");
                return false;
            }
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
        } else if (arg.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option: ") + arg;
            return false;
        } else if (a.definition.isEmpty()) {
            a.definition = arg;
        } else {
            error = QStringLiteral("more than one definition given");
            return false;
        }
    }
    if (a.definition.isEmpty()) {
        error = QStringLiteral("no definition given");
        return false;
    }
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

// One line per shown row: hidden rows and columns left out, line breaks in
// cells written as "_".
QByteArray gridLines(const GridTable &grid)
{
    QString text;
    for (int r = 0; r < grid.Rows(); ++r) {
        if (r > 0 && !grid.rowVisible(r))
            continue;
        bool first = true;
        for (int c = 1; c < grid.Cols(); ++c) {
            if (grid.colHidden(c))
                continue;
            if (!first)
                text += QLatin1Char('\t');
            first = false;
            QString cell = grid.TextMatrix(r, c);
            cell.replace(QStringLiteral("\r\n"), QStringLiteral("_"));
            cell.replace(QLatin1Char('\r'), QLatin1Char('_'));
            cell.replace(QLatin1Char('\n'), QLatin1Char('_'));
            cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
            text += cell;
        }
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

int run(const QStringList &args, CliIo &io)
{
    RunArgs a;
    QString error;
    if (!parseArgs(args, a, error)) {
        io.err << "orvalis-cli run: " << error << "\nusage: orvalis-cli " << kUsage << '\n';
        return ExitBadArguments;
    }

    ClsDatAnz def;
    def.FileName = a.definition;
    if (!def.Load(&error)) {
        io.err << "orvalis-cli run: " << error << '\n';
        return ExitFailed;
    }
    if (a.mode)
        def.Mode = qint16(a.mode);
    if (a.perPage >= 0)
        def.RecsPerPage = qint32(a.perPage);
    // A search-mode export writes every row of the query, not the first
    // page, unless a page is asked for.
    const bool allRows = !a.out.isEmpty() && !a.pageGiven && reportModeOf(def.Mode) == ReportMode::Search;
    if (!ApplyCondArgs(def, a.conds, &error)) {
        io.err << "orvalis-cli run: " << error << '\n';
        return ExitBadArguments;
    }
    if (const int missing = MissingRequiredCondition(def)) {
        io.err << "orvalis-cli run: " << RequiredConditionMessage(def, missing) << '\n';
        return ExitBadArguments;
    }

    QString connectionString;
    if (!resolveConnection(a.connection, connectionString, error)) {
        io.err << "orvalis-cli run: " << RunErrorMessage(DbError::noConnection()).message << ' ' << error
               << '\n';
        return ExitDbError;
    }
    DbConnection connection(connectionString);
    if (!connection.open()) {
        io.err << "orvalis-cli run: データベースの接続に失敗しました。 " << connection.lastError().description
               << '\n';
        return ExitDbError;
    }

    const ExportKind kind = exportKindForPath(a.out);
    ExportRequest request;
    request.kind = kind;
    request.path = a.out;
    request.title = def.Title;
    request.encoding = a.encoding == QLatin1String("utf-8") ? TextEncoding::Utf8 : TextEncoding::Cp932;
    if (allRows && kind != ExportKind::None) {
        const ExportOutcome written = exportQueryRows(connection, def, request, std::max<qint64>(a.max, 0));
        io.err << (written.ok ? QString() : QStringLiteral("orvalis-cli run: ")) << written.message(a.out)
               << '\n';
        return written.ok ? ExitOk : ExitFailed;
    }

    GridTable grid;
    if (!SetupGridColumns(grid, def)) {
        io.err << "orvalis-cli run: 定義情報が正しくありません。\n";
        return ExitFailed;
    }
    ReportRun report;
    report.setKeepRows(false);
    if (a.max >= 0)
        report.setReadLimit(a.max);
    if (!report.start(connection, def, grid) || !report.waitForDone()) {
        io.err << "orvalis-cli run: " << RunErrorMessage(report.lastError()).message << '\n';
        return ExitDbError;
    }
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

    const QByteArray lines = gridLines(grid);
    if (!a.out.isEmpty()) {
        if (!writeFileAtomically(a.out, lines, false, &error)) {
            io.err << "orvalis-cli run: " << error << '\n';
            return ExitFailed;
        }
    } else {
        io.out.flush();
        fwrite(lines.constData(), 1, size_t(lines.size()), stdout);
        fflush(stdout);
    }
    return ExitOk;
}

const CliCommandRegistrar registrar({QStringLiteral("run"), kUsage, run});

} // namespace
} // namespace orvalis::cli
