#pragma once

#include <QString>

namespace orvalis
{

// Writes the demo report definitions over the demo database into the demo
// folder: a search-mode list of sales lines, an analysis by branch and
// customer with grouping and totals, a gross-profit report with a formula
// column, and last year's sales with date keywords and a value list; and
// the customer and product lookup windows that the sales search's code
// conditions use (its date condition uses the calendar). False
// with a message when one cannot be written.
bool MakeDemoDefinitions(const QString &folder, QString *error = nullptr);

} // namespace orvalis
