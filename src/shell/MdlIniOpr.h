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
// missing or cannot be read. The result is cut at the first NUL and, when
// bufferSize > 0, to bufferSize - 1 characters; 0 reads the whole value
// (the program's own settings files, whose values only it writes).
QString ReadIniValue(const QString &section, const QString &key, const QString &defaultValue,
                     const QString &file, int bufferSize = 1024);

// Why a file that exists cannot be read as a profile file (no permission,
// not UTF-8 text, a read error, a folder in its place); empty when it can
// be read or does not exist.
QString IniFileProblem(const QString &file);

// Sets [section] key = value, creating the file, section or key as needed.
// A file that exists but cannot be read is never replaced: false, and
// *error says why.
bool WriteIniValue(const QString &section, const QString &key, const QString &value, const QString &file,
                   QString *error = nullptr);

struct IniEntry {
    QString section;
    QString key;
    QString value;
};
// Sets several keys in one atomic write: all of them or none.
bool WriteIniValues(const QList<IniEntry> &entries, const QString &file, QString *error = nullptr);

// Replaces the whole file with one section holding these keys and values, in
// one atomic write (a reader sees the old or the new list, never half of it).
bool WriteIniSection(const QString &section, const QList<std::pair<QString, QString>> &entries,
                     const QString &file, QString *error = nullptr);

} // namespace orvalis
