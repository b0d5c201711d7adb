/*
 * Reads and edits INI-style profile files as lists of text lines. Each read loads the whole file
 * as UTF-8. Each keyed write reads the file again, edits lines in place and replaces the file
 * atomically and owner-only, so comments, blank lines and unrelated keys are kept. A file that
 * exists but cannot be read gives defaults on read and stops every keyed write. WriteIniSection
 * replaces the file without reading it.
 */
#include "MdlIniOpr.h"

#include "SafeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

namespace orvalis
{

namespace
{

// Returns the trimmed name inside the brackets, so "[ ACT ]" gives "ACT"; returns empty for any
// other line.
QString sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool isSectionLine(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

// Splits "key=value"; false for comments and lines without "=".
bool splitEntry(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // eq <= 0 also rejects a line that starts with "=", which would have an empty key.
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    // Removes one pair of surrounding double quotes, so a value "a b" in quotes becomes a b; a
    // single quote character on its own is kept.
    if (value->size() >= 2 && value->startsWith(QLatin1Char('"')) && value->endsWith(QLatin1Char('"')))
        *value = value->mid(1, value->size() - 2);
    return true;
}

enum class FileState { Missing, Read, Unreadable };

// The file's lines; Unreadable (with the reason) when it exists but cannot
// be read whole as UTF-8 text.
FileState readLines(const QString &file, QStringList *lines, QString *problem = nullptr)
{
    lines->clear();
    const QFileInfo info(file);
    // A dangling symbolic link does not count as missing: opening it fails below, so the file is
    // reported as unreadable.
    if (!info.exists() && !info.isSymLink())
        return FileState::Missing;
    const auto fail = [&](const QString &why) {
        if (problem)
            *problem = why;
        return FileState::Unreadable;
    };
    if (info.isDir())
        return fail(QStringLiteral("ファイルではなくフォルダです。"));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return fail(f.errorString());
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return fail(QStringLiteral("UTF-8 のテキストとして読めない文字があります。"));
    // CRLF endings are folded so values carry no stray carriage return, and the empty piece after
    // a final newline is dropped.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    *lines = text.split(QLatin1Char('\n'));
    if (!lines->isEmpty() && lines->last().isEmpty())
        lines->removeLast();
    return FileState::Read;
}

} // namespace

QString ReadIniValue(const QString &section, const QString &key, const QString &defaultValue,
                     const QString &file, int bufferSize)
{
    QStringList lines;
    // Ignores the read state: a missing or unreadable file leaves no lines, so the default is
    // returned.
    readLines(file, &lines);
    QString result = defaultValue;
    bool inSection = false;
    for (const QString &line : lines) {
        if (isSectionLine(line)) {
            // Every section line resets the match, so a repeated section with the same name is
            // searched too; the first matching key wins.
            inSection = sectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        if (inSection && splitEntry(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            result = v;
            break;
        }
    }
    // Keeps only the text before a NUL. With bufferSize 5, "abcdef" becomes "abcd".
    const qsizetype nul = result.indexOf(QChar(0));
    if (nul >= 0)
        result.truncate(nul);
    if (bufferSize > 0 && result.size() > bufferSize - 1)
        result.truncate(bufferSize - 1);
    return result;
}

QString IniFileProblem(const QString &file)
{
    QStringList lines;
    QString problem;
    return readLines(file, &lines, &problem) == FileState::Unreadable ? problem : QString();
}

bool WriteIniValue(const QString &section, const QString &key, const QString &value, const QString &file,
                   QString *error)
{
    return WriteIniValues({{section, key, value}}, file, error);
}

namespace
{
void setEntry(QStringList &lines, const QString &section, const QString &key, const QString &value)
{
    const QString entry = key + QLatin1Char('=') + value;

    // Only the first section with the given name is edited; its entries run up to the next section
    // line or the end of the file.
    qsizetype sectionStart = -1;         // index of the section line
    qsizetype sectionEnd = lines.size(); // one past its last line
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isSectionLine(lines[i])) {
            if (sectionStart >= 0) {
                sectionEnd = i;
                break;
            }
            if (sectionName(lines[i]).compare(section, Qt::CaseInsensitive) == 0)
                sectionStart = i;
        }
    }
    bool written = false;
    if (sectionStart >= 0) {
        for (qsizetype i = sectionStart + 1; i < sectionEnd; ++i) {
            QString k, v;
            if (splitEntry(lines[i], &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
                lines[i] = entry;
                written = true;
                break;
            }
        }
        if (!written) {
            // After the section's last non-blank line.
            qsizetype at = sectionEnd;
            // Trailing blank lines stay after the new key. Example: for the lines [ACT], a=1, "",
            // [PMS], the end is 3 and steps back to 2, so b=2 goes in before the blank line.
            while (at > sectionStart + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    } else {
        // A new section is appended after a single blank line, unless the file is empty or already
        // ends with a blank line.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(entry);
    }
}
} // namespace

bool WriteIniValues(const QList<IniEntry> &entries, const QString &file, QString *error)
{
    // Any entry without a section or key rejects the whole group before the file is touched;
    // *error is left unset.
    for (const IniEntry &e : entries)
        if (e.section.isEmpty() || e.key.isEmpty())
            return false;
    QStringList lines;
    QString problem;
    // What cannot be read is not replaced: the user's settings may be in it.
    if (readLines(file, &lines, &problem) == FileState::Unreadable) {
        if (error)
            *error = problem;
        return false;
    }
    for (const IniEntry &e : entries)
        setEntry(lines, e.section, e.key, e.value);
    // Joins lines with LF and ends with one newline, whatever line endings the file used before.
    return writeFileAtomically(file, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                               /*ownerOnly=*/true, error);
}

bool WriteIniSection(const QString &section, const QList<std::pair<QString, QString>> &entries,
                     const QString &file, QString *error)
{
    if (section.isEmpty())
        return false;
    QString text = QLatin1Char('[') + section + QStringLiteral("]\n");
    for (const auto &[key, value] : entries)
        text += key + QLatin1Char('=') + value + QLatin1Char('\n');
    return writeFileAtomically(file, text.toUtf8(), /*ownerOnly=*/true, error);
}

} // namespace orvalis
