/*
 * Reads a workbook file into memory and writes each of its sheets into a SQLite table of its own.
 * readBook looks at the first bytes to tell a zip package from a compound file, then fills a
 * Workbook through the matching reader. writeSheet sorts a sheet's cells and finds the used
 * columns. It names them from the first row when a header is wanted, guesses each column's type
 * from the remaining cells, and inserts the rows through SqliteTableWriter. Failures travel as
 * ReadError or bad_alloc up to loadWorkbook, which turns them into the error text.
 */
#include "WorkbookLoader.h"

#include "CompoundFile.h"
#include "SqliteTableLoader.h"
#include "WorkbookModel.h"
#include "XlsReader.h"
#include "XlsxReader.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace orvalis
{

namespace
{
using workbook::Cell;
using workbook::ReadError;

// A table cannot have more columns than SQLite allows.
int maxColumns(sqlite3 *db)
{
    // A negative new value leaves the limit unchanged and only reports it, so this reads the
    // connection's current column limit.
    return sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1);
}

// The shape a cell has in the table: texts stay texts, dates become
// "YYYY-MM-DD[ HH:MM:SS]", times of day "HH:MM:SS".
class CellText
{
public:
    explicit CellText(const workbook::Workbook &book) : m_book(book) {}

    // Text cells return a view into the workbook's string pool; dates and times are written into
    // scratch and the result views it, so scratch must outlive the LoadCell and must not be reused
    // for another cell while this one is in use.
    LoadCell load(const Cell &c, std::string &scratch) const
    {
        LoadCell out;
        switch (c.kind) {
        case Cell::Blank:
            break;
        case Cell::Number:
            out.kind = LoadCell::Number;
            out.number = c.number;
            break;
        case Cell::Bool:
            out.kind = LoadCell::Bool;
            out.number = c.number;
            break;
        case Cell::Text:
            out.kind = LoadCell::String;
            out.text = m_book.strings.at(c.text);
            break;
        case Cell::Date:
        case Cell::Time:
            // Only a time of day (serial from 0 up to, not including, 1) becomes "HH:MM:SS", typed
            // String so it is not read as a number later; a Time with a day part such as 1.5 takes
            // the date way and gives "1900-01-01 12:00:00".
            if (c.kind == Cell::Time && c.number >= 0 && c.number < 1) {
                scratch = workbook::serialToTimeText(c.number);
                out.kind = LoadCell::String;
            } else if (workbook::serialToDateText(c.number, m_book.date1904, scratch)) {
                out.kind = LoadCell::Date;
            } else {
                out.kind = LoadCell::Number; // no day a calendar has
                out.number = c.number;
                break;
            }
            out.text = scratch;
            break;
        }
        return out;
    }

    // The column name a header cell gives: its text as shown.
    QString name(const Cell &c) const
    {
        std::string scratch;
        const LoadCell cell = load(c, scratch);
        switch (cell.kind) {
        case LoadCell::Number: {
            char buffer[40];
            // %.15g drops trailing zeros, so 2021.0 names a column "2021" and 0.1 names it "0.1".
            const int n = std::snprintf(buffer, sizeof buffer, "%.15g", cell.number);
            return QString::fromLatin1(buffer, n);
        }
        case LoadCell::Bool:
            return cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        default:
            return QString::fromUtf8(cell.text.data(), qsizetype(cell.text.size()));
        }
    }

private:
    const workbook::Workbook &m_book;
};

// Cells in row order; of two cells at one place the later wins.
void sortCells(std::vector<Cell> &cells)
{
    const auto before = [](const Cell &a, const Cell &b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    };
    if (std::is_sorted(cells.begin(), cells.end(),
                       [&](const Cell &a, const Cell &b) { return before(a, b); }))
        return;
    // stable_sort keeps file order among cells at one place, so the loop below lets the last one
    // read overwrite the earlier.
    std::stable_sort(cells.begin(), cells.end(), before);
    std::vector<Cell> unique;
    unique.reserve(cells.size());
    for (const Cell &c : cells) {
        if (!unique.empty() && unique.back().row == c.row && unique.back().col == c.col)
            unique.back() = c;
        else
            unique.push_back(c);
    }
    cells.swap(unique);
}

void writeSheet(sqlite3 *db, workbook::Sheet &sheet, const workbook::Workbook &book, bool header)
{
    if (sheet.cells.empty())
        return;
    sortCells(sheet.cells);
    // The used range: from the first row and column that hold a value.
    std::uint32_t firstCol = sheet.cells.front().col, lastCol = firstCol;
    for (const Cell &c : sheet.cells) {
        firstCol = std::min<std::uint32_t>(firstCol, c.col);
        lastCol = std::max<std::uint32_t>(lastCol, c.col);
    }
    // Column indexes below are offsets from firstCol: cells in columns 2 to 5 give columns = 4,
    // and a cell in column 3 goes to index 1.
    const std::uint32_t columns = lastCol - firstCol + 1;
    if (int(columns) > maxColumns(db))
        throw ReadError{
            QStringLiteral("シート「%1」の列が多すぎます (%2 列まで)").arg(sheet.name).arg(maxColumns(db))};
    const CellText shape(book);
    const std::uint32_t headerRow = sheet.cells.front().row;
    size_t firstData = 0;
    QStringList names;
    for (std::uint32_t c = 0; c < columns; ++c)
        names << QString();
    if (header) {
        // firstData stops at the first cell past the header row, so those cells only name columns
        // and take no part in type guessing or rows; without a header every name stays empty and
        // becomes F<n>.
        for (; firstData < sheet.cells.size() && sheet.cells[firstData].row == headerRow; ++firstData)
            names[qsizetype(sheet.cells[firstData].col - firstCol)] = shape.name(sheet.cells[firstData]);
    }
    std::vector<ColumnTypeGuess> guesses(columns);
    std::string scratch;
    for (size_t i = firstData; i < sheet.cells.size(); ++i)
        guesses[sheet.cells[i].col - firstCol].feed(shape.load(sheet.cells[i], scratch));
    std::vector<ColumnTypeGuess::Type> types;
    for (const auto &g : guesses)
        types.push_back(g.type());
    SqliteTableWriter writer(db, uniqueTableName(db, sheet.name + QLatin1Char('$')),
                             SqliteTableWriter::uniqueColumnNames(names), types);
    QString error;
    if (!writer.begin(error))
        throw ReadError{error};
    std::vector<LoadCell> row(columns);
    // Each column has its own scratch because every view in row must stay valid until addRow; one
    // shared string would be overwritten by the next date in the same row.
    std::vector<std::string> texts(columns);
    for (size_t i = firstData; i < sheet.cells.size();) {
        // Resetting each row makes a column missing from this row Empty instead of the previous
        // row's value; rows that hold no cell at all give no table row.
        std::fill(row.begin(), row.end(), LoadCell());
        const std::uint32_t r = sheet.cells[i].row;
        for (; i < sheet.cells.size() && sheet.cells[i].row == r; ++i) {
            const size_t c = sheet.cells[i].col - firstCol;
            row[c] = shape.load(sheet.cells[i], texts[c]);
        }
        if (!writer.addRow(row.data(), row.size(), error))
            throw ReadError{error};
    }
    if (!writer.commit(error))
        throw ReadError{error};
    // The cells are in the table now; their memory is not needed any more.
    std::vector<Cell>().swap(sheet.cells);
}

void readBook(const QString &file, workbook::Workbook &book)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw ReadError{QStringLiteral("ファイルを開けません (%1)").arg(f.errorString())};
    // peek leaves the bytes unread, so readAll below still gets the whole file; a file starting
    // with "PK" is handed to readXlsx, which opens it again by path.
    const QByteArray head = f.peek(8);
    if (head.startsWith("PK")) {
        f.close();
        workbook::readXlsx(file, book);
        return;
    }
    if (!workbook::CompoundFile::hasSignature(head))
        throw ReadError{QStringLiteral("ブックではありません")};
    const workbook::CompoundFile container(f.readAll());
    QByteArray stream;
    // A password-protected .xlsx is a package encrypted inside a compound file.
    if (container.read(QStringLiteral("EncryptedPackage"), stream))
        throw ReadError{QStringLiteral("パスワードで暗号化されています")};
    if (!container.read(QStringLiteral("Workbook"), stream) &&
        !container.read(QStringLiteral("Book"), stream))
        throw ReadError{QStringLiteral("ブックではありません (Workbook ストリームがありません)")};
    workbook::readXlsStream(stream, book);
}
} // namespace

bool loadWorkbook(sqlite3 *db, const QString &file, bool header, QString &error,
                  const workbook::Limits &limits)
{
    const QString shown = QFileInfo(file).fileName();
    if (!QFileInfo(file).isFile()) {
        error = QStringLiteral("ブックが見つかりません: %1").arg(file);
        return false;
    }
    try {
        workbook::Workbook book;
        book.limits = limits;
        readBook(file, book);
        for (workbook::Sheet &sheet : book.sheets)
            writeSheet(db, sheet, book, header);
    } catch (const ReadError &e) {
        error = QStringLiteral("ブックを読めません: %1 (%2)").arg(shown, e.reason);
        return false;
    } catch (const std::bad_alloc &) {
        error = QStringLiteral("ブックを読めません: %1 (メモリが足りません)").arg(shown);
        return false;
    }
    return true;
}

} // namespace orvalis
