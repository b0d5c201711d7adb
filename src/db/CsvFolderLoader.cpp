/*
 * Reads delimited text files into SQLite tables, holding each file's whole text in memory. The
 * bytes are first made UTF-8: a byte order mark is dropped, or the text is converted from CP932.
 * The delimiter is chosen from the first line. A first CsvReader pass over up to kScanRows rows
 * collects the header names and a type guess for each column, and a second pass from the start
 * feeds every row to a SqliteTableWriter. The folder loader calls the file loader for each
 * matching file, which calls the byte loader; the first failure stops the chain and leaves its
 * message in error.
 */
#include "CsvFolderLoader.h"

#include "CodePageText.h"

#include "SqliteTableLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <vector>

namespace orvalis
{

namespace
{
// Checks the bytes as UTF-8 by their lead byte: below 0x80 a byte stands alone; otherwise its high
// bits give the count n of continuation bytes, each of which must be 10xxxxxx. Lead bytes 0xC0,
// 0xC1 and those above 0xF4 are refused, and so is a continuation byte met where a lead byte
// should stand.
bool validUtf8(std::string_view s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end) {
        // Fast path over plain ASCII, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            // Any byte with its high bit set ends the fast path, and the loop below checks from
            // that eight-byte chunk on, one sequence at a time.
            if (chunk & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const unsigned char c = *p;
        int n = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
            n = 1;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            n = 3;
        } else {
            return false;
        }
        // The lead byte and its n continuations must all fit: with 2 bytes left and n == 2, end -
        // p is 2, so the sequence is cut short and refused.
        if (end - p <= n)
            return false;
        for (int i = 1; i <= n; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += n + 1;
    }
    return true;
}

// The bytes are replaced only when the conversion succeeds; with UnknownBytes::Fail the call is
// asked to fail rather than pass over bytes it cannot map, and bytes is then left as it was.
bool convertCp932(std::string &bytes)
{
    std::string out;
    if (!codePageToUtf8(bytes.data(), bytes.size(), "CP932", UnknownBytes::Fail, &out))
        return false;
    bytes.swap(out);
    return true;
}

// Splits delimited text into rows of cells. Quoted cells may hold the
// delimiter, line breaks and doubled quotes.
class CsvReader
{
public:
    // The reader holds only a view, so the text must outlive it. A cell's text points into that
    // text or into m_unquoted, so cells are valid only until the next nextRow call.
    CsvReader(std::string_view data, char delimiter) : m_data(data), m_delimiter(delimiter) {}

    bool atEnd() const { return m_pos >= m_data.size(); }

    // Where the row last read begins in the text.
    size_t rowStart() const { return m_rowStart; }

