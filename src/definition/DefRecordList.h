#pragma once

#include <QList>

#include <memory>

namespace orvalis
{

// A 1-based list of shared records, as the definition keeps its conditions,
// sort records, rankings and cross settings. Counts are 16-bit.
template <typename T> class DefRecordList
{
public:
    static constexpr int kMaxCount = 32767;

    int count() const { return int(m_items.size()); }

    // The record at a 1-based position; null outside 1 to count.
    std::shared_ptr<T> at(int position) const
    {
        if (position < 1 || position > count())
            return nullptr;
        return m_items.at(position - 1);
    }

    // Position 0 appends. Position p from 1 to count + 1 inserts before the
    // record at p; the records from p on are replaced by copies of themselves,
    // so references held elsewhere to them no longer point into the list.
    // Null for another position, a null record or a full list.
    std::shared_ptr<T> add(int position, std::shared_ptr<T> record)
    {
        if (!record || count() >= kMaxCount || position < 0 || position > count() + 1)
            return nullptr;
        if (position == 0) {
            m_items.append(record);
            return record;
        }
        for (qsizetype k = m_items.size() - 1; k >= position - 1; --k)
            m_items[k] = std::make_shared<T>(*m_items.at(k));
        m_items.insert(position - 1, record);
        return record;
    }

    bool remove(int position)
    {
        if (position < 1 || position > count())
            return false;
        m_items.removeAt(position - 1);
        return true;
    }

    void clear() { m_items.clear(); }

    // A list of copies of the records.
    DefRecordList deepCopy() const
    {
        DefRecordList copy;
        for (const auto &item : m_items)
            copy.m_items.append(std::make_shared<T>(*item));
        return copy;
    }

private:
    QList<std::shared_ptr<T>> m_items;
};

} // namespace orvalis
