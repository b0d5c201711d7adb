#include "report/Exporter.h"

#include "report/TextExport.h"

namespace orvalis
{

namespace
{

ExportOutcome outcomeOf(const TextExportResult &r)
{
    ExportOutcome outcome;
    outcome.ok = r.ok;
    outcome.error = r.error;
    outcome.replaced = r.replaced;
    return outcome;
}

class TextStream : public ExportStream
{
public:
    TextStream(const ExportRequest &request, TextFileKind kind, const GridTable &grid, const ClsDatAnz &def)
        : m_writer(request.path, kind, request.encoding, numericExportColumns(grid, def))
    {
    }
    bool begin(const GridTable &grid) override { return m_writer.begin(grid); }
    bool writeRows(const GridTable &grid, int first) override { return m_writer.writeRows(grid, first); }
    ExportOutcome finish() override { return outcomeOf(m_writer.finish()); }

private:
    TextFileWriter m_writer;
};

// Tab-separated text and CSV: one writer, two separators (TextExport.h).
class TextExporter : public Exporter
{
public:
    explicit TextExporter(TextFileKind kind) : m_kind(kind) {}
    ExportKind kind() const override
    {
        return m_kind == TextFileKind::Csv ? ExportKind::Csv : ExportKind::Txt;
    }
    QString code() const override
    {
        return m_kind == TextFileKind::Csv ? QStringLiteral("CSV") : QStringLiteral("TXT");
    }
    QString extension() const override
    {
        return m_kind == TextFileKind::Csv ? QStringLiteral("csv") : QStringLiteral("txt");
    }
    QString description() const override
    {
        return m_kind == TextFileKind::Csv ? QStringLiteral("ＣＳＶ(カンマ区切り)")
                                           : QStringLiteral("テキスト(タブ区切り)");
    }
    ExportOutcome write(const ExportRequest &request) const override
    {
        return outcomeOf(writeTextFile(*request.grid, request.path, m_kind, request.encoding,
                                       numericExportColumns(*request.grid, *request.def)));
    }
    std::unique_ptr<ExportStream> openStream(const ExportRequest &request, const GridTable &grid,
                                             const ClsDatAnz &def) const override
    {
        return std::make_unique<TextStream>(request, m_kind, grid, def);
    }

private:
    TextFileKind m_kind;
};

} // namespace

std::unique_ptr<Exporter> makeTabTextExporter()
{
    return std::make_unique<TextExporter>(TextFileKind::Tab);
}

std::unique_ptr<Exporter> makeCsvExporter()
{
    return std::make_unique<TextExporter>(TextFileKind::Csv);
}

} // namespace orvalis
