// The workbook back end of the sheet layout: libxlsxwriter in its
// constant-memory mode, so that a sheet of a million rows is written row by
// row without a second copy of the table.
#include "print/SheetLayout.h"
#include "print/SheetWriter.h"
#include "print/XlsxCheck.h"
#include "shell/SafeFileWriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include <xlsxwriter.h>

namespace orvalis
{
namespace
{

constexpr double kMmPerInch = 25.4;

QString savedMessage(const QString &fileName)
{
    return fileName + QStringLiteral("へ保存しました。");
}

QString failedMessage(const QString &cause)
{
    return QStringLiteral("以下の原因でファイルへ保存することができませんでした。\n\n") + cause;
}

// A workbook sheet name: no []:*?/\ and at most 31 characters.
QString sheetName(const QString &title)
{
    QString name;
    for (const QChar ch : title) {
        if (!QStringLiteral("[]:*?/\\").contains(ch) && ch.unicode() >= 0x20)
            name += ch;
    }
    name = name.left(31).trimmed();
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

// The workbook refuses header texts over 255 characters: the condition
// lines give way first, then the title. byBytes measures UTF-8 bytes (for a
// writer that counts those).
QByteArray fittedHeader(const SheetLayout &layout, bool chart, bool byBytes)
{
    auto size = [byBytes](const QString &text) {
        return byBytes ? qsizetype(text.toUtf8().size()) : qsizetype(text.toUcs4().size());
    };
    const QString codes = chart ? layout.chartHeaderCodes() : layout.headerCodes();
    const QString prefix = chart ? QStringLiteral("&L&10") : QStringLiteral("&L&9");
    const qsizetype centre = codes.indexOf(QStringLiteral("&C"));
    QString body = codes.mid(prefix.size(), centre - prefix.size());
    QString suffix = codes.mid(centre);
    while (size(prefix + body + suffix) > 255 && !body.isEmpty()) {
        body.chop(body.size() > 1 && body.back().isLowSurrogate() ? 2 : 1);
        // An odd run of "&" at the end would start a code.
        qsizetype amps = 0;
        while (amps < body.size() && body.at(body.size() - 1 - amps) == QLatin1Char('&'))
            ++amps;
        if (amps % 2)
            body.chop(1);
    }
    while (size(prefix + body + suffix) > 255)
        suffix.chop(1);
    return (prefix + body + suffix).toUtf8();
}

bool hasLetters(const QString &format)
{
    for (const QChar ch : format) {
        if (ch.isLetter())
            return true;
    }
    return false;
}

// The workbook's number format for a number column's format: a backslash
// before a digit (or at the end, or doubled) is the yen sign, as on screen.
// Empty for the general format; empty too for a format the workbook would
// read otherwise than the screen (letters), whose cells are written as text.
QString numberFormat(const QString &format)
{
    if (format.isEmpty() || hasLetters(format))
        return {};
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        const QChar next = i + 1 < format.size() ? format.at(i + 1) : QChar();
        if (next.isNull() || next == QLatin1Char('#') || next == QLatin1Char('0')) {
            out += QStringLiteral("\"¥\"");
        } else if (next == QLatin1Char('\\')) {
            out += QStringLiteral("\"¥\"");
            ++i;
        } else {
            out += c;
            out += next;
            ++i;
        }
    }
    return out;
}

// The workbook's date format for a date column's format ("nn" minutes, era
// codes in the Japanese calendar); "yyyy/mm/dd" when there is none.
QString dateFormat(const QString &format)
{
    QString f = format.trimmed();
    if (f.isEmpty())
        return QStringLiteral("yyyy/mm/dd");
    f.replace(QStringLiteral("nn"), QStringLiteral("mm"), Qt::CaseInsensitive);
    if (f.contains(QLatin1Char('g'), Qt::CaseInsensitive) ||
        f.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        f.prepend(QStringLiteral("[$-ja-JP-x-gannen,80]"));
    return f;
}

// A date as the screen shows it with a four-digit year ("2024/01/05",
// "2024-01-05 10:30", "2024年1月5日"); nothing for other texts, which are
// written as shown rather than guessed.
std::optional<lxw_datetime> parseShownDate(const QString &text)
{
    static const QRegularExpression full(QStringLiteral(
        "^\\s*(\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$|"
        "^\\s*(\\d{4})年(\\d{1,2})月(\\d{1,2})日\\s*$"));
    const QRegularExpressionMatch m = full.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const bool kanji = !m.captured(7).isEmpty();
    const int y = m.captured(kanji ? 7 : 1).toInt();
    const int mo = m.captured(kanji ? 8 : 2).toInt();
    const int d = m.captured(kanji ? 9 : 3).toInt();
    if (!QDate(y, mo, d).isValid() || y < 1900)
        return std::nullopt;
    lxw_datetime dt = {};
    dt.year = y;
    dt.month = mo;
    dt.day = d;
    dt.hour = m.captured(4).toInt();
    dt.min = m.captured(5).toInt();
    dt.sec = m.captured(6).toDouble();
    if (dt.hour > 23 || dt.min > 59 || dt.sec >= 60)
        return std::nullopt;
    return dt;
}

bool blankText(const QString &text)
{
    for (const QChar ch : text) {
        if (ch != QLatin1Char(' '))
            return false;
    }
    return true;
}

uint8_t borderStyle(SheetLayout::Line line)
{
    switch (line) {
    case SheetLayout::Line::Heavy:
        return LXW_BORDER_MEDIUM;
    case SheetLayout::Line::Light:
        return LXW_BORDER_THIN;
    default:
        return LXW_BORDER_NONE;
    }
}

// One cell format per combination of the attributes that vary, made once.
class FormatCache
{
public:
    FormatCache(lxw_workbook *workbook, int fontSize) : m_workbook(workbook), m_fontSize(fontSize) {}

    lxw_format *get(const SheetLayout::Cell &cell, GridTable::Align align, int numFormat, bool wrap)
    {
        const quint64 key = quint64(cell.fill) | quint64(cell.top) << 8 | quint64(cell.bottom) << 10 |
                            quint64(cell.left) << 12 | quint64(cell.right) << 14 | quint64(align) << 16 |
                            quint64(wrap) << 18 | quint64(numFormat) << 20;
        if (lxw_format *format = m_formats.value(key))
            return format;
        lxw_format *format = workbook_add_format(m_workbook);
        format_set_font_size(format, m_fontSize);
        format_set_align(format, align == GridTable::Align::Right    ? LXW_ALIGN_RIGHT
                                 : align == GridTable::Align::Center ? LXW_ALIGN_CENTER
                                                                     : LXW_ALIGN_LEFT);
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        if (wrap)
            format_set_text_wrap(format);
        if (numFormat > 0)
            format_set_num_format(format, m_numFormats[size_t(numFormat - 1)].constData());
        if (cell.fill) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, SheetLayout::fillColor(cell.fill) & 0xFFFFFF);
        }
        format_set_top(format, borderStyle(cell.top));
        format_set_bottom(format, borderStyle(cell.bottom));
        format_set_left(format, borderStyle(cell.left));
        format_set_right(format, borderStyle(cell.right));
        m_formats.insert(key, format);
        return format;
    }

