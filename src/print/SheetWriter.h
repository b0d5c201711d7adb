#pragma once

#include "print/SheetSource.h"

#include <QString>

#include <memory>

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
SheetWriteResult WriteSheetWorkbook(const SheetSource &source, const QString &fileName);

// A workbook written in parts, for rows that arrive in batches (every row
// of a search streamed from the database), holding one batch and one
// printed page at a time. The source's grid holds the header row and the
// rows not yet written: writeRows() writes the whole printed pages among
// them and returns how many grid rows (from row 1) it took, which the
// caller removes before more rows come; -1 after a failure, which finish()
// reports. finish() writes the rest and replaces the target as
// WriteSheetWorkbook does, which is finish() alone: a workbook written in
// parts equals the one of the whole grid. Rows past what a sheet holds are
// counted, not written, and the workbook is refused with their number.
class SheetWorkbookWriter
{
public:
    explicit SheetWorkbookWriter(const QString &fileName);
    ~SheetWorkbookWriter();
    SheetWorkbookWriter(const SheetWorkbookWriter &) = delete;
    SheetWorkbookWriter &operator=(const SheetWorkbookWriter &) = delete;

    int writeRows(const SheetSource &source);
    SheetWriteResult finish(const SheetSource &source);

private:
    struct State;
    std::unique_ptr<State> m;
};

// The same pages as the print preview shows, as a PDF file.
SheetWriteResult WriteSheetPdf(const SheetSource &source, const QString &fileName);

// By kind: "XLSX" or "PDF"; any other kind fails.
SheetWriteResult WriteSheetFile(const SheetSource &source, const QString &fileName, const QString &kind);

} // namespace orvalis
