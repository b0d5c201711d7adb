/*
 * Maps the save-layout dialog's kinds (0 AZD, 1 AZW, 2 AZR) to extensions, proposes a kind and
 * folder from the definition's current file name, checks the dialog's title and folder, and builds
 * the path to write. Indexes of SaveLayoutKindTexts match the cases of SaveLayoutExtension.
 */
#include "design/SaveLayout.h"

#include "definition/DefFileName.h"
#include "design/NewReport.h"

#include <QDir>
#include <QFileInfo>

namespace orvalis
{

QStringList SaveLayoutKindTexts()
{
    return {QStringLiteral("レポート定義ファイル(*.AZD)"), QStringLiteral("検索ウィンドウファイル(*.AZW)"),
            QStringLiteral("公開レイアウトファイル(*.AZR)")};
}

QString SaveLayoutExtension(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("AZW");
    case 2:
        return QStringLiteral("AZR");
    // Any other index, negative ones included, gives AZD.
    default:
        return QStringLiteral("AZD");
    }
}

int SaveLayoutKindFor(const QString &fileName)
{
    // ".AZW" anywhere in the name wins over ".AZR", so "x.AZW.AZR" gives 1.
    if (fileName.contains(QLatin1String(".AZW"), Qt::CaseInsensitive))
        return 1;
    if (fileName.contains(QLatin1String(".AZR"), Qt::CaseInsensitive))
        return 2;
    return 0;
}

bool IsWorkFile(const QString &fileName)
{
    // Only the file name part is tested, and the prefix is case-sensitive.
    return QFileInfo(fileName).fileName().startsWith(QLatin1String("@WDAT"));
}

QString SaveLayoutFolder(const QString &fileName, const QString &defFolder)
{
    // An empty name also falls back to the definitions folder.
    if (fileName.isEmpty() || IsWorkFile(fileName))
        return QDir::toNativeSeparators(defFolder);
    return QDir::toNativeSeparators(QFileInfo(fileName).absolutePath());
}

QString CheckSaveLayout(const QString &title, const QString &folder)
{
    // The title is checked first, then the trimmed folder for being blank, then for naming an
    // existing directory.
    const QString refusal = CheckTitle(title);
    if (!refusal.isEmpty())
        return refusal;
    if (folder.trimmed().isEmpty())
        return QStringLiteral("保存場所を入力してください。");
    if (!QFileInfo(folder.trimmed()).isDir())
        return QStringLiteral("指定したの保存場所は、見つかりません。");
    return {};
}

QString SaveLayoutPath(const QString &folder, const QString &title, int kind)
{
    // The file already there in another case is the one written over.
    return ResolveFileName(folder.trimmed(), title.trimmed(), SaveLayoutExtension(kind));
}

} // namespace orvalis