    // 0 for none, else an id for get(); format is the workbook's own.
    int numFormatId(const QString &format)
    {
        if (format.isEmpty())
            return 0;
        const QByteArray utf8 = format.toUtf8();
        for (size_t i = 0; i < m_numFormats.size(); ++i) {
            if (m_numFormats[i] == utf8)
                return int(i) + 1;
        }
        m_numFormats.push_back(utf8);
        return int(m_numFormats.size());
    }

private:
    lxw_workbook *m_workbook;
    int m_fontSize;
    QHash<quint64, lxw_format *> m_formats;
    std::vector<QByteArray> m_numFormats;
};

void pageSetup(lxw_worksheet *sheet, const SheetLayout &layout, bool chart)
{
    worksheet_set_paper(sheet, uint8_t(layout.paperSize()));
    if (layout.orientation() == 1)
        worksheet_set_landscape(sheet);
    else
        worksheet_set_portrait(sheet);
    if (layout.fitWidth())
        worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_set_margins(sheet, 25 / kMmPerInch, 20 / kMmPerInch, 15 / kMmPerInch, 15 / kMmPerInch);
    lxw_header_footer_options options = {};
    options.margin = 5 / kMmPerInch;
    if (worksheet_set_header_opt(sheet, fittedHeader(layout, chart, false).constData(), &options) !=
        LXW_NO_ERROR)
        worksheet_set_header_opt(sheet, fittedHeader(layout, chart, true).constData(), &options);
}

// A cell as its column's kind says: numbers as numbers, dates as dates;
// a text of blanks alone (how the grid shows an empty value) stays empty.
void writeCell(lxw_worksheet *sheet, int row, int col, const SheetLayout::Cell &cell, lxw_format *format,
               SheetLayout::Kind kind)
{
    const auto r = lxw_row_t(row);
    const auto c = lxw_col_t(col);
    if (blankText(cell.text)) {
        worksheet_write_blank(sheet, r, c, format);
        return;
    }
    if (kind == SheetLayout::Kind::Number && cell.hasValue()) {
        worksheet_write_number(sheet, r, c, cell.value, format);
        return;
    }
    if (kind == SheetLayout::Kind::Date) {
        if (auto date = parseShownDate(cell.text)) {
            worksheet_write_datetime(sheet, r, c, &*date, format);
            return;
        }
    }
    worksheet_write_string(sheet, r, c, cell.text.toUtf8().constData(), format);
}

// Per column the number format of its data rows and of its total rows,
// and the kind its cells are written as: a number column whose format the
// workbook would show otherwise than the screen is written as shown.
struct ColumnFormats {
    std::vector<int> data, total;
    std::vector<SheetLayout::Kind> kinds;

