/*
 * Holds the program's single DbConnection with its connected, kind and demo flags, and reports
 * connecting through an optional DbStatusView. DBLogIn opens the current connection in place,
 * while logInWith opens a candidate first and swaps it in only once it has opened, so the
 * interactive path leaves the old connection intact on cancel or failure. DBLogOff closes the
 * connection and, when leaving the demo database, restores the default connection string. Each
 * call on the view first checks m_view, so the session also works with no view.
 */
#include "DbSession.h"

#include "definition/DefFolder.h"

#include "ConnectionString.h"
#include "DbKind.h"
#include "DemoDatabase.h"

namespace orvalis
{

namespace
{
const QString kConnecting = QStringLiteral("データベース接続中...");
const QString kConnectFailed = QStringLiteral("データベースの接続に失敗しました。");
const QString kNotConnected = QStringLiteral("接続なし");

// The last path component; the whole text when it has no separator after
// its first character.
QString lastComponent(const QString &path)
{
    // For example "C:\data\sales.db" gives "sales.db"; a separator only at index 0, as in "/x",
    // returns the whole text because at must exceed 0.
    const qsizetype at = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return at > 0 ? path.mid(at + 1) : path;
}
} // namespace

DbSession::DbSession(DbStatusView *view) : m_view(view), m_connection(std::make_unique<DbConnection>())
{
}

void DbSession::message(const QString &text)
{
    if (m_view)
        m_view->setMessage(text);
}

void DbSession::replaceConnection(const QString &connectionString)
{
    // Disconnecting first closes the old object and shows the disconnected state before that
    // object is destroyed.
    if (m_connected)
        DBLogOff();
    m_connection = std::make_unique<DbConnection>(connectionString);
}

std::pair<QString, QString> DbSession::dbInfoTexts(const DbConnection &c)
{
    const QString provider = c.provider().toUpper();
    const QString source = c.property(QStringLiteral("Data Source"));
    // An ODBC data source name says little; the database it leads to is
    // asked from the open connection.
    const ConnectionString cs(c.connectionString());
    // The DSN key of the string wins; otherwise the Data Source counts as a DSN only for the
    // MSDASQL provider without a Driver key.
    const QString dsn =
        cs.contains(QStringLiteral("DSN")) ? cs.value(QStringLiteral("DSN"))
        : provider.contains(QLatin1String("MSDASQL")) && !cs.contains(QStringLiteral("Driver")) ? source
                                                                                                : QString();
    if (!dsn.isEmpty() && (provider.isEmpty() || provider.contains(QLatin1String("MSDASQL")))) {
        const QString db = c.defaultDatabase();
        // The database the open connection reports, or the DSN name when it reports none; the tool
        // tip is the DSN.
        return {db.isEmpty() ? dsn : db, dsn};
    }
    if (provider.contains(QLatin1String("SQLOLE")) || provider.contains(QLatin1String("POSTGRESQL")))
        return {c.property(QStringLiteral("Initial Catalog")) + QLatin1Char('/') + source, {}};
    // File-like sources show the last path component with the full path as tool tip; a workbook
    // kind falls through to the default database.
    if (c.kind() != DbKindCode::Excel && !source.isEmpty())
        return {lastComponent(source), source};
    const QString db = c.defaultDatabase();
    return {lastComponent(db), db};
}

bool DbSession::DBLogIn(bool showDialog)
{
    message(kConnecting);
    if (m_view)
        m_view->clearDbInfoToolTip();
    if (showDialog) {
        // The dialog path returns false even when it connects; DbConnected() tells the outcome.
        InteractiveConnection(true);
        return false;
    }
    m_connected = openShown(*m_connection);
    // Kind and demo mode are taken even when opening failed.
    m_kind = m_connection->kind();
    m_demoMode = m_connection->demoMode();
    // Demo definitions live in the demo folder, not the definitions folder.
    setDefinitionDemoMode(m_demoMode);
    if (m_connected)
        showConnected();
    return m_connected;
}

bool DbSession::openShown(DbConnection &connection)
{
    if (OpenConnection(connection))
        return true;
    // The connecting message is cleared before the error box appears.
    message({});
    if (m_view) {
        // The description never holds the password; the connection string
        // itself is not shown.
        const QString detail = connection.lastError().description;
        m_view->showConnectError(detail.isEmpty() ? kConnectFailed
                                                  : kConnectFailed + QLatin1Char('\n') + detail);
    }
    return false;
}

void DbSession::showConnected()
{
    const auto [text, tip] = dbInfoTexts(*m_connection);
    if (m_view)
        m_view->setDbInfo(text, QStringLiteral("DISCNET"), tip);
    message({});
}

bool DbSession::logInWith(std::unique_ptr<DbConnection> candidate)
{
    message(kConnecting);
    if (!m_connected) {
        // Nothing to keep open: the candidate replaces the connection at once, and stays as the
        // connection even if opening it fails.
        m_connection = std::move(candidate);
        return DBLogIn(false);
    }
    if (!openShown(*candidate))
        return false;
    // The new connection is open: only now does the old one go.
    DBLogOff();
    m_connection = std::move(candidate);
    // State is set here rather than through DBLogIn, so the already open candidate is not opened a
    // second time.
    m_connected = true;
    m_kind = m_connection->kind();
    m_demoMode = m_connection->demoMode();
    setDefinitionDemoMode(m_demoMode);
    showConnected();
    return true;
}

bool DbSession::DBLogOff()
{
    if (m_view)
        m_view->setBusy(true);
    if (m_connected) {
        m_connection->close();
        m_connected = false;
    }
    if (m_view)
        m_view->setDbInfo(kNotConnected, QStringLiteral("DISCDSC"), {});
    if (m_demoMode) {
        // The next DBLogIn then opens the default database, not the demo one.
        m_connection->setConnectionString(m_defaultString);
        m_demoMode = false;
        setDefinitionDemoMode(false);
    }
    if (m_view)
        m_view->setBusy(false);
    // Always false, so callers can return its result directly.
    return false;
}

bool DbSession::ShowDatLnkWindow(bool skip)
{
    return ShowDatLnkWindow(*m_connection, skip);
}

bool DbSession::ShowDatLnkWindow(DbConnection &connection, bool skip)
{
    if (skip)
        return true;
    // With no editor hook set, a free string can never be confirmed.
    return m_dataLink ? m_dataLink(connection) : false;
}

void DbSession::InteractiveConnection(bool startedByLogIn)
{
    if (!changePermitted())
        return;
    bool connected = false;
    std::optional<QString> chosen;
    if (m_wizard)
        chosen = m_wizard();
    else
        chosen = QString(); // no wizard: straight to the free string
    // An empty optional means the wizard was cancelled; the current connection is untouched.
    if (chosen) {
        // A free string starts empty: the current one may hold a password.
        auto candidate = std::make_unique<DbConnection>(*chosen);
        // The editor is skipped for a chosen string and shown only for a free, empty one.
        if (ShowDatLnkWindow(*candidate, !chosen->isEmpty()))
            connected = logInWith(std::move(candidate));
    }
    if (!connected && startedByLogIn)
        message({});
}

void DbSession::SetDemoConnection()
{
    m_connection = std::make_unique<DbConnection>(DemoConnectionString());
}

bool DbSession::DemoConnection()
{
    if (m_connected)
        DBLogOff();
    QString error;
    // Already disconnected at this point, so a failure leaves the session with no connection.
    if (!ensureDemoDatabase(&error)) {
        if (m_view)
            m_view->showConnectError(kConnectFailed + QLatin1Char('\n') + error);
        return false;
    }
    SetDemoConnection();
    return DBLogIn(false);
}

bool DbSession::SetWorkbookConnection(const QString &file)
{
    // The connection is only configured here, not opened, which is why this always returns true.
    m_connection =
        std::make_unique<DbConnection>(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                       file + QStringLiteral(";Extended Properties=Excel 8.0;"));
    m_demoMode = false;
    setDefinitionDemoMode(false);
    return true;
}

bool DbSession::WorkbookConnection(const QString &file)
{
    if (m_connected)
        DBLogOff();
    if (!SetWorkbookConnection(file))
        return false;
    return DBLogIn(false);
}

} // namespace orvalis
