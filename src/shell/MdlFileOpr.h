#pragma once

#include <QString>

namespace orvalis
{

enum FindAttribute { FindFilesOnly = 0, FindFoldersToo = 16 };

// The name (not the path) of the first match of a path pattern whose last
// component may hold * and ?; "" when nothing matches or the pattern is empty.
QString FindFile(const QString &pattern, int attributes = FindFilesOnly);

// Deletes every file matching the pattern; true when no error occurred. A
// pattern matching nothing counts as an error; an empty pattern gives false.
bool DeleteFile(const QString &pattern);

// true when the file got its new name.
bool RenameFile(const QString &oldPath, const QString &newPath);

// The text after the last "." of the last path component; "" when there is
// no separator after the first character or no "." after the component's first.
QString FileExtension(const QString &path);

// The text after the last separator; the whole path when there is none after
// the first character.
QString FileNameOfPath(const QString &path);

} // namespace orvalis
