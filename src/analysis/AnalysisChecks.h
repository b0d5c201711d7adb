#pragma once

#include <QString>

namespace orvalis
{

class ClsCross;
class ClsDatAnz;
class ClsRanking;

// The checks of a cross-table or ranking setting against the report's
// definition, made before anything is read or built: a setting from a file
// or from an older definition can name columns the report no longer has, a
// value column that is no number, an aggregate or a count that cannot be
// used. Each gives the first thing wrong, named as the settings window
// names it, or an empty text when the setting can be used. The tables, the
// in-database read, the windows and orvalis-cli all refuse with this text.
// unsetAllowed: a group or value column not chosen at all is no problem (the
// settings windows show such a setting with the chooser empty and cannot
// run it).
QString crossSettingProblem(const ClsDatAnz &def, const ClsCross &setting, bool unsetAllowed = false);
QString rankingSettingProblem(const ClsDatAnz &def, const ClsRanking &setting, bool unsetAllowed = false);

} // namespace orvalis
