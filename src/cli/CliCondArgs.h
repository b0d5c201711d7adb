#pragma once

#include <QList>
#include <QString>

namespace orvalis
{
class ClsDatAnz;
}

namespace orvalis::cli
{

// One "--cond NAME=VALUE[..VALUE2]", "--cond-value NAME=VALUE" or
// "--op NAME=CODE" of the command line, in the order given.
struct CondArg {
    bool op = false;      // --op
    bool literal = false; // --cond-value: the value as given, ".." included
    QString name;         // display name of a panel condition, or its 1-based position
    QString value;
};

// The help text of the condition options, shared by the commands' usage.
extern const char kCondArgsHelp[];

// Splits "NAME=VALUE" of the option ("--cond", "--cond-value" or "--op");
// false with *error set when there is no name.
bool ParseCondArg(const QString &option, const QString &text, CondArg &arg, QString *error);

// Applies condition values as if typed into the condition panel and the box
// left, the way `orvalis-cli sql` and `orvalis-cli run` share: the panel is
// reset to its initial values, then each argument in order sets the
// operator (0 to 7), the first value, or both values of "VALUE1..VALUE2"
// and the operator 0 (range), normalised by NormalizeCondValue with the
// column's type. False with *error set for an unknown condition, a bad
// operator code, or a value the statement could not use (UnusableCondValue:
// the message names the condition).
bool ApplyCondArgs(ClsDatAnz &def, const QList<CondArg> &args, QString *error);

} // namespace orvalis::cli
