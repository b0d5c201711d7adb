#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace orvalis
{

// One "Key=Value" piece as it stands in a connection string: the key, the
// value as read (quotes undone), and where the value's text starts and ends
// (quotes or braces included). valueStart == valueEnd for an empty value;
// hasEquals is false for a piece without "=".
struct ConnectionPieceSpan {
    QString key;
    QString value;
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
    bool hasEquals = true;
};

// The one reader of connection strings: every piece in order. The parser
// below, password masking and the keyring redaction all read through it,
// so they cannot disagree on where a value starts or ends.
QList<ConnectionPieceSpan> scanConnectionString(const QString &text);

// True for the keys whose values are passwords ("Password", "Pwd").
bool isPasswordKey(const QString &key);

// Where the password values of a connection string stand: the values of
// "Password" and "Pwd" pieces, also inside an "Extended Properties" value
// (an ODBC string nested in an OLE DB one). A nested value that cannot be
// mapped back to the text (escaped quotes) counts whole. Empty values are
// left out. In text order.
QList<ConnectionPieceSpan> passwordSpans(const QString &text);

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

// A driver's or server's message with passwords masked as whole values
// only: the values of "Password"/"Pwd" pieces of a connection text it
// repeats, and `password` where it stands as a whole value ("=" before it,
// a ";", a blank, a quote or the end after it). Never a part of a word: with
// the password "x", "syntax error" stays as it is.
QString maskPasswordsInMessage(const QString &text, const QString &password);

// An edited copy of a masked string with its passwords back: each password
// value that still reads "****" takes the value at the same place (the
// n-th password) of the original; passwords the user typed stay.
QString restoreMaskedPasswords(const QString &edited, const QString &original);

// The fields of the connection wizard for one connection kind.
// Every field has a default, so that callers name only the ones they set
// (designated initializers without a missing-initializer warning).
struct ConnectionFields {
    QString server{}; // host, host:port, host,port, a socket folder or an Oracle service
    QString user{};
    QString password{};
    QString database{};
    QString file{};   // database file or workbook
    QString folder{}; // folder of CSV files
    QString driver{}; // ODBC driver name (MYSQL)
    QString port{};   // optional port (MYSQL)
    bool header = true;
    QString other{}; // the whole string for "OTHERS"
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

// A typed field without the blanks after it, as the wizard reads its boxes
// and the builder below takes the fields.
QString trimRight(const QString &text);

// The connection string of a connection kind built from the wizard's fields.
// Unknown kinds give an empty string.
QString BuildConnectionString(const QString &connectionKind, const ConnectionFields &fields);

// A stored connection string read back into the wizard's fields of a kind;
// parts that are missing stay empty.
ConnectionFields ReadConnectionFields(const QString &connectionKind, const QString &connectionString);

} // namespace orvalis
