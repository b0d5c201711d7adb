#pragma once

#include "db/ConnectionString.h"
#include "db/clsCnnStg.h"

#include <QDialog>
#include <QMap>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace orvalis
{

struct AppObjects;
class SecretStore;

// The connection wizard "データベースへ接続": pick a saved connection or build
// a new one for a connection kind, test it, optionally save it under a name
// and make it the automatic connection at start. Outputs poCmdOK and
// poCnnStr; the caller connects.
class frmCnnDB : public QDialog
{
    Q_OBJECT
public:
    enum Page { PgStart, PgSqlServer, PgAccess, PgOracle, PgMySql, PgPostgres, PgExcel, PgCsv, PgFinish };

    // secrets: the keyring for saved passwords, or null (owner-only file).
    frmCnnDB(AppObjects &app, SecretStore *secrets, QWidget *parent = nullptr);
    ~frmCnnDB() override;

    bool poCmdOK = false;
    QString poCnnStr;

    // The free connection-string editor of the kind "OTHERS": the edited
    // string, or nothing when cancelled. Replaceable for tests.
    using DataLinkHook = std::function<std::optional<QString>(QWidget *owner, const QString &text)>;
    void setDataLinkHook(DataLinkHook hook) { m_dataLink = std::move(hook); }

    int currentPage() const;
    QString summaryText() const;
    QString headerText() const;
    QString kind() const { return m_kind; }
    clsCnnStg &savedConnections() { return m_saved; }

    // The actions of the buttons and of the saved list's menu, by entry row.
    void cmdNext();
    void cmdBack();
    void cmdFinish();
    void cmdTest();
    void cmdConnect();
    void editEntry(int row);
    void makeEntryDefault(int row);
    void deleteEntry(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The controls of one kind page; null where the page has no such field.
    struct KindPage {
        QString kind;
        QString title; // the page header
        QWidget *page = nullptr;
        QLineEdit *server = nullptr;
        QLineEdit *port = nullptr;
        QLineEdit *user = nullptr;
        QLineEdit *password = nullptr;
        QComboBox *database = nullptr;
        QLineEdit *file = nullptr;
        QLineEdit *folder = nullptr;
        QLineEdit *driver = nullptr;
        QCheckBox *header = nullptr;
        QWidget *first = nullptr;
        QString lastListing; // server, user and password of the last database listing
    };

    void buildStartPage();
    void buildKindPages();
    void buildFinishPage();
    QWidget *makeKindPage(KindPage &p, int page);
    void showPage(int page);
    void fillSavedList();
    void clearOptions();
    QString chosenKind() const;
    int pageOfKind(const QString &kind) const;
    KindPage *kindPage(int page);
    ConnectionFields readPage(const KindPage &p) const;
    void fillPage(KindPage &p, const ConnectionFields &f);
    void setDefaults();
    QString buildSummary(int page, const ConnectionFields &f) const;
    bool checkPage(int page, const ConnectionFields &f);
    void warn(const QString &text, QWidget *focus);
    void browse(int page);
    void listDatabases(KindPage &p);
    void enterKindFromStart(const QString &kind, int updEntry);
    bool storeDefault(const QString &connectionString);
    void saveFailed();
    void noticeLoadProblems();
    void noticePasswordInFile();
    void showSavedMenu(const QPoint &pos);
    QListWidgetItem *selectedEntry() const;

    AppObjects &m_app;
    SecretStore *m_secrets;
    clsCnnStg m_saved;
    DataLinkHook m_dataLink;

    QLabel *m_help = nullptr;
    QLabel *m_step = nullptr;
    QTabWidget *m_tabs = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_finish = nullptr;
    QPushButton *m_test = nullptr;

    QListWidget *m_list = nullptr;
    QPushButton *m_connect = nullptr;
    QButtonGroup *m_options = nullptr;
    QList<QRadioButton *> m_optionButtons;

    QList<KindPage> m_pages; // PgSqlServer .. PgCsv
    QLabel *m_finishHeader = nullptr;
    QPlainTextEdit *m_summary = nullptr;
    QCheckBox *m_chkSave = nullptr;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_chkAuto = nullptr;

    QString m_kind;
    QString m_mode; // "ADD" or "UPD"
    int m_updEntry = 0;
    QMap<QString, ConnectionFields> m_work;
    QString m_header;
};

// Tells the user, once per run, that passwords in the keyring could not be
// read (they stay there, untouched).
void noticeKeyringUnreadable(QWidget *owner, AppObjects &app);

} // namespace orvalis
