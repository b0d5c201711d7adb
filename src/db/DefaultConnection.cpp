#include "DefaultConnection.h"

#include "ConnectionSecrets.h"
#include "MdlAngou.h"
#include "SecretStore.h"
#include "shell/ClsAnzini.h"

#include <optional>

namespace orvalis
{

namespace
{
constexpr int kMaxScramblePasses = 3;

IniEntry entry(const char *section, const char *key, const QString &value)
{
    return {QLatin1String(section), QLatin1String(key), value};
}
} // namespace

void loadDefaultConnection(ClsAnzini &settings, SecretStore *secrets)
{
    const QString scrambled = settings.storedValue("CNN", "DEFCNNSTRINGS");
    const QString stored = ScrambleText(AngouMode::Unscramble, scrambled);
    bool secretsRead = true;
    settings.DefCnnStrings = revealConnectionString(stored, secrets, &secretsRead);
    if (scrambled.isEmpty() || scrambled == ScrambleText(AngouMode::Scramble, QString()))
        settings.setDefaultConnectionState(DefaultConnectionState::None);
    else if (stored.isEmpty())
        settings.setDefaultConnectionState(DefaultConnectionState::Unreadable);
    else if (!secretsRead)
        settings.setDefaultConnectionState(DefaultConnectionState::SecretUnread);
    else
        settings.setDefaultConnectionState(DefaultConnectionState::Ok);
}

bool saveDefaultConnection(const ClsAnzini &settings, SecretStore *secrets, const QString &connectionString,
                           bool autoConnect, QString *error, bool *passwordInFile)
{
    if (!settings.fileProblem().isEmpty()) {
        if (error)
            *error = settings.fileProblem();
        return false;
    }
    // The scramble is checked by reading it back; a bounded number of passes
    // so that a text that never round-trips cannot hold the program.
    // With a keyring the password goes there; one entry per application home.
    const QString key = QStringLiteral("DefCnnStrings:") + settings.home();
    // What the file refers to now, put back should the file not be written.
    const bool keyring = secrets && secrets->available();
    const std::optional<QString> previousSecret = keyring ? secrets->read(key) : std::nullopt;
    const auto restoreSecret = [&] {
        if (keyring && previousSecret)
            secrets->write(key, *previousSecret);
    };
    bool inFile = false;
    const QString stored = protectConnectionString(connectionString, key, secrets, &inFile);
    if (passwordInFile)
        *passwordInFile = inFile;
    QString scrambled;
    bool roundTrips = false;
    for (int pass = 0; pass < kMaxScramblePasses && !roundTrips; ++pass) {
        scrambled = ScrambleText(AngouMode::Scramble, stored);
        roundTrips = ScrambleText(AngouMode::Unscramble, scrambled) == stored;
    }
    if (!roundTrips) {
        restoreSecret();
        if (error)
            *error = QStringLiteral("接続文字列を保存できる形に変換できませんでした。");
        return false;
    }
    if (!settings.saveValues(
            {entry("CNN", "DEFCNNSTRINGS", scrambled), entry("ACT", "DBCNAUTO", flagText(autoConnect))},
            error)) {
        restoreSecret();
        return false;
    }
    // The old keyring entry goes only once the file no longer refers to it.
    if (stored == connectionString && keyring)
        secrets->remove(key);
    return true;
}

} // namespace orvalis
