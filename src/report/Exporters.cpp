#include "report/Exporter.h"

#include "report/GridTable.h"

#include <QFileInfo>

namespace orvalis
{

// Each format's file defines its maker.
std::unique_ptr<Exporter> makeWorkbookExporter();
std::unique_ptr<Exporter> makeTabTextExporter();
std::unique_ptr<Exporter> makeCsvExporter();
std::unique_ptr<Exporter> makeGridFileExporter();
std::unique_ptr<Exporter> makePdfExporter();

const std::vector<std::unique_ptr<Exporter>> &exporters()
{
    // The save dialog's order. A static library drops files that nothing
    // names, so the formats are listed here rather than registering
    // themselves.
    static const std::vector<std::unique_ptr<Exporter>> list = [] {
        std::vector<std::unique_ptr<Exporter>> v;
        v.push_back(makeWorkbookExporter());
        v.push_back(makeTabTextExporter());
        v.push_back(makeCsvExporter());
        v.push_back(makeGridFileExporter());
        v.push_back(makePdfExporter());
        return v;
    }();
    return list;
}

const Exporter *exporterFor(ExportKind kind)
{
    for (const auto &e : exporters())
        if (e->kind() == kind)
            return e.get();
    return nullptr;
}

qint64 Exporter::dataRows(const GridTable &grid) const
{
    return shownDataRows(grid);
}

QString fallbackExportPath(const QString &path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') +
           exporterFor(kFallbackExportKind)->extension();
}

qint64 shownDataRows(const GridTable &grid)
{
    qint64 n = 0;
    for (int r = 1; r < grid.Rows(); ++r)
        n += grid.rowVisible(r) ? 1 : 0;
    return n;
}

} // namespace orvalis
