/*
 * Backs SecretStore with the desktop keyring when the keychain library is built in. Each write,
 * read or remove first checks, once per store, that the Secret Service is on the session bus, then
 * runs one keychain job to its end in a local event loop. Without the library, a stub answers that
 * no keyring exists and refuses every call. makeSystemKeyring hands out whichever variant was
 * built.
 */
#include "SecretStore.h"

#ifdef ORVALIS_HAVE_KEYCHAIN
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <qt6keychain/keychain.h>
#endif

namespace orvalis
{

namespace
{
#ifdef ORVALIS_HAVE_KEYCHAIN
const QString kService = QStringLiteral("Orvalis");
const QString kSecretsBusName = QStringLiteral("org.freedesktop.secrets");

// Runs a keychain job to its end; the jobs report through signals only.
bool runJob(QKeychain::Job &job)
{
    // The job lives on the caller's stack, so the library must not delete it when it finishes.
    job.setAutoDelete(false);
    // Never the library's plain-text fallback: without a keyring the caller
    // decides where the password goes.
    job.setInsecureFallback(false);
    QEventLoop loop;
    // Connected before start() so that a job that finishes at once still ends the loop. While the
    // loop waits, user input is held back but other events, such as the bus replies, still run.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error() == QKeychain::NoError;
}

class KeychainStore : public SecretStore
{
public:
    bool available() override
    {
        // The probe runs once per store and its answer is kept, so this store never sees a keyring
        // that is started later.
        if (m_available)
            return *m_available;
        bool ok = false;
        // Without a session bus address there is nothing to ask, so no bus connection is tried.
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            QDBusConnection bus = QDBusConnection::sessionBus();
            if (bus.isConnected() && bus.interface()) {
                // The service counts when it is running now or when the bus can start it on
                // demand.
                ok = bus.interface()->isServiceRegistered(kSecretsBusName).value();
                if (!ok) {
                    const QStringList activatable = bus.interface()->activatableServiceNames().value();
                    ok = activatable.contains(kSecretsBusName);
                }
            }
        }
        m_available = ok;
        return ok;
    }

    bool write(const QString &key, const QString &secret) override
    {
        if (!available())
            return false;
        QKeychain::WritePasswordJob job(kService);
        job.setKey(key);
        job.setTextData(secret);
        return runJob(job);
    }

    std::optional<QString> read(const QString &key) override
    {
        if (!available())
            return std::nullopt;
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(key);
        if (!runJob(job))
            return std::nullopt;
        return job.textData();
    }

    bool remove(const QString &key) override
    {
        if (!available())
            return false;
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(key);
        // Removing a key that was never stored counts as success.
        return runJob(job) || job.error() == QKeychain::EntryNotFound;
    }

private:
    std::optional<bool> m_available;
};
#else
class KeychainStore : public SecretStore
{
public:
    bool available() override { return false; }
    bool write(const QString &, const QString &) override { return false; }
    std::optional<QString> read(const QString &) override { return std::nullopt; }
    bool remove(const QString &) override { return false; }
};
#endif
} // namespace

std::unique_ptr<SecretStore> makeSystemKeyring()
{
    return std::make_unique<KeychainStore>();
}

} // namespace orvalis
