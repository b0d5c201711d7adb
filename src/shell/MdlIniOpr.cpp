#include "MdlIniOpr.h"

#include "SafeFileWriter.h"

#include <QFile>
#include <QStringList>

namespace orvalis
{

namespace
{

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
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    if (value->size() >= 2 && value->startsWith(QLatin1Char('"')) && value->endsWith(QLatin1Char('"')))
        *value = value->mid(1, value->size() - 2);
    return true;
}

QStringList readLines(const QString &file, bool *exists)
{
    QFile f(file);
    *exists = f.open(QIODevice::ReadOnly);
    if (!*exists)
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString ReadIniValue(const QString &section, const QString &key, const QString &defaultValue,
                     const QString &file, int bufferSize)
{
    bool exists = false;
    const QStringList lines = readLines(file, &exists);
    QString result = defaultValue;
    bool inSection = false;
    for (const QString &line : lines) {
        if (isSectionLine(line)) {
            inSection = sectionName(line).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        if (inSection && splitEntry(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            result = v;
            break;
        }
    }
    const qsizetype nul = result.indexOf(QChar(0));
    if (nul >= 0)
        result.truncate(nul);
    if (bufferSize > 0 && result.size() > bufferSize - 1)
        result.truncate(bufferSize - 1);
    return result;
}

bool WriteIniValue(const QString &section, const QString &key, const QString &value, const QString &file)
{
    if (section.isEmpty() || key.isEmpty())
        return false;
    bool exists = false;
    QStringList lines = readLines(file, &exists);
    const QString entry = key + QLatin1Char('=') + value;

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
            while (at > sectionStart + 1 && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, entry);
        }
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(entry);
    }

    return writeFileAtomically(file, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                               /*ownerOnly=*/true);
}

bool WriteIniSection(const QString &section, const QList<std::pair<QString, QString>> &entries,
                     const QString &file)
{
    if (section.isEmpty())
        return false;
    QString text = QLatin1Char('[') + section + QStringLiteral("]\n");
    for (const auto &[key, value] : entries)
        text += key + QLatin1Char('=') + value + QLatin1Char('\n');
    return writeFileAtomically(file, text.toUtf8(), /*ownerOnly=*/true);
}

} // namespace orvalis
