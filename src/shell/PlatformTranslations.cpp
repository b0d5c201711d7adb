/*
 * Looks for Qt's Japanese base translation in the program's share folder and then in Qt's
 * translations folder, and installs the first one that loads.
 */
#include "PlatformTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvalis
{

QStringList platformTranslationFolders(const QString &programFolder)
{
    return {QDir::cleanPath(programFolder + QStringLiteral("/../share/orvalis/translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString installPlatformTranslations(QCoreApplication &app, const QString &programFolder)
{
    for (const QString &folder : platformTranslationFolders(programFolder)) {
        // Parented to the application so it lives as long as the texts are used.
        auto *translator = new QTranslator(&app);
        if (translator->load(QStringLiteral("qtbase_ja"), folder)) {
            QCoreApplication::installTranslator(translator);
            return QDir(folder).filePath(QStringLiteral("qtbase_ja.qm"));
        }
        // A translator that failed to load is deleted at once, so only the installed one stays
        // attached to the application.
        delete translator;
    }
    return {};
}

} // namespace orvalis
