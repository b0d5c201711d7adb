#include "WorkbookLoader.h"

#include "SqliteTableLoader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <freexl.h>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvalis
{

namespace
{
// One sheet as read: cells by position, texts owned by the sheet.
// Cells hold views into `texts`, so a sheet never moves or copies once
// filled: sheets live in a deque and are filled in place.
struct SheetData {
    SheetData() = default;
    SheetData(const SheetData &) = delete;
    SheetData &operator=(const SheetData &) = delete;

    QString name;
    std::map<std::pair<long, long>, LoadCell> cells;
    std::deque<std::string> texts;
    std::map<std::pair<long, long>, size_t> formats; // cell format (xf) of .xlsx cells
    long rows = 0;
    long columns = 0;

    void set(long row, long col, LoadCell cell)
    {
        if (cell.kind == LoadCell::Text || cell.kind == LoadCell::Date) {
            texts.emplace_back(cell.text);
            cell.text = texts.back();
        }
        cells[{row, col}] = cell;
        rows = std::max(rows, row + 1);
        columns = std::max(columns, col + 1);
    }
};

bool writeSheet(sqlite3 *db, const SheetData &sheet, bool header, QString &error)
{
    if (sheet.columns == 0)
        return true;
    const auto cellAt = [&](long r, long c) {
        const auto it = sheet.cells.find({r, c});
        return it == sheet.cells.end() ? LoadCell() : it->second;
    };
    QStringList names;
    const long firstData = header ? 1 : 0;
    for (long c = 0; c < sheet.columns; ++c) {
        const LoadCell cell = header ? cellAt(0, c) : LoadCell();
        if (cell.kind == LoadCell::Text)
            names << QString::fromUtf8(cell.text.data(), qsizetype(cell.text.size()));
        else if (cell.kind == LoadCell::Number)
            names << QString::number(cell.number);
        else
            names << QString();
    }
    std::vector<ColumnTypeGuess> guesses(size_t(sheet.columns));
    for (const auto &[pos, cell] : sheet.cells)
        if (pos.first >= firstData)
            guesses[size_t(pos.second)].feed(cell);
    std::vector<ColumnTypeGuess::Type> types;
    for (const auto &g : guesses)
        types.push_back(g.type());
    SqliteTableWriter writer(db, uniqueTableName(db, sheet.name + QLatin1Char('$')),
                             SqliteTableWriter::uniqueColumnNames(names), types);
    if (!writer.begin(error))
        return false;
    std::vector<LoadCell> row(size_t(sheet.columns));
    for (long r = firstData; r < sheet.rows; ++r) {
        bool any = false;
        for (long c = 0; c < sheet.columns; ++c) {
            row[size_t(c)] = cellAt(r, c);
            any = any || row[size_t(c)].kind != LoadCell::Empty;
        }
        if (any && !writer.addRow(row.data(), row.size(), error))
            return false;
    }
    return writer.commit(error);
}

bool readXls(const QString &file, std::deque<SheetData> &sheets, QString &error)
{
    const void *handle = nullptr;
    const QByteArray path = QFile::encodeName(file);
    if (freexl_open(path.constData(), &handle) != FREEXL_OK) {
        error = QStringLiteral("ブックを開けません: %1").arg(QFileInfo(file).fileName());
        return false;
    }
    unsigned int count = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned short i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(handle, i, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(handle, i) != FREEXL_OK)
            continue;
        SheetData &sheet = sheets.emplace_back();
        sheet.name = QString::fromUtf8(name);
        unsigned int rows = 0;
        unsigned short columns = 0;
        freexl_worksheet_dimensions(handle, &rows, &columns);
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                    continue;
                LoadCell cell;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.kind = LoadCell::Number;
                    cell.number = v.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.kind = LoadCell::Number;
                    cell.number = v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.kind = LoadCell::Text;
                    cell.text = v.value.text_value;
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    cell.kind = LoadCell::Date;
                    cell.text = v.value.text_value;
                    break;
                case FREEXL_CELL_TIME:
                    cell.kind = LoadCell::Text;
                    cell.text = v.value.text_value;
                    break;
                default:
                    continue;
                }
                sheet.set(long(r), long(c), cell);
            }
    }
    freexl_close(handle);
    return true;
}

namespace ss = orcus::spreadsheet;

