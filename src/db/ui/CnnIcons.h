#pragma once

#include <QIcon>

namespace orvalis
{

// The two icons of the saved-connections list, drawn in code: a database
// drum, with a gold star for the connection used automatically at start.
QIcon savedConnectionIcon(bool isDefault);

} // namespace orvalis
