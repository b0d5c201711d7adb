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
// format), XlsFormatted (a number in a format of the workbook's own),
// XlsError (an error value), XlsFormula (a formula cell with its stored
// result) or null (no cell).
struct XlsSheet {
    QString name;
    std::vector<std::vector<QVariant>> rows;
    bool chart = false; // a chart sheet: listed in the workbook, no cells
};

struct XlsFormula {
    QVariant result; // double, QString, bool or XlsError
};

struct XlsFormatted {
    double value;
    QString format; // the number format's code, as a FORMAT record holds it
};

struct XlsError {
    quint8 code; // 0x07 #DIV/0!, 0x17 #REF!, 0x2A #N/A, ...
};

struct XlsOptions {
    QString streamName = QStringLiteral("Workbook");
    bool date1904 = false;
    bool encrypted = false; // a FILEPASS record, as password protection writes
    // Texts go to the shared string table, each with a phonetic block and
    // the first with rich-text runs, split over CONTINUE records of at most
    // this many bytes (0: texts are written in LABEL records).
    int sharedStringsSplit = 0;
    // Excel 5/95: texts in code page 932, no shared strings.
    bool biff5 = false;
    // Sheet offsets of 0, as some writers leave them: the sheets follow the
    // globals in order all the same.
    bool badSheetOffsets = false;
    // The shared string table's count of strings as written (-1: the true
    // count), and bytes cut off its end, as a table that ends early.
    int sharedStringsAnnounced = -1;
    int sharedStringsCutBytes = 0;
};

bool writeXls(const QString &path, const std::vector<XlsSheet> &sheets, const XlsOptions &options = {});

} // namespace orvalis::test

Q_DECLARE_METATYPE(orvalis::test::XlsFormula)
Q_DECLARE_METATYPE(orvalis::test::XlsFormatted)
Q_DECLARE_METATYPE(orvalis::test::XlsError)

namespace orvalis::test
{

} // namespace orvalis::test
