#pragma once

#include "report/ExportFile.h"

#include <QString>

#include <memory>
#include <vector>

namespace orvalis
{

class ClsDatAnz;
class GridTable;

// One export under way, fed from the request's grid: writeRows() writes
// what the format can of the grid's rows now and returns how many grid
// rows, from row 1, it is done with (the caller removes them before adding
// more), -1 after a failure, which finish() reports; finish() writes the
// rest and replaces the target. Given the whole grid, finish() alone writes
// the file. The request's grid and definition outlive the stream.
class ExportStream
{
public:
    virtual ~ExportStream() = default;
    virtual int writeRows() = 0;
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

    // The stream that writes request.grid (never null here) to request.path.
    virtual std::unique_ptr<ExportStream> open(const ExportRequest &request) const = 0;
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
