#pragma once

#include "WorkbookModel.h"

#include <QByteArray>

namespace orvalis::workbook
{

// Reads an Excel 97-2003 (BIFF8) or Excel 5/95 (BIFF5) workbook stream into
// `book`: the worksheets in workbook order (chart sheets and macro sheets
// are not tables); formulas by their stored results; numbers in date or
// time formats as Date/Time. An encrypted workbook or a broken stream
// throws ReadError with the reason.
void readXlsStream(const QByteArray &stream, Workbook &book);

} // namespace orvalis::workbook
