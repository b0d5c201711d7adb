#pragma once

#include <QString>

#include <memory>

namespace orvalis
{

class GridFileWriter;
class GridTable;

// A report data file written in parts, for rows that arrive in batches
// (every row of a search streamed from the database). Each append() takes
// the grid's rows not given before: the first call from the header row on,
// later calls from row 1, the caller having removed the rows it gave. The
// rows wait in a scratch file beside the target, so memory stays that of
// one batch. finish() takes the grid's remaining rows and its settings and
// replaces the target only with the complete file, which equals the one
// GridTable::save writes of the same rows in one grid, unless that grid
// holds pictures no cell shows (only a grid saved whole keeps them) or more
// than 65,536 distinct texts (beyond those, a file in parts may hold a text
// more than once). A failure shows in finish().
class GridFileStream
{
public:
    explicit GridFileStream(const QString &path);
    ~GridFileStream();
    GridFileStream(const GridFileStream &) = delete;
    GridFileStream &operator=(const GridFileStream &) = delete;

    bool append(const GridTable &grid);
    bool finish(const GridTable &grid, QString *error);

private:
    std::unique_ptr<GridFileWriter> m_writer;
    bool m_started = false;
};

} // namespace orvalis