    // Reads one row: cells end at the delimiter, and rows end at \r, \n or \r\n. Cells are kept as
    // spans and turned into views only at the end, because appending to m_unquoted can move its
    // buffer and would leave earlier views dangling.
    void nextRow(std::vector<LoadCell> &cells)
    {
        m_rowStart = m_pos;
        cells.clear();
        m_unquoted.clear();
        m_spans.clear();
        const size_t n = m_data.size();
        for (;;) {
            size_t start = m_pos;
            if (m_pos < n && m_data[m_pos] == '"') {
                // Quoted: copy into the row's own buffer without the quotes.
                const size_t from = m_unquoted.size();
                ++m_pos;
                for (;;) {
                    const size_t q = m_data.find('"', m_pos);
                    // An unclosed quote runs to the end of the text and takes any line breaks with
                    // it into the cell.
                    if (q == std::string_view::npos) {
                        m_unquoted.append(m_data.substr(m_pos));
                        m_pos = n;
                        break;
                    }
                    m_unquoted.append(m_data.substr(m_pos, q - m_pos));
                    // A doubled quote, as in "a""b", stands for one quote and the cell goes on; a
                    // single quote closes the cell.
                    if (q + 1 < n && m_data[q + 1] == '"') {
                        m_unquoted.push_back('"');
                        m_pos = q + 2;
                        continue;
                    }
                    m_pos = q + 1;
                    break;
                }
                // Text after the closing quote up to the delimiter is kept.
                while (m_pos < n && m_data[m_pos] != m_delimiter && m_data[m_pos] != '\n' &&
                       m_data[m_pos] != '\r')
                    m_unquoted.push_back(m_data[m_pos++]);
                m_spans.push_back({true, from, m_unquoted.size() - from});
            } else {
                while (m_pos < n && m_data[m_pos] != m_delimiter && m_data[m_pos] != '\n' &&
                       m_data[m_pos] != '\r')
                    ++m_pos;
                m_spans.push_back({false, start, m_pos - start});
            }
            // After a delimiter another cell always follows, so "a,b," gives three cells, the last
            // one empty.
            if (m_pos < n && m_data[m_pos] == m_delimiter) {
                ++m_pos;
                continue;
            }
            if (m_pos < n && m_data[m_pos] == '\r')
                ++m_pos;
            if (m_pos < n && m_data[m_pos] == '\n')
                ++m_pos;
            break;
        }
        for (const Span &s : m_spans) {
            LoadCell cell;
            cell.text = s.quoted ? std::string_view(m_unquoted).substr(s.from, s.length)
                                 : m_data.substr(s.from, s.length);
            // Only an unquoted empty cell is Empty. A quoted "" stays an empty Text, so it is not
            // taken for a missing value.
            cell.kind = (cell.text.empty() && !s.quoted) ? LoadCell::Empty : LoadCell::Text;
            cells.push_back(cell);
        }
    }

private:
    struct Span {
        bool quoted;
        size_t from;
        size_t length;
    };
    std::string_view m_data;
    char m_delimiter;
    size_t m_pos = 0;
    size_t m_rowStart = 0;
    std::string m_unquoted;
    std::vector<Span> m_spans;
};

// Counts commas and tabs outside quotes on the first line only. Tab wins only when it is strictly
// more frequent, so a line with neither gives a comma.
char guessDelimiter(std::string_view data)
{
    const size_t lineEnd = std::min(data.find('\n'), data.size());
    const std::string_view first = data.substr(0, lineEnd);
    size_t commas = 0, tabs = 0;
    bool quoted = false;
    for (char c : first) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == '\t')
            ++tabs;
    }
    return tabs > commas ? '\t' : ',';
}

// Rows read to decide the columns' types.
constexpr int kScanRows = 1000;

// An empty line reads as one Empty cell. Such rows are skipped in both passes, even before the
// header row.
bool isBlankRow(const std::vector<LoadCell> &cells)
{
    return cells.size() == 1 && cells.front().kind == LoadCell::Empty;
}
} // namespace

// A leading UTF-8 byte order mark settles the encoding: the rest must then be valid UTF-8, and no
// CP932 conversion is tried.
bool toUtf8(std::string &bytes)
{
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
        bytes.erase(0, 3);
        return validUtf8(bytes);
    }
    if (validUtf8(bytes))
        return true;
    return convertCp932(bytes);
}

bool loadCsvFile(sqlite3 *db, const QString &file, const QString &table, bool header, QString &error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("ファイルを開けません: %1").arg(QFileInfo(file).fileName());
        return false;
    }
    // The buffer is sized from the file's size, and a read that returns fewer bytes counts as a
    // failure.
    std::string bytes(size_t(f.size()), '\0');
    if (f.read(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        error = QStringLiteral("ファイルを読めません: %1").arg(QFileInfo(file).fileName());
        return false;
    }
    f.close();
    // The file name is appended to errors from the byte loader, so a folder load tells which file
    // failed.
    if (!loadCsvBytes(db, std::move(bytes), table, header, error)) {
        error += QStringLiteral(" (%1)").arg(QFileInfo(file).fileName());
        return false;
    }
    return true;
}

