/*
 * Turns rows of loaded cells into SQLite tables. Parsing helpers decide whether a text cell reads
 * as an integer, a double or a date. ColumnTypeGuess folds a column's cells into one declared
 * type. SqliteTableWriter creates the table and inserts rows through a single prepared statement,
 * all inside one transaction. Calls must run begin, then any mix of widen and addRow, then commit;
 * a writer destroyed while its transaction is still open rolls it back. uniqueColumnNames and
 * uniqueTableName pick names that are not yet taken, compared without case.
 */
#include "SqliteTableLoader.h"

#include <QSet>

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace orvalis
{

namespace
{
std::string_view trimmed(std::string_view t)
{
    // Spaces and tabs go from both ends; a carriage return goes only from the end.
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
        t.remove_suffix(1);
    return t;
}

QString quoteName(const QString &name)
{
    // SQLite's standard name quoting: a " inside the name is doubled, so any name, blanks and dots
    // included, stays one identifier.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString sqliteMessage(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}
} // namespace

bool parseInteger(std::string_view text, long long &value)
{
    text = trimmed(text);
    // At most 18 characters, counted before a "+" is dropped, so every accepted value fits a long
    // long without overflow.
    if (text.empty() || text.size() > 18)
        return false;
    // from_chars takes no "+", so the sign is dropped here.
    if (text.front() == '+')
        text.remove_prefix(1);
    // Leading zeros mark codes ("007"), which must keep their text.
    const size_t digitsFrom = text.front() == '-' ? 1 : 0;
    // For example, "-05" has a zero right after the sign and more digits after it, so it is
    // refused. A lone "0" or "-0" still passes.
    if (text.size() > digitsFrom + 1 && text[digitsFrom] == '0')
        return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12a" stops at "a" and fails.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool parseDouble(std::string_view text, double &value)
{
    text = trimmed(text);
    if (text.empty() || text.size() > 40)
        return false;
    if (text.front() == '+')
        text.remove_prefix(1);
    const size_t digitsFrom = text.front() == '-' ? 1 : 0;
    // A leading zero passes only before the point. "0.5" is accepted, while "01.5" and "00" are
    // refused and keep their text.
    if (text.size() > digitsFrom + 1 && text[digitsFrom] == '0' && text[digitsFrom + 1] != '.')
        return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool parseDateText(std::string_view text, std::string &out)
{
    text = trimmed(text);
    // Reads n decimal digits from `from` into v; fails when the text is too short or holds a
    // non-digit there.
    const auto digits = [&](size_t from, size_t n, int &v) {
        if (from + n > text.size())
            return false;
        v = 0;
        for (size_t i = from; i < from + n; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            v = v * 10 + (text[i] - '0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0;
    // Ten characters are the least a date needs; this check also makes text[4] and text[7]
    // readable.
    if (text.size() < 10 || !digits(0, 4, y))
        return false;
    const char sep = text[4];
    // Both separators must be the same, "-" or "/". For example, "2024/03-05" is refused.
    if ((sep != '-' && sep != '/') || text[7] != sep || !digits(5, 2, m) || !digits(8, 2, d))
        return false;
    // These are the only range checks on the date: month 1–12 and day 1–31 whatever the month.
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    // Room for six ints of any value: the fields are two or four digits, but
    // GCC cannot always see that and warns of truncation.
    char buffer[80];
    if (text.size() == 10) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
        out = buffer;
        return true;
    }
    int hh = 0, mm = 0, ss = 0;
    // The time part starts with a space or "T". For example, "2024/03/05T07:08" becomes
    // "2024-03-05 07:08:00".
    if ((text[10] != ' ' && text[10] != 'T') || !digits(11, 2, hh) || text.size() < 16 || text[13] != ':' ||
        !digits(14, 2, mm))
        return false;
    // Only lengths 16 (hh:mm, seconds set to 0) and 19 (hh:mm:ss) are taken; fractions or zones
    // make any other length and are refused.
    if (text.size() == 19) {
        if (text[16] != ':' || !digits(17, 2, ss))
            return false;
    } else if (text.size() != 16) {
        return false;
    }
    if (hh > 23 || mm > 59 || ss > 59)
        return false;
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, hh, mm, ss);
    out = buffer;
    return true;
}

void ColumnTypeGuess::feed(const LoadCell &cell)
{
    // Empty cells say nothing, and Text is final: once a column is text, no later cell changes it.
    if (cell.kind == LoadCell::Empty || m_type == Text)
        return;
    Type t = Text;
    switch (cell.kind) {
    case LoadCell::Number:
        // A whole number below 1e15 in magnitude is Integer, so 3.0 gives Integer while 3.5 or
        // 2e15 gives Double.
        t = (cell.number == double(static_cast<long long>(cell.number)) && std::abs(cell.number) < 1e15)
                ? Integer
                : Double;
        break;
    case LoadCell::Date:
        t = Date;
        break;
    case LoadCell::Bool:
        t = Boolean;
        break;
    case LoadCell::Text: {
        long long i = 0;
        double v = 0;
        std::string scratch;
        // A text cell is tried as an integer, then a double, then a date. "007" fails all three
        // and so makes the column text.
        if (trimmed(cell.text).empty())
            return;
        if (parseInteger(cell.text, i))
            t = Integer;
        else if (parseDouble(cell.text, v))
            t = Double;
        else if (parseDateText(cell.text, scratch))
            t = Date;
        break;
    }
    case LoadCell::String:
        // An empty text is no value; it does not make a number column text.
        if (cell.text.empty())
            return;
        t = Text;
        break;
    case LoadCell::Empty:
        return;
    }
    // Cells merge: an unknown or matching type is taken, Integer with Double widens to Double, and
    // any other mix, such as Date then Integer, gives Text.
    if (m_type == Unknown || m_type == t)
        m_type = t;
    else if ((m_type == Integer && t == Double) || (m_type == Double && t == Integer))
        m_type = Double;
    else
        m_type = Text;
}

const char *ColumnTypeGuess::sqlName(Type type)
{
    // SQLite accepts any declared type name and derives the column's affinity from it; anything
    // else maps to TEXT.
    switch (type) {
    case Integer:
        return "INTEGER";
    case Double:
        return "DOUBLE";
    case Date:
        return "DATE";
    case Boolean:
        return "BOOLEAN";
    case Currency:
        return "CURRENCY";
    default:
        return "TEXT";
    }
}

// `types` must hold an entry for each column, because begin reads m_types.at(i) for every column.
SqliteTableWriter::SqliteTableWriter(sqlite3 *db, QString table, QStringList columns,
                                     std::vector<ColumnTypeGuess::Type> types)
    : m_db(db), m_table(std::move(table)), m_columns(std::move(columns)), m_types(std::move(types))
{
}

SqliteTableWriter::~SqliteTableWriter()
{
    if (m_insert)
        sqlite3_finalize(m_insert);
    // A load that failed half-way leaves no half-written table and no open
    // transaction behind for the next file.
    if (m_open)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Blank names become F plus their 1-based position, and clashes get _2, _3 and so on. For example,
// ["Id", "id", "", "F2"] gives ["Id", "id_2", "F3", "F2"], and ["F2", ""] gives ["F2", "F2_2"].
QStringList SqliteTableWriter::uniqueColumnNames(const QStringList &names)
{
    QStringList out;
    QSet<QString> seen;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString name = names.at(i).trimmed();
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(i + 1);
        QString candidate = name;
        for (int n = 2; seen.contains(candidate.toLower()); ++n)
            candidate = name + QLatin1Char('_') + QString::number(n);
        seen.insert(candidate.toLower());
        out << candidate;
    }
    return out;
}

bool SqliteTableWriter::begin(QString &error)
{
    QStringList defs;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        defs << quoteName(m_columns.at(i)) + QLatin1Char(' ') +
                    QLatin1String(ColumnTypeGuess::sqlName(m_types.at(size_t(i))));
    }
    const QByteArray create = (QStringLiteral("CREATE TABLE ") + quoteName(m_table) + QStringLiteral(" (") +
                               defs.join(QStringLiteral(", ")) + QLatin1Char(')'))
                                  .toUtf8();
    // The database is a throw-away copy of files: no rollback journal.
    sqlite3_exec(m_db, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
    // The table is created and the insert prepared inside the transaction. m_open is set only when
    // all three steps succeed, so the destructor rolls back only a transaction this writer still
    // holds.
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(m_db, create.constData(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        !prepareInsert(error)) {
        error = sqliteMessage(m_db);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    m_open = true;
    return true;
}

// The insert has one "?" per current column; for three columns it is INSERT INTO "t" VALUES
// (?,?,?). Any earlier statement is finalized first, so after widen the placeholder count matches
// the table again.
bool SqliteTableWriter::prepareInsert(QString &error)
{
    if (m_insert)
        sqlite3_finalize(m_insert);
    m_insert = nullptr;
    QStringList marks;
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        marks << QStringLiteral("?");
    const QByteArray insert = (QStringLiteral("INSERT INTO ") + quoteName(m_table) +
                               QStringLiteral(" VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'))
                                  .toUtf8();
    if (sqlite3_prepare_v2(m_db, insert.constData(), -1, &m_insert, nullptr) != SQLITE_OK) {
        error = sqliteMessage(m_db);
        return false;
    }
    return true;
}

bool SqliteTableWriter::widen(size_t count, QString &error)
{
    // A limit of -1 only reads SQLite's current column limit without changing it.
    const int most = sqlite3_limit(m_db, SQLITE_LIMIT_COLUMN, -1);
    if (count > size_t(most)) {
        error = QStringLiteral("列が多すぎます (上限 %1 列)").arg(most);
        return false;
    }
    QSet<QString> seen;
    for (const QString &name : std::as_const(m_columns))
        seen.insert(name.toLower());
    // Added columns are TEXT and are named after their new position: widening two columns to four
    // adds F3 and F4, or F3_2 when a column is already called "f3".
    while (size_t(m_columns.size()) < count) {
        const QString base = QStringLiteral("F%1").arg(m_columns.size() + 1);
        QString name = base;
        for (int n = 2; seen.contains(name.toLower()); ++n)
            name = base + QLatin1Char('_') + QString::number(n);
        seen.insert(name.toLower());
        const QByteArray alter = (QStringLiteral("ALTER TABLE ") + quoteName(m_table) +
                                  QStringLiteral(" ADD COLUMN ") + quoteName(name) + QStringLiteral(" TEXT"))
                                     .toUtf8();
        if (sqlite3_exec(m_db, alter.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            error = sqliteMessage(m_db);
            return false;
        }
        m_columns << name;
        m_types.push_back(ColumnTypeGuess::Text);
    }
    return prepareInsert(error);
}

bool SqliteTableWriter::addRow(const LoadCell *cells, size_t count, QString &error)
{
    // Only the table's columns are bound: cells past them are ignored unless widen ran first, and
    // a short row fills its missing columns with NULL.
    const size_t columns = size_t(m_columns.size());
    for (size_t i = 0; i < columns; ++i) {
        const int at = int(i) + 1;
        if (i >= count || cells[i].kind == LoadCell::Empty) {
            sqlite3_bind_null(m_insert, at);
            continue;
        }
        const LoadCell &c = cells[i];
        // In any column not typed Text, a blank cell is stored as NULL instead of an empty text.
        if (((c.kind == LoadCell::Text && trimmed(c.text).empty()) ||
             (c.kind == LoadCell::String && c.text.empty())) &&
            m_types[i] != ColumnTypeGuess::Text) {
            sqlite3_bind_null(m_insert, at);
            continue;
        }
        switch (m_types[i]) {
        case ColumnTypeGuess::Integer: {
            long long v = static_cast<long long>(c.number);
            // A text that does not parse is stored as text, since an SQLite column may hold values
            // of any type.
            if (c.kind == LoadCell::Text && !parseInteger(c.text, v))
                sqlite3_bind_text(m_insert, at, c.text.data(), int(c.text.size()), SQLITE_STATIC);
            else
                sqlite3_bind_int64(m_insert, at, v);
            break;
        }
        case ColumnTypeGuess::Currency:
        case ColumnTypeGuess::Double: {
            double v = c.number;
            if (c.kind == LoadCell::Text && !parseDouble(c.text, v))
                sqlite3_bind_text(m_insert, at, c.text.data(), int(c.text.size()), SQLITE_STATIC);
            else
                sqlite3_bind_double(m_insert, at, v);
            break;
        }
        case ColumnTypeGuess::Boolean:
            sqlite3_bind_int(m_insert, at, c.number != 0 ? 1 : 0);
            break;
        case ColumnTypeGuess::Date:
            // m_scratch is reused for every cell, so its text is bound as transient.
            if (c.kind == LoadCell::Text && parseDateText(c.text, m_scratch))
                sqlite3_bind_text(m_insert, at, m_scratch.data(), int(m_scratch.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_text(m_insert, at, c.text.data(), int(c.text.size()), SQLITE_STATIC);
            break;
        default:
            if (c.kind == LoadCell::Number || c.kind == LoadCell::Bool) {
                // Numbers in a text column are written with 15 significant digits; for example,
                // 0.1 becomes "0.1" and 1e20 becomes "1e+20".
                char buffer[40];
                const int n = std::snprintf(buffer, sizeof buffer, "%.15g", c.number);
                sqlite3_bind_text(m_insert, at, buffer, n, SQLITE_TRANSIENT);
            } else {
                // A static binding borrows the cell's text, which has to live only until the step
                // below runs.
                sqlite3_bind_text(m_insert, at, c.text.data(), int(c.text.size()), SQLITE_STATIC);
            }
        }
    }
    if (sqlite3_step(m_insert) != SQLITE_DONE) {
        error = sqliteMessage(m_db);
        // The statement is reset on failure too, so it can still take the next row; each call
        // rebinds every column, so no earlier value is left.
        sqlite3_reset(m_insert);
        return false;
    }
    sqlite3_reset(m_insert);
    return true;
}

bool SqliteTableWriter::commit(QString &error)
{
    // The statement is finalized and m_open cleared before COMMIT, so the destructor does not roll
    // back a second time.
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    m_open = false;
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = sqliteMessage(m_db);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

QString uniqueTableName(sqlite3 *db, const QString &name)
{
    // Checks against every name in sqlite_master, whatever kind of object it is, without regard to
    // case.
    const auto exists = [db](const QString &candidate) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE lower(name)=lower(?)", -1, &st, nullptr);
        const QByteArray utf8 = candidate.toUtf8();
        sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return found;
    };
    QString candidate = name.isEmpty() ? QStringLiteral("Table") : name;
    for (int n = 2; exists(candidate); ++n)
        candidate = name + QLatin1Char('_') + QString::number(n);
    return candidate;
}

} // namespace orvalis