class XlsxSheet : public ss::iface::import_sheet
{
public:
    XlsxSheet(SheetData &data, const std::vector<std::string> &strings) : m_data(data), m_strings(strings) {}
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override
    {
        LoadCell c;
        c.kind = LoadCell::Text;
        c.text = s;
        m_data.set(row, col, c);
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t index) override
    {
        if (index >= m_strings.size())
            return;
        LoadCell c;
        c.kind = LoadCell::Text;
        c.text = m_strings[index];
        m_data.set(row, col, c);
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override
    {
        LoadCell c;
        c.kind = LoadCell::Number;
        c.number = value;
        m_data.set(row, col, c);
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override
    {
        LoadCell c;
        c.kind = LoadCell::Bool;
        c.number = value ? 1 : 0;
        m_data.set(row, col, c);
    }
    void set_date_time(ss::row_t row, ss::col_t col, int y, int m, int d, int hh, int mm, double sec) override
    {
        char buffer[40];
        if (hh == 0 && mm == 0 && sec == 0)
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
        else
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, hh, mm, int(sec));
        LoadCell c;
        c.kind = LoadCell::Date;
        c.text = buffer;
        m_data.set(row, col, c);
    }
    void set_format(ss::row_t row, ss::col_t col, size_t xf) override { m_data.formats[{row, col}] = xf; }
    void set_format(ss::row_t row1, ss::col_t col1, ss::row_t row2, ss::col_t col2, size_t xf) override
    {
        for (ss::row_t r = row1; r <= row2 && r - row1 < 100000; ++r)
            for (ss::col_t c = col1; c <= col2 && c - col1 < 1000; ++c)
                m_data.formats[{r, c}] = xf;
    }
    void fill_down_cells(ss::row_t row, ss::col_t col, ss::row_t size) override
    {
        const auto it = m_data.cells.find({row, col});
        if (it == m_data.cells.end())
            return;
        const LoadCell cell = it->second;
        for (ss::row_t r = row + 1; r <= row + size; ++r)
            m_data.set(r, col, cell);
    }
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

private:
    SheetData &m_data;
    const std::vector<std::string> &m_strings;
};

class XlsxStrings : public ss::iface::import_shared_strings
{
public:
    std::vector<std::string> strings;
    size_t append(std::string_view s) override
    {
        strings.emplace_back(s);
        return strings.size() - 1;
    }
    size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override
    {
    }
    void append_segment(std::string_view s) override { m_segments += s; }
    size_t commit_segments() override
    {
        strings.push_back(std::move(m_segments));
        m_segments.clear();
        return strings.size() - 1;
    }

private:
    std::string m_segments;
};

// Cell addresses in A1 form, which the reader needs to place formula
// results.
class XlsxResolver : public ss::iface::import_reference_resolver
{
public:
    ss::src_address_t resolve_address(std::string_view address) override
    {
        ss::src_address_t out{0, 0, 0};
        size_t i = 0;
        if (const size_t bang = address.rfind('!'); bang != std::string_view::npos)
            i = bang + 1;
        long col = 0, row = 0;
        for (; i < address.size(); ++i) {
            const char c = address[i];
            if (c == '$')
                continue;
            if (c >= 'A' && c <= 'Z')
                col = col * 26 + (c - 'A' + 1);
            else if (c >= 'a' && c <= 'z')
                col = col * 26 + (c - 'a' + 1);
            else if (c >= '0' && c <= '9')
                row = row * 10 + (c - '0');
        }
        out.column = ss::col_t(std::max(0L, col - 1));
        out.row = ss::row_t(std::max(0L, row - 1));
        return out;
    }
    ss::src_range_t resolve_range(std::string_view range) override
    {
        const size_t colon = range.find(':');
        ss::src_range_t out;
        out.first = resolve_address(range.substr(0, colon));
        out.last = colon == std::string_view::npos ? out.first : resolve_address(range.substr(colon + 1));
        return out;
    }
};

class XlsxFactory : public ss::iface::import_factory
{
public:
    ss::iface::import_reference_resolver *get_reference_resolver(ss::formula_ref_context_t) override
    {
        return &m_resolver;
    }
    explicit XlsxFactory(std::deque<SheetData> &sheets) : m_sheets(sheets) {}
    ss::iface::import_shared_strings *get_shared_strings() override { return &m_strings; }
    ss::iface::import_sheet *append_sheet(ss::sheet_t index, std::string_view name) override
    {
        m_sheets.emplace_back();
        m_sheets.back().name = QString::fromUtf8(name.data(), qsizetype(name.size()));
        m_views.push_back(std::make_unique<XlsxSheet>(m_sheets.back(), m_strings.strings));
        return m_views.back().get();
    }
    ss::iface::import_sheet *get_sheet(std::string_view name) override
    {
        const QString wanted = QString::fromUtf8(name.data(), qsizetype(name.size()));
        for (size_t i = 0; i < m_sheets.size(); ++i)
            if (m_sheets[i].name == wanted)
                return m_views[i].get();
        return nullptr;
    }
    ss::iface::import_sheet *get_sheet(ss::sheet_t index) override
    {
        return index >= 0 && size_t(index) < m_views.size() ? m_views[size_t(index)].get() : nullptr;
    }
    void finalize() override {}

private:
    std::deque<SheetData> &m_sheets;
    std::vector<std::unique_ptr<XlsxSheet>> m_views;
    XlsxStrings m_strings;
    XlsxResolver m_resolver;
};

// Whether a number format shows a date: the built-in date formats, or a
// format code with day, month or year letters outside quotes and brackets.
bool isDateFormat(int id, const QString &code)
{
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    bool quoted = false;
    int bracket = 0;
    for (const QChar c : code) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('['))
            ++bracket;
        else if (!quoted && c == QLatin1Char(']'))
            --bracket;
        else if (!quoted && bracket == 0 &&
                 (c == QLatin1Char('y') || c == QLatin1Char('Y') || c == QLatin1Char('d') ||
                  c == QLatin1Char('D') || c == QLatin1Char('m') || c == QLatin1Char('M')))
            return true;
    }
    return false;
}

