/*
 * Implements `orvalis-cli make-report`, which creates a new report definition from one table or
 * view, or from an external view file (.AZV). parse reads the arguments into MakeArgs; makeReport
 * then checks the title, opens the connection, collects fields from the source, reorders and ticks
 * them per --fields, checks the target folder and file, builds the definition, tries its statement
 * against the database and saves it as TITLE.AZD, printing the path. Bad arguments exit with 2,
 * database failures with 3, a failed save with 1.
 */
#include "CliCommand.h"
#include "CliConnection.h"

#include "db/DbConnection.h"
#include "db/DbSchema.h"
#include "definition/DefFolder.h"
#include "design/ExternalView.h"
#include "design/NewReport.h"
#include "report/GridFont.h"

#include <QDir>
#include <QFileInfo>

namespace orvalis::cli
{
namespace
{
const QString kUsage =
    QStringLiteral("make-report [CONNECTION-STRING|--db-env VAR|--db-file FILE|--connection NAME|"
                   "--demo] SOURCE --title TITLE [--fields NAME,NAME,...] [--folder DIR] "
                   "[--force]");

struct MakeArgs {
    ConnectionSource connection;
    bool help = false;
    QString source;
    QString title;
    // Tells "--title ''" apart from no --title at all.
    bool hasTitle = false;
    QStringList fields;
    QString folder;
    bool force = false;
};

bool parse(const QStringList &args, MakeArgs &a, QString &error)
{
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        qsizetype at = i;
        const bool connectionOption = takeConnectionOption(args, at, a.connection, error);
        i = int(at);
        if (connectionOption) {
            if (!error.isEmpty())
                return false;
            continue;
        }
        auto value = [&](QString &target) { return takeOptionValue(args, i, target, error); };
        if (arg == QLatin1String("--help")) {
            a.help = true;
            // --help stops parsing at once, so later arguments are not read; an error in an
            // earlier argument still fails first.
            return true;
        } else if (arg == QLatin1String("--force")) {
            a.force = true;
        } else if (arg == QLatin1String("--title")) {
            if (!value(a.title))
                return false;
            a.hasTitle = true;
        } else if (arg == QLatin1String("--folder")) {
            if (!value(a.folder))
                return false;
        } else if (arg == QLatin1String("--fields")) {
            QString list;
            if (!value(list))
                return false;
            // Empty parts are kept, so "a,,b" gives an empty name that chooseFields looks up like
            // any other.
            for (const QString &name : list.split(QLatin1Char(',')))
                a.fields.append(name.trimmed());
        } else if (arg.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option: ") + arg;
            return false;
        } else {
            positional.append(arg);
        }
    }
    // The older form: the connection string itself before the source.
    if (a.connection.kind == ConnectionSource::None && positional.size() == 2) {
        // Taken only with no connection option and exactly two positionals; with a connection
        // option, two positionals fail below.
        a.connection.kind = ConnectionSource::Db;
        a.connection.value = positional.takeFirst();
    }
    // Zero positionals, or three and more, are refused.
    if (positional.size() != 1) {
        error = QStringLiteral("give one source (and at most one connection)");
        return false;
    }
    a.source = positional.constFirst();
    if (!a.hasTitle) {
        error = QStringLiteral("--title is required");
        return false;
    }
    return true;
}

// The named fields first, in the order given; the others unticked after them.
bool chooseFields(QList<WizardField> &fields, const QStringList &names, QString &unknown)
{
    // Without --fields the source's order and ticks stay as they are.
    if (names.isEmpty())
        return true;
    QList<WizardField> chosen;
    for (const QString &name : names) {
        // Display names match case-insensitively; the first match is taken.
        const auto it = std::find_if(fields.begin(), fields.end(), [&](const WizardField &f) {
            return f.dspName.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == fields.end()) {
            unknown = name;
            return false;
        }
        chosen.append(*it);
        // The match is erased, so a name given twice is reported unknown the second time:
        // "--fields A,A" fails on "A".
        fields.erase(it);
    }
    for (WizardField &f : fields)
        f.ticked = false;
    // Fields [X,Y,Z] with names "z,x" become [Z,X,Y] with Y unticked; chosen fields keep the tick
    // state they had.
    fields = chosen + fields;
    return true;
}

int makeReport(const QStringList &args, CliIo &io)
{
    const QString prefix = QStringLiteral("orvalis-cli make-report: ");
    MakeArgs a;
    QString error;
    if (!parse(args, a, error)) {
        io.err << prefix << error << "\nusage: orvalis-cli " << kUsage << '\n';
        return ExitBadArguments;
    }
    if (a.help) {
        io.out << "usage: orvalis-cli " << kUsage << "\n\n" << connectionOptionsHelp();
        return ExitOk;
    }
    // The title is checked before any connection is resolved or opened.
    const QString titleRefusal = CheckTitle(a.title);
    if (!titleRefusal.isEmpty()) {
        io.err << prefix << titleRefusal << '\n';
        return ExitBadArguments;
    }
    QString connectionString;
    if (!resolveConnection(a.connection, connectionString, error)) {
        io.err << prefix << "データベースの接続に失敗しました。 " << error << '\n';
        return ExitDbError;
    }
    DbConnection connection(connectionString);
    if (!connection.open()) {
        io.err << prefix << "データベースの接続に失敗しました。 " << connection.lastError().description
               << '\n';
        return ExitDbError;
    }
    setDefinitionDemoMode(connection.demoMode());
    const QString defFolder = definitionFolder();

    QList<WizardField> fields;
    QString fromText;
    // The extension test ignores case, so "view.azv" counts as an external view.
    if (a.source.endsWith(QLatin1String(".AZV"), Qt::CaseInsensitive)) {
        QFileInfo file(a.source);
        // A relative path not found from the working directory is tried again inside the
        // definition folder.
        if (!file.exists() && file.isRelative())
            file.setFile(QDir(defFolder).filePath(a.source));
        if (!file.isFile()) {
            io.err << prefix << "外部ビューファイルが見つかりません: " << a.source << '\n';
            return ExitBadArguments;
        }
        const ExternalViewFile view = ReadExternalViewFile(file.absoluteFilePath());
        if (!view.error.isEmpty()) {
            io.err << prefix << view.error << '\n';
            return ExitBadArguments;
        }
        // A readable file with no select list or no FROM text is refused.
        if (view.selectList.isEmpty() || view.fromText.isEmpty()) {
            io.err << prefix << "外部ビューファイルに定義がありません: " << file.absoluteFilePath() << '\n';
            return ExitBadArguments;
        }
        fromText = view.fromText;
        if (!FieldsFromExternalView(connection, view.selectList, view.fromText, fields, &error)) {
            io.err << prefix << error << '\n';
            return ExitDbError;
        }
    } else {
        const QList<ClsTblListItem> tables = ListTables(connection);
        // The source must equal a listed table or view name exactly.
        const bool listed = std::any_of(tables.cbegin(), tables.cend(),
                                        [&](const ClsTblListItem &t) { return t.TblName == a.source; });
        if (!listed) {
            io.err << prefix << "テーブルまたはビューが見つかりません: " << a.source << '\n';
            return ExitBadArguments;
        }
        QList<DbColumnListItem> columns;
        DbError dbError;
        if (!ListColumns(connection, a.source, ColumnListPurpose::NewReport, columns, &dbError)) {
            io.err << prefix << dbError.description << '\n';
            return ExitDbError;
        }
        fields = FieldsFromColumns(a.source, columns);
        fromText = SourceFromText(a.source);
    }
    QString unknown;
    if (!chooseFields(fields, a.fields, unknown)) {
        io.err << prefix << "フィールドが見つかりません: " << unknown << '\n';
        return ExitBadArguments;
    }
    // Refused when no field is ticked, whether by --fields or by the source.
    if (std::none_of(fields.cbegin(), fields.cend(), [](const WizardField &f) { return f.ticked; })) {
        io.err << prefix << "表示する項目を選択してください。\n";
        return ExitBadArguments;
    }

    // --folder, when given, replaces the definition folder as the place to save.
    const QString folder = a.folder.isEmpty() ? defFolder : a.folder;
    if (!QFileInfo(folder).isDir()) {
        io.err << prefix << "指定したの保存場所は、見つかりません。 " << folder << '\n';
        return ExitBadArguments;
    }
    // The title is trimmed for the file name only: "Sales " is saved as "Sales.AZD".
    const QString path = QDir(folder).filePath(a.title.trimmed() + QStringLiteral(".AZD"));
    // An existing file is overwritten only with --force.
    if (QFileInfo::exists(path) && !a.force) {
        io.err << prefix << "レイアウトは、既に存在しています。 " << path << " (--force で上書き)\n";
        return ExitBadArguments;
    }
    // A non-empty message from CheckSourceNames refuses the source and fields.
    if (const QString names = CheckSourceNames(a.source, fields); !names.isEmpty()) {
        io.err << prefix << names << '\n';
        return ExitBadArguments;
    }
    ClsDatAnz def = BuildNewDefinition(fields, fromText, a.title, CharWidth());
    // A report whose statement fails is not reported as made.
    if (!ProbeNewDefinition(connection, def, &error)) {
        io.err << prefix << error << '\n';
        return ExitDbError;
    }
    def.FileName = path;
    const DefSaveResult saved = def.Save(path);
    if (!saved) {
        io.err << prefix << saved.message << '\n';
        return ExitFailed;
    }
    // Only the saved path goes to standard output, so a script can capture it.
    io.out << path << '\n';
    return ExitOk;
}

const CliCommandRegistrar registrar({QStringLiteral("make-report"), kUsage, makeReport});
} // namespace
} // namespace orvalis::cli
