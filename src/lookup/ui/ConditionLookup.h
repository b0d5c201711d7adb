#pragma once

#include "report/ui/UJkn.h"

#include <functional>

namespace orvalis
{

class DbConnection;

// The condition panel's lookups: the calendar for conditions bound to it,
// the lookup window for "...", and the silent lookup (no window) that fills
// the display box when a value is typed. `connection` gives the report
// window's connection at the time of the lookup; messages are titled with
// `caption()`.
UJkn::LookupHandler MakeConditionLookup(QWidget *window, std::function<DbConnection &()> connection,
                                        std::function<QString()> caption);

} // namespace orvalis
