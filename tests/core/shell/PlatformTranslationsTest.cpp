#include "shell/PlatformTranslations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTranslator>

using namespace orvalis;

namespace
{
QString qtFolderFile()
{
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_ja.qm"));
}

// Every translator installed by one case is removed again so cases do not
// see each other's texts.
void removeTranslators()
{
    const auto translators = qApp->findChildren<QTranslator *>();
    for (QTranslator *translator : translators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}
} // namespace

// Message-box buttons, file dialogs and text-box menus take their texts from
// Qt's catalogue; once installed they read Japanese.
TEST(PlatformTranslations, StandardButtonsReadJapanese)
{
    if (!QFile::exists(qtFolderFile()))
        GTEST_SKIP() << "Qt's Japanese translations are not installed";
    QTemporaryDir program;
    const QString loaded = installPlatformTranslations(*qApp, program.path() + QStringLiteral("/bin"));
    EXPECT_EQ(loaded, qtFolderFile());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
    removeTranslators();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// An installed program carries its own copy beside it, which wins over Qt's folder.
TEST(PlatformTranslations, CopyBesideTheProgramComesFirst)
{
    if (!QFile::exists(qtFolderFile()))
        GTEST_SKIP() << "Qt's Japanese translations are not installed";
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/share/orvalis/translations");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(qtFolderFile(), folder + QStringLiteral("/qtbase_ja.qm")));
    const QString loaded = installPlatformTranslations(*qApp, root.path() + QStringLiteral("/bin"));
    EXPECT_EQ(loaded, folder + QStringLiteral("/qtbase_ja.qm"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    removeTranslators();
}
