#pragma once

#include <QString>
#include <QStringList>

namespace orvalis
{

class DbConnection;
class SqlDialect;

// Most values a list built from the data holds.
constexpr int kMaxListValues = 1000;

// The statement that reads a column's distinct values in order, rewritten
// for the connection's dialect (or a kind's own engine): SELECT F FROM table
// GROUP BY F ORDER BY F, names in the neutral form. fromText, when given,
// is the report's FROM text, in which `table` may be an alias (a table
// joined twice in an external view).
QString ListValueSql(const QString &table, const QString &field, const SqlDialect &dialect,
                     const QString &fromText = {});
QString ListValueSql(const QString &table, const QString &field, const QString &dbKind);

// The distinct values read from the database, at most `limit`.
struct ListValueRead {
    QStringList values;
    bool cut = false;    // the column has more values than the list takes
    bool failed = false; // reading stopped at an error (error tells it)
    QString error;
};
// A name that cannot be written in a statement fails the read with its refusal.
ListValueRead ReadListValues(DbConnection &connection, const QString &table, const QString &field,
                             int limit = kMaxListValues, const QString &fromText = {});

// A value made fit for the stored list: TAB, CR and LF become blanks, so
// that an item can never split the list or its line in the file.
QString CleanListValue(QString value);

// The list from the editor's rows: the rows up to the last one that is not
// blank after trimming, untrimmed, joined by TAB.
QString JoinListRows(const QStringList &rows);

} // namespace orvalis
