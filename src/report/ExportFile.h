#pragma once

#include "report/ExportKinds.h"

#include <QImage>
#include <QRgb>
#include <QSizeF>
#include <QString>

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
    QImage chart;                           // mode "GRAPH": the graph beside the table
    QSizeF chartSizeMm;                     // its size on the sheet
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
ExportOutcome writeExportFile(const ExportRequest &request);

// Every row of the definition's query (read in one pass, no page, no read
// limit) written to the request's file. Text and CSV files take the rows
// batch by batch as the database gives them, each batch dropped once
// written, so memory stays that of one batch whatever the row count; the
// other kinds are laid out from a grid of all rows. The request's grid and
// definition are not used; readLimit 0 reads every row. Runs the event loop
// until done.
ExportOutcome exportQueryRows(DbConnection &connection, const ClsDatAnz &def, ExportRequest request,
                              qint64 readLimit = 0);

} // namespace orvalis
