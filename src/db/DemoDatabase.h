#pragma once

#include <QString>

namespace orvalis
{

// The demo database: a SQLite file "OrvalisDemo.db" with the sales data of
// an imaginary Japanese wholesaler (branches, staff, customers, product
// categories, products, sales slips and their lines over five years, about
// 200,000 lines with their cost, and three views: the sales list, yearly
// sales per customer and sales per month). The generator is deterministic: the same
// program always writes the same data.

// Writes the demo database and its report definitions into the folder (created when missing),
// replacing an existing one only once the new file is complete. False with
// a message on failure.
bool MakeDemoDatabase(const QString &folder, QString *error = nullptr);

// The demo folder of the application home.
QString demoFolder();

// The full path of the demo database in the demo folder.
QString demoDatabasePath();

// The connection string of the demo database.
QString DemoConnectionString();

// Creates the demo database in the demo folder when it is not there yet;
// true when it is there afterwards.
bool ensureDemoDatabase(QString *error = nullptr);

} // namespace orvalis
