/*
 * Turns the ways back ends describe a column type into one DbType number from the header, so
 * callers see one numbering whatever the source. The sources are a declared type name, an ODBC
 * type code, a PostgreSQL OID, a MySQL field type, or only the Qt value type. Each function is a
 * stateless lookup, and each falls back to DbType::Variant for input it does not recognise.
 * typeNumberFromTypeName tests prefixes and substrings in a fixed order, so that order decides the
 * overlapping cases; the others are plain switches.
 */
#include "DbTypeNumbers.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace orvalis
{

int typeNumberFromTypeName(const QString &typeName)
{
    // Trimming and upper-casing make every test case-blind: " varchar(20) " becomes "VARCHAR(20)".
    // has matches anywhere in the name, starts only at its beginning.
    const QString t = typeName.trimmed().toUpper();
    const auto has = [&](const char *word) { return t.contains(QLatin1String(word)); };
    const auto starts = [&](const char *word) { return t.startsWith(QLatin1String(word)); };
    if (t.isEmpty())
        return DbType::Variant;
    // Tested first so that "TIMESTAMP WITH TIME ZONE", "DATETIME" and "DATETIME2" are not taken by
    // the TIME and DATE prefixes further down.
    if (has("DATETIME") || starts("TIMESTAMP"))
        return DbType::DbTimeStamp;
    // Comes before the TINYINT test because "TINYINT(1)" would otherwise give TinyInt;
    // "TINYINT(4)" falls through to the next test.
    if (starts("TINYINT(1)") || starts("BOOL") || starts("BIT") || t == QLatin1String("YESNO"))
        return DbType::Boolean;
    if (starts("TINYINT"))
        return DbType::TinyInt;
    if (starts("SMALLINT") || starts("INT2") || starts("YEAR"))
        return DbType::SmallInt;
    if (starts("BIGINT") || starts("INT8") || starts("BIGSERIAL"))
        return DbType::BigInt;
    // Catches the remaining integer spellings by substring, e.g. "INTEGER", "MEDIUMINT" or
    // "UNSIGNED INT". INTERVAL and POINT are excluded because they contain the letters INT;
    // "BIGINT" and the other sized forms were already taken above.
    if (has("INT") && !has("INTERVAL") && !has("POINT"))
        return DbType::Integer;
    if (starts("SERIAL") || starts("SMALLSERIAL"))
        return DbType::Integer;
    if (has("MONEY") || has("CURRENCY"))
        return DbType::Currency;
    // A bare "REAL" gives Double, while a decorated form such as "REAL(7)" gives Single.
    if (starts("REAL") && !has("DOUBLE"))
        return t == QLatin1String("REAL") ? DbType::Double : DbType::Single;
    if (starts("FLOAT4"))
        return DbType::Single;
    if (starts("FLOAT") || starts("DOUBLE"))
        return DbType::Double;
    if (starts("NUMERIC") || starts("DECIMAL") || starts("NUMBER") || starts("DEC"))
        return DbType::Numeric;
    if (starts("TIMESTAMP") || starts("DATETIME"))
        return DbType::DbTimeStamp;
    // Reached only by names without TIMESTAMP or DATETIME, so "DATE" gives DbDate and "TIME WITH
    // TIME ZONE" gives DbTime.
    if (starts("DATE"))
        return DbType::DbDate;
    if (starts("TIME"))
        return DbType::DbTime;
    // A name containing VAR gives VarBinary ("VARBINARY(16)"), one starting with BINARY gives
    // Binary ("BINARY(16)"), and BLOB, BYTEA, IMAGE or RAW names give LongVarBinary, e.g.
    // "MEDIUMBLOB".
    if (has("BLOB") || starts("BYTEA") || starts("BINARY") || starts("VARBINARY") || starts("IMAGE") ||
        starts("RAW"))
        return has("VAR") ? DbType::VarBinary : (starts("BINARY") ? DbType::Binary : DbType::LongVarBinary);
    if (starts("UUID") || starts("UNIQUEIDENTIFIER"))
        return DbType::Guid;
    // Fixed-width character types only; the exact and parenthesised forms are listed so that
    // "CHARACTER VARYING(20)" and "CHARACTER LARGE OBJECT" pass this test and reach the VARYING
    // and CHAR tests below.
    if (starts("NCHAR") || starts("CHARACTER(") || t == QLatin1String("CHARACTER") || starts("CHAR(") ||
        t == QLatin1String("CHAR") || starts("BPCHAR"))
        return DbType::WChar;
    if (has("VARCHAR") || has("VARYING") || has("VARCHAR2"))
        return DbType::VarWChar;
    // The leftovers that name text: has("CHAR") catches names such as "CHARACTER LARGE OBJECT",
    // and JSON, XML, ENUM and SET names are read as long text.
    if (has("TEXT") || has("CLOB") || has("MEMO") || has("CHAR") || starts("JSON") || starts("XML") ||
        starts("STRING") || starts("ENUM") || starts("SET"))
        return DbType::LongVarWChar;
    return DbType::Variant;
}

int typeNumberFromOdbcType(int sqlType)
{
    // The commented codes name their ODBC constant, and unlisted codes give Variant. Pairs such as
    // 9 and 91 map to one number, so a driver reporting either date code gives the same result.
    switch (sqlType) {
    case 1: // SQL_CHAR
        return DbType::Char;
    case 12: // SQL_VARCHAR
        return DbType::VarChar;
    case -1: // SQL_LONGVARCHAR
        return DbType::LongVarChar;
    case -8: // SQL_WCHAR
        return DbType::WChar;
    case -9: // SQL_WVARCHAR
        return DbType::VarWChar;
    case -10: // SQL_WLONGVARCHAR
        return DbType::LongVarWChar;
    case 2: // SQL_NUMERIC
    case 3: // SQL_DECIMAL
        return DbType::Numeric;
    case 4:
        return DbType::Integer;
    case 5:
        return DbType::SmallInt;
    case 7: // SQL_REAL
        return DbType::Single;
    case 6: // SQL_FLOAT
    case 8: // SQL_DOUBLE
        return DbType::Double;
    case -7: // SQL_BIT
        return DbType::Boolean;
    case -6:
        return DbType::TinyInt;
    case -5:
        return DbType::BigInt;
    case -2:
        return DbType::Binary;
    case -3:
        return DbType::VarBinary;
    case -4:
        return DbType::LongVarBinary;
    case 9:  // SQL_DATE
    case 91: // SQL_TYPE_DATE
        return DbType::DbDate;
    case 10: // SQL_TIME
    case 92:
        return DbType::DbTime;
    case 11: // SQL_TIMESTAMP
    case 93:
        return DbType::DbTimeStamp;
    case -11:
        return DbType::Guid;
    default:
        return DbType::Variant;
    }
}

int typeNumberFromPostgresOid(int oid)
{
    // Each listed OID maps to one type number, and two OIDs may share one, as 19 and 1043 both
    // give VarWChar. Any other OID gives Variant.
    switch (oid) {
    case 16:
        return DbType::Boolean;
    case 17:
        return DbType::LongVarBinary;
    case 18: // "char"
    case 1042:
        return DbType::WChar;
    case 19: // name
    case 1043:
        return DbType::VarWChar;
    case 20:
        return DbType::BigInt;
    case 21:
        return DbType::SmallInt;
    case 23:
    case 26: // oid
        return DbType::Integer;
    case 25:
        return DbType::LongVarWChar;
    case 700:
        return DbType::Single;
    case 701:
        return DbType::Double;
    case 790:
        return DbType::Currency;
    case 1082:
        return DbType::DbDate;
    case 1083:
    case 1266:
        return DbType::DbTime;
    case 1114:
    case 1184:
        return DbType::DbTimeStamp;
    case 1700:
        return DbType::Numeric;
    case 2950:
        return DbType::Guid;
    default:
        return DbType::Variant;
    }
}

int typeNumberFromMySqlType(int mysqlType, bool binary, int length)
{
    // length matters only for case 1, where a length of 1 marks a boolean. binary matters only in
    // the string and blob cases: case 252, for example, gives LongVarBinary when binary is set and
    // LongVarWChar otherwise.
    switch (mysqlType) {
    case 0:   // DECIMAL
    case 246: // NEWDECIMAL
        return DbType::Numeric;
    case 1: // TINY
        return length == 1 ? DbType::Boolean : DbType::TinyInt;
    case 2:  // SHORT
    case 13: // YEAR
        return DbType::SmallInt;
    case 3: // LONG
    case 9: // INT24
        return DbType::Integer;
    case 4:
        return DbType::Single;
    case 5:
        return DbType::Double;
    case 7:  // TIMESTAMP
    case 12: // DATETIME
        return DbType::DbTimeStamp;
    case 8:
        return DbType::BigInt;
    case 10:
        return DbType::DbDate;
    case 11:
        return DbType::DbTime;
    case 16: // BIT
        return DbType::Boolean;
    case 15:  // VARCHAR
    case 253: // VAR_STRING
        return binary ? DbType::VarBinary : DbType::VarWChar;
    case 254: // STRING
        return binary ? DbType::Binary : DbType::WChar;
    case 249:
    case 250:
    case 251:
    case 252: // BLOB and TEXT
        return binary ? DbType::LongVarBinary : DbType::LongVarWChar;
    default:
        return DbType::Variant;
    }
}

int typeNumberFromMetaType(QMetaType type)
{
    // Signed and unsigned types of one width share a number, e.g. UInt gives Integer like Int.
    switch (type.id()) {
    case QMetaType::Bool:
        return DbType::Boolean;
    case QMetaType::Short:
    case QMetaType::UShort:
        return DbType::SmallInt;
    case QMetaType::Int:
    case QMetaType::UInt:
        return DbType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return DbType::BigInt;
    case QMetaType::Float:
        return DbType::Single;
    case QMetaType::Double:
        return DbType::Double;
    case QMetaType::QDate:
        return DbType::DbDate;
    case QMetaType::QTime:
        return DbType::DbTime;
    case QMetaType::QDateTime:
        return DbType::DbTimeStamp;
    case QMetaType::QByteArray:
        return DbType::LongVarBinary;
    case QMetaType::QString:
        return DbType::VarWChar;
    default:
        return DbType::Variant;
    }
}

} // namespace orvalis
