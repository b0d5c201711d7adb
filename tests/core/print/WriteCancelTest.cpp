// A write stopped part way through (PDF, workbook, CSV through the one
// export entry): the old file stays byte for byte, no partial or temporary
// file is left, no file handle stays open, and the progress had counted
// some of the work but not all of it. An uncancelled write counts it all.
#include "PrintFixture.h"
#include "report/ExportFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{

int openFileHandles()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

struct Case {
    ExportKind kind;
    const char *name;
    int cancelAtRow; // the grid row whose number, when written, asks to stop
};

} // namespace

TEST(WriteCancel, StoppedWritesLeaveTheOldFileAndNothingElse)
{
    const Case cases[] = {
        {ExportKind::Pdf, "sheet.pdf", 1000},
        {ExportKind::Xlsx, "sheet.xlsx", 1000},
        {ExportKind::Csv, "sheet.csv", 5000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Big enough that each writer asks again after the row that stops it.
        test::PrintFixture fixture(12000);
        GridTable &grid = fixture.grid;
        QTemporaryDir dir;
        const QString target = dir.filePath(QString::fromLatin1(c.name));
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old content");
        }
        // Numbers formatted lazily, so the stop comes from inside the write.
        grid.setValue(1, 3, 1.0);
        grid.setValue(11000, 3, 99999999.0);
        grid.setValue(c.cancelAtRow, 3, 4242.0);
        ExportRequest request;
        request.kind = c.kind;
        request.grid = &grid;
        request.def = &fixture.def;
        request.title = fixture.def.Title;
        // A whole write first, so that what a first write opens once per
        // program (fonts, code pages) is open before counting.
        request.path = dir.filePath(QStringLiteral("whole"));
        ASSERT_TRUE(writeExportFile(request).ok);
        QFile::remove(request.path);

        WriteProgress progress;
        int asked = 0;
        grid.setFormatter([&](double v, const QString &format) {
            if (v == 4242.0) {
                ++asked;
                progress.cancel();
            }
            return GridTable::defaultFormat(v, format);
        });
        request.path = target;
        request.progress = &progress;
        const int handles = openFileHandles();
        const ExportOutcome outcome = writeExportFile(request);
        grid.setFormatter({});

        EXPECT_GE(asked, 1);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_EQ(outcome.message(target),
                  QStringLiteral("保存を中止しました。\nファイルは変更されていません。"));
        EXPECT_GT(progress.done(), 0);
        EXPECT_LT(progress.done(), progress.total());
        EXPECT_EQ(openFileHandles(), handles);
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("old content"));
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QString::fromLatin1(c.name)});
    }
}

TEST(WriteCancel, ProgressCountsTheWholeWrite)
{
    test::PrintFixture fixture(300);
    QTemporaryDir dir;
    for (const ExportKind kind : {ExportKind::Pdf, ExportKind::Xlsx, ExportKind::Csv}) {
        WriteProgress progress;
        ExportRequest request;
        request.kind = kind;
        request.path = dir.filePath(QStringLiteral("whole.") + exportKindCode(kind).toLower());
        request.grid = &fixture.grid;
        request.def = &fixture.def;
        request.title = fixture.def.Title;
        request.progress = &progress;
        const ExportOutcome outcome = writeExportFile(request);
        SCOPED_TRACE(request.path.toStdString());
        EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_GT(progress.total(), 1);
        EXPECT_EQ(progress.done(), progress.total());
    }
}
