/*
 * Keeps fetched cells in parallel flat vectors: m_kinds holds one kind per cell and m_slots one
 * union per cell (the integer, the double, or an offset and length into the shared m_text or
 * m_bytes buffer), appended row by row so that cell (row, col) sits at row * columns + col. Every
 * add method pushes exactly one kind and one slot, which keeps the two vectors in step. reset()
 * empties the block but keeps its capacity, and value() and row() turn cells back into QVariants.
 */
#include "DbRowBlock.h"

namespace orvalis
{

DbRowBlock::DbRowBlock(int columns, int rowsExpected, size_t textExpected)
{
    reset(columns, rowsExpected, textExpected);
}

void DbRowBlock::reset(int columns, int rowsExpected, size_t textExpected)
{
    // Negative counts clamp to zero; with zero columns rows() is always 0.
    m_columns = std::max(0, columns);
    m_kinds.clear();
    m_slots.clear();
    m_text.clear();
    m_bytes.clear();
    // For example 10 columns and 500 expected rows reserve 5000 kinds and 5000 slots at once.
    const size_t cells = size_t(m_columns) * size_t(std::max(0, rowsExpected));
    m_kinds.reserve(cells);
    m_slots.reserve(cells);
    m_text.reserve(textExpected);
}

QVariant DbRowBlock::value(int row, int col) const
{
    switch (kind(row, col)) {
    case Kind::Integer:
        return QVariant(qlonglong(integer(row, col)));
    case Kind::Real:
        return QVariant(real(row, col));
    case Kind::Text:
        return QVariant(text(row, col).toString());
    case Kind::Blob:
        return QVariant(blob(row, col).toByteArray());
    case Kind::Null:
        break;
    }
    // NULL becomes a null QVariant of type QString, not an invalid QVariant.
    return QVariant(QMetaType::fromType<QString>());
}

DbRow DbRowBlock::row(int row) const
{
    DbRow out;
    out.reserve(m_columns);
    for (int c = 0; c < m_columns; ++c)
        out << value(row, c);
    return out;
}

void DbRowBlock::addNull()
{
    m_kinds.push_back(Kind::Null);
    m_slots.push_back(Slot{0});
}

void DbRowBlock::addInteger(qint64 value)
{
    m_kinds.push_back(Kind::Integer);
    Slot s;
    s.integer = value;
    m_slots.push_back(s);
}

void DbRowBlock::addReal(double value)
{
    m_kinds.push_back(Kind::Real);
    Slot s;
    s.real = value;
    m_slots.push_back(s);
}

void DbRowBlock::addText(QStringView text)
{
    // The room is not zero-filled, so the copy must cover all of it.
    char16_t *to = addTextSpace(text.size());
    std::copy(text.utf16(), text.utf16() + text.size(), to);
}

char16_t *DbRowBlock::addTextSpace(qsizetype length)
{
    const size_t offset = m_text.size();
    // The new units stay uninitialized; the returned pointer holds only until the text grows
    // again, since resize may move the buffer.
    m_text.resize(offset + size_t(length));
    m_kinds.push_back(Kind::Text);
    Slot s;
    s.piece = {uint32_t(offset), uint32_t(length)};
    m_slots.push_back(s);
    return m_text.data() + offset;
}

char16_t *DbRowBlock::resizeText(qsizetype length)
{
    // Only valid when the last cell added was text: that text lies at the tail of m_text, so
    // resizing the buffer sets its length. For example, room of 40 at offset 100 trimmed to 25
    // leaves m_text at 125 units.
    Piece &p = m_slots.back().piece;
    m_text.resize(size_t(p.offset) + size_t(length));
    p.length = uint32_t(length);
    return m_text.data() + p.offset;
}

void DbRowBlock::addBlob(QByteArrayView bytes)
{
    const size_t offset = m_bytes.size();
    m_bytes.insert(m_bytes.end(), bytes.data(), bytes.data() + bytes.size());
    m_kinds.push_back(Kind::Blob);
    Slot s;
    s.piece = {uint32_t(offset), uint32_t(bytes.size())};
    m_slots.push_back(s);
}

void DbRowBlock::addValue(const QVariant &value)
{
    // Checked before the type, so a null QString or a null number is stored as Null.
    if (value.isNull()) {
        addNull();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        addInteger(value.toLongLong());
        return;
    case QMetaType::Double:
        addReal(value.toDouble());
        return;
    case QMetaType::QByteArray:
        addBlob(value.toByteArray());
        return;
    // Any other type, such as a date, is stored as its string.
    default:
        addText(value.toString());
        return;
    }
}

size_t DbRowBlock::memoryBytes() const
{
    // m_kinds counts one byte per cell because Kind is uint8_t.
    return sizeof(*this) + m_kinds.capacity() + m_slots.capacity() * sizeof(Slot) +
           m_text.capacity() * sizeof(char16_t) + m_bytes.capacity();
}

} // namespace orvalis
