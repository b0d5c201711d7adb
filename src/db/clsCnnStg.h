#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace orvalis
{

class SecretStore;

// The saved connections: three parallel lists numbered from 1, kept in
// "CnnStg.ini" in the application home with the connection strings
// scrambled. With a keyring the passwords live there and the file holds
// references to them.
class clsCnnStg
{
public:
    // home: the application home (empty: appHome()); secrets: the keyring,
    // or null to keep passwords in the owner-only file.
    explicit clsCnnStg(QString home = {}, SecretStore *secrets = nullptr);

    QString iniFile() const;

    void CnnLstInz();
    // An existing file that cannot be read gives an empty list and blocks
    // every later SaveIni (loadProblem() says why), so it is never replaced.
    int LoadIni();
    // False, with lastError(), when the file was not written.
    bool SaveIni();
    int ChkExistList(const QString &name) const;
    int CnnLstSet(int i, const QString &kind, const QString &name, const QString &connectionString);

    int ListCount() const { return int(m_names.size()) - 1; }
    QString CnnNam(int i) const { return at(m_names, i); }
    QString CnnStr(int i) const { return at(m_strings, i); }
    QString CnnKnd(int i) const { return at(m_kinds, i); }

    // True when the last SaveIni had to keep a password in the file because
    // no keyring was available.
    bool passwordStoredInFile() const { return m_passwordInFile; }

    QString loadProblem() const { return m_loadProblem; }
    QString lastError() const { return m_lastError; }
    // Entries whose password is in the keyring but could not be read at
    // LoadIni (or whose string did not unscramble): their connection
    // strings lack it, and SaveIni keeps their stored text (and keyring
    // entry) as long as they are not changed.
    int unreadSecretCount() const;
    bool secretUnread(int i) const { return i > 0 && i < m_secretUnread.size() && m_secretUnread.at(i); }

private:
    static QString at(const QStringList &list, int i)
    {
        return i > 0 && i < list.size() ? list.at(i) : QString();
    }

    QString m_home;
    SecretStore *m_secrets;
    QStringList m_names{QString()};
    QStringList m_strings{QString()};
    QStringList m_kinds{QString()};
    // Keyring entries of the entries as loaded; parallel to the lists.
    QStringList m_secretKeys{QString()};
    // As loaded (or last written): the scrambled text, the string given
    // out, and whether it must be kept as it stands (keyring unreadable,
    // or not unscrambled); parallel to the lists.
    QStringList m_storedForms{QString()};
    QStringList m_loadedStrings{QString()};
    QList<bool> m_secretUnread{false};
    // Every keyring entry this object has seen, so that entries of deleted
    // connections are removed at the next save.
    QSet<QString> m_knownKeys;
    bool m_passwordInFile = false;
    QString m_loadProblem;
    QString m_lastError;
};

} // namespace orvalis
