/*
 * Holds one named main Qt connection built by a back end from the connection string, and lists
 * catalogs, tables and columns with SQL chosen by the flavor that back end reports. open() must
 * succeed before any listing: it makes and prepares the back end, opens and checks the connection,
 * and only then keeps the back end and detects the kind and demo mode. close() drops the named
 * connection and the back end, and isOpen() needs both. Failures are kept in m_error through
 * fail(), and runList() is the shared path that runs a statement with optional positional binds
 * and gathers every row as a list of values.
 */
#include "DbConnection.h"

#include "ConnectionString.h"
#include "DbCanceller.h"
#include "DbKind.h"
#include "DbTypeNumbers.h"
#include "SqlDialect.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace orvalis
{

namespace
{
// Gives each connection object its own QSqlDatabase name; atomic so objects made at once on
// different threads still get different numbers.
std::atomic<int> g_connections{0};

// Trims and upper-cases a catalog's table type, so "BASE TABLE" becomes "TABLE" and "view" becomes
// "VIEW"; any other value passes through upper-cased.
QString tableType(const QString &raw)
{
    const QString t = raw.trimmed().toUpper();
    if (t == QLatin1String("BASE TABLE"))
        return QStringLiteral("TABLE");
    return t;
}

// "varchar(20)" -> 20; "decimal(12,2)" -> 12; none -> 0.
int sizeFromTypeName(const QString &typeName)
{
    // Compiled once; only the first run of digits after "(" is captured, so the scale in
    // "decimal(12,2)" never counts.
    static const QRegularExpression re(QStringLiteral("\\((\\d+)"));
    const auto m = re.match(typeName);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}
} // namespace

// The prefix increment returns the new value, so the first object is named "orvalis-main-1".
DbConnection::DbConnection() : m_name(QStringLiteral("orvalis-main-%1").arg(++g_connections))
{
}

// Delegates so the unique name is set here too; nothing is opened until open().
DbConnection::DbConnection(const QString &connectionString) : DbConnection()
{
    m_connectionString = connectionString;
}

DbConnection::~DbConnection()
{
    // Removes the named connection from Qt's registry, so the name can never be left behind.
    close();
}

void DbConnection::setConnectionString(const QString &connectionString)
{
    // Closing first means a back end made for the old string never serves the new one; the caller
    // must open again.
    close();
    m_connectionString = connectionString;
}

QString DbConnection::provider() const
{
    return ConnectionString(m_connectionString).value(QStringLiteral("Provider"));
}

QString DbConnection::property(const QString &name) const
{
    // "DBMS Name" comes only from the back end, so it is empty before a successful open; every
    // other name is read from the string itself.
    if (name.compare(QLatin1String("DBMS Name"), Qt::CaseInsensitive) == 0)
        return m_backend ? m_backend->dbmsName() : QString();
    return connectionProperty(ConnectionString(m_connectionString), name);
}

QString DbConnection::defaultDatabase() const
{
    // Before open, "Initial Catalog" wins and "Database" is the fallback, e.g. a string with only
    // "Database=sales" gives "sales".
    if (m_backend)
        return m_backend->defaultDatabase();
    const ConnectionString cs(m_connectionString);
    const QString catalog = cs.value(QStringLiteral("Initial Catalog"));
    return catalog.isEmpty() ? cs.value(QStringLiteral("Database")) : catalog;
}

// Returns false so callers can write `return fail(...)` in one step.
bool DbConnection::fail(const DbError &error)
{
    m_error = error;
    return false;
}

bool DbConnection::open()
{
    // Starts from closed and clears error, kind and demo mode, so a failed open leaves none of the
    // previous connection's values behind.
    close();
    m_error = {};
    m_kind.clear();
    m_demoMode = false;
    DbError error;
    std::unique_ptr<DbBackend> backend = makeBackend(m_connectionString, error);
    // A null back end and a failed prepare share one exit; makeBackend has set the error in the
    // first case.
    if (!backend || !backend->prepare(error))
        return fail(error);
    QSqlDatabase db;
    if (!backend->open(m_name, db, error)) {
        // The local handle is dropped before removeDatabase so no copy of the connection is still
        // in use when its name is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return fail(error);
    }
    if (!backend->connected(db, error)) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return fail(error);
    }
    // The back end is kept only after both open and connected succeed; since isOpen() requires it,
    // any earlier failure leaves the object closed.
    m_backend = std::move(backend);
    // Runs after connected(), because the back end may only learn the DBMS name there, and
    // detection uses it.
    DbKindInput in;
    in.provider = provider();
    in.connectionString = m_connectionString;
    in.dataSource = property(QStringLiteral("Data Source"));
    in.dbmsName = m_backend->dbmsName();
    m_kind = DetectDbKind(in);
    m_demoMode = IsDemoConnectionString(m_connectionString);
    return true;
}

