#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QLineEdit;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvalis
{

struct AppObjects;
class DbSession;

using FolderPicker = std::function<QString(const QString &title, const QString &start, bool allowNew)>;

// The report menu "Orvalisメニュー": the report definitions of a folder and
// its subfolders as a tree, and a toolbar to connect, disconnect, start a
// new report, open the options and run the demonstration. The caller sets
// piFolder, shows it modally and reads poMode ("", "SLT", "NEW", "DEMO",
// "LOGIN") and poSltFile.
class frmMnu : public QDialog
{
    Q_OBJECT
public:
    frmMnu(AppObjects &app, DbSession &session, QWidget *parent = nullptr);

    QString piFolder;
    // Whether the caller can hand "NEW" to the new-report wizard; the
    // button stays disabled without one rather than doing nothing.
    bool piNewReportAvailable = true;
    QString poMode;
    QString poSltFile;

    // Replaces the folder picker (tests answer it without a dialog).
    void setFolderPicker(FolderPicker picker) { m_pickFolder = std::move(picker); }

    QTreeWidget *list() const { return m_list; }
    QString folderText() const;
    QAction *action(const QString &objectName) const;

    // The toolbar's and the list's actions.
    void changeFolder();
    void fillList();
    void activateItem(QTreeWidgetItem *item);
    void cmdConnect();
    void cmdDisconnect();
    void cmdNewReport();
    void cmdOptions();
    void cmdDemo();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enableConnectionButtons();
    void setFolder(const QString &folder);
    void closeWith(const QString &mode);

    AppObjects &m_app;
    DbSession &m_session;
    bool m_firstActivation = true;
    QString m_folder;
    QToolBar *m_toolbar = nullptr;
    QAction *m_actConnect = nullptr;
    QAction *m_actDisconnect = nullptr;
    QAction *m_actNew = nullptr;
    QAction *m_actOptions = nullptr;
    QAction *m_actDemo = nullptr;
    QLineEdit *m_folderBox = nullptr;
    QPushButton *m_change = nullptr;
    QTreeWidget *m_list = nullptr;
    FolderPicker m_pickFolder;
};

// What the report window does after the menu: "SLT" with the file to open,
// "NEW" for the new-report wizard, "" for nothing.
struct ReportMenuChoice {
    QString mode;
    QString file;
};

// Shows the menu on the definitions folder (the demo folder while the demo
// database is connected); "DEMO" connects to the demo database and "LOGIN"
// runs the interactive connection, and the menu shows again after both.
ReportMenuChoice runReportMenu(AppObjects &app, DbSession &session, QWidget *owner,
                               const FolderPicker &picker = {});

} // namespace orvalis
