#pragma once

#include <QString>
#include <QStringList>

namespace orvalis
{

// Definition, view, lookup and layout files are found whatever the case of
// their names' letters (files made elsewhere end in ".azd" as often as in
// ".AZD"), so that the file a list shows is the file that is opened, edited,
// deleted and written over, and a save never puts a second file beside one
// whose name differs only in case.

// The file name.extension in folder: the one there whose name matches
// without regard to case (the exact spelling first), or folder/name.extension
// as built when none does.
QString ResolveFileName(const QString &folder, const QString &name, const QString &extension);

// A path whose file may be spelled in another case in its folder: that
// file's path, or the path unchanged when no file matches.
QString ResolveExistingFile(const QString &path);

// The names, without extension, of the files in folder that end in
// ".extension" in any case, sorted; a name is listed once.
QStringList ListFileNames(const QString &folder, const QString &extension);

} // namespace orvalis
