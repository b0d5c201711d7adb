#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace orvalis
{

// The two-column key/value work table through which a definition is read and
// written. Row 0 is a header row without a key; keys start at row 1. Keys are
// found without regard to case, the first matching row counts.
class DefTable
{
public:
    DefTable() { clear(); }

    // Back to the header row alone.
    void clear();

    // Rows including the header row.
    int rowCount() const { return int(m_rows.size()); }
    const QString &key(int row) const { return m_rows.at(row).first; }
    const QString &value(int row) const { return m_rows.at(row).second; }

    // The value of key, or defaultValue when no row holds it.
    QString get(const QString &key, const QString &defaultValue) const;
    bool contains(const QString &key) const;
    // Replaces the value of an existing key or appends a row.
    void put(const QString &key, const QString &value);
    // Appends a row even when the key exists (a file may hold repeats; the
    // first counts).
    void append(const QString &key, const QString &value);

private:
    QList<std::pair<QString, QString>> m_rows;
    QHash<QString, int> m_index; // case-folded key -> first row
};

// The key section "_" name.
QString defKey(const QString &section, const QString &name);

// The value of section "_" name, or defaultValue.
QString VsFGetIni(const QString &section, const QString &name, const QString &defaultValue,
                  const DefTable &table);
// Writes section "_" name = value.
void VsFPutIni(const QString &section, const QString &name, const QString &value, DefTable &table);

} // namespace orvalis
