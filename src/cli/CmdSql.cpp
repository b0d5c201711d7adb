// orvalis-cli sql DEFINITION [--kind KIND] [--cond NAME=VALUE]...
//     [--cond NAME=VALUE1..VALUE2]... [--op NAME=CODE]...
// Prints the statement a report run would send for the condition panel's
// values, without a connection: KIND picks the dialect.
#include "CliCommand.h"

#include "definition/ClsDatAnz.h"
#include "query/ReportSql.h"

namespace orvalis::cli
{
namespace
{

const QStringList kKinds = {
    QStringLiteral("JET"),       QStringLiteral("JET-EXCEL"), QStringLiteral("JET-CSV"),
    QStringLiteral("SQLSERVER"), QStringLiteral("ORACLE"),    QStringLiteral("MYSQL"),
    QStringLiteral("EXCEL"),     QStringLiteral("ODBC-JET"),  QStringLiteral("ODBC"),
    QStringLiteral("SQLITE"),    QStringLiteral("POSTGRES")};

const char kUsage[] = "usage: orvalis-cli sql DEFINITION [--kind KIND] [--cond NAME=VALUE]... "
                      "[--cond NAME=VALUE1..VALUE2]... [--op NAME=CODE]...\n";

// A panel condition by its display name or its 1-based position; 0 when none.
int conditionPosition(const ClsDatAnz &def, const QString &name)
{
    bool isNumber = false;
    const int position = name.toInt(&isNumber);
    if (isNumber)
        return position >= 1 && position <= def.SelCount() ? position : 0;
    for (int i = 1; i <= def.SelCount(); ++i) {
        if (def.SelInfo(i)->DspName == name)
            return i;
    }
    return 0;
}

struct Setting {
    QString option; // "--cond" or "--op"
    QString name;
    QString value;
};

int sql(const QStringList &args, CliIo &io)
{
    QString file;
    QString kind = QStringLiteral("SQLITE");
    QList<Setting> settings;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        QString option = arg;
        QString value;
        bool hasValue = false;
        if (arg.startsWith(QStringLiteral("--"))) {
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            if (eq > 0 &&
                (arg.startsWith(QStringLiteral("--kind=")) || arg.startsWith(QStringLiteral("--cond=")) ||
                 arg.startsWith(QStringLiteral("--op=")))) {
                option = arg.left(eq);
                value = arg.mid(eq + 1);
                hasValue = true;
            }
            if (option != QStringLiteral("--kind") && option != QStringLiteral("--cond") &&
                option != QStringLiteral("--op")) {
                io.err << "orvalis-cli sql: unknown option " << arg << '\n' << kUsage;
                return ExitBadArguments;
            }
            if (!hasValue) {
                if (i + 1 >= args.size()) {
                    io.err << "orvalis-cli sql: " << option << " needs a value\n" << kUsage;
                    return ExitBadArguments;
                }
                value = args.at(++i);
            }
            if (option == QStringLiteral("--kind")) {
                kind = value.toUpper();
                if (!kKinds.contains(kind)) {
                    io.err << "orvalis-cli sql: unknown database kind " << value << '\n';
                    return ExitBadArguments;
                }
                continue;
            }
            const qsizetype eq2 = value.indexOf(QLatin1Char('='));
            if (eq2 <= 0) {
                io.err << "orvalis-cli sql: " << option << " expects NAME=VALUE, not " << value << '\n';
                return ExitBadArguments;
            }
            settings.append({option, value.left(eq2), value.mid(eq2 + 1)});
        } else if (file.isEmpty()) {
            file = arg;
        } else {
            io.err << "orvalis-cli sql: more than one definition given\n" << kUsage;
            return ExitBadArguments;
        }
    }
    if (file.isEmpty()) {
        io.err << kUsage;
        return ExitBadArguments;
    }

    ClsDatAnz def;
    def.FileName = file;
    QString error;
    if (!def.Load(&error)) {
        io.err << "orvalis-cli sql: " << error << '\n';
        return ExitFailed;
    }
    // The panel as after a reset, then the given values as if typed.
    ResetCondValues(def);
    for (const Setting &s : settings) {
        const int position = conditionPosition(def, s.name);
        if (position == 0) {
            io.err << "orvalis-cli sql: no panel condition " << s.name << '\n';
            return ExitBadArguments;
        }
        const std::shared_ptr<ClsDatAnzSel> sel = def.SelInfo(position);
        if (s.option == QStringLiteral("--op")) {
            bool ok = false;
            const int code = s.value.toInt(&ok);
            if (!ok || code < 0 || code > 7) {
                io.err << "orvalis-cli sql: operator code " << s.value << " is not 0 to 7\n";
                return ExitBadArguments;
            }
            sel->SelKind = qint16(code);
            continue;
        }
        const std::shared_ptr<ClsDatAnzCol> col = def.ColInfo(sel->TblName + QLatin1Char('.') + sel->SrcName);
        const QString type = col ? col->FldType : sel->FldType;
        const qsizetype range = s.value.indexOf(QStringLiteral(".."));
        if (range >= 0) {
            sel->CurValue1 = NormalizeCondValue(type, sel->FormatString, s.value.left(range));
            sel->CurValue2 = NormalizeCondValue(type, sel->FormatString, s.value.mid(range + 2));
        } else {
            sel->CurValue1 = NormalizeCondValue(type, sel->FormatString, s.value);
        }
    }
    io.out << BuildReportSql(def, CurrentPanelRows(def), kind) << '\n';
    return ExitOk;
}

const CliCommandRegistrar
    registrar({QStringLiteral("sql"),
               QStringLiteral("sql DEFINITION [--kind KIND] [--cond NAME=VALUE[..VALUE2]]... "
                              "[--op NAME=CODE]..."),
               sql});
} // namespace
} // namespace orvalis::cli
