#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace orvalis
{

// Folders searched for Qt's own Japanese texts (file dialogs, standard buttons,
// text-box menus): the copy installed with the program first, then Qt's own
// translations folder.
QStringList platformTranslationFolders(const QString &programFolder);

// Installs Qt's Japanese translations on the application. Returns the file
// that was loaded, or an empty string when none was found (the program then
// shows Qt's English texts; nothing else changes).
QString installPlatformTranslations(QCoreApplication &app, const QString &programFolder);

} // namespace orvalis
