/*
 * Adapts TextFileWriter to the exporter interface. TextExporter, one per separator kind, opens a
 * TextStream for each request. The stream writes the header once through begin(), then writes the
 * rows either all at once from writeRows() or in 4096-row slices from finish(). Between slices,
 * finish() checks for a cancel and reports progress.
 */
#include "report/Exporter.h"

#include "report/GridTable.h"
#include "report/TextExport.h"

namespace orvalis
{

namespace
{

// Only ok, error and replaced carry over; the line count is dropped.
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
    TextStream(const ExportRequest &request, TextFileKind kind)
        : m_request(request),
          m_writer(request.path, kind, request.encoding, numericExportColumns(*request.grid, *request.def))
    {
    }

    int writeRows() override
    {
        // The header row goes first, with the first batch.
        const GridTable &grid = *m_request.grid;
        // A failed begin, like a failed batch, gives -1; otherwise the result is the number of
        // data rows, the header excluded.
        if (!begin() || !m_writer.writeRows(grid, 1))
            return -1;
        return grid.Rows() - 1;
    }

    ExportOutcome finish() override
    {
        const GridTable &grid = *m_request.grid;
        WriteProgress *progress = m_request.progress;
        // In slices, so that a cancel is seen within a few thousand rows.
        constexpr int kSlice = 4096;
        // The total counts data rows only, so the header row is left out.
        if (progress)
            progress->setTotal(grid.Rows() - 1);
        if (begin()) {
            for (int first = 1; first < grid.Rows(); first += kSlice) {
                if (writeCancelled(progress)) {
                    ExportOutcome outcome;
                    outcome.cancelled = true;
                    outcome.error = WriteProgress::cancelledText();
                    return outcome; // the writer drops its unfinished file
                }
                // Progress counts the rows before this slice: the slice starting at row 4097
                // reports 4096 done.
                if (progress)
                    progress->setDone(first - 1);
                // A failed slice stops the loop, and finish() then carries the writer's error.
                if (!m_writer.writeRows(grid, first, first + kSlice))
                    break;
            }
            if (progress)
                progress->setDone(grid.Rows() - 1);
        }
        // Also reached when begin() failed, so that reason is reported the same way.
        return outcomeOf(m_writer.finish());
    }

private:
    bool begin()
    {
        // m_begun makes the writer's begin() run once, whether writeRows() or finish() comes
        // first, and m_headerWritten keeps its result.
        if (!m_begun) {
            m_begun = true;
            m_headerWritten = m_writer.begin(*m_request.grid);
        }
        return m_headerWritten;
    }

    ExportRequest m_request;
    TextFileWriter m_writer;
    bool m_begun = false, m_headerWritten = false;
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
    std::unique_ptr<ExportStream> open(const ExportRequest &request) const override
    {
        return std::make_unique<TextStream>(request, m_kind);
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
