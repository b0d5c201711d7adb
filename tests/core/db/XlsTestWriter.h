#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

namespace orvalis::test
{

// Writes a small Excel 97 workbook (BIFF8 records in a compound file) for
// the tests of the .xls reader: no .xls writer is packaged here. Cells are
// QString (text), double/int (number), bool, QDate (a number in a date
// format) or null (no cell).
struct XlsSheet {
    QString name;
    std::vector<std::vector<QVariant>> rows;
};

bool writeXls(const QString &path, const std::vector<XlsSheet> &sheets);

} // namespace orvalis::test
