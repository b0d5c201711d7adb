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

// Bounds of the pictures a file may make the reader decode (pictures that no
// cell shows are skipped): 4096 x 4096 pixels each, 256 MiB of pixels in all.
constexpr quint64 kMaxPicturePixels = 4096ULL * 4096ULL;
constexpr quint64 kMaxPicturesPixels = 64ULL * 1024ULL * 1024ULL;

} // namespace orvalis
