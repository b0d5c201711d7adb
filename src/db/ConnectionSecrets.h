#pragma once

#include <QString>
#include <QStringList>

namespace orvalis
{

class SecretStore;

// Connection strings are stored with their passwords moved to the keyring:
// each password value ("Password=", "Pwd=") is replaced by a reference
// "{orvalis-keyring:KEY#n}" and the values, as written, go to the keyring
// entry KEY. Without a keyring the string is stored whole.

struct SecretSplit {
    QString text;        // the string with references instead of passwords
    QStringList secrets; // the password values as written, in order
};

// Replaces every non-empty password value by a reference to entry key.
SecretSplit splitSecrets(const QString &connectionString, const QString &key);
// Puts the values back; a reference whose value is missing becomes empty.
QString joinSecrets(const QString &storedText, const QStringList &secrets);
// The keyring entry a stored string refers to; empty when none.
QString referencedSecretKey(const QString &storedText);

// The form to store: with a usable keyring the passwords go there under key
// and the result holds references; otherwise (or when the keyring refuses)
// the string is returned whole and passwordInFile tells whether it holds a
// password.
QString protectConnectionString(const QString &connectionString, const QString &key, SecretStore *store,
                                bool *passwordInFile = nullptr);
// The connection string of a stored form; references are resolved through
// the keyring (an unreadable entry leaves the passwords empty and sets
// *secretsRead to false; a caller that saves again must then keep the
// stored form, or the password is lost).
QString revealConnectionString(const QString &storedText, SecretStore *store, bool *secretsRead = nullptr);

} // namespace orvalis
