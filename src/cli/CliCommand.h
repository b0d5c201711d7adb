#pragma once

#include <QStringList>
#include <QTextStream>

#include <functional>

namespace orvalis::cli
{

// Output streams handed to a command; tests of the whole program read them.
struct CliIo {
    QTextStream &out;
    QTextStream &err;
};

// A sub-command of orvalis-cli. Each command file registers itself with a
// static CliCommandRegistrar, so adding a command touches no other file.
struct CliCommand {
    QString name;
    QString usage; // one line shown by "orvalis-cli help"
    std::function<int(const QStringList &args, CliIo &io)> run;
};

class CliCommandRegistry
{
public:
    static CliCommandRegistry &instance();
    void add(CliCommand command);
    const CliCommand *find(const QString &name) const;
    QList<CliCommand> all() const;

private:
    QList<CliCommand> m_commands;
};

struct CliCommandRegistrar {
    explicit CliCommandRegistrar(CliCommand command)
    {
        CliCommandRegistry::instance().add(std::move(command));
    }
};

// Reads the value of the option at args[i] ("--out FILE"): i moves onto
// the value; at the end of args, false with "<option> needs a value".
bool takeOptionValue(const QStringList &args, int &i, QString &value, QString &error);

// Exit codes shared by every command.
enum CliExit { ExitOk = 0, ExitFailed = 1, ExitBadArguments = 2, ExitDbError = 3 };

} // namespace orvalis::cli
