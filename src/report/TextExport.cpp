/*
 * Turns a GridTable into tab-separated or CSV bytes. TextSink encodes each cell straight into a
 * buffer, in UTF-8 or through the CP932 table, and hands each full buffer to a ByteWriter. For
 * files, TextFileWriter's State drives the sink: begin() fixes the shown columns and writes the
 * header, writeRows() adds the visible non-total rows, and finish() discards the file, reports an
 * error or commits the SafeFileWriter, so the calls must come in that order. writeGridTsv streams
 * every shown row to a caller's writer and splits big grids between two threads, each with its own
 * NumberTexts caches.
 */
#include "report/TextExport.h"
#include "definition/FieldVocabulary.h"

#include "definition/ClsDatAnz.h"
#include "query/MdlNumber.h"
#include "report/Cp932Table.h"
#include "report/GridTable.h"

#include "shell/SafeFileWriter.h"

#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace orvalis
{

namespace
{

// Encodes cells into a byte buffer that goes out (to a file, standard
// output) whenever it fills, so that no copy of the table is ever built and
// each field is encoded once.
class TextSink
{
public:
    // Every encoding other than Utf8 goes through the CP932 table; tabAsBlank is set only by the
    // TSV paths of writeGridTsv.
    TextSink(ByteWriter out, TextEncoding encoding, bool tabAsBlank = false)
        : m_out(std::move(out)), m_utf8(encoding == TextEncoding::Utf8), m_tabAsBlank(tabAsBlank),
          m_table(Cp932Table::instance())
    {
        m_buf.resize(kBufferSize);
    }

    bool ok() const { return m_ok; }
    qint64 replaced() const { return m_replaced; }

    void ascii(const char *text, size_t size)
    {
        char *p = room(size);
        std::memcpy(p, text, size);
        m_used += size;
    }
    void byte(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    // The text with line breaks as "_"; with quotes, inner double quotes
    // doubled.
    // Returns the bytes written (valid until the next write).
    std::string_view text(QStringView s, bool doubleQuotes)
    {
        const size_t n = static_cast<size_t>(s.size());
        // Worst case: three bytes per unit (UTF-8), two for a doubled quote.
        char *p = room(n * 3);
        // start marks where this cell's bytes begin. The returned view points into the buffer, so
        // a caller must copy it before the next write, as NumberTexts::store does.
        char *const start = p;
        const char16_t *u = s.utf16();
        for (size_t i = 0; i < n; ++i) {
            const char16_t c = u[i];
            if (c < 0x80) {
                // A CR LF pair collapses into one "_" by skipping the LF; a lone CR or LF also
                // gives one "_".
                if (c == u'\r') {
                    *p++ = '_';
                    if (i + 1 < n && u[i + 1] == u'\n')
                        ++i;
                } else if (c == u'\n') {
                    *p++ = '_';
                } else if (c == u'\t' && m_tabAsBlank) {
                    *p++ = ' ';
                } else {
                    *p++ = char(c);
                    // With doubling, a"b is written a""b.
                    if (c == u'"' && doubleQuotes)
                        *p++ = '"';
                }
                continue;
            }
            // A high surrogate directly followed by a low one is a pair; any other surrogate unit
            // is unpaired.
            if (c >= 0xD800 && c < 0xE000) {
                const bool pair = c < 0xDC00 && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000;
                if (m_utf8 && pair) {
                    // Example: U+1F600 arrives as D83D DE00, and 0x10000 + (0x3D << 10) + 0x200 =
                    // 0x1F600, which is written as four bytes.
                    const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (u[i + 1] - 0xDC00);
                    *p++ = char(0xF0 | (cp >> 18));
                    *p++ = char(0x80 | ((cp >> 12) & 0x3F));
                    *p++ = char(0x80 | ((cp >> 6) & 0x3F));
                    *p++ = char(0x80 | (cp & 0x3F));
                } else {
                    *p++ = '?';
                    // CP932 has no form for these characters, so a pair there, like an unpaired
                    // unit in either encoding, becomes a single "?".
                    ++m_replaced;
                }
                if (pair)
                    ++i;
                continue;
            }
            // Other BMP characters take two UTF-8 bytes below 0x800 and three from there up:
            // U+3042 gives E3 81 82.
            if (m_utf8) {
                if (c < 0x800) {
                    *p++ = char(0xC0 | (c >> 6));
                } else {
                    *p++ = char(0xE0 | (c >> 12));
                    *p++ = char(0x80 | ((c >> 6) & 0x3F));
                }
                *p++ = char(0x80 | (c & 0x3F));
                continue;
            }
            // In the CP932 table a code of 0 means the character cannot be held. A single-byte
            // code keeps its low byte; any other code writes its high byte, then its low byte.
            const uint16_t code = m_table.code(c);
            if (code == 0) {
                *p++ = '?';
                ++m_replaced;
            } else if (Cp932Table::isSingle(code)) {
                *p++ = char(code & 0xFF);
            } else {
                *p++ = char(code >> 8);
                *p++ = char(code & 0xFF);
            }
        }
        m_used += static_cast<size_t>(p - start);
        return std::string_view(start, static_cast<size_t>(p - start));
    }
    // Drops the last byte written (the line's final separator).
    void unput() { --m_used; }

    bool flush()
    {
        // Once a write fails, m_ok stays false, and later flushes drop their bytes while callers
        // keep encoding; ok() is what tells them to stop.
        if (m_used > 0 && m_ok) {
            if (!m_out(m_buf.data(), qint64(m_used)))
                m_ok = false;
        }
        m_used = 0;
        return m_ok;
    }

private:
    static constexpr size_t kBufferSize = size_t(1) << 20;

    char *room(size_t bytes)
    {
        // A request that does not fit empties the buffer first, even if that write fails, and the
        // buffer grows when the request exceeds its whole size, so the returned pointer always has
        // room for the bytes asked.
        if (m_used + bytes > m_buf.size()) {
            flush();
            if (bytes > m_buf.size())
                m_buf.resize(bytes);
        }
        return m_buf.data() + m_used;
    }

    ByteWriter m_out;
    bool m_utf8;
    bool m_tabAsBlank;
    const Cp932Table &m_table;
    std::vector<char> m_buf;
    size_t m_used = 0;
    bool m_ok = true;
    qint64 m_replaced = 0;
};

bool isBlank(QStringView text)
{
    return text.trimmed().isEmpty();
}

} // namespace

int plainDecimal(double value, char *out)
{
    // Zero, infinities and NaN all write "0".
    if (value == 0 || !std::isfinite(value)) {
        out[0] = '0';
        return 1;
    }
    // The digits the screen shows the number by, placed by hand.
    const ShownDigits shown = shownDigits(value);
    const char *digits = shown.digits;
    const int count = shown.count;
    char *o = out;
    if (shown.negative)
        *o++ = '-';
    const int point = shown.point; // digits before the decimal point
    // Three layouts by point. Digits 125 with point -3 give 0.000125, digits 12344 with point 4
    // give 1234.4, and digits 12 with point 4 give 1200.
    if (point <= 0) {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -point; ++i)
            *o++ = '0';
        for (int i = 0; i < count; ++i)
            *o++ = digits[i];
    } else if (point >= count) {
        for (int i = 0; i < count; ++i)
            *o++ = digits[i];
        for (int i = count; i < point; ++i)
            *o++ = '0';
    } else {
        for (int i = 0; i < point; ++i)
            *o++ = digits[i];
        *o++ = '.';
        for (int i = point; i < count; ++i)
            *o++ = digits[i];
    }
    return int(o - out);
}

std::vector<uint8_t> numericExportColumns(const GridTable &grid, const ClsDatAnz &def)
{
    // Column 0 is never numeric, since the loop starts at 1; a column whose colData finds no
    // definition column also stays 0.
    std::vector<uint8_t> numeric(static_cast<size_t>(std::max(grid.Cols(), 0)), 0);
    for (int c = 1; c < grid.Cols(); ++c) {
        const auto col = def.ColInfo(static_cast<int>(grid.colData(c)));
        if (!col)
            continue;
        // Floating-point fields keep the cell's formatted text.
        const FieldType t = fieldTypeOf(col->FldType);
        numeric[static_cast<size_t>(c)] = isNumericType(t) && t != FieldType::Double;
    }
    return numeric;
}

// Holds what a TextFileWriter needs between calls. out stays empty until begin() has opened the
// file, which is how writeRows() and finish() detect a missing or failed begin.
struct TextFileWriter::State {
    SafeFileWriter file;
    TextFileKind kind;
    TextEncoding encoding;
    std::vector<uint8_t> numericCols;
    std::vector<int> cols;
    std::optional<TextSink> out;
    TextExportResult result;
    QString formatted; // a lazily formatted cell's text
    // Holds one plainDecimal result, which needs at least 350 bytes.
    char number[400];

    State(const QString &path, TextFileKind k, TextEncoding e, std::vector<uint8_t> numeric)
        : file(path), kind(k), encoding(e), numericCols(std::move(numeric))
    {
    }
    bool numeric(int c) const
    {
        return static_cast<size_t>(c) < numericCols.size() && numericCols[static_cast<size_t>(c)] != 0;
    }
    void shown(QStringView text)
    {
        const bool csv = kind == TextFileKind::Csv;
        if (csv)
            out->byte('"');
        out->text(text, csv);
        if (csv)
            out->byte('"');
    }
    void line(const GridTable &grid, int r)
    {
        const char separator = kind == TextFileKind::Csv ? ',' : '\t';
        for (int c : cols) {
            // A non-finite value sends a cell down the text path. This covers the header row, text
            // columns, and numeric cells whose value is not finite.
            const double value = r > 0 && numeric(c) ? grid.value(r, c) : std::nan("");
            if (std::isfinite(value)) {
                out->ascii(number, size_t(plainDecimal(value, number)));
            } else {
                QStringView text = grid.textView(r, c);
                // A cell with no stored text but with a value is formatted on demand; formatted
                // keeps that QString alive while text views it.
                if (text.isEmpty() && grid.hasValue(r, c)) {
                    formatted = grid.TextMatrix(r, c);
                    text = formatted;
                }
                if (r > 0 && numeric(c)) {
                    if (!isBlank(text)) {
                        // Text that parses as a number goes out plain and unquoted; text that does
                        // not parse is written as shown.
                        const auto parsed = ParseNumberText(text.toString());
                        if (parsed) {
                            const QByteArray plain = parsed->toPlainText().toLatin1();
                            out->ascii(plain.constData(), size_t(plain.size()));
                        } else {
                            shown(text);
                        }
                    }
                } else if (r > 0 && text == u" ") {
                    shown({}); // the grid's blank for an empty value
                } else {
                    shown(text);
                }
            }
            out->byte(separator);
        }
        // Each cell ends with a separator and unput() takes back the last one. cols is never empty
        // here, since begin() refuses an empty column set.
        out->unput();
        out->ascii("\r\n", 2);
        ++result.lines;
    }
};

TextFileWriter::TextFileWriter(const QString &path, TextFileKind kind, TextEncoding encoding,
                               std::vector<uint8_t> numericCols)
    : m(std::make_unique<State>(path, kind, encoding, std::move(numericCols)))
{
}

TextFileWriter::~TextFileWriter() = default;

bool TextFileWriter::begin(const GridTable &grid)
{
    // The columns are fixed here from the grid given to begin(). Every later batch is written with
    // the same column list, so its grid must keep the same column layout.
    m->cols.clear();
    for (int c = 1; c < grid.Cols(); ++c)
        if (!grid.colHidden(c))
            m->cols.push_back(c);
    if (m->cols.empty()) {
        m->result.error = QStringLiteral("出力する列がありません。");
        return false;
    }
    // The old file stays until the new one is complete.
    if (!m->file.open()) {
        m->result.error = m->file.error();
        return false;
    }
    // The sink's writer reaches the SafeFileWriter through a raw State pointer. Both belong to
    // State, so the pointer lives as long as the sink does.
    m->out.emplace([state = m.get()](const char *data, qint64 size) { return state->file.write(data, size); },
                   m->encoding);
    if (m->encoding == TextEncoding::Utf8)
        m->out->ascii("\xEF\xBB\xBF", 3);
    // Row 0 is the header; its cells always take the text path.
    m->line(grid, 0);
    return m->out->ok();
}

bool TextFileWriter::writeRows(const GridTable &grid, int first, int end)
{
    if (!m->out || !m->out->ok())
        return false;
    // A negative end means up to the last row. Batches start at row 1 at the earliest, so the
    // header is never repeated.
    const int stop = end < 0 ? grid.Rows() : std::min(end, grid.Rows());
    for (int r = std::max(1, first); r < stop; ++r) {
        if (grid.isTotalRow(r) || !grid.rowVisible(r))
            continue;
        m->line(grid, r);
        if (!m->out->ok())
            return false;
    }
    return true;
}

TextExportResult TextFileWriter::finish()
{
    TextExportResult &result = m->result;
    if (!m->out)
        return result;
    // This check is skipped when writing has already failed, so the failure's own reason is
    // reported instead of the no-data message.
    if (m->out->ok() && result.lines < 2) {
        // Never a file of headings alone reported as saved.
        result.error = QStringLiteral("出力するデータがありません。");
        m->file.discard();
        return result;
    }
    // commit() runs only after the last buffer was flushed; on failure the SafeFileWriter's
    // description becomes the error.
    if (!m->out->flush() || !m->file.commit()) {
        result.error = m->file.error();
        return result;
    }
    result.replaced = m->out->replaced();
    result.ok = true;
    return result;
}

TextExportResult writeTextFile(const GridTable &grid, const QString &path, TextFileKind kind,
                               TextEncoding encoding, const std::vector<uint8_t> &numericCols)
{
    TextFileWriter writer(path, kind, encoding, numericCols);
    if (writer.begin(grid))
        writer.writeRows(grid, 1);
    return writer.finish();
}

namespace
{

// The bytes of a column's lazily formatted numbers by value: report columns
// repeat their values (quantities, prices, rates), and a value met again is
// copied instead of formatted and encoded again. Direct-mapped, so a column
// never holds more than kSlots texts. A column whose values seldom come
// again (numbers, amounts) stops asking: the table would only cost a cache
// miss per cell.
class NumberTexts
{
public:
    // Every find counts toward the trial. After kTrial (16384) lookups with fewer than 4096 hits,
    // the table switches off for good, and find and store do nothing from then on.
    const std::string *find(double value)
    {
        if (m_off)
            return nullptr;
        const Slot &s = m_slots[slotOf(value)];
        // Values match by bit pattern, so 0.0 and -0.0 are different keys; store simply overwrites
        // a slot's earlier value.
        const bool hit = s.used && s.bits == bitsOf(value);
        m_hits += hit;
        if (++m_asked == kTrial && m_hits < kTrial / 4)
            m_off = true;
        return hit ? &s.bytes : nullptr;
    }
    void store(double value, std::string_view bytes)
    {
        if (m_off)
            return;
        Slot &s = m_slots[slotOf(value)];
        s.used = true;
        s.bits = bitsOf(value);
        s.bytes.assign(bytes);
    }

private:
    static constexpr size_t kSlots = 4096;
    static constexpr size_t kTrial = 4 * kSlots;
    size_t m_asked = 0, m_hits = 0;
    bool m_off = false;
    struct Slot {
        bool used = false;
        uint64_t bits = 0;
        std::string bytes;
    };
    static uint64_t bitsOf(double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    static size_t slotOf(double value)
    {
        // The product's top 12 bits pick one of the 4096 slots.
        const uint64_t h = bitsOf(value) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 52) & (kSlots - 1);
    }
    std::vector<Slot> m_slots = std::vector<Slot>(kSlots);
};

} // namespace

namespace
{

// Rows [first, end) of the grid as tab-separated lines.
void writeTsvRows(const GridTable &grid, const std::vector<int> &cols, std::vector<NumberTexts> &numbers,
                  TextSink &out, int first, int end)
{
    for (int r = first; r < end; ++r) {
        // Row 0, the header, is always written, and total rows are kept here, unlike in files.
        if (r > 0 && !grid.rowVisible(r))
            continue;
        for (size_t i = 0; i < cols.size(); ++i) {
            const int c = cols[i];
            // The tab goes before every cell but the first, so no trailing separator needs
            // undoing.
            if (i > 0)
                out.byte('\t');
            const QStringView text = grid.textView(r, c);
            // Only cells formatted on demand use the cache; stored text is written as it is.
            if (!text.isEmpty() || !grid.hasValue(r, c)) {
                out.text(text, false);
                continue;
            }
            const double value = grid.value(r, c);
            if (const std::string *bytes = numbers[i].find(value)) {
                out.ascii(bytes->data(), bytes->size());
                continue;
            }
            // The freshly encoded bytes are cached before anything else is written, while the
            // returned view still points at them.
            numbers[i].store(value, out.text(grid.TextMatrix(r, c), false));
        }
        out.byte('\n');
    }
}

// One of the two formatters of writeGridTsv: its own number texts and a
// buffer that each block of rows is taken out of.
struct TsvLane {
    // Each lane has its own caches and buffer, so the two threads share only the grid they read.
    explicit TsvLane(size_t columns)
        : numbers(columns), out(
                                [this](const char *data, qint64 size) {
                                    bytes.append(data, size_t(size));
                                    return true;
                                },
                                TextEncoding::Utf8, true)
    {
    }
    std::string block(const GridTable &grid, const std::vector<int> &cols, int first, int end)
    {
        writeTsvRows(grid, cols, numbers, out, first, end);
        out.flush();
        // flush() moves the rest of the block into bytes, and exchange hands the block out while
        // leaving an empty string for the next one.
        return std::exchange(bytes, std::string());
    }
    std::vector<NumberTexts> numbers;
    std::string bytes;
    TextSink out;
};

} // namespace

bool writeGridTsv(const GridTable &grid, const ByteWriter &write)
{
    std::vector<int> cols;
    for (int c = 1; c < grid.Cols(); ++c)
        if (!grid.colHidden(c))
            cols.push_back(c);
    const int rows = grid.Rows();
    constexpr int kBlockRows = 8192;
    // Example: 20000 rows make 3 blocks and stay on this thread; 40000 rows make 5, with blocks 1
    // and 3 formatted by the helper.
    const int blocks = (rows + kBlockRows - 1) / kBlockRows;
    if (blocks < 4) {
        // The formatter is a function of the number and the column's format,
        // so equal numbers of a column give equal texts.
        std::vector<NumberTexts> numbers(cols.size());
        TextSink out(write, TextEncoding::Utf8, true);
        for (int first = 0; first < rows && out.ok(); first += 1024)
            writeTsvRows(grid, cols, numbers, out, first, std::min(rows, first + 1024));
        return out.flush();
    }

    // Formatting takes most of the time and reads the grid only: a second
    // thread formats the odd blocks of rows while this one formats the even
    // ones and writes every block in order. The helper stays at most two
    // blocks ahead, so memory does not grow with the table.
    struct Handover {
        std::mutex mutex;
        std::condition_variable changed;
        std::map<int, std::string> ready;
        int written = 0;
        bool stop = false;
    } h;
    const auto rowsOf = [rows](int block) {
        return std::pair(block * kBlockRows, std::min(rows, (block + 1) * kBlockRows));
    };
    std::thread helper([&] {
        TsvLane lane(cols.size());
        for (int k = 1; k < blocks; k += 2) {
            {
                std::unique_lock lock(h.mutex);
                // This keeps the helper at most two blocks ahead: block 3 waits until block 0 has
                // been written.
                h.changed.wait(lock, [&] { return h.stop || k - h.written <= 2; });
                if (h.stop)
                    return;
            }
            const auto [first, end] = rowsOf(k);
            std::string bytes = lane.block(grid, cols, first, end);
            {
                const std::lock_guard lock(h.mutex);
                h.ready.emplace(k, std::move(bytes));
            }
            h.changed.notify_all();
        }
    });
    TsvLane lane(cols.size());
    bool ok = true;
    for (int k = 0; k < blocks && ok; ++k) {
        std::string bytes;
        if (k % 2 == 0) {
            const auto [first, end] = rowsOf(k);
            bytes = lane.block(grid, cols, first, end);
        } else {
            std::unique_lock lock(h.mutex);
            // Odd blocks come only from the helper, so the main thread waits until block k appears
            // in ready.
            h.changed.wait(lock, [&] { return h.ready.count(k) > 0; });
            bytes = std::move(h.ready[k]);
            h.ready.erase(k);
        }
        // A block whose rows are all hidden is empty and is not passed to write.
        ok = bytes.empty() || write(bytes.data(), qint64(bytes.size()));
        {
            const std::lock_guard lock(h.mutex);
            h.written = k + 1;
            // On failure, stop wakes the helper so it quits instead of formatting blocks that will
            // never be written.
            h.stop = !ok;
        }
        h.changed.notify_all();
    }
    {
        const std::lock_guard lock(h.mutex);
        // Set again after the loop so that a helper waiting for room ends before join.
        h.stop = true;
    }
    h.changed.notify_all();
    helper.join();
    return ok;
}

} // namespace orvalis
