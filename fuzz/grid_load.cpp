// Report data files from anywhere: loading must fail cleanly, never crash,
// read out of bounds or allocate beyond the input's size. The checksum is
// put right first, so that the fuzzer reaches the parser behind it.
#include "report/GridFileFormat.h"
#include "report/GridTable.h"

#include <QtEndian>

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uchar> bytes(data, data + size);
    if (bytes.size() >= 16) {
        const quint64 sum =
            orvalis::gridFileChecksum(reinterpret_cast<const char *>(bytes.data()), bytes.size() - 8);
        qToLittleEndian(sum, bytes.data() + bytes.size() - 8);
    }
    orvalis::GridTable grid;
    if (grid.LoadGridData(bytes.data(), bytes.size())) {
        // Whatever loaded must be usable.
        for (int r = 0; r < grid.Rows() && r < 50; ++r)
            for (int c = 0; c < grid.Cols() && c < 50; ++c)
                (void)grid.TextMatrix(r, c);
        grid.sortRows(grid.Cols() - 1, orvalis::GridTable::SortOrder::GenericAscending);
        grid.Subtotal(orvalis::GridTable::Sum, grid.Cols() > 1 ? 1 : -1, grid.Cols() - 1);
        grid.setOutlineLevel(1);
        (void)grid.mergedRun(1, grid.Cols() - 1);
    }
    return 0;
}
