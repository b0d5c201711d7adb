/*
 * Keeps the program's sub-commands in one process-wide registry that static registrars fill at
 * start-up, finds a command by exact name and lists them sorted by name for help; takeOptionValue
 * is the shared step that consumes an option's value.
 */
#include "CliCommand.h"

#include <algorithm>

namespace orvalis::cli
{

CliCommandRegistry &CliCommandRegistry::instance()
{
    // A function-local static exists by the time the first registrar in any file calls add,
    // whatever order the files' statics are initialised in.
    static CliCommandRegistry registry;
    return registry;
}

void CliCommandRegistry::add(CliCommand command)
{
    m_commands.append(std::move(command));
}

const CliCommand *CliCommandRegistry::find(const QString &name) const
{
    for (const CliCommand &command : m_commands) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

QList<CliCommand> CliCommandRegistry::all() const
{
    QList<CliCommand> sorted = m_commands;
    std::sort(sorted.begin(), sorted.end(),
              [](const CliCommand &a, const CliCommand &b) { return a.name < b.name; });
    return sorted;
}

bool takeOptionValue(const QStringList &args, int &i, QString &value, QString &error)
{
    if (i + 1 >= args.size()) {
        error = args.at(i) + QStringLiteral(" needs a value");
        return false;
    }
    value = args.at(++i);
    return true;
}

} // namespace orvalis::cli
