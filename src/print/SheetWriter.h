#pragma once

#include "print/SheetSource.h"
#include "report/WriteProgress.h"

#include <QString>

namespace orvalis
{

// The most data rows a workbook sheet holds below its header row.
inline constexpr qint64 kXlsxMaxDataRows = 1048575;

// The outcome of writing a sheet file. `message` is the text a window shows
// (success: information icon; failure or refusal: warning icon); the core
// itself shows nothing.
struct SheetWriteResult {
    bool ok = false;
    // The grid has more rows than a workbook sheet holds; nothing was
    // written. The window offers a CSV file instead.
    bool tooManyRows = false;
    // Stopped through the progress before it was complete; the old file
    // (if any) is untouched and no partial file is left.
    bool cancelled = false;
    QString message;
    QString error; // the cause alone, without the message around it
    explicit operator bool() const { return ok; }
};

// "XLSX" for .xlsx, "PDF" for .pdf (letter case ignored), else empty.
QString SheetKindForFile(const QString &fileName);

// Lays the grid out as the print preview does and writes it as an .xlsx
// workbook (page setup, header, print titles, page breaks, widths, heights,
// number formats, fills, frame lines, merges, the chart sheet in mode
// "GRAPH"). An existing file is replaced only when the new one is complete.
// progress (optional) counts data rows and can stop the write; the grid is
// only read, so the write may run on a thread of its own while the grid
// stays unchanged.
SheetWriteResult WriteSheetWorkbook(const SheetSource &source, const QString &fileName,
                                    WriteProgress *progress = nullptr);

// The same pages as the print preview shows, as a PDF file; progress counts
// pages.
SheetWriteResult WriteSheetPdf(const SheetSource &source, const QString &fileName,
                               WriteProgress *progress = nullptr);

// By kind: "XLSX" or "PDF"; any other kind fails.
SheetWriteResult WriteSheetFile(const SheetSource &source, const QString &fileName, const QString &kind,
                                WriteProgress *progress = nullptr);

} // namespace orvalis