    ColumnFormats(const SheetLayout &layout, FormatCache &formats)
    {
        for (const SheetLayout::Column &column : layout.columns()) {
            int num = 0, tot = 0;
            if (column.kind == SheetLayout::Kind::Date) {
                num = tot = formats.numFormatId(dateFormat(column.format));
            } else if (column.kind == SheetLayout::Kind::Number) {
                num = formats.numFormatId(numberFormat(column.format));
                tot = formats.numFormatId(numberFormat(column.totalFormat));
            }
            data.push_back(num);
            total.push_back(tot);
            kinds.push_back(column.kind == SheetLayout::Kind::Number && hasLetters(column.format)
                                ? SheetLayout::Kind::Text
                                : column.kind);
        }
    }
};

// The header row, page setup and the formats of a sheet whose widths and
// page breaks are set once its last row is written.
lxw_worksheet *startSheet(lxw_workbook *workbook, const SheetLayout &layout, FormatCache &formats)
{
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName(layout.title()).toUtf8().constData());
    if (!sheet)
        return nullptr;
    pageSetup(sheet, layout, false);
    worksheet_repeat_rows(sheet, 0, 0);
    worksheet_set_default_row(sheet, layout.dataHeight(), LXW_FALSE);
    worksheet_set_row(sheet, 0, layout.headerHeight(), nullptr);
    const auto &columns = layout.columns();
    for (int c = 0; c < int(columns.size()); ++c) {
        const SheetLayout::Cell cell = layout.headerCell(c);
        writeCell(sheet, 0, c, cell, formats.get(cell, columns[size_t(c)].align, 0, true),
                  SheetLayout::Kind::Text);
    }
    return sheet;
}

// The layout's first `count` data rows, below the `above` data rows written
// before. Merged runs end within a printed page, so a part that ends with a
// page (or the sheet) holds every run it starts.
void writeDataRows(lxw_worksheet *sheet, const SheetLayout &layout, int count, qint64 above,
                   FormatCache &formats, const ColumnFormats &columnFormats)
{
    const auto &columns = layout.columns();
    const int colCount = int(columns.size());
    // Merged runs: where one starts, and the formats of its first cell.
    struct Run {
        int first = -1, last = -1;
        QByteArray text;
        SheetLayout::Cell cell;
    };
    std::vector<Run> runs(static_cast<size_t>(colCount));
    auto sheetRow = [above](int dataRow) { return lxw_row_t(above + dataRow + 1); };
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < colCount; ++c) {
            const SheetLayout::Cell cell = layout.dataCell(i, c);
            const bool wrap = cell.text.contains(QLatin1Char('\n'));
            const int num = cell.total ? columnFormats.total[size_t(c)] : columnFormats.data[size_t(c)];
            writeCell(sheet, int(sheetRow(i)), c, cell,
                      formats.get(cell, columns[size_t(c)].align, num, wrap), columnFormats.kinds[size_t(c)]);
            if (columns[size_t(c)].merge && runs[size_t(c)].last < i) {
                const int end = layout.mergeRunEnd(i, c);
                if (end > i)
                    runs[size_t(c)] = {i, end, cell.text.toUtf8(), cell};
            }
        }
        // A run is merged once its last row is written: the first cell keeps
        // what was written there, the last gets the run's closing line.
        for (int c = 0; c < colCount; ++c) {
            Run &run = runs[size_t(c)];
            if (run.last != i || run.first < 0)
                continue;
            SheetLayout::Cell merged = run.cell;
            merged.bottom = layout.dataCell(i, c).bottom;
            const bool wrap = merged.text.contains(QLatin1Char('\n'));
            const int num = merged.total ? columnFormats.total[size_t(c)] : columnFormats.data[size_t(c)];
            lxw_format *format = formats.get(merged, columns[size_t(c)].align, num, wrap);
            worksheet_merge_range(sheet, sheetRow(run.first), lxw_col_t(c), sheetRow(i), lxw_col_t(c),
                                  run.text.constData(), format);
            run.first = -1;
        }
    }
}

