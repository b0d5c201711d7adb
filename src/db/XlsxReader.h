#pragma once

#include "WorkbookModel.h"

namespace orvalis::workbook
{

// Reads an .xlsx/.xlsm package (transitional or strict) into `book`: the
// worksheets in workbook order (chart and dialog sheets are not tables),
// each cell as the workbook stores it: formulas by their stored results,
// shared and inline strings by their text (phonetic readings left out),
// numbers in date or time formats as Date/Time. Throws ReadError.
void readXlsx(const QString &file, Workbook &book);

} // namespace orvalis::workbook
