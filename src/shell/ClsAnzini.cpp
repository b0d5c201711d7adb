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
constexpr int kBufferSize = 1024;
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
    return ReadIniValue(QLatin1String(section), QLatin1String(key), defaultValue, iniFile(), kBufferSize);
}

void ClsAnzini::write(const char *section, const char *key, const QString &value) const
{
    WriteIniValue(QLatin1String(section), QLatin1String(key), value, iniFile());
}

QString ClsAnzini::ensureFolder(const char *key, const QString &name, bool noCreate)
{
    QString path = read("MAIN", key, QString());
    if (path.isEmpty() && !noCreate) {
        path = joinPath(m_home, name);
        if (!QFileInfo::exists(path))
            makeOwnerOnlyFolder(path);
        write("MAIN", key, path);
    }
    return path;
}

void ClsAnzini::Load(bool noCreate)
{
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

    DefCnnStrings = revealConnectionString(
        ScrambleText(AngouMode::Unscramble, read("CNN", "DEFCNNSTRINGS", QString())), m_secrets);

    PmsRptCrt = read("PMS", "RPTCRT", one);
    PmsRptSav = read("PMS", "RPTSAV", one);
    PmsDbsChg = read("PMS", "DBSCHG", one);
}

void ClsAnzini::SaveOptions() const
{
    write("ACT", "WINDOWST", WindowSt);
    write("ACT", "MENUAUTO", MenuAuto);
    write("ACT", "DBCNAUTO", DbCnAuto);
    write("ACT", "TXTOUTCODE", TxtOutCode);
    write("MAIN", "DEFFILEPATH", DefFilePath);
    write("MAIN", "DATFILEPATH", DatFilePath);
    write("PMS", "RPTCRT", PmsRptCrt);
    write("PMS", "RPTSAV", PmsRptSav);
    write("PMS", "DBSCHG", PmsDbsChg);
}

void ClsAnzini::SaveShowFirstTip() const
{
    write("ACT", "SHOWFIRSTTIP", ShowFirstTip);
}

void ClsAnzini::SaveFormPos(double x, double y, double w, double h) const
{
    write("ACT", "WINDOWY", wholeNumber(y));
    write("ACT", "WINDOWX", wholeNumber(x));
    write("ACT", "WINDOWW", wholeNumber(w));
    write("ACT", "WINDOWH", wholeNumber(h));
}

bool ClsAnzini::SaveDefCnnStrings(const QString &connectionString, bool autoConnect) const
{
    // The scramble is checked by reading it back; a bounded number of passes
    // so that a text that never round-trips cannot hold the program.
    // With a keyring the password goes there; one entry per application home.
    const QString key = QStringLiteral("DefCnnStrings:") + m_home;
    const QString stored =
        protectConnectionString(connectionString, key, m_secrets, &m_defaultPasswordInFile);
    if (stored == connectionString && m_secrets && m_secrets->available())
        m_secrets->remove(key);
    QString scrambled;
    bool roundTrips = false;
    for (int pass = 0; pass < kMaxScramblePasses && !roundTrips; ++pass) {
        scrambled = ScrambleText(AngouMode::Scramble, stored);
        roundTrips = ScrambleText(AngouMode::Unscramble, scrambled) == stored;
    }
    if (!roundTrips)
        return false;
    write("CNN", "DEFCNNSTRINGS", scrambled);
    write("ACT", "DBCNAUTO", autoConnect ? QStringLiteral("1") : QStringLiteral("0"));
    return true;
}

} // namespace orvalis
