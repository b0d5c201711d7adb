#pragma once

#include "DbRecordSet.h"

#include <QByteArrayView>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace orvalis
{

// Fetched rows kept by cell kind in a few flat arrays instead of a QVariant
// per cell: a million rows of ten columns cost a few allocations per block,
// not ten million. Cells are added row by row, column by column. A block
// holds what SQLite gives: null, 64-bit integer, double, text (UTF-16) or
// bytes; value() turns a cell into the QVariant the Qt SQLite driver would
// have given, so that every consumer of rows can read blocks as rows.
class DbRowBlock
{
public:
    enum class Kind : uint8_t { Null, Integer, Real, Text, Blob };

    // textExpected: code units of text to make room for at once (the
    // previous block's is a good guess), so that the text grows rarely.
    explicit DbRowBlock(int columns = 0, int rowsExpected = 0, size_t textExpected = 0);
    // Empty again, as if just made, keeping the memory it has.
    void reset(int columns, int rowsExpected, size_t textExpected);

    int columns() const { return m_columns; }
    int rows() const { return m_columns > 0 ? int(m_kinds.size() / size_t(m_columns)) : 0; }

    Kind kind(int row, int col) const { return m_kinds[at(row, col)]; }
    qint64 integer(int row, int col) const { return m_slots[at(row, col)].integer; }
    double real(int row, int col) const { return m_slots[at(row, col)].real; }
    QStringView text(int row, int col) const
    {
        const Slot &s = m_slots[at(row, col)];
        return QStringView(m_text.data() + s.piece.offset, qsizetype(s.piece.length));
    }
    QByteArrayView blob(int row, int col) const
    {
        const Slot &s = m_slots[at(row, col)];
        return QByteArrayView(m_bytes.data() + s.piece.offset, qsizetype(s.piece.length));
    }
    // The cell as the Qt SQLite driver gives it: qlonglong, double, QString,
    // QByteArray, or a null QString for NULL.
    QVariant value(int row, int col) const;
    DbRow row(int row) const;

    void addNull();
    void addInteger(qint64 value);
    void addReal(double value);
    void addText(QStringView text);
    // Room for a text of `length` code units, written by the caller;
    // resizeText changes the length of the last text added.
    char16_t *addTextSpace(qsizetype length);
    char16_t *resizeText(qsizetype length);
    void addBlob(QByteArrayView bytes);
    // A value of the Qt driver (the types value() gives).
    void addValue(const QVariant &value);

    // Bytes held, capacity included.
    size_t memoryBytes() const;
    // Code units of text held.
    size_t textUnits() const { return m_text.size(); }

private:
    struct Piece {
        uint32_t offset, length;
    };
    union Slot {
        qint64 integer;
        double real;
        Piece piece;
    };
    size_t at(int row, int col) const { return size_t(row) * size_t(m_columns) + size_t(col); }

    // Text room is written by the caller right after it is made: growing
    // the text need not fill it with zeros first.
    template <typename T> struct UninitializedAllocator : std::allocator<T> {
        template <typename U> struct rebind {
            using other = UninitializedAllocator<U>;
        };
        UninitializedAllocator() = default;
        template <typename U> UninitializedAllocator(const UninitializedAllocator<U> &) noexcept {}
        template <typename U> void construct(U *) noexcept {}
        template <typename U, typename... Args> void construct(U *p, Args &&...args)
        {
            ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
        }
    };

    int m_columns = 0;
    std::vector<Kind> m_kinds;
    std::vector<Slot> m_slots;
    std::vector<char16_t, UninitializedAllocator<char16_t>> m_text;
    std::vector<char> m_bytes;
};

} // namespace orvalis
