#pragma once

#include "report/ExportFile.h"

#include <QString>

#include <memory>
#include <vector>

namespace orvalis
{

class ClsDatAnz;
class GridTable;

// A file that takes rows batch by batch as a query delivers them
// (exportQueryRows): begin() with the grid's header row and columns,
// writeRows() from `first` on for each batch (the caller empties the grid
// afterwards), finish() once; a failed step shows in finish().
class ExportStream
{
public:
    virtual ~ExportStream() = default;
    virtual bool begin(const GridTable &grid) = 0;
    virtual bool writeRows(const GridTable &grid, int first) = 0;
    virtual ExportOutcome finish() = 0;
};

// One file format the grid can be saved as. Each format is one class in a
// file of its own, listed once in Exporters.cpp; writeExportFile, the save
// dialog's filter list and the kind codes all come from the list.
class Exporter
{
public:
    virtual ~Exporter() = default;
    virtual ExportKind kind() const = 0;
    virtual QString code() const = 0;        // "CSV"
    virtual QString extension() const = 0;   // "csv", without the dot
    virtual QString description() const = 0; // the save dialog's "ＣＳＶ(カンマ区切り)"

    // The most data rows one file holds, 0 when there is no limit, and the
    // file's name in the refusal ("エクセルファイル"). A grid with more is
    // refused before anything is written, and CSV is offered instead.
    virtual qint64 maxDataRows() const { return 0; }
    virtual QString limitedFileName() const { return {}; }
    // The data rows the file would hold (the grid's shown rows).
    virtual qint64 dataRows(const GridTable &grid) const;

    // Writes request.grid (never null here) to request.path.
    virtual ExportOutcome write(const ExportRequest &request) const = 0;
    // A stream for rows in batches, or null when the format needs every row
    // in one grid first.
    virtual std::unique_ptr<ExportStream> openStream(const ExportRequest &request, const GridTable &grid,
                                                     const ClsDatAnz &def) const;
};

// Every format, in the save dialog's order.
const std::vector<std::unique_ptr<Exporter>> &exporters();
// Null for ExportKind::None.
const Exporter *exporterFor(ExportKind kind);

// The kind a refused file is offered as instead, and its path: the same
// folder and name with that kind's extension.
inline constexpr ExportKind kFallbackExportKind = ExportKind::Csv;
QString fallbackExportPath(const QString &path);

// The data rows a sheet shows: neither hidden nor collapsed.
qint64 shownDataRows(const GridTable &grid);

} // namespace orvalis
