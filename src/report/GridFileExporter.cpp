#include "report/Exporter.h"

#include "report/GridFileStream.h"
#include "report/GridTable.h"

namespace orvalis
{

namespace
{

// Rows in batches go through GridFileStream; a whole grid is saved as it is.
class GridFileWriting : public ExportStream
{
public:
    explicit GridFileWriting(const ExportRequest &request) : m_request(request), m_stream(request.path) {}

    int writeRows() override
    {
        m_streamed = true;
        const GridTable &grid = *m_request.grid;
        return m_stream.append(grid) ? grid.Rows() - 1 : -1;
    }

    ExportOutcome finish() override
    {
        ExportOutcome outcome;
        outcome.ok = m_streamed ? m_stream.finish(*m_request.grid, &outcome.error)
                                : m_request.grid->save(m_request.path, &outcome.error);
        return outcome;
    }

private:
    ExportRequest m_request;
    GridFileStream m_stream;
    bool m_streamed = false;
};

// The engine's own file (".orvd"): the grid as it is, read back by
// ReportDataFiles.
class GridFileExporter : public Exporter
{
public:
    ExportKind kind() const override { return ExportKind::Orvd; }
    QString code() const override { return QStringLiteral("ORVD"); }
    QString extension() const override { return QStringLiteral("orvd"); }
    QString description() const override { return QStringLiteral("レポートデータファイル(*.orvd)"); }
    std::unique_ptr<ExportStream> open(const ExportRequest &request) const override
    {
        return std::make_unique<GridFileWriting>(request);
    }
};

} // namespace

std::unique_ptr<Exporter> makeGridFileExporter()
{
    return std::make_unique<GridFileExporter>();
}

} // namespace orvalis
