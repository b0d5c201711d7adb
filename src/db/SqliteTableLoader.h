#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace orvalis
{

// One cell read from a file source.
struct LoadCell {
    // Text is read as a number or date when it looks like one (CSV cells);
    // String is a text the source itself typed as text and stays text.
    enum Kind : unsigned char { Empty, Text, Number, Date, Bool, String };
    Kind kind = Empty;
    double number = 0;     // Number, Bool
    std::string_view text; // Text, String and Date (UTF-8; Date as YYYY-MM-DD[ HH:MM:SS])
};

// The column types that loaded tables get, guessed from all of a column's
// cells: a column is INTEGER, DOUBLE, DATE or BOOLEAN only when every
// non-empty cell fits; everything else is TEXT.
class ColumnTypeGuess
{
public:
    enum Type { Unknown, Integer, Double, Date, Boolean, Text, Currency };
    void feed(const LoadCell &cell);
    Type type() const { return m_type == Unknown ? Text : m_type; }
    static const char *sqlName(Type type);

private:
    Type m_type = Unknown;
};

// Recognises the texts that CSV cells give for numbers and dates.
bool parseInteger(std::string_view text, long long &value);
bool parseDouble(std::string_view text, double &value);
// YYYY-MM-DD or YYYY/MM/DD, optionally followed by " HH:MM[:SS]"; out is
// the normalised form with "-".
bool parseDateText(std::string_view text, std::string &out);

// Writes the rows of one table into a SQLite database inside one
// transaction with a single prepared statement.
class SqliteTableWriter
{
public:
    SqliteTableWriter(sqlite3 *db, QString table, QStringList columns,
                      std::vector<ColumnTypeGuess::Type> types);
    ~SqliteTableWriter();

    bool begin(QString &error);
    bool addRow(const LoadCell *cells, size_t count, QString &error);
    // Adds text columns up to `count` (named F<n> by position, made unique)
    // for a row that has more cells than the table has columns.
    bool widen(size_t count, QString &error);
    size_t columnCount() const { return size_t(m_columns.size()); }
    bool commit(QString &error);

    // Names as a table needs them: empty names become "F<n>", repeated names
    // get a number.
    static QStringList uniqueColumnNames(const QStringList &names);

private:
    bool prepareInsert(QString &error);

    sqlite3 *m_db;
    QString m_table;
    QStringList m_columns;
    std::vector<ColumnTypeGuess::Type> m_types;
    sqlite3_stmt *m_insert = nullptr;
    bool m_open = false; // between a successful begin() and commit()
    std::string m_scratch;
};

// A table name that is not yet used in the database: name, name_2, ...
QString uniqueTableName(sqlite3 *db, const QString &name);

} // namespace orvalis
