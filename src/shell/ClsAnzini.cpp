/*
 * Reads and writes the application settings in Orvalis.ini in the home, through the profile-file
 * helpers. Load first records whether the file can be read. While that problem text is set,
 * storedValue returns defaults and saveValues writes nothing, so defaults held in memory never
 * overwrite the user's file. Every save goes through saveValues, which increments a process-wide
 * write counter, and a successful SaveOptions then signals the shared notifier.
 */
#include "ClsAnzini.h"

#include "AppHome.h"
#include "MdlIniOpr.h"
#include "SafeFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cmath>

namespace orvalis
{

namespace
{
// Our own file is read whole: a scrambled connection string with keyring
// references easily passes any fixed buffer.
constexpr int kBufferSize = 0;

// Counts settings writes for the whole process; being atomic, settingsWriteCount always reads a
// whole value.
std::atomic<quint64> g_settingsWrites{0};

// Rounds halves away from zero for the stored window geometry: 12.5 becomes "13" and -2.5 becomes
// "-3".
QString wholeNumber(double v)
{
    return QString::number(qint64(std::llround(v)));
}
} // namespace

quint64 settingsWriteCount()
{
    return g_settingsWrites.load();
}

// Accepts leading blanks, a sign, digits with an optional fraction or a bare fraction, and an
// exponent. For example, "  -3.5e2px" gives -350 and "abc" gives 0.
double leadingNumber(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

// An empty home is replaced by appHome(), which also creates that folder.
ClsAnzini::ClsAnzini(QString home) : m_home(home.isEmpty() ? appHome() : std::move(home))
{
}

QString ClsAnzini::iniFile() const
{
    return joinPath(m_home, QStringLiteral("Orvalis.ini"));
}

// Reads the whole value (buffer size 0), but once Load has found the file unreadable it returns
// the default without opening the file.
QString ClsAnzini::storedValue(const char *section, const char *key, const QString &defaultValue) const
{
    if (!m_fileProblem.isEmpty())
        return defaultValue;
    return ReadIniValue(QLatin1String(section), QLatin1String(key), defaultValue, iniFile(), kBufferSize);
}

bool ClsAnzini::saveValues(const QList<IniEntry> &entries, QString *error) const
{
    // Settings that could not be read are defaults in memory: writing them
    // would replace what the user has in the file.
    if (!m_fileProblem.isEmpty()) {
        if (error)
            *error = m_fileProblem;
        return false;
    }
    // Counted even when the write fails: part of the file may have changed.
    ++g_settingsWrites;
    // Writes all entries in one owner-only atomic rewrite of the file.
    return WriteIniValues(entries, iniFile(), error);
}

namespace
{
IniEntry entry(const char *section, const char *key, const QString &value)
{
    return {QLatin1String(section), QLatin1String(key), value};
}
IniEntry flagEntry(const char *section, const char *key, bool on)
{
    return entry(section, key, flagText(on));
}
} // namespace

// Returns the stored folder path. When none is stored and creation is allowed, it makes home/name
// owner-only and stores that path. A failed store is ignored, so the next Load tries again. With
// noCreate, a missing value stays empty.
QString ClsAnzini::ensureFolder(const char *key, const QString &name, bool noCreate)
{
    QString path = storedValue("MAIN", key, QString());
    if (path.isEmpty() && !noCreate) {
        path = joinPath(m_home, name);
        if (!QFileInfo::exists(path))
            makeOwnerOnlyFolder(path);
        saveValues({entry("MAIN", key, path)}, nullptr);
    }
    return path;
}

void ClsAnzini::Load(bool noCreate)
{
    // Must come first: the problem text decides whether ensureFolder and every read below may
    // touch the file.
    m_fileProblem = IniFileProblem(iniFile());
    DefFilePath = ensureFolder("DEFFILEPATH", QStringLiteral("Def"), noCreate);
    // The demo folder is always home/Demo; it is never stored or created.
    DemFilePath = joinPath(m_home, QStringLiteral("Demo"));
    DatFilePath = ensureFolder("DATFILEPATH", QStringLiteral("Dat"), noCreate);

    const QString one = flagText(true);
    const QString zero = QStringLiteral("0");
    WindowSt = flagOn(storedValue("ACT", "WINDOWST", one));
    MenuAuto = flagOn(storedValue("ACT", "MENUAUTO", one));
    DbCnAuto = flagOn(storedValue("ACT", "DBCNAUTO", one));
    // A stored "120.7" keeps its fraction here; a missing or non-numeric value gives 0.
    WindowX = float(leadingNumber(storedValue("ACT", "WINDOWX", zero)));
    WindowY = float(leadingNumber(storedValue("ACT", "WINDOWY", zero)));
    WindowH = float(leadingNumber(storedValue("ACT", "WINDOWH", zero)));
    WindowW = float(leadingNumber(storedValue("ACT", "WINDOWW", zero)));
    ShowFirstTip = flagOn(storedValue("ACT", "SHOWFIRSTTIP", one));
    // Any stored text other than exactly "UTF-8" falls back to Shift-JIS, so the field only ever
    // holds one of those two values.
    TxtOutCode = storedValue("ACT", "TXTOUTCODE", QStringLiteral("Shift-JIS")) == QLatin1String("UTF-8")
                     ? QStringLiteral("UTF-8")
                     : QStringLiteral("Shift-JIS");

    PmsRptCrt = flagOn(storedValue("PMS", "RPTCRT", one));
    PmsRptSav = flagOn(storedValue("PMS", "RPTSAV", one));
    PmsDbsChg = flagOn(storedValue("PMS", "DBSCHG", one));
}

// Writes the option keys as one group; the window position and the first-tip flag have their own
// save methods.
bool ClsAnzini::SaveOptions(QString *error) const
{
    const bool ok =
        saveValues({flagEntry("ACT", "WINDOWST", WindowSt), flagEntry("ACT", "MENUAUTO", MenuAuto),
                    flagEntry("ACT", "DBCNAUTO", DbCnAuto), entry("ACT", "TXTOUTCODE", TxtOutCode),
                    entry("MAIN", "DEFFILEPATH", DefFilePath), entry("MAIN", "DATFILEPATH", DatFilePath),
                    flagEntry("PMS", "RPTCRT", PmsRptCrt), flagEntry("PMS", "RPTSAV", PmsRptSav),
                    flagEntry("PMS", "DBSCHG", PmsDbsChg)},
                   error);
    // Listeners hear only about a successful write. Copies of these settings share the notifier,
    // so they all signal the same object.
    if (ok)
        emit m_notifier->optionsChanged();
    return ok;
}

bool ClsAnzini::SaveShowFirstTip(QString *error) const
{
    return saveValues({flagEntry("ACT", "SHOWFIRSTTIP", ShowFirstTip)}, error);
}

// Rounds the position and size to whole numbers; a failed write shows only as false, with no
// reason given.
bool ClsAnzini::SaveFormPos(double x, double y, double w, double h) const
{
    return saveValues({entry("ACT", "WINDOWY", wholeNumber(y)), entry("ACT", "WINDOWX", wholeNumber(x)),
                       entry("ACT", "WINDOWW", wholeNumber(w)), entry("ACT", "WINDOWH", wholeNumber(h))},
                      nullptr);
}

} // namespace orvalis
