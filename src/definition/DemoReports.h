#pragma once

#include <QString>
#include <QStringList>

namespace orvalis
{

// The report definitions that come with the demo database: written into
// the demo folder, so that a new user has reports to run at once.
//
// "売上一覧.azd": sales lines of the view 売上一覧 with a date range, a
// branch and a category condition, sorted and grouped by branch and
// category with subtotals of quantity and amount (search mode).
// "得意先別年間売上.azd": yearly sales per customer (analysis mode) with a
// formula column for the average slip.
//
// Existing files are left alone (a user may have changed them). Returns the
// full paths of the files written; *error on failure.
QStringList MakeDemoReports(const QString &folder, QString *error = nullptr);

// The demo report the desktop program opens when it starts on the demo
// database without a report name.
QString DemoReportFileName();

} // namespace orvalis
