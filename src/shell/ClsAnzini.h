#pragma once

#include "MdlIniOpr.h"
#include "SettingsNotifier.h"

#include <QString>

#include <memory>

namespace orvalis
{

// What loadDefaultConnection (src/db/DefaultConnection.h) found for the default connection string.
enum class DefaultConnectionState {
    None,        // no default configured
    Ok,          // read whole
    Unreadable,  // a stored value that does not unscramble
    SecretUnread // its password is in the keyring, which could not be read
};

// The application settings, read once from "Orvalis.ini" in the application
// home and written back one group at a time. Flags are bools here and the
// texts "1" / "0" only in the file (flagOn / flagText, used by Load and the
// saves).
class ClsAnzini
{
public:
    // home: the application home; empty means appHome().
    explicit ClsAnzini(QString home = {});

    // Reads the whole file. Unless noCreate, empty folder settings create the
    // folders "Def" and "Dat" in the home and store their paths. A file that
    // exists but cannot be read leaves the defaults in memory, and no save
    // writes to it (fileProblem() says why).
    void Load(bool noCreate);

    // Each save returns false, with the reason in *error, when nothing was
    // written. SaveOptions writes its keys in one step and then tells
    // notifier() listeners.
    bool SaveOptions(QString *error = nullptr) const;
    bool SaveShowFirstTip(QString *error = nullptr) const;
    bool SaveFormPos(double x, double y, double w, double h) const;

    // One stored value as written in the file (the default when the file
    // could not be read), and a group of values written in one step (false,
    // with the reason, when the file could not be read at Load or not
    // written). For the keys whose meaning lives elsewhere: the default
    // connection string is read and stored by src/db/DefaultConnection.h.
    QString storedValue(const char *section, const char *key, const QString &defaultValue = {}) const;
    bool saveValues(const QList<IniEntry> &entries, QString *error) const;

    // Why the settings file could not be read at Load; empty when it could
    // (or did not exist).
    QString fileProblem() const { return m_fileProblem; }
    DefaultConnectionState defaultConnectionState() const { return m_defaultState; }
    void setDefaultConnectionState(DefaultConnectionState state) { m_defaultState = state; }
    // Emits optionsChanged() after SaveOptions wrote; shared by copies.
    SettingsNotifier *notifier() const { return m_notifier.get(); }

    QString iniFile() const;
    QString home() const { return m_home; }

    QString DefFilePath;
    QString DatFilePath;
    QString DemFilePath;
    bool WindowSt = true;
    bool MenuAuto = true;
    bool DbCnAuto = true;
    float WindowX = 0;
    float WindowY = 0;
    float WindowW = 0;
    float WindowH = 0;
    bool ShowFirstTip = true;
    // The default connection string in plain form; Load leaves it alone
    // (loadDefaultConnection fills it).
    QString DefCnnStrings;
    bool PmsRptCrt = true;
    bool PmsRptSav = true;
    bool PmsDbsChg = true;
    // Code page of text and CSV exports: "Shift-JIS" or "UTF-8" (section
    // "ACT", key "TXTOUTCODE").
    QString TxtOutCode = QStringLiteral("Shift-JIS");

private:
    QString ensureFolder(const char *key, const QString &name, bool noCreate);

    QString m_home;
    QString m_fileProblem;
    DefaultConnectionState m_defaultState = DefaultConnectionState::None;
    std::shared_ptr<SettingsNotifier> m_notifier = std::make_shared<SettingsNotifier>();
};

// The settings' on/off flags as the file stores them: "1" is on, any other
// text off; the code decides on bools and converts only here.
inline bool flagOn(const QString &stored)
{
    return stored == QLatin1String("1");
}
inline QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// How many times this process has written a settings file; a value derived
// from the file may be kept while the count and the file stay the same.
quint64 settingsWriteCount();

// The leading number of a text ("12.5abc" -> 12.5; no number -> 0).
double leadingNumber(const QString &text);

} // namespace orvalis
