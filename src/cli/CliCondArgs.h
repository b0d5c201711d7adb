#pragma once

#include <QString>
#include <QStringList>

namespace orvalis
{
class ClsDatAnz;
}

namespace orvalis::cli
{

// Condition values given on the command line, applied to the definition's
// panel conditions as if typed into the condition panel and the box left:
// every condition starts from its initial values, then
//   --cond NAME=VALUE            sets the first value,
//   --cond NAME=VALUE1..VALUE2   sets both values (the range operator unless
//                                --op says otherwise),
//   --op NAME=CODE               sets the operator (0 to 7).
// NAME is the condition's display name, or its field name. Values are
// normalised as the panel normalises them (numbers, dates, date keywords).
// False with *error set for an unknown name, a missing "=" or a bad code.
bool ApplyCondArgs(ClsDatAnz &def, const QStringList &conds, const QStringList &ops, QString *error);

} // namespace orvalis::cli
