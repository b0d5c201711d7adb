#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace orvalis
{

// Profile (INI) files: sections and keys match without regard to case,
// values are UTF-8 text. Files are written owner-only and replaced
// atomically, because the settings files hold connection strings.

// The value of [section] key, or defaultValue when the key or the file is
// missing. The result is cut at the first NUL and to bufferSize - 1 characters.
QString ReadIniValue(const QString &section, const QString &key, const QString &defaultValue,
                     const QString &file, int bufferSize = 1024);

// Sets [section] key = value, creating the file, section or key as needed.
bool WriteIniValue(const QString &section, const QString &key, const QString &value, const QString &file);

// Replaces the whole file with one section holding these keys and values, in
// one atomic write (a reader sees the old or the new list, never half of it).
bool WriteIniSection(const QString &section, const QList<std::pair<QString, QString>> &entries,
                     const QString &file);

} // namespace orvalis