void DbConnection::close()
{
    // The contains check avoids asking Qt for an unknown name; passing false to database() fetches
    // the handle without opening it.
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // With no back end, flavor, dialect, secret and database all fall back to their closed values.
    m_backend.reset();
}

bool DbConnection::isOpen() const
{
    // All three must hold: a back end, the registered name and an open Qt connection.
    return m_backend && QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

SqlFlavor DbConnection::flavor() const
{
    return m_backend ? m_backend->flavor() : SqlFlavor::Generic;
}

SqlDialect DbConnection::dialect() const
{
    // Without a back end the dialect follows the kind alone, which open() clears, so after a
    // failed open it is the dialect for an empty kind.
    return m_backend ? m_backend->dialect(m_kind) : SqlDialect::forKind(m_kind);
}

QSqlDatabase DbConnection::database() const
{
    return m_backend ? QSqlDatabase::database(m_name, false) : QSqlDatabase();
}

QString DbConnection::secret() const
{
    return m_backend ? m_backend->secret() : QString();
}

QString DbConnection::quoteName(const QString &name) const
{
    return dialect().quoteName(name);
}

// Rows are cleared first, so a failed statement gives an empty list; a failure while fetching
// leaves the rows read so far.
bool DbConnection::runList(const QString &sql, const QVariantList &binds, QList<QVariantList> &rows)
{
    rows.clear();
    if (!isOpen())
        return fail(DbError::noConnection());
    QSqlQuery q(database());
    // Forward only, so the driver need not keep rows for scrolling back.
    q.setForwardOnly(true);
    bool ok = false;
    // Without binds the text runs directly; with binds it is prepared and the values fill the "?"
    // placeholders in list order.
    if (binds.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        // A failed prepare skips exec, and its error is reported from lastError below.
        ok = ok && q.exec();
    }
    if (!ok)
        return fail(toDbError(q.lastError(), secret()));
    // The field count is read once, so every row gets exactly n values.
    const int n = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        rows << row;
    }
    // next() returns false both at the end and on a fetch error, so lastError tells the two apart.
    if (q.lastError().isValid())
        return fail(toDbError(q.lastError(), secret()));
    return true;
}

bool DbConnection::listCatalogs(QStringList &catalogs)
{
    catalogs.clear();
    if (!isOpen())
        return fail(DbError::noConnection());
    QString sql;
    // Each server lists its databases, Oracle its users; SQLite and Generic report a single "main"
    // without any query.
    switch (flavor()) {
    case SqlFlavor::Postgres:
        sql = QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate ORDER BY datname");
        break;
    case SqlFlavor::MySql:
        sql = QStringLiteral("SELECT schema_name FROM information_schema.schemata ORDER BY schema_name");
        break;
    case SqlFlavor::SqlServer:
        sql = QStringLiteral("SELECT name FROM sys.databases ORDER BY name");
        break;
    case SqlFlavor::Oracle:
        sql = QStringLiteral("SELECT username FROM all_users ORDER BY username");
        break;
    default:
        catalogs << QStringLiteral("main");
        return true;
    }
    QList<QVariantList> rows;
    if (!runList(sql, {}, rows))
        return false;
    for (const auto &r : rows)
        catalogs << r.value(0).toString();
    return true;
}