// Widths (the whole sheet's, carried by the last part's layout) and the
// page breaks above the first row of each later page; the workbook holds a
// limited number of breaks, further pages break by height alone.
void endSheet(lxw_worksheet *sheet, const SheetLayout &layout, qint64 dataRows)
{
    const auto &columns = layout.columns();
    for (int c = 0; c < int(columns.size()); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), columns[size_t(c)].widthChars, nullptr);
    const qint64 lines = layout.linesPerPage();
    const qint64 blocks = std::max<qint64>(1, (dataRows + lines - 1) / lines);
    std::vector<lxw_row_t> breaks;
    for (qint64 b = 1; b < blocks && breaks.size() < LXW_BREAKS_MAX; ++b)
        breaks.push_back(lxw_row_t(b * lines + 1));
    breaks.push_back(0);
    if (breaks.size() > 1)
        worksheet_set_h_pagebreaks(sheet, breaks.data());
}

QString writeChartSheet(lxw_workbook *workbook, const SheetLayout &layout)
{
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "グラフ");
    if (!sheet)
        return QStringLiteral("シートを作成できません。");
    pageSetup(sheet, layout, true);
    const QImage &chart = layout.source().chart;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    chart.save(&buffer, "PNG");
    QSizeF mm = layout.source().chartSizeMm;
    if (mm.isEmpty())
        mm = QSizeF(chart.width() * kMmPerInch / 96.0, chart.height() * kMmPerInch / 96.0);
    lxw_image_options options = {};
    options.x_scale = (mm.width() - 10) / kMmPerInch * 96.0 / chart.width();
    options.y_scale = mm.height() / kMmPerInch * 96.0 / chart.height();
    const lxw_error err = worksheet_insert_image_buffer_opt(
        sheet, 1, 0, reinterpret_cast<const unsigned char *>(png.constData()), size_t(png.size()), &options);
    return err == LXW_NO_ERROR ? QString() : QString::fromUtf8(lxw_strerror(err));
}

} // namespace

QString SheetKindForFile(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return QStringLiteral("XLSX");
    if (suffix == QLatin1String("pdf"))
        return QStringLiteral("PDF");
    return {};
}

struct SheetWorkbookWriter::State {
    QString fileName;
    std::vector<SheetLayout::Measure> measures;
    std::unique_ptr<SafeFileWriter> file;
    QByteArray workFolder;
    lxw_workbook *workbook = nullptr;
    lxw_worksheet *sheet = nullptr;
    std::unique_ptr<FormatCache> formats;
    std::unique_ptr<ColumnFormats> columnFormats;
    qint64 written = 0; // data rows in the sheet
    qint64 counted = 0; // data rows given, more than written once they are too many
    QString error;

    ~State()
    {
        if (workbook)
            lxw_workbook_free(workbook); // abandoned: its work files go with it
    }

