/*
 * Copies the user tables of an Access file into SQLite through mdbtools. loadAccessFile checks the
 * file and opens it, sets the date text format, reads the table catalog, and calls loadTable for
 * each non-system table in catalog order. It stops at the first table that fails. loadTable binds
 * every column to a buffer, maps its mdbtools type with typeOf, and streams the rows through a
 * SqliteTableWriter between begin and commit.
 */
#include "AccessLoader.h"

#include "SqliteTableLoader.h"

#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <vector>

namespace orvalis
{

namespace
{
// Any type not listed here becomes Text, including the binary types whose cells loadTable leaves
// empty.
ColumnTypeGuess::Type typeOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL:
        return ColumnTypeGuess::Boolean;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return ColumnTypeGuess::Integer;
    case MDB_MONEY:
        return ColumnTypeGuess::Currency;
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return ColumnTypeGuess::Double;
    case MDB_DATETIME:
        return ColumnTypeGuess::Date;
    default:
        return ColumnTypeGuess::Text;
    }
}

bool loadTable(sqlite3 *db, MdbCatalogEntry *entry, QString &error)
{
    MdbTableDef *table = mdb_read_table(entry);
    // A table that mdbtools cannot read is skipped, not treated as a failure.
    if (!table)
        return true;
    mdb_read_columns(table);
    mdb_rewind_table(table);
    const unsigned int n = table->num_cols;
    QStringList names;
    std::vector<ColumnTypeGuess::Type> types;
    std::vector<int> mdbTypes;
    // One buffer per column, one byte over MDB_BIND_SIZE. All of them are built at once and never
    // resized, so the pointers bound below stay valid while rows are fetched.
    std::vector<std::vector<char>> bound(n, std::vector<char>(MDB_BIND_SIZE + 1));
    std::vector<int> lengths(n, 0);
    for (unsigned int i = 0; i < n; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        names << QString::fromUtf8(col->name);
        types.push_back(typeOf(col->col_type));
        mdbTypes.push_back(col->col_type);
        // mdbtools numbers columns from 1, hence i + 1.
        mdb_bind_column(table, int(i) + 1, bound[i].data(), &lengths[i]);
    }
    SqliteTableWriter writer(db, uniqueTableName(db, QString::fromUtf8(entry->object_name)),
                             SqliteTableWriter::uniqueColumnNames(names), types);
    bool ok = writer.begin(error);
    std::vector<LoadCell> cells(n);
    while (ok && mdb_fetch_row(table)) {
        for (unsigned int i = 0; i < n; ++i) {
            // A fresh default cell for each column of each row. Zero-length and OLE/binary values
            // keep that default.
            LoadCell cell;
            const int len = lengths[i];
            const bool binary = mdbTypes[i] == MDB_OLE || mdbTypes[i] == MDB_BINARY;
            if (len > 0 && !binary) {
                // Date text arrives in the year-month-day hour:minute:second format set in
                // loadAccessFile.
                cell.kind = types[i] == ColumnTypeGuess::Date ? LoadCell::Date : LoadCell::Text;
                cell.text = std::string_view(bound[i].data(), size_t(len));
                if (types[i] == ColumnTypeGuess::Boolean) {
                    cell.kind = LoadCell::Bool;
                    // For example, "1" or "-1" give 1, and any other text gives 0.
                    cell.number = (cell.text == "1" || cell.text == "-1") ? 1 : 0;
                }
            }
            cells[i] = cell;
        }
        // The first failed row ends the loop, and commit runs only if every row was added.
        ok = writer.addRow(cells.data(), cells.size(), error);
    }
    if (ok)
        ok = writer.commit(error);
    // The table definition is freed whether the load succeeded or not.
    mdb_free_tabledef(table);
    return ok;
}
} // namespace

bool loadAccessFile(sqlite3 *db, const QString &file, QString &error)
{
    if (!QFileInfo(file).isFile()) {
        error = QStringLiteral("データベースファイルが見つかりません: %1").arg(file);
        return false;
    }
    const QByteArray path = QFile::encodeName(file);
    MdbHandle *mdb = mdb_open(path.constData(), MDB_NOFLAGS);
    if (!mdb) {
        error = QStringLiteral("データベースファイルを開けません: %1").arg(QFileInfo(file).fileName());
        return false;
    }
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    bool ok = mdb_read_catalog(mdb, MDB_TABLE) != nullptr;
    if (!ok)
        error = QStringLiteral("データベースファイルの目録を読めません: %1").arg(QFileInfo(file).fileName());
    // Tables loaded before a failing one stay in the database.
    for (unsigned int i = 0; ok && i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        ok = loadTable(db, entry, error);
    }
    // The handle is closed after a catalog or table failure as well.
    mdb_close(mdb);
    return ok;
}

} // namespace orvalis