bool DbConnection::listTables(QList<DbTableInfo> &tables)
{
    tables.clear();
    if (!isOpen())
        return fail(DbError::noConnection());
    QString sql;
    switch (flavor()) {
    case SqlFlavor::Sqlite:
        // A workbook's sheets keep the order the workbook has them in, which
        // is the order they were loaded in.
        sql = QStringLiteral("SELECT name, CASE WHEN name LIKE 'sqlite\\_%' ESCAPE '\\' THEN 'SYSTEM TABLE' "
                             "ELSE upper(type) END FROM sqlite_master WHERE type IN ('table','view') "
                             "ORDER BY type, ") +
              (kind().contains(QLatin1String("EXCEL")) ? QStringLiteral("rowid") : QStringLiteral("name"));
        break;
    case SqlFlavor::Postgres:
        // current_schemas(false) limits the list to the search path's schemas, excluding implicit
        // ones.
        sql = QStringLiteral(
            "SELECT table_name, table_type FROM information_schema.tables "
            "WHERE table_schema = ANY (current_schemas(false)) ORDER BY table_type, table_name");
        break;
    case SqlFlavor::MySql:
        sql = QStringLiteral("SELECT table_name, table_type FROM information_schema.tables "
                             "WHERE table_schema = DATABASE() ORDER BY table_type, table_name");
        break;
    case SqlFlavor::SqlServer:
        sql = QStringLiteral("SELECT TABLE_NAME, TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES "
                             "ORDER BY TABLE_TYPE, TABLE_NAME");
        break;
    case SqlFlavor::Oracle:
        // Fixed type strings and ORDER BY 2, 1 put tables before views, each by name.
        sql = QStringLiteral("SELECT table_name, 'TABLE' FROM user_tables "
                             "UNION ALL SELECT view_name, 'VIEW' FROM user_views ORDER BY 2, 1");
        break;
    case SqlFlavor::Generic: {
        // Without catalog SQL the driver's own lists are used: tables, then views, then system
        // tables, each sorted by name ignoring case. The error is checked once after all three.
        const QSqlDatabase db = database();
        const std::pair<QSql::TableType, const char *> kinds[] = {
            {QSql::Tables, "TABLE"}, {QSql::Views, "VIEW"}, {QSql::SystemTables, "SYSTEM TABLE"}};
        for (const auto &[k, name] : kinds) {
            QStringList names = db.tables(k);
            names.sort(Qt::CaseInsensitive);
            for (const QString &n : names)
                tables << DbTableInfo{n, QString::fromLatin1(name)};
        }
        if (db.lastError().isValid())
            return fail(toDbError(db.lastError(), secret()));
        return true;
    }
    }
    QList<QVariantList> rows;
    if (!runList(sql, {}, rows))
        return false;
    for (const auto &r : rows)
        tables << DbTableInfo{r.value(0).toString(), tableType(r.value(1).toString())};
    return true;
}

