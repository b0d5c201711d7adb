#pragma once

#include <QString>

namespace orvalis
{

// Reads a workbook package back and checks that it is whole: the archive's
// directory is at its end and every worksheet's text ends with its closing
// tag. The workbook library does not report failed writes of its own work
// files (a full disk, a file size limit), so a cut workbook would otherwise
// be reported as saved. Empty when whole, else what is wrong.
QString checkWorkbookComplete(const QString &path);

} // namespace orvalis
