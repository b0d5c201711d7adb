#pragma once

#include <QStringList>

namespace orvalis
{

// The lookup-window definitions of a folder: the names of its files whose
// name ends in ".AZW" in any case, cut before that ending, in the order of
// the folder listing.
QStringList LookupFileNames(const QString &folder);

} // namespace orvalis