bool DbConnection::listColumns(const QString &table, QList<DbField> &columns)
{
    columns.clear();
    if (!isOpen())
        return fail(DbError::noConnection());
    QList<QVariantList> rows;
    // Rows hold name, type name, character length, numeric precision and, for Oracle only, scale.
    // The size comes from the type's default unless the type is Numeric or its default is 0, 255
    // or 2147483647; then it is read from length, then precision, then the digits in the type
    // name. E.g. a Numeric column with null length and precision 12 gets 12; with both null, a
    // type name "decimal(12,2)" still gives 12.
    const auto fromRows = [&](bool integerScaleRule) {
        for (const auto &r : rows) {
            DbField f;
            f.name = r.value(0).toString();
            const QString typeName = r.value(1).toString();
            f.type = typeNumberFromTypeName(typeName);
            // With integerScaleRule, a Numeric column of scale 0 becomes Integer when a precision
            // is given (precision 10, scale 0 gives Integer) and stays Numeric when the precision
            // is null.
            if (integerScaleRule && f.type == DbType::Numeric && !r.value(4).isNull() &&
                r.value(4).toInt() == 0)
                f.type = r.value(3).isNull() ? DbType::Numeric : DbType::Integer;
            const int fixed = defaultDefinedSize(f.type);
            const bool sized = f.type == DbType::Numeric || fixed == 0 || fixed == 255 || fixed == 2147483647;
            int size = !sized ? fixed : r.value(2).isNull() ? 0 : r.value(2).toInt();
            if (size <= 0 && !r.value(3).isNull())
                size = r.value(3).toInt();
            if (size <= 0)
                size = sizeFromTypeName(typeName);
            f.definedSize = size > 0 ? size : defaultDefinedSize(f.type);
            columns << f;
        }
    };
    switch (flavor()) {
    case SqlFlavor::Sqlite: {
        if (!runList(QStringLiteral("PRAGMA table_info(") + quoteName(table) + QLatin1Char(')'), {}, rows))
            return false;
        if (rows.isEmpty())
            return fail(DbError::failed(QStringLiteral("テーブルが見つかりません: %1").arg(table)));
        for (const auto &r : rows) {
            DbField f;
            f.name = r.value(1).toString();
            const QString decl = r.value(2).toString();
            f.type = typeNumberFromTypeName(decl);
            if (decl.trimmed().isEmpty()) {
                // Computed columns of views declare no type: the stored
                // values tell.
                QList<QVariantList> sample;
                // Takes the storage class of the first non-null value; a failed probe or a column
                // with only NULLs falls through to VarWChar.
                const QString probe = QStringLiteral("SELECT typeof(%1) FROM %2 WHERE %1 IS NOT NULL LIMIT 1")
                                          .arg(quoteName(f.name), quoteName(table));
                const QString kind = runList(probe, {}, sample) && !sample.isEmpty()
                                         ? sample.first().value(0).toString()
                                         : QString();
                f.type = kind == QLatin1String("integer") ? DbType::Integer
                         : kind == QLatin1String("real")  ? DbType::Double
                         : kind == QLatin1String("blob")  ? DbType::LongVarBinary
                                                          : DbType::VarWChar;
                // A failed probe has set m_error through runList; clearing it keeps that from
                // showing as the listing's error, since the listing still succeeds.
                m_error = {};
            }
            const int size = sizeFromTypeName(decl);
            f.definedSize = size > 0 ? size : defaultDefinedSize(f.type);
            columns << f;
        }
        return true;
    }
    case SqlFlavor::Postgres:
        if (!runList(QStringLiteral("SELECT column_name, data_type, character_maximum_length, "
                                    "CASE WHEN data_type = 'numeric' THEN numeric_precision END "
                                    "FROM information_schema.columns "
                                    "WHERE table_schema = ANY (current_schemas(false)) AND table_name = ? "
                                    "ORDER BY ordinal_position"),
                     {table}, rows))
            return false;
        fromRows(false);
        break;
    case SqlFlavor::MySql:
        if (!runList(QStringLiteral("SELECT column_name, column_type, character_maximum_length, "
                                    "CASE WHEN data_type = 'decimal' THEN numeric_precision END "
                                    "FROM information_schema.columns "
                                    "WHERE table_schema = DATABASE() AND table_name = ? "
                                    "ORDER BY ordinal_position"),
                     {table}, rows))
            return false;
        fromRows(false);
        break;
    case SqlFlavor::SqlServer:
        if (!runList(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, "
                                    "NUMERIC_PRECISION FROM INFORMATION_SCHEMA.COLUMNS "
                                    "WHERE TABLE_NAME = ? ORDER BY ORDINAL_POSITION"),
                     {table}, rows))
            return false;
        fromRows(false);
        break;
    case SqlFlavor::Oracle:
        if (!runList(QStringLiteral("SELECT column_name, data_type, char_length, data_precision, data_scale "
                                    "FROM all_tab_columns WHERE table_name = ? ORDER BY owner, column_id"),
                     {table}, rows))
            return false;
        fromRows(true);
        break;
    case SqlFlavor::Generic: {
        // The driver's record gives the fields; an ODBC type that maps to Variant falls back to
        // the Qt meta type, and a length of zero or less uses the type's default size.
        const QSqlRecord record = database().record(table);
        if (record.isEmpty())
            return fail(DbError::failed(QStringLiteral("テーブルが見つかりません: %1").arg(table)));
        for (int i = 0; i < record.count(); ++i) {
            const QSqlField field = record.field(i);
            DbField f;
            f.name = field.name();
            f.type = typeNumberFromOdbcType(field.typeID());
            if (f.type == DbType::Variant)
                f.type = typeNumberFromMetaType(field.metaType());
            f.definedSize = field.length() > 0 ? int(field.length()) : defaultDefinedSize(f.type);
            columns << f;
        }
        return true;
    }
    }
    // The catalog queries return no rows for an unknown table, so an empty list is reported as a
    // failure.
    if (columns.isEmpty())
        return fail(DbError::failed(QStringLiteral("テーブルが見つかりません: %1").arg(table)));
    return true;
}

// Returns the open stream owned by the caller, or null with m_error set from the connection check
// or from the stream's own open.
std::unique_ptr<DbRecordStream> DbConnection::openStream(const QString &sql)
{
    auto stream = std::make_unique<DbRecordStream>(database(), dialect(), secret());
    if (!isOpen()) {
        m_error = DbError::noConnection();
        return nullptr;
    }
    if (!stream->open(sql)) {
        m_error = stream->error();
        return nullptr;
    }
    return stream;
}

// The same contract as openStream for paged sets; pageSize goes straight to the set's open.
std::unique_ptr<DbPagedRecordSet> DbConnection::openPaged(const QString &sql, int pageSize)
{
    if (!isOpen()) {
        m_error = DbError::noConnection();
        return nullptr;
    }
    auto set = std::make_unique<DbPagedRecordSet>(database(), dialect(), secret());
    if (!set->open(sql, pageSize)) {
        m_error = set->error();
        return nullptr;
    }
    return set;
}

bool OpenConnection(DbConnection &connection)
{
    return connection.open();
}

} // namespace orvalis
