#pragma once

#include <QString>

namespace orvalis
{

// Error numbers that callers act on.
namespace DbErrorNumber
{
enum : int {
    None = 0,
    NotSupported = 3251, // the operation is not supported by this back end
    NoOpenConnection = 3709,
    Cancelled = 3712,     // the operation was cancelled by the user
    Failed = -2147467259, // any other failure; the description tells more
};
}

// An error of a database operation: a number and the database's own
// description. Descriptions never carry the connection's password.
struct DbError {
    int number = DbErrorNumber::None;
    QString description;
    QString sqlState; // native code when the database gave one

    bool isError() const { return number != DbErrorNumber::None; }
    bool isCancelled() const { return number == DbErrorNumber::Cancelled; }
    static DbError noConnection()
    {
        return {DbErrorNumber::NoOpenConnection, QStringLiteral("接続が閉じているか、無効な接続です。"), {}};
    }
    static DbError cancelled()
    {
        return {DbErrorNumber::Cancelled, QStringLiteral("操作は取り消されました。"), {}};
    }
    static DbError failed(const QString &text) { return {DbErrorNumber::Failed, text, {}}; }
};

} // namespace orvalis
