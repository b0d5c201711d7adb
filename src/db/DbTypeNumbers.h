#pragma once

#include <QMetaType>
#include <QString>

namespace orvalis
{

// OLE DB type indicators, the type numbers that column lists and record
// set fields report whatever the back end.
namespace DbType
{
enum : int {
    SmallInt = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    Boolean = 11,
    Variant = 12,
    TinyInt = 16,
    UnsignedTinyInt = 17,
    BigInt = 20,
    Guid = 72,
    Binary = 128,
    Char = 129,
    WChar = 130,
    Numeric = 131,
    DbDate = 133,
    DbTime = 134,
    DbTimeStamp = 135,
    VarChar = 200,
    LongVarChar = 201,
    VarWChar = 202,
    LongVarWChar = 203,
    VarBinary = 204,
    LongVarBinary = 205,
};
}

// From a declared SQL type name ("INTEGER", "varchar(20)", "timestamp with
// time zone", "DECIMAL(12,2)", "money", ...): the way SQLite, PostgreSQL and
// MySQL catalogs describe columns. Unknown names give a long wide text for
// SQLite's text affinity and Variant otherwise.
int typeNumberFromTypeName(const QString &typeName);

// From an ODBC SQL data type (SQL_INTEGER, SQL_WVARCHAR, ...).
int typeNumberFromOdbcType(int sqlType);

// From a PostgreSQL type OID.
int typeNumberFromPostgresOid(int oid);

// From a MySQL/MariaDB field type (enum_field_types); binary tells BLOB
// columns from TEXT columns.
int typeNumberFromMySqlType(int mysqlType, bool binary, int length);

// From the value type alone, when nothing better is known.
int typeNumberFromMetaType(QMetaType type);

} // namespace orvalis
