#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace orvalis
{

// A connection string taken apart into its "Key=Value" pieces. Keys are
// compared without regard to case; values keep their text. A value may be
// quoted with double quotes ("...""...") or braces ({...}) so that it can
// hold ";" (Extended Properties, ODBC driver names).
class ConnectionString
{
public:
    ConnectionString() = default;
    explicit ConnectionString(const QString &text);

    static ConnectionString parse(const QString &text) { return ConnectionString(text); }

    bool contains(const QString &key) const;
    // The value of the first piece with this key; empty when missing.
    QString value(const QString &key) const;
    // Replaces the value of the first piece with this key, or appends one.
    void setValue(const QString &key, const QString &value);
    void remove(const QString &key);

    const QList<QPair<QString, QString>> &pieces() const { return m_pieces; }
    // The pieces joined again; values that need it are quoted.
    QString toString() const;

    // The value of one "KEY=..." piece of a ";"-separated property text such
    // as Extended Properties ("Excel 8.0;HDR=No" -> piece "HDR" is "No").
    static QString subValue(const QString &properties, const QString &key);

private:
    QList<QPair<QString, QString>> m_pieces;
};

// A named property of an unopened connection with this string: "Data Source",
// "Initial Catalog", "User ID", "Password" as written; "Extended Properties"
// as written or, for an ODBC string, its own pieces (Driver=, Server=, ...).
QString connectionProperty(const ConnectionString &cs, const QString &name);

// The connection text with every password value replaced by "****", for any
// place where a connection string could be shown or logged.
QString maskPasswords(const QString &connectionString);

// The fields of the connection wizard for one connection kind.
struct ConnectionFields {
    QString server; // host, host:port, host,port, a socket folder or an Oracle service
    QString user;
    QString password;
    QString database;
    QString file;   // database file or workbook
    QString folder; // folder of CSV files
    QString driver; // ODBC driver name (MYSQL)
    QString port;   // optional port (MYSQL)
    bool header = true;
    QString other; // the whole string for "OTHERS"
};

// Connection kinds of the wizard and of saved connections.
namespace ConnectionKind
{
inline const QString SqlServer = QStringLiteral("SQLSERVER");
inline const QString Access = QStringLiteral("ACCESS");
inline const QString Oracle = QStringLiteral("ORACLE");
inline const QString MySql = QStringLiteral("MYSQL");
inline const QString Excel = QStringLiteral("EXCEL");
inline const QString Csv = QStringLiteral("CSV");
inline const QString Others = QStringLiteral("OTHERS");
inline const QString Sqlite = QStringLiteral("SQLITE");
inline const QString Postgres = QStringLiteral("POSTGRES");
} // namespace ConnectionKind

// The connection string of a connection kind built from the wizard's fields.
// Unknown kinds give an empty string.
QString BuildConnectionString(const QString &connectionKind, const ConnectionFields &fields);

// A stored connection string read back into the wizard's fields of a kind;
// parts that are missing stay empty.
ConnectionFields ReadConnectionFields(const QString &connectionKind, const QString &connectionString);

} // namespace orvalis
