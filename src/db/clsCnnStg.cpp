#include "clsCnnStg.h"

#include "ConnectionSecrets.h"
#include "MdlAngou.h"
#include "SecretStore.h"
#include "shell/AppHome.h"
#include "shell/MdlIniOpr.h"

#include <QFile>
#include <QSet>
#include <QUuid>

namespace orvalis
{

namespace
{
const QString kSection = QStringLiteral("CnnSettings");
const QString kMissing = QStringLiteral("%$%");
constexpr int kMaxEntries = 99;

QString number(int i)
{
    return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
}

QString newSecretKey()
{
    return QStringLiteral("CnnStg-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

clsCnnStg::clsCnnStg(QString home, SecretStore *secrets)
    : m_home(home.isEmpty() ? appHome() : std::move(home)), m_secrets(secrets)
{
}

QString clsCnnStg::iniFile() const
{
    return joinPath(m_home, QStringLiteral("CnnStg.ini"));
}

void clsCnnStg::CnnLstInz()
{
    m_names = {QString()};
    m_strings = {QString()};
    m_kinds = {QString()};
    m_secretKeys = {QString()};
}

int clsCnnStg::LoadIni()
{
    CnnLstInz();
    const QString file = iniFile();
    if (!QFile::exists(file))
        return 0;
    for (int i = 1; i <= kMaxEntries; ++i) {
        const QString nn = number(i);
        const QString name = ReadIniValue(kSection, QStringLiteral("CnnNam") + nn, kMissing, file);
        if (name == kMissing)
            break;
        const QString stored = ScrambleText(AngouMode::Unscramble,
                                            ReadIniValue(kSection, QStringLiteral("CnnStr") + nn, {}, file));
        const QString kind = ReadIniValue(kSection, QStringLiteral("CnnKnd") + nn, {}, file);
        CnnLstSet(i, kind, name, revealConnectionString(stored, m_secrets));
        m_secretKeys[i] = referencedSecretKey(stored);
        if (!m_secretKeys.at(i).isEmpty())
            m_knownKeys.insert(m_secretKeys.at(i));
    }
    return ListCount();
}

bool clsCnnStg::SaveIni()
{
    bool ok = true;
    m_passwordInFile = false;
    const QString file = iniFile();
    // The whole list is written at once, so a failure keeps the old file.
    QList<std::pair<QString, QString>> entries;
    QSet<QString> kept;
    int written = 0;
    for (int i = 1; i <= ListCount(); ++i) {
        if (m_names.at(i).isEmpty())
            continue;
        const QString nn = number(++written);
        QString key = m_secretKeys.at(i);
        if (key.isEmpty())
            key = newSecretKey();
        bool inFile = false;
        const QString stored = protectConnectionString(m_strings.at(i), key, m_secrets, &inFile);
        if (stored != m_strings.at(i)) {
            kept.insert(key);
            m_secretKeys[i] = key;
        } else {
            m_secretKeys[i].clear();
        }
        m_passwordInFile = m_passwordInFile || inFile;
        const QString scrambled = ScrambleText(AngouMode::Scramble, stored);
        if (scrambled.isEmpty() && !stored.isEmpty())
            ok = false;
        entries.append({QStringLiteral("CnnNam") + nn, m_names.at(i)});
        entries.append({QStringLiteral("CnnStr") + nn, scrambled});
        entries.append({QStringLiteral("CnnKnd") + nn, m_kinds.at(i)});
    }
    if (entries.isEmpty()) {
        if (QFile::exists(file) && !QFile::remove(file))
            ok = false;
    } else if (!WriteIniSection(kSection, entries, file)) {
        return false;
    }
    // Keyring entries of deleted connections or of strings that lost their
    // password go with them.
    if (m_secrets && m_secrets->available()) {
        for (const QString &old : std::as_const(m_knownKeys))
            if (!kept.contains(old))
                m_secrets->remove(old);
        m_knownKeys = kept;
    }
    return ok;
}

int clsCnnStg::ChkExistList(const QString &name) const
{
    for (int i = 1; i <= ListCount(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

int clsCnnStg::CnnLstSet(int i, const QString &kind, const QString &name, const QString &connectionString)
{
    if (i < 1)
        return 0;
    while (ListCount() < i) {
        m_names.append(QString());
        m_strings.append(QString());
        m_kinds.append(QString());
        m_secretKeys.append(QString());
    }
    m_names[i] = name;
    m_strings[i] = connectionString;
    m_kinds[i] = kind;
    return i;
}

} // namespace orvalis
