#pragma once

#include "report/ExportKinds.h"

#include <QRgb>
#include <QString>

#include <memory>

namespace orvalis
{

class ClsDatAnz;
class DbConnection;
class GridTable;

// One export of a grid to a file, the same for the save dialog, the print
// preview's "保存" and `orvalis-cli run --out`: the kind picks the writer
// (text and CSV, report data file, workbook, PDF).
struct ExportRequest {
    ExportKind kind = ExportKind::None;
    QString path;
    const GridTable *grid = nullptr;
    ClsDatAnz *def = nullptr; // its print settings lay out workbooks and PDFs
    QString title;            // the report title
    QString mode = QStringLiteral("LIST");
    QString loadedFiles; // report data files the grid was read from
    TextEncoding encoding = TextEncoding::Cp932;
    QRgb tooltipBack = qRgb(255, 255, 225); // the level-2 total rows' background
};

struct ExportOutcome {
    bool ok = false;
    // A workbook cannot hold the rows; nothing was written (CSV is offered).
    bool tooManyRows = false;
    QString error;       // the cause alone
    qint64 replaced = 0; // characters the code page could not hold
    qint64 cappedAt = 0; // the read limit that cut the rows written, 0 when none
    // "…へ保存しました。" (with the replaced characters and the read-limit
    // notice) or the failure text.
    QString message(const QString &path) const;
};

// Writes the file; an existing one is replaced only by a complete new one.
// The same as an ExportWriter given the whole grid at once.
ExportOutcome writeExportFile(const ExportRequest &request);

// One export written in parts, for rows that arrive in batches. The
// request's grid holds the header row and the rows not yet written (the
// request is kept; the grid and definition must outlive the writer).
// writeRows() writes what the kind can of the grid's rows now and returns
// how many grid rows, from row 1, it is done with: the caller removes them
// before adding more. Text, CSV, workbook and report data files take every
// batch (a workbook up to its last whole printed page); a PDF keeps all rows
// in the grid and is laid out by finish(). -1 after a
// failure, which finish() reports; finish() writes the rest and replaces
// the target.
class ExportWriter
{
public:
    explicit ExportWriter(const ExportRequest &request);
    ~ExportWriter();
    ExportWriter(const ExportWriter &) = delete;
    ExportWriter &operator=(const ExportWriter &) = delete;

    int writeRows();
    ExportOutcome finish();

private:
    struct State;
    std::unique_ptr<State> m;
};

// Every row of the definition's query (read in one pass, no page, no read
// limit) written to the request's file through an ExportWriter, each batch
// dropped from the grid once written, so that every kind but PDF takes the
// memory of one batch whatever the row count. The request's grid
// and definition are not used; readLimit 0 reads every row. Runs the event
// loop until done.
ExportOutcome exportQueryRows(DbConnection &connection, const ClsDatAnz &def, ExportRequest request,
                              qint64 readLimit = 0);

} // namespace orvalis
