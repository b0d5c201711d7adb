/*
 * Packs a result-grid column index into drag data as decimal text and reads it back when the drag
 * is dropped.
 */
#include "ColumnDrag.h"

#include <QMimeData>

namespace orvalis
{

QMimeData *MakeColumnMimeData(int colIndex)
{
    auto *data = new QMimeData;
    data->setData(ColumnMimeType(), QByteArray::number(colIndex));
    return data;
}

int ColumnIndexFromMime(const QMimeData *data)
{
    if (!data || !data->hasFormat(ColumnMimeType()))
        return 0;
    bool ok = false;
    const int index = data->data(ColumnMimeType()).trimmed().toInt(&ok);
    // Text such as "0", "-3" or "abc" gives 0, the same as no column.
    return ok && index > 0 ? index : 0;
}

} // namespace orvalis
