/*
 * Decides where a command's connection string comes from and fetches it. takeConnectionOption is
 * called from each command's argument loop and records at most one source in a ConnectionSource;
 * resolveConnection later turns that source into the string, from the argument itself, an
 * environment variable, the first line of a file or standard input, a saved connection with its
 * keyring password, the demo database, or the default connection of the settings. Every path ends
 * at the same empty-string check.
 */
#include "CliConnection.h"

#include "db/DefaultConnection.h"
#include "db/DemoDatabase.h"
#include "db/SecretStore.h"
#include "db/clsCnnStg.h"
#include "shell/ClsAnzini.h"

#include <QFile>

#include <cstdio>

namespace orvalis::cli
{

bool takeConnectionOption(const QStringList &args, qsizetype &i, ConnectionSource &source, QString &error)
{
    // Every option but --demo takes a value, either as the next argument ("--db-env VAR") or after
    // '=' ("--db-env=VAR").
    static const QList<std::pair<QString, ConnectionSource::Kind>> options = {
        {QStringLiteral("--db"), ConnectionSource::Db},
        {QStringLiteral("--db-env"), ConnectionSource::Env},
        {QStringLiteral("--db-file"), ConnectionSource::File},
        {QStringLiteral("--connection"), ConnectionSource::Named},
        {QStringLiteral("--demo"), ConnectionSource::Demo}};
    const QString &arg = args.at(i);
    // True means args[i] was a connection option, even when error is set, so the caller must check
    // error; false leaves args[i] to the caller, as for "--demo=x", which matches no entry.
    for (const auto &[name, kind] : options) {
        QString value;
        if (arg == name) {
            if (kind != ConnectionSource::Demo) {
                // A value option as the last argument sets the error without moving i.
                if (i + 1 >= args.size()) {
                    error = name + QStringLiteral(" needs a value");
                    return true;
                }
                value = args.at(++i);
            }
        } else if (kind != ConnectionSource::Demo && arg.startsWith(name + QLatin1Char('='))) {
            value = arg.mid(name.size() + 1);
        } else {
            continue;
        }
        // A second source is refused even when it repeats the same option.
        if (source.kind != ConnectionSource::None) {
            error =
                QStringLiteral("only one of --db, --db-env, --db-file, --connection and --demo may be given");
            return true;
        }
        source.kind = kind;
        source.value = value;
        return true;
    }
    return false;
}

namespace
{
bool readStringFile(const QString &path, QString &text, QString &error)
{
    QFile f;
    // "-" opens the process's standard input; otherwise the comma expression sets the file name
    // and then opens it.
    const bool opened = path == QLatin1String("-") ? f.open(stdin, QIODevice::ReadOnly)
                                                   : (f.setFileName(path), f.open(QIODevice::ReadOnly));
    if (!opened) {
        error = QStringLiteral("cannot read the connection string from %1: %2").arg(path, f.errorString());
        return false;
    }
    // The first line: a trailing line end (echo, editors) is not part of it.
    text = QString::fromUtf8(f.readLine()).trimmed();
    return true;
}
} // namespace

bool resolveConnection(const ConnectionSource &source, QString &connectionString, QString &error)
{
    // Cleared first, so a failing source leaves no string from an earlier call.
    connectionString.clear();
    switch (source.kind) {
    case ConnectionSource::Db:
        connectionString = source.value;
        break;
    case ConnectionSource::Env:
        // An unset variable gets its own message; a variable set to blanks is trimmed to empty and
        // fails the check at the end.
        if (!qEnvironmentVariableIsSet(source.value.toLocal8Bit().constData())) {
            error = QStringLiteral("the environment variable %1 is not set").arg(source.value);
            return false;
        }
        connectionString = qEnvironmentVariable(source.value.toLocal8Bit().constData()).trimmed();
        break;
    case ConnectionSource::File:
        if (!readStringFile(source.value, connectionString, error))
            return false;
        break;
    case ConnectionSource::Named: {
        auto keyring = makeSystemKeyring();
        clsCnnStg saved({}, keyring.get());
        saved.LoadIni();
        // A problem reading the saved connections file is reported before the name is looked up.
        if (!saved.loadProblem().isEmpty()) {
            error = QStringLiteral("cannot read %1: %2").arg(saved.iniFile(), saved.loadProblem());
            return false;
        }
        // 0 is taken as no match for the name.
        const int entry = saved.ChkExistList(source.value);
        if (entry == 0) {
            error = QStringLiteral("no saved connection named %1").arg(source.value);
            return false;
        }
        // A password held in a keyring that cannot be read refuses the connection here, before any
        // attempt to open it.
        if (saved.secretUnread(entry)) {
            error = QStringLiteral("the password of the saved connection %1 is in the keyring, which cannot "
                                   "be read")
                        .arg(source.value);
            return false;
        }
        connectionString = saved.CnnStr(entry);
        break;
    }
    case ConnectionSource::Demo:
        // ensureDemoDatabase sets error itself on failure.
        if (!ensureDemoDatabase(&error))
            return false;
        connectionString = DemoConnectionString();
        break;
    case ConnectionSource::None: {
        auto keyring = makeSystemKeyring();
        ClsAnzini settings;
        settings.Load(true);
        // loadDefaultConnection fills DefCnnStrings; the three checks after it run in order, the
        // file problem first.
        loadDefaultConnection(settings, keyring.get());
        if (!settings.fileProblem().isEmpty()) {
            error = QStringLiteral("cannot read %1: %2").arg(settings.iniFile(), settings.fileProblem());
            return false;
        }
        if (settings.defaultConnectionState() == DefaultConnectionState::Unreadable) {
            error = QStringLiteral("the default connection in %1 cannot be read").arg(settings.iniFile());
            return false;
        }
        if (settings.defaultConnectionState() == DefaultConnectionState::SecretUnread) {
            error = QStringLiteral("the password of the default connection is in the keyring, which cannot "
                                   "be read");
            return false;
        }
        connectionString = settings.DefCnnStrings;
        break;
    }
    }
    // Reached by every kind, so an empty --db value, an empty variable, an empty first line or an
    // empty saved string all end here.
    if (connectionString.isEmpty()) {
        error = QStringLiteral("no connection string");
        return false;
    }
    return true;
}

QString connectionOptionsHelp()
{
    return QStringLiteral(
        "connection options (run, make-report, tables, columns):\n"
        "  --db-env VAR        the connection string from the environment variable VAR\n"
        "  --db-file FILE      the connection string from the first line of FILE (\"-\": standard input)\n"
        "  --connection NAME   a connection saved in the connection wizard (password from the keyring)\n"
        "  --demo              the demo database\n"
        "  --db STRING         the connection string itself; avoid it for strings with passwords:\n"
        "                      every local user can read a program's arguments (ps, /proc) while it runs\n"
        "  without any of them, run and make-report use the default connection of the settings\n");
}

} // namespace orvalis::cli
