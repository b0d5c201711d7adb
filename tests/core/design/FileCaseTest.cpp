// Files found whatever the case of their names: a save over a definition,
// lookup or layout written elsewhere in lower case replaces that file
// instead of adding a second one beside it, and the listing names each once.
#include "TestEnvironment.h"
#include "definition/DefFileName.h"
#include "design/SaveLayout.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace orvalis;

namespace
{
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

TEST(FileCase, SaveTargetIsTheFileAlreadyThere)
{
    const QString folder = test::freshFolder(QStringLiteral("filecase"));
    for (const char *name : {"売上.azd", "得意先.Azw", "公開.azr", "大文字.AZD"})
        touch(QDir(folder).filePath(QString::fromUtf8(name)));
    struct Case {
        const char *title;
        int kind;
        const char *file;
    } cases[] = {
        {"売上", 0, "売上.azd"},     {"得意先", 1, "得意先.Azw"}, {"公開", 2, "公開.azr"},
        {"大文字", 0, "大文字.AZD"}, {"新規", 0, "新規.AZD"},     {"売上", 1, "売上.AZW"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SaveLayoutPath(folder, QString::fromUtf8(c.title), c.kind),
                  QDir(folder).filePath(QString::fromUtf8(c.file)))
            << c.title << " " << c.kind;
    EXPECT_EQ(ResolveExistingFile(QDir(folder).filePath(QStringLiteral("売上.AZD"))),
              QDir(folder).filePath(QStringLiteral("売上.azd")));
}

TEST(FileCase, ListedOnceWithTheNameAsWritten)
{
    const QString folder = test::freshFolder(QStringLiteral("filecaselist"));
    for (const char *name : {"b.azv", "a.AZV", "A.azv", "c.AZVX", "d.azd"})
        touch(QDir(folder).filePath(QString::fromUtf8(name)));
    EXPECT_EQ(ListFileNames(folder, QStringLiteral("AZV")),
              (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
}
} // namespace
