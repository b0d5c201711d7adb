/*
 * Provides the workbook and PDF exporters, both served by SheetExporter and told apart by one
 * flag. open() creates a SheetWriting that copies the request into a SheetSource. For a workbook,
 * writeRows hands each batch to a SheetWorkbookWriter and finish closes it. For a PDF, nothing is
 * written until finish calls WriteSheetPdf on the whole grid. Both paths map their
 * SheetWriteResult onto an ExportOutcome.
 */
#include "report/Exporter.h"

#include "print/SheetWriter.h"

namespace orvalis
{

namespace
{

// A workbook takes whole printed pages of each batch; a PDF keeps every
// row in the grid and is laid out at the end.
class SheetWriting : public ExportStream
{
public:
    // The writer exists only for a workbook; its absence selects the PDF path in every method.
    SheetWriting(const ExportRequest &request, bool workbook) : m_request(request)
    {
        m_sheet.mode = request.mode;
        m_sheet.title = request.title;
        m_sheet.def = request.def;
        m_sheet.grid = request.grid;
        m_sheet.loadedFiles = request.loadedFiles;
        m_sheet.tooltipBack = request.tooltipBack;
        m_sheet.chart = request.chart;
        m_sheet.chartSizeMm = request.chartSizeMm;
        if (workbook)
            m_workbook = std::make_unique<SheetWorkbookWriter>(request.path, request.progress);
    }

    // A PDF writes no rows per batch and reports 0.
    int writeRows() override { return m_workbook ? m_workbook->writeRows(m_sheet) : 0; }

    ExportOutcome finish() override
    {
        // The workbook finishes what it has streamed, while the PDF is written here in one go from
        // the request's path.
        const SheetWriteResult r = m_workbook ? m_workbook->finish(m_sheet)
                                              : WriteSheetPdf(m_sheet, m_request.path, m_request.progress);
        ExportOutcome outcome;
        outcome.ok = r.ok;
        outcome.tooManyRows = r.tooManyRows;
        outcome.cancelled = r.cancelled;
        outcome.error = r.error;
        return outcome;
    }

private:
    ExportRequest m_request;
    SheetSource m_sheet;
    std::unique_ptr<SheetWorkbookWriter> m_workbook;
};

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
    // The workbook has kXlsxMaxDataRows as its cap; the PDF reports 0.
    qint64 maxDataRows() const override { return m_workbook ? kXlsxMaxDataRows : 0; }
    QString limitedFileName() const override { return QStringLiteral("エクセルファイル"); }
    std::unique_ptr<ExportStream> open(const ExportRequest &request) const override
    {
        return std::make_unique<SheetWriting>(request, m_workbook);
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
