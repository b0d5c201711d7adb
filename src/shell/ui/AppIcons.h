#pragma once

#include <QPixmap>
#include <QString>

namespace orvalis
{

// The program's own pictures, drawn in code so that no image files need to
// be shipped: "DISCDSC", "DISCNET", "LOGO" and "APP".
QPixmap appPixmap(const QString &name, int size);

} // namespace orvalis
