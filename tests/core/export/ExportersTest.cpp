#include "ExportTestSupport.h"
#include "print/SheetWriter.h"
#include "report/Exporter.h"

#include <QDir>
#include <QFileInfo>

namespace orvalis
{
namespace
{

// The save dialog's list, the kind codes of `orvalis-cli` and the choice by
// extension all come from the one list of formats.
TEST(Exporters, ListGivesTheDialogFiltersCodesAndExtensions)
{
    EXPECT_EQ(exportFilterList(),
              QStringLiteral(
                  "エクセルファイル(*.xlsx)|*.xlsx|テキスト(タブ区切り)|*.txt|ＣＳＶ(カンマ区切り)|*.csv|"
                  "レポートデータファイル(*.orvd)|*.orvd|ＰＤＦファイル(*.pdf)|*.pdf"));
    const struct {
        const char *path;
        const char *code;
        ExportKind kind;
    } cases[] = {
        {"/d/a.XLSX", "XLSX", ExportKind::Xlsx}, {"/d/a.txt", "TXT", ExportKind::Txt},
        {"/d/a.Csv", "CSV", ExportKind::Csv},    {"/d/a.orvd", "ORVD", ExportKind::Orvd},
        {"/d/a.pdf", "PDF", ExportKind::Pdf},    {"/d/a.xls", "", ExportKind::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(exportKindForPath(QString::fromUtf8(c.path)), c.kind);
        EXPECT_EQ(exportKindCode(c.kind), QString::fromUtf8(c.code));
        EXPECT_EQ(exportKindFromCode(QString::fromUtf8(c.code)), c.kind);
        EXPECT_EQ(exportKindAvailable(c.kind), c.kind != ExportKind::None);
    }
    EXPECT_EQ(fallbackExportPath(QStringLiteral("/d/売上.2026.xlsx")), QStringLiteral("/d/売上.2026.csv"));
}

// The row limit of a workbook is checked once, at the entry, on the rows a
// sheet shows: hidden and collapsed rows do not count, and nothing is
// written when the shown rows do not fit.
TEST(Exporters, TooManyShownRowsForAWorkbookAreRefusedAtTheEntry)
{
    GridTable grid;
    grid.setCols(2);
    grid.setRows(int(kXlsxMaxDataRows) + 3); // header + limit + 2
    ClsDatAnz def;
    const QString file = test::freshFolder(QStringLiteral("too-many")) + QStringLiteral("/big.xlsx");
    ExportRequest request;
    request.kind = exportKindForPath(file);
    request.path = file;
    request.grid = &grid;
    request.def = &def;

    const ExportOutcome refused = writeExportFile(request);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.tooManyRows);
    EXPECT_EQ(
        refused.error,
        QStringLiteral("表の行数（1,048,577行）がエクセルファイルの上限（1,048,575行）を超えています。"));
    EXPECT_TRUE(refused.message(file).endsWith(QStringLiteral("ＣＳＶファイルへ保存してください。")));
    EXPECT_TRUE(QDir(QFileInfo(file).path()).isEmpty());

    grid.setRowHidden(1, true);
    EXPECT_EQ(shownDataRows(grid), kXlsxMaxDataRows + 1);
    grid.setRowHidden(2, true);
    EXPECT_EQ(shownDataRows(grid), kXlsxMaxDataRows);
    EXPECT_EQ(exporterFor(ExportKind::Xlsx)->dataRows(grid), kXlsxMaxDataRows);
}

} // namespace
} // namespace orvalis