bool loadCsvBytes(sqlite3 *db, std::string bytes, const QString &table, bool header, QString &error)
{
    if (!toUtf8(bytes)) {
        error = QStringLiteral("文字コードを判別できません。");
        return false;
    }
    const std::string_view data(bytes);
    const char delimiter = guessDelimiter(data);

    // Column count, names and types from the first rows, as the desktop
    // engine's text driver guesses them; a later cell that does not fit its
    // column's type keeps its text.
    std::vector<LoadCell> cells;
    QStringList names;
    std::vector<ColumnTypeGuess> guesses;
    {
        CsvReader reader(data, delimiter);
        bool first = true;
        int scanned = 0;
        // The scan stops after kScanRows rows with blank rows counted, because scanned is
        // incremented before the blank check.
        while (!reader.atEnd() && scanned++ < kScanRows) {
            reader.nextRow(cells);
            if (isBlankRow(cells))
                continue;
            // With header, the first non-blank row gives the names and feeds no type guess.
            if (first && header) {
                for (const LoadCell &c : cells)
                    names << QString::fromUtf8(c.text.data(), qsizetype(c.text.size()));
                first = false;
                continue;
            }
            first = false;
            if (guesses.size() < cells.size())
                guesses.resize(cells.size());
            for (size_t i = 0; i < cells.size(); ++i)
                guesses[i].feed(cells[i]);
        }
    }
    // The column count is the wider of the header and the widest scanned row. Header names that
    // are missing are left as empty strings and passed to uniqueColumnNames.
    const size_t columns = std::max(size_t(names.size()), guesses.size());
    // When the scanned rows hold no non-blank row, the load succeeds without creating a table.
    if (columns == 0)
        return true; // an empty file gives no table
    while (size_t(names.size()) < columns)
        names << QString();
    guesses.resize(columns);
    std::vector<ColumnTypeGuess::Type> types;
    for (const auto &g : guesses)
        types.push_back(g.type());

    SqliteTableWriter writer(db, uniqueTableName(db, table), SqliteTableWriter::uniqueColumnNames(names),
                             types);
    if (!writer.begin(error))
        return false;
    // The second pass reads from the start again, so it meets the header and blank rows in the
    // same places and skips them the same way.
    CsvReader reader(data, delimiter);
    bool first = true;
    while (!reader.atEnd()) {
        reader.nextRow(cells);
        // A row wider than the first rows widens the table: no cell is lost.
        if (cells.size() > writer.columnCount() && !isBlankRow(cells) && !writer.widen(cells.size(), error)) {
            const auto line = 1 + std::count(data.begin(), data.begin() + qsizetype(reader.rowStart()), '\n');
            error = QStringLiteral("%1 行目の %2 個のセルを表に入れられません: %3")
                        .arg(line)
                        .arg(cells.size())
                        .arg(error);
            return false;
        }
        if (isBlankRow(cells))
            continue;
        if (first && header) {
            first = false;
            continue;
        }
        first = false;
        if (!writer.addRow(cells.data(), cells.size(), error))
            return false;
    }
    return writer.commit(error);
}

bool loadCsvFolder(sqlite3 *db, const QString &folder, bool header, QString &error)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        error = QStringLiteral("フォルダーが見つかりません: %1").arg(folder);
        return false;
    }
    // Both letter cases of each pattern are listed. Files come sorted by name without regard to
    // case, and each table is named by the file name without its last suffix.
    const QFileInfoList files = dir.entryInfoList(
        {QStringLiteral("*.csv"), QStringLiteral("*.txt"), QStringLiteral("*.CSV"), QStringLiteral("*.TXT")},
        QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    // The first file that fails stops the loop, and its error, already naming the file, is
    // returned.
    for (const QFileInfo &info : files)
        if (!loadCsvFile(db, info.absoluteFilePath(), info.completeBaseName(), header, error))
            return false;
    return true;
}

} // namespace orvalis
