#pragma once

#include <QtGlobal>

#include <cstddef>

namespace orvalis
{

// The checksum that closes a report data file: computed over every byte
// before the last eight and stored in them (little-endian).
quint64 gridFileChecksum(const char *data, size_t size);

// Byte offsets of the row and column counts (u32, little-endian) in a file.
constexpr size_t kGridFileRowsAt = 8;
constexpr size_t kGridFileColsAt = 12;

} // namespace orvalis