// For each cell format (xf) of the workbook: does it show a date? Read from
// xl/styles.xml, which the cell reader does not pass on.
std::vector<bool> xlsxDateFormats(const QString &file)
{
    std::vector<bool> dates;
    try {
        orcus::zip_archive_stream_fd stream(QFile::encodeName(file).constData());
        orcus::zip_archive archive(&stream);
        archive.load();
        std::vector<unsigned char> buffer;
        if (!archive.read_file_entry("xl/styles.xml", buffer))
            return dates;
        QXmlStreamReader xml(
            QByteArray(reinterpret_cast<const char *>(buffer.data()), qsizetype(buffer.size())));
        QHash<int, QString> codes;
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const auto name = xml.name();
                if (name == QLatin1String("numFmt"))
                    codes.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                 xml.attributes().value(QLatin1String("formatCode")).toString());
                else if (name == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && name == QLatin1String("xf")) {
                    const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                    dates.push_back(isDateFormat(id, codes.value(id)));
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
    } catch (const std::exception &) {
        dates.clear();
    }
    return dates;
}

// Numbers in date-formatted cells become dates (serial days since 1899-12-30).
void applyDateFormats(SheetData &sheet, const std::vector<bool> &dates)
{
    for (const auto &[pos, xf] : sheet.formats) {
        if (xf >= dates.size() || !dates[xf])
            continue;
        const auto it = sheet.cells.find(pos);
        if (it == sheet.cells.end() || it->second.kind != LoadCell::Number)
            continue;
        const double serial = it->second.number;
        const QDate day = QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
        const int seconds = int(std::lround((serial - std::floor(serial)) * 86400.0));
        QString text = day.toString(Qt::ISODate);
        if (seconds > 0)
            text += QStringLiteral(" %1:%2:%3")
                        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
        LoadCell cell;
        cell.kind = LoadCell::Date;
        const std::string utf8 = text.toStdString();
        cell.text = utf8;
        sheet.set(pos.first, pos.second, cell);
    }
}

bool readXlsx(const QString &file, std::deque<SheetData> &sheets, QString &error)
{
    try {
        XlsxFactory factory(sheets);
        orcus::orcus_xlsx app(&factory);
        app.read_file(QFile::encodeName(file).toStdString());
    } catch (const std::exception &e) {
        error = QStringLiteral("ブックを読めません: %1 (%2)")
                    .arg(QFileInfo(file).fileName(), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}
} // namespace

bool loadWorkbook(sqlite3 *db, const QString &file, bool header, QString &error)
{
    if (!QFileInfo(file).isFile()) {
        error = QStringLiteral("ブックが見つかりません: %1").arg(file);
        return false;
    }
    if (file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ||
        file.endsWith(QLatin1String(".xlsm"), Qt::CaseInsensitive)) {
        std::deque<SheetData> sheets;
        if (!readXlsx(file, sheets, error))
            return false;
        const std::vector<bool> dates = xlsxDateFormats(file);
        for (SheetData &sheet : sheets)
            applyDateFormats(sheet, dates);
        for (const SheetData &sheet : sheets)
            if (!writeSheet(db, sheet, header, error))
                return false;
        return true;
    }
    std::deque<SheetData> sheets;
    if (!readXls(file, sheets, error))
        return false;
    for (const SheetData &sheet : sheets)
        if (!writeSheet(db, sheet, header, error))
            return false;
    return true;
}

} // namespace orvalis
