#include "ClsAnzini.h"

#include "AppHome.h"
#include "MdlIniOpr.h"
#include "SafeFileWriter.h"
#include "db/ConnectionSecrets.h"
#include "db/MdlAngou.h"
#include "db/SecretStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace orvalis
{

namespace
{
// Our own file is read whole: a scrambled connection string with keyring
// references easily passes any fixed buffer.
constexpr int kBufferSize = 0;
constexpr int kMaxScramblePasses = 3;

QString wholeNumber(double v)
{
    return QString::number(qint64(std::llround(v)));
}
} // namespace

double leadingNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

ClsAnzini::ClsAnzini(QString home) : m_home(home.isEmpty() ? appHome() : std::move(home))
{
}

QString ClsAnzini::iniFile() const
{
    return joinPath(m_home, QStringLiteral("Orvalis.ini"));
}

QString ClsAnzini::read(const char *section, const char *key, const QString &defaultValue) const
{
    if (!m_fileProblem.isEmpty())
        return defaultValue;
    return ReadIniValue(QLatin1String(section), QLatin1String(key), defaultValue, iniFile(), kBufferSize);
}

bool ClsAnzini::write(const QList<IniEntry> &entries, QString *error) const
{
    // Settings that could not be read are defaults in memory: writing them
    // would replace what the user has in the file.
    if (!m_fileProblem.isEmpty()) {
        if (error)
            *error = m_fileProblem;
        return false;
    }
    return WriteIniValues(entries, iniFile(), error);
}

namespace
{
IniEntry entry(const char *section, const char *key, const QString &value)
{
    return {QLatin1String(section), QLatin1String(key), value};
}
} // namespace

QString ClsAnzini::ensureFolder(const char *key, const QString &name, bool noCreate)
{
    QString path = read("MAIN", key, QString());
    if (path.isEmpty() && !noCreate) {
        path = joinPath(m_home, name);
        if (!QFileInfo::exists(path))
            makeOwnerOnlyFolder(path);
        write({entry("MAIN", key, path)}, nullptr);
    }
    return path;
}

void ClsAnzini::Load(bool noCreate)
{
    m_fileProblem = IniFileProblem(iniFile());
    DefFilePath = ensureFolder("DEFFILEPATH", QStringLiteral("Def"), noCreate);
    DemFilePath = joinPath(m_home, QStringLiteral("Demo"));
    DatFilePath = ensureFolder("DATFILEPATH", QStringLiteral("Dat"), noCreate);

    const QString one = QStringLiteral("1");
    const QString zero = QStringLiteral("0");
    WindowSt = read("ACT", "WINDOWST", one);
    MenuAuto = read("ACT", "MENUAUTO", one);
    DbCnAuto = read("ACT", "DBCNAUTO", one);
    WindowX = float(leadingNumber(read("ACT", "WINDOWX", zero)));
    WindowY = float(leadingNumber(read("ACT", "WINDOWY", zero)));
    WindowH = float(leadingNumber(read("ACT", "WINDOWH", zero)));
    WindowW = float(leadingNumber(read("ACT", "WINDOWW", zero)));
    ShowFirstTip = read("ACT", "SHOWFIRSTTIP", one);
    TxtOutCode = read("ACT", "TXTOUTCODE", QStringLiteral("Shift-JIS")) == QLatin1String("UTF-8")
                     ? QStringLiteral("UTF-8")
                     : QStringLiteral("Shift-JIS");

    const QString scrambled = read("CNN", "DEFCNNSTRINGS", QString());
    const QString stored = ScrambleText(AngouMode::Unscramble, scrambled);
    bool secretsRead = true;
    DefCnnStrings = revealConnectionString(stored, m_secrets, &secretsRead);
    if (scrambled.isEmpty() || scrambled == ScrambleText(AngouMode::Scramble, QString()))
        m_defaultState = DefaultConnectionState::None;
    else if (stored.isEmpty())
        m_defaultState = DefaultConnectionState::Unreadable;
    else if (!secretsRead)
        m_defaultState = DefaultConnectionState::SecretUnread;
    else
        m_defaultState = DefaultConnectionState::Ok;

    PmsRptCrt = read("PMS", "RPTCRT", one);
    PmsRptSav = read("PMS", "RPTSAV", one);
    PmsDbsChg = read("PMS", "DBSCHG", one);
}

bool ClsAnzini::SaveOptions(QString *error) const
{
    const bool ok = write({entry("ACT", "WINDOWST", WindowSt), entry("ACT", "MENUAUTO", MenuAuto),
                           entry("ACT", "DBCNAUTO", DbCnAuto), entry("ACT", "TXTOUTCODE", TxtOutCode),
                           entry("MAIN", "DEFFILEPATH", DefFilePath),
                           entry("MAIN", "DATFILEPATH", DatFilePath), entry("PMS", "RPTCRT", PmsRptCrt),
                           entry("PMS", "RPTSAV", PmsRptSav), entry("PMS", "DBSCHG", PmsDbsChg)},
                          error);
    if (ok)
        emit m_notifier->optionsChanged();
    return ok;
}

bool ClsAnzini::SaveShowFirstTip(QString *error) const
{
    return write({entry("ACT", "SHOWFIRSTTIP", ShowFirstTip)}, error);
}

bool ClsAnzini::SaveFormPos(double x, double y, double w, double h) const
{
    return write({entry("ACT", "WINDOWY", wholeNumber(y)), entry("ACT", "WINDOWX", wholeNumber(x)),
                  entry("ACT", "WINDOWW", wholeNumber(w)), entry("ACT", "WINDOWH", wholeNumber(h))},
                 nullptr);
}

bool ClsAnzini::SaveDefCnnStrings(const QString &connectionString, bool autoConnect, QString *error) const
{
    if (!m_fileProblem.isEmpty()) {
        if (error)
            *error = m_fileProblem;
        return false;
    }
    // The scramble is checked by reading it back; a bounded number of passes
    // so that a text that never round-trips cannot hold the program.
    // With a keyring the password goes there; one entry per application home.
    const QString key = QStringLiteral("DefCnnStrings:") + m_home;
    // What the file refers to now, put back should the file not be written.
    const bool keyring = m_secrets && m_secrets->available();
    const std::optional<QString> previousSecret = keyring ? m_secrets->read(key) : std::nullopt;
    const auto restoreSecret = [&] {
        if (keyring && previousSecret)
            m_secrets->write(key, *previousSecret);
    };
    const QString stored =
        protectConnectionString(connectionString, key, m_secrets, &m_defaultPasswordInFile);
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
    if (!write({entry("CNN", "DEFCNNSTRINGS", scrambled),
                entry("ACT", "DBCNAUTO", autoConnect ? QStringLiteral("1") : QStringLiteral("0"))},
               error)) {
        restoreSecret();
        return false;
    }
    // The old keyring entry goes only once the file no longer refers to it.
    if (stored == connectionString && m_secrets && m_secrets->available())
        m_secrets->remove(key);
    return true;
}

} // namespace orvalis