    // Written to an unnamed file beside the target and moved over it once
    // complete; a killed export leaves nothing behind. A sheet in parts
    // does not know its size yet, so its archive may always grow past 4 GB.
    bool open(const SheetLayout &layout, bool inParts)
    {
        file = std::make_unique<SafeFileWriter>(fileName);
        if (!file->open()) {
            error = file->error();
            return false;
        }
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = inParts || layout.dataRowCount() > 200000 ? LXW_TRUE : LXW_FALSE;
        // The library's work files go beside the target (removed as soon as
        // they are opened), so that a full disk there is found and named.
        workFolder = QFile::encodeName(QFileInfo(file->path()).absolutePath());
        options.tmpdir = workFolder.data();
        workbook = workbook_new_opt(QFile::encodeName(file->libraryPath()).constData(), &options);
        if (!workbook) {
            file->setLibraryFailed(QStringLiteral("ファイルを作成できません。"));
            error = file->error();
            return false;
        }
        formats = std::make_unique<FormatCache>(workbook, layout.fontSize());
        columnFormats = std::make_unique<ColumnFormats>(layout, *formats);
        sheet = startSheet(workbook, layout, *formats);
        if (!sheet) {
            error = QStringLiteral("シートを作成できません。");
            return false;
        }
        return true;
    }

    void write(const SheetLayout &layout, int count)
    {
        writeDataRows(sheet, layout, count, written, *formats, *columnFormats);
        written += count;
    }

    // Ends the sheet, closes the workbook, reads it back and replaces the
    // target; empty when saved, else the reason.
    QString close(const SheetLayout &layout)
    {
        endSheet(sheet, layout, written);
        QString failure;
        if (layout.hasChartSheet())
            failure = writeChartSheet(workbook, layout);
        const lxw_error closed = workbook_close(std::exchange(workbook, nullptr));
        if (failure.isEmpty() && closed != LXW_NO_ERROR)
            failure = QString::fromUtf8(lxw_strerror(closed));
        // The library does not see its own failed writes: read it back.
        if (failure.isEmpty())
            failure = checkWorkbookComplete(file->libraryPath());
        if (!failure.isEmpty())
            file->setLibraryFailed(failure);
        return file->commit() ? QString() : file->error();
    }
};

SheetWorkbookWriter::SheetWorkbookWriter(const QString &fileName) : m(std::make_unique<State>())
{
    m->fileName = fileName;
}

SheetWorkbookWriter::~SheetWorkbookWriter() = default;

int SheetWorkbookWriter::writeRows(const SheetSource &source)
{
    if (!m->error.isEmpty())
        return -1;
    SheetLayout layout;
    if (!layout.build(source, &m->error, &m->measures))
        return -1;
    if (layout.columns().empty()) {
        m->error = layout.emptyReason();
        return -1;
    }
    // Whole printed pages only: the rest waits for the rows that follow it.
    const int pages = layout.dataRowCount() / layout.linesPerPage();
    const int count = pages * layout.linesPerPage();
    if (count == 0)
        return 0;
    m->counted += count;
    // Rows past what a sheet holds are counted for the message, not written.
    if (m->counted <= kXlsxMaxDataRows) {
        if (!m->workbook && !m->open(layout, true))
            return -1;
        m->write(layout, count);
    }
    return layout.gridRow(count - 1);
}

SheetWriteResult SheetWorkbookWriter::finish(const SheetSource &source)
{
    SheetWriteResult result;
    auto failed = [&result](const QString &error) {
        result.error = error;
        result.message = failedMessage(error);
        return result;
    };
    if (!m->error.isEmpty())
        return failed(m->error);
    SheetLayout layout;
    QString error;
    if (!layout.build(source, &error, &m->measures))
        return failed(error);
    m->counted += layout.dataRowCount();
    // Never an empty workbook reported as saved.
    if (layout.columns().empty() || m->counted == 0)
        return failed(layout.emptyReason());
    if (m->counted > kXlsxMaxDataRows) {
        result.tooManyRows = true;
        const QLocale c(QLocale::English); // grouped with commas
        result.error = QStringLiteral("表の行数（%1行）がエクセルファイルの上限（%2行）を超えています。")
                           .arg(c.toString(m->counted), c.toString(kXlsxMaxDataRows));
        result.message = result.error + QStringLiteral("\nＣＳＶファイルへ保存してください。");
        return result;
    }
    if (!m->workbook && !m->open(layout, false))
        return failed(m->error);
    m->write(layout, layout.dataRowCount());
    error = m->close(layout);
    if (!error.isEmpty())
        return failed(error);
    result.ok = true;
    result.message = savedMessage(m->fileName);
    return result;
}

SheetWriteResult WriteSheetWorkbook(const SheetSource &source, const QString &fileName)
{
    return SheetWorkbookWriter(fileName).finish(source);
}

} // namespace orvalis
