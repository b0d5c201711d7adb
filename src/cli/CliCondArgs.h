#pragma once

#include <QList>
#include <QString>

namespace orvalis
{
class ClsDatAnz;
}

namespace orvalis::cli
{

// One "--cond NAME=VALUE[..VALUE2]" or "--op NAME=CODE" of the command line,
// in the order given.
struct CondArg {
    bool op = false; // --op
    QString name;    // display name of a panel condition, or its 1-based position
    QString value;
};

// Splits "NAME=VALUE"; false with *error set when there is no name.
bool ParseCondArg(bool op, const QString &text, CondArg &arg, QString *error);

// Applies condition values as if typed into the condition panel and the box
// left, the way `orvalis-cli sql` and `orvalis-cli run` share: the panel is
// reset to its initial values, then each argument in order sets the
// operator (0 to 7), the first value, or both values of "VALUE1..VALUE2",
// normalised by NormalizeCondValue with the column's type. False with
// *error set for an unknown condition or a bad operator code.
bool ApplyCondArgs(ClsDatAnz &def, const QList<CondArg> &args, QString *error);

} // namespace orvalis::cli
