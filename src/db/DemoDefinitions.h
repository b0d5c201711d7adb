#pragma once

#include <QString>

namespace orvalis
{

// Writes the demo report definitions over the demo database into the demo
// folder, each showing one thing as soon as it is run: a search over all
// sales lines with a required period and a list condition; an analysis by
// branch and customer with subtotals, the grand total and a saved cross table
// and ranking; the gross profit per product from the lines' cost, totalled;
// a monthly summary over the view that groups sales by month; and the
// customer and product lookup windows that the search's code conditions use
// (its date condition uses the calendar). False with a message when one
// cannot be written.
bool MakeDemoDefinitions(const QString &folder, QString *error = nullptr);

} // namespace orvalis
