#pragma once

#include <QString>

namespace orvalis
{

class ClsAnzini;
class SecretStore;

// The default connection string lives in the settings file (section "CNN",
// key "DEFCNNSTRINGS") scrambled, its passwords in the keyring when there
// is one (null secrets: they stay in the owner-only file).

// After settings.Load: sets settings.DefCnnStrings and the state of what
// was found (none, read whole, unreadable, keyring not readable).
void loadDefaultConnection(ClsAnzini &settings, SecretStore *secrets);

// Stores the string with the automatic-connection flag. False, with the
// reason in *error, when it could not be stored so that it reads back
// unchanged, or was not written; the keyring then holds what it held.
// *passwordInFile tells whether a password was kept in the file.
bool saveDefaultConnection(const ClsAnzini &settings, SecretStore *secrets, const QString &connectionString,
                           bool autoConnect, QString *error = nullptr, bool *passwordInFile = nullptr);

} // namespace orvalis
