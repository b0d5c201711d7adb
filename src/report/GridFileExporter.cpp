#include "report/Exporter.h"

#include "report/GridTable.h"

namespace orvalis
{

namespace
{

// The engine's own file (".orvd"): the grid as it is, read back by
// ReportDataFiles.
class GridFileExporter : public Exporter
{
public:
    ExportKind kind() const override { return ExportKind::Orvd; }
    QString code() const override { return QStringLiteral("ORVD"); }
    QString extension() const override { return QStringLiteral("orvd"); }
    QString description() const override { return QStringLiteral("レポートデータファイル(*.orvd)"); }
    ExportOutcome write(const ExportRequest &request) const override
    {
        ExportOutcome outcome;
        outcome.ok = request.grid->save(request.path, &outcome.error);
        return outcome;
    }
};

} // namespace

std::unique_ptr<Exporter> makeGridFileExporter()
{
    return std::make_unique<GridFileExporter>();
}

} // namespace orvalis
