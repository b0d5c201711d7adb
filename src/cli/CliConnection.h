#pragma once

#include <QString>
#include <QStringList>

namespace orvalis::cli
{

// Where a command takes its connection string from. A string given with
// --db stands in the process's arguments, which every local user can read
// (ps, /proc) for the whole run; the other sources keep it out of them.
struct ConnectionSource {
    enum Kind { None, Db, Env, File, Named, Demo };
    Kind kind = None;
    QString value; // the string, the variable, the file ("-": standard input) or the name
};

// When args[i] is a connection option, takes it (and its value) into
// source, moves i past it and returns true; error is set when the option
// is incomplete or a second source is given.
bool takeConnectionOption(const QStringList &args, qsizetype &i, ConnectionSource &source, QString &error);

// The connection string of a source. None gives the default connection of
// the settings (with its password from the keyring). False with error when
// the source gives nothing.
bool resolveConnection(const ConnectionSource &source, QString &connectionString, QString &error);

// The usage lines of the connection options, for --help.
QString connectionOptionsHelp();

} // namespace orvalis::cli
