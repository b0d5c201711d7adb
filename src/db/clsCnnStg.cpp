/*
 * Keeps the saved connections (name, connection string, kind) in the CnnSettings section of
 * CnnStg.ini in the home folder. The seven parallel lists are indexed from 1: CnnLstInz() leaves
 * an empty slot 0, and CnnLstSet() grows all of them together. LoadIni() reads entries until the
 * first missing name, passes each unscrambled string with the secret store to
 * revealConnectionString(), and remembers the stored form. SaveIni() writes the named entries
 * renumbered from 01, reusing the stored form of an unchanged entry whose secret was unread, then
 * removes keyring keys no longer referenced.
 */
#include "clsCnnStg.h"

#include "ConnectionSecrets.h"
#include "MdlAngou.h"
#include "SecretStore.h"
#include "shell/AppHome.h"
#include "shell/MdlIniOpr.h"

#include <QFile>
#include <QSet>
#include <QUuid>

namespace orvalis
{

namespace
{
const QString kSection = QStringLiteral("CnnSettings");
// Default for an absent key, so reading it back marks the end of the list.
const QString kMissing = QStringLiteral("%$%");
// Entry numbers are two digits, 01 to 99.
constexpr int kMaxEntries = 99;

QString number(int i)
{
    // Zero-pads to two digits: 7 gives "07".
    return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
}

QString newSecretKey()
{
    // One keyring key per connection: "CnnStg-" followed by a UUID without braces.
    return QStringLiteral("CnnStg-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

// An empty home means appHome().
clsCnnStg::clsCnnStg(QString home, SecretStore *secrets)
    : m_home(home.isEmpty() ? appHome() : std::move(home)), m_secrets(secrets)
{
}

QString clsCnnStg::iniFile() const
{
    return joinPath(m_home, QStringLiteral("CnnStg.ini"));
}

void clsCnnStg::CnnLstInz()
{
    m_names = {QString()};
    m_strings = {QString()};
    m_kinds = {QString()};
    m_secretKeys = {QString()};
    m_storedForms = {QString()};
    m_loadedStrings = {QString()};
    m_secretUnread = {false};
}

int clsCnnStg::unreadSecretCount() const
{
    int n = 0;
    for (int i = 1; i <= ListCount(); ++i)
        n += secretUnread(i) && !m_names.at(i).isEmpty() ? 1 : 0;
    return n;
}

int clsCnnStg::LoadIni()
{
    CnnLstInz();
    const QString file = iniFile();
    // A problem found with the file is kept, and SaveIni() then refuses to write over it.
    m_loadProblem = IniFileProblem(file);
    if (!m_loadProblem.isEmpty() || !QFile::exists(file))
        return 0;
    // Values are read whole: scrambled strings with keyring references pass
    // any fixed buffer.
    const auto value = [&](const QString &key, const QString &defaultValue) {
        return ReadIniValue(kSection, key, defaultValue, file, 0);
    };
    // Reading stops at the first missing name, so any entries numbered after a gap stay unread.
    for (int i = 1; i <= kMaxEntries; ++i) {
        const QString nn = number(i);
        const QString name = value(QStringLiteral("CnnNam") + nn, kMissing);
        if (name == kMissing)
            break;
        const QString raw = value(QStringLiteral("CnnStr") + nn, {});
        const QString stored = ScrambleText(AngouMode::Unscramble, raw);
        const QString kind = value(QStringLiteral("CnnKnd") + nn, {});
        bool secretsRead = true;
        CnnLstSet(i, kind, name, revealConnectionString(stored, m_secrets, &secretsRead));
        m_storedForms[i] = raw;
        m_loadedStrings[i] = m_strings.at(i);
        // A string that does not unscramble is kept as it stands, too.
        m_secretUnread[i] = !secretsRead || (stored.isEmpty() && !raw.isEmpty() &&
                                             raw != ScrambleText(AngouMode::Scramble, QString()));
        m_secretKeys[i] = referencedSecretKey(stored);
        if (!m_secretKeys.at(i).isEmpty())
            m_knownKeys.insert(m_secretKeys.at(i));
    }
    return ListCount();
}

bool clsCnnStg::SaveIni()
{
    // Reset on each save; set when protectConnectionString reports through inFile, for any entry,
    // that its password stays in the file.
    m_passwordInFile = false;
    m_lastError.clear();
    const QString file = iniFile();
    if (!m_loadProblem.isEmpty()) {
        m_lastError = m_loadProblem;
        return false;
    }
    // The whole list is written at once, so a failure keeps the old file.
    QList<std::pair<QString, QString>> entries;
    QSet<QString> kept;
    QList<std::pair<int, QString>> newForms; // entry, scrambled text written
    int written = 0;
    for (int i = 1; i <= ListCount(); ++i) {
        if (m_names.at(i).isEmpty())
            continue;
        // Entries are renumbered without gaps: if entries 1 and 3 are named and 2 is empty, they
        // are written as 01 and 02.
        const QString nn = number(++written);
        QString key = m_secretKeys.at(i);
        QString scrambled;
        // Only an entry whose string is unchanged since loading keeps its stored form; once
        // edited, it is protected anew.
        if (m_secretUnread.at(i) && m_strings.at(i) == m_loadedStrings.at(i)) {
            // Its password is in a keyring that could not be read (or the
            // string could not be unscrambled): the stored text and its
            // keyring entry stay as they are.
            scrambled = m_storedForms.at(i);
            if (!key.isEmpty())
                kept.insert(key);
        } else {
            QString stored;
            // An entry keeps its key across saves; a new key is made only when it has none.
            if (key.isEmpty())
                key = newSecretKey();
            bool inFile = false;
            stored = protectConnectionString(m_strings.at(i), key, m_secrets, &inFile);
            // When protection leaves the string as it was, no keyring key stays with the entry.
            if (stored != m_strings.at(i)) {
                kept.insert(key);
                m_secretKeys[i] = key;
            } else {
                m_secretKeys[i].clear();
            }
            m_passwordInFile = m_passwordInFile || inFile;
            scrambled = ScrambleText(AngouMode::Scramble, stored);
            // An empty scramble of a non-empty text is a failure, and the save stops before any
            // file is written.
            if (scrambled.isEmpty() && !stored.isEmpty()) {
                m_lastError =
                    QStringLiteral("接続設定「%1」の接続文字列を保存できる形に変換できませんでした。")
                        .arg(m_names.at(i));
                return false;
            }
        }
        newForms.append({i, scrambled});
        entries.append({QStringLiteral("CnnNam") + nn, m_names.at(i)});
        entries.append({QStringLiteral("CnnStr") + nn, scrambled});
        entries.append({QStringLiteral("CnnKnd") + nn, m_kinds.at(i)});
    }
    // With no named entry left, the file is removed rather than written empty.
    if (entries.isEmpty()) {
        QFile f(file);
        if (f.exists() && !f.remove()) {
            m_lastError = f.errorString();
            return false;
        }
    } else if (!WriteIniSection(kSection, entries, file, &m_lastError)) {
        return false;
    }
    // Runs only after the write succeeded. An entry whose written form differs from its stored one
    // was rewritten, so its secret no longer counts as unread.
    for (const auto &[i, scrambled] : std::as_const(newForms)) {
        if (m_storedForms.at(i) != scrambled)
            m_secretUnread[i] = false;
        m_storedForms[i] = scrambled;
        m_loadedStrings[i] = m_strings.at(i);
    }
    // Keyring entries of deleted connections or of strings that lost their
    // password go with them.
    if (m_secrets && m_secrets->available()) {
        for (const QString &old : std::as_const(m_knownKeys))
            if (!kept.contains(old))
                m_secrets->remove(old);
        m_knownKeys = kept;
    }
    return true;
}

int clsCnnStg::ChkExistList(const QString &name) const
{
    // Compares names ignoring case and returns the first match's index, or 0, which is never an
    // entry.
    for (int i = 1; i <= ListCount(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

int clsCnnStg::CnnLstSet(int i, const QString &kind, const QString &name, const QString &connectionString)
{
    // Indexes below 1 are refused with 0, so slot 0 stays the placeholder.
    if (i < 1)
        return 0;
    // Pads all seven lists together, so they keep the same length.
    while (ListCount() < i) {
        m_names.append(QString());
        m_strings.append(QString());
        m_kinds.append(QString());
        m_secretKeys.append(QString());
        m_storedForms.append(QString());
        m_loadedStrings.append(QString());
        m_secretUnread.append(false);
    }
    m_names[i] = name;
    m_strings[i] = connectionString;
    m_kinds[i] = kind;
    return i;
}

} // namespace orvalis
