#include "report/Exporter.h"

#include "print/SheetWriter.h"

namespace orvalis
{

namespace
{

// Workbooks and PDF files: the grid laid out as the print preview shows it
// (SheetLayout), drawn by the sheet writers.
class SheetExporter : public Exporter
{
public:
    explicit SheetExporter(bool workbook) : m_workbook(workbook) {}
    ExportKind kind() const override { return m_workbook ? ExportKind::Xlsx : ExportKind::Pdf; }
    QString code() const override { return m_workbook ? QStringLiteral("XLSX") : QStringLiteral("PDF"); }
    QString extension() const override { return m_workbook ? QStringLiteral("xlsx") : QStringLiteral("pdf"); }
    QString description() const override
    {
        return m_workbook ? QStringLiteral("エクセルファイル(*.xlsx)")
                          : QStringLiteral("ＰＤＦファイル(*.pdf)");
    }
    qint64 maxDataRows() const override { return m_workbook ? kXlsxMaxDataRows : 0; }
    QString limitedFileName() const override { return QStringLiteral("エクセルファイル"); }
    ExportOutcome write(const ExportRequest &request) const override
    {
        SheetSource source;
        source.mode = request.mode;
        source.title = request.title;
        source.def = request.def;
        source.grid = request.grid;
        source.loadedFiles = request.loadedFiles;
        source.tooltipBack = request.tooltipBack;
        const SheetWriteResult r =
            m_workbook ? WriteSheetWorkbook(source, request.path) : WriteSheetPdf(source, request.path);
        ExportOutcome outcome;
        outcome.ok = r.ok;
        outcome.tooManyRows = r.tooManyRows;
        outcome.error = r.error;
        return outcome;
    }

private:
    bool m_workbook;
};

} // namespace

std::unique_ptr<Exporter> makeWorkbookExporter()
{
    return std::make_unique<SheetExporter>(true);
}

std::unique_ptr<Exporter> makePdfExporter()
{
    return std::make_unique<SheetExporter>(false);
}

} // namespace orvalis
