/*
 * Keeps definition entries as rows of key and value, with a hash from each case-folded key to the
 * first row holding it, and reads and writes "section_name" keys through that hash.
 */
#include "DefTable.h"

namespace orvalis
{

void DefTable::clear()
{
    m_rows.clear();
    // The header row has an empty key and is never indexed, so a lookup only ever lands on a row
    // from 1 on.
    m_rows.append({QString(), QString()});
    m_index.clear();
}

QString DefTable::get(const QString &key, const QString &defaultValue) const
{
    const auto it = m_index.constFind(key.toCaseFolded());
    return it == m_index.cend() ? defaultValue : m_rows.at(*it).second;
}

bool DefTable::contains(const QString &key) const
{
    return m_index.contains(key.toCaseFolded());
}

void DefTable::put(const QString &key, const QString &value)
{
    // With repeated keys only the first row is updated; later repeats keep their values.
    const auto it = m_index.constFind(key.toCaseFolded());
    if (it != m_index.cend())
        m_rows[*it].second = value;
    else
        append(key, value);
}

void DefTable::append(const QString &key, const QString &value)
{
    const QString folded = key.toCaseFolded();
    if (!m_index.contains(folded)) // an earlier row with the key keeps counting
        m_index.insert(folded, int(m_rows.size()));
    m_rows.append({key, value});
}

QString defKey(const QString &section, const QString &name)
{
    return section + QLatin1Char('_') + name;
}

QString VsFGetIni(const QString &section, const QString &name, const QString &defaultValue,
                  const DefTable &table)
{
    return table.get(defKey(section, name), defaultValue);
}

void VsFPutIni(const QString &section, const QString &name, const QString &value, DefTable &table)
{
    table.put(defKey(section, name), value);
}

} // namespace orvalis
