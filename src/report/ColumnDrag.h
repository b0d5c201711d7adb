#pragma once

#include <QString>

class QMimeData;

namespace orvalis
{

// A column heading dragged from the result grid carries the definition
// column's index (1-based, as ClsDatAnz::ColInfo takes it) as decimal text
// under this type. The condition and sort panels accept it.
inline QString ColumnMimeType()
{
    return QStringLiteral("application/x-orvalis-column");
}

// New drag data for the column with that index; the caller owns it.
QMimeData *MakeColumnMimeData(int colIndex);

// The column index a drag carries; 0 when it carries none.
int ColumnIndexFromMime(const QMimeData *data);

} // namespace orvalis
