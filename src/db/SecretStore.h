#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace orvalis
{

// Where passwords of stored connection strings are kept when the desktop
// offers a keyring. Kept behind this small interface so that the stores
// of saved connections can be tested with or without one.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // True when secrets can be stored at all (a keyring service answers).
    virtual bool available() = 0;
    virtual bool write(const QString &key, const QString &secret) = 0;
    // Nothing when the key is unknown or the keyring cannot be read.
    virtual std::optional<QString> read(const QString &key) = 0;
    virtual bool remove(const QString &key) = 0;
};

// The desktop's Secret Service keyring (service name "Orvalis"); available()
// is false on a machine without a session bus or without the service, so
// that a headless machine is not held up by time-outs.
std::unique_ptr<SecretStore> makeSystemKeyring();

} // namespace orvalis
