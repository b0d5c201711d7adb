/*
 * Builds and runs the report menu dialog. On its first show it takes piFolder, or asks for a
 * folder at once when there is none. It fills a tree from listReportMenu, nesting each row under
 * its folder's node. Opening a report sets poSltFile and closes with "SLT", and the toolbar
 * commands close with their own mode. runReportMenu shows a fresh dialog in a loop, performs
 * "DEMO" and "LOGIN" itself, and returns the other modes to the caller.
 */
#include "frmMnu.h"

#include "db/DbSession.h"
#include "menu/ReportMenuList.h"
#include "shell/AppObjects.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/ShellDialogs.h"
#include "shell/ui/frmOptions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

namespace orvalis
{

namespace
{
const QString kCaption = QStringLiteral("Orvalisメニュー");
// Item data roles above Qt::UserRole; an empty RoleFileName marks a folder row.
enum Role { RoleFileName = Qt::UserRole, RolePath, RoleSpare };

QMessageBox::StandardButton ask(QWidget *owner, const QString &text)
{
    return showMessage(owner, QMessageBox::Question, kCaption, text, QMessageBox::Ok | QMessageBox::Cancel,
                       QMessageBox::Cancel);
}

// The toolbar's and the list's pictures, from the desktop style.
QIcon menuIcon(const QString &name)
{
    static const QHash<QString, QStyle::StandardPixmap> pixmaps = {
        {QStringLiteral("CONNECT"), QStyle::SP_DriveNetIcon},
        {QStringLiteral("DISCONNECT"), QStyle::SP_BrowserStop},
        {QStringLiteral("NEW"), QStyle::SP_FileDialogNewFolder},
        {QStringLiteral("OPTIONS"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("DEMO"), QStyle::SP_MediaPlay},
        {QStringLiteral("FOLDER"), QStyle::SP_DirIcon},
        {QStringLiteral("REPORT"), QStyle::SP_FileIcon},
    };
    // Unknown names fall back to the file icon.
    return QApplication::style()->standardIcon(pixmaps.value(name, QStyle::SP_FileIcon));
}
} // namespace

frmMnu::frmMnu(AppObjects &app, DbSession &session, QWidget *parent)
    : QDialog(parent), m_app(app), m_session(session)
{
    setObjectName(QStringLiteral("frmMnu"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The default picker; setFolderPicker replaces it.
    m_pickFolder = [this](const QString &title, const QString &start, bool allowNewFolder) {
        return BrowseForFolder(this, title, start, allowNewFolder);
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_toolbar = new QToolBar(this);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(20, 20));
    // Each action gets an object name so that action() can find it with findChild.
    const auto add = [this](const QString &name, const QString &icon, const QString &text, const QString &tip,
                            void (frmMnu::*slot)()) {
        QAction *a = m_toolbar->addAction(menuIcon(icon), text);
        a->setIconText(text); // the buttons keep their "..."
        a->setObjectName(name);
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_actConnect =
        add(QStringLiteral("TbarConnect"), QStringLiteral("CONNECT"), QStringLiteral("データベース接続..."),
            QStringLiteral("データベースを選択し、接続します。"), &frmMnu::cmdConnect);
    m_actDisconnect = add(
        QStringLiteral("TbarDisconnect"), QStringLiteral("DISCONNECT"), QStringLiteral("データベース切断"),
        QStringLiteral("接続中のデータベースから接続を解除します。"), &frmMnu::cmdDisconnect);
    m_toolbar->addSeparator();
    m_actNew = add(QStringLiteral("TbarNew"), QStringLiteral("NEW"), QStringLiteral("新規レポート作成..."),
                   QStringLiteral("新しくレポートを作成します。"), &frmMnu::cmdNewReport);
    m_actOptions = add(QStringLiteral("TbarOptions"), QStringLiteral("OPTIONS"), QStringLiteral("設定..."),
                       QStringLiteral("レポート定義の保存場所などを設定します。"), &frmMnu::cmdOptions);
    m_toolbar->addSeparator();
    m_actDemo = add(QStringLiteral("TbarDemo"), QStringLiteral("DEMO"), QStringLiteral("デモの実行..."),
                    QStringLiteral("Orvalisのデモをします。"), &frmMnu::cmdDemo);
    layout->addWidget(m_toolbar);

    auto *frame = new QGroupBox(QStringLiteral("実行するレポートを選択してください"), this);
    auto *frameLayout = new QVBoxLayout(frame);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("保存場所"), frame));
    m_folderBox = new QLineEdit(frame);
    m_folderBox->setObjectName(QStringLiteral("TxtFolder"));
    m_folderBox->setReadOnly(true);
    m_folderBox->setFocusPolicy(Qt::NoFocus); // passes the focus on
    row->addWidget(m_folderBox, 1);
    m_change = new QPushButton(QStringLiteral("場所の変更..."), frame);
    m_change->setObjectName(QStringLiteral("CmdChange"));
    m_change->setToolTip(QStringLiteral("表示する保存場所を変更します。"));
    m_change->setAutoDefault(false);
    row->addWidget(m_change);
    frameLayout->addLayout(row);
    m_list = new QTreeWidget(frame);
    m_list->setObjectName(QStringLiteral("FGridList"));
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("レポート")});
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(true);
    m_list->setExpandsOnDoubleClick(false); // the double click acts itself
    m_list->installEventFilter(this);
    frameLayout->addWidget(m_list, 1);
    layout->addWidget(frame, 1);
    // Replaces the zero margins set above, leaving none at the top for the toolbar.
    layout->setContentsMargins(6, 0, 6, 6);

    connect(m_change, &QPushButton::clicked, this, &frmMnu::changeFolder);
    // Options written anywhere take effect here at once.
    connect(m_app.settings.notifier(), &SettingsNotifier::optionsChanged, this, [this] {
        // Uses the same rule as the first show, so permissions changed in the options apply
        // without reopening.
        m_actNew->setEnabled(piNewReportAvailable && m_app.settings.PmsRptCrt);
        enableConnectionButtons();
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { activateItem(item); });
    resize(600, 560);
}

QString frmMnu::folderText() const
{
    return m_folderBox->text();
}

QAction *frmMnu::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void frmMnu::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show resets and fills the dialog; a later show keeps the list and outputs.
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    if (parentWidget()) // centred on the owner
        move(parentWidget()->geometry().center() - rect().center());
    // Cleared so that closing the window without a choice leaves poMode "".
    poMode.clear();
    poSltFile.clear();
    m_list->clear();
    m_folderBox->clear();
    m_actNew->setEnabled(piNewReportAvailable && m_app.settings.PmsRptCrt);
    enableConnectionButtons();
    QString folder = piFolder;
    // A bare "/" or an empty folder counts as none.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (!folder.isEmpty() && folder != QLatin1String("/")) {
        setFolder(folder);
    } else {
        // Nothing to list yet: the folder chooser at once, after the window shows.
        QMetaObject::invokeMethod(this, &frmMnu::changeFolder, Qt::QueuedConnection);
    }
}

void frmMnu::enableConnectionButtons()
{
    // Both buttons need the change permission; when it is given, exactly one of them is enabled,
    // depending on the connection.
    const bool may = m_app.settings.PmsDbsChg;
    const bool connected = m_session.DbConnected();
    m_actConnect->setEnabled(may && !connected);
    m_actDisconnect->setEnabled(may && connected);
}

void frmMnu::setFolder(const QString &folder)
{
    m_folder = folder;
    // Kept with "/" for the search and shown with native separators.
    m_folderBox->setText(QDir::toNativeSeparators(folder));
    fillList();
}

void frmMnu::fillList()
{
    m_list->clear();
    // The wait cursor is restored before the message box and at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool limit = false;
    const QList<ReportMenuEntry> entries = listReportMenu(m_folder, &limit);
    // The key is a folder's full path ending in "/", which equals the path of its contents. E.g.
    // the folder row with path "/r/" and text " a" is stored under "/r/a/", and a report with path
    // "/r/a/" nests under it. A row whose folder is not in the map, such as those of the root
    // itself, goes to the top level.
    QHash<QString, QTreeWidgetItem *> nodes; // folder path -> its node
    const QBrush highlight = palette().brush(QPalette::Highlight);
    for (const ReportMenuEntry &e : entries) {
        QTreeWidgetItem *parentNode = nodes.value(e.path);
        auto *item = parentNode ? new QTreeWidgetItem(parentNode) : new QTreeWidgetItem(m_list);
        item->setText(0, e.text);
        item->setData(0, RoleFileName, e.fileName);
        item->setData(0, RolePath, e.path);
        if (e.folder) {
            item->setForeground(0, highlight);
            item->setIcon(0, menuIcon(QStringLiteral("FOLDER")));
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            // mid(1) drops the leading blank of the shown text.
            nodes.insert(e.path + e.text.mid(1) + QLatin1Char('/'), item);
        } else {
            item->setIcon(0, menuIcon(QStringLiteral("REPORT")));
        }
    }
    if (limit) {
        // The normal cursor is shown while the message waits; the wait cursor returns for the rest
        // of the fill.
        QApplication::restoreOverrideCursor();
        showMessage(this, QMessageBox::Information, kCaption,
                    QStringLiteral("1000件以上のファイルまたはフォルダがあります。検索を中断します。"));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    m_list->collapseAll();
    m_list->scrollToTop();
    // Selects the first row so that Enter has a row to act on.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    QApplication::restoreOverrideCursor();
}

void frmMnu::activateItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString fileName = item->data(0, RoleFileName).toString();
    // A folder row has no file name; it toggles open or shut, since double clicks do not expand by
    // themselves.
    if (fileName.isEmpty()) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    // E.g. path "/r/a/" and file "x.azd" give "/r/a/x.azd".
    poSltFile = item->data(0, RolePath).toString() + fileName;
    closeWith(QStringLiteral("SLT"));
}

bool frmMnu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true keeps the key from the list and the dialog, so only the activation
        // happens.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter acts on the current row (the keyboard has no pointer).
            activateItem(m_list->currentItem());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmMnu::changeFolder()
{
    // A new folder may be made only with both the save and the create permission.
    const bool allowNew = m_app.settings.PmsRptSav && m_app.settings.PmsRptCrt;
    QString chosen = m_pickFolder(QStringLiteral("場所を選択して下さい。"), m_folder, allowNew);
    // An empty answer means the picker was cancelled; the current folder stays.
    if (chosen.isEmpty())
        return;
    chosen = QDir::fromNativeSeparators(chosen);
    if (!chosen.endsWith(QLatin1Char('/')))
        chosen += QLatin1Char('/');
    setFolder(chosen);
}

void frmMnu::closeWith(const QString &mode)
{
    poMode = mode;
    // accept() ends exec(), and the caller reads poMode.
    accept();
}

void frmMnu::cmdConnect()
{
    // The dialog only closes; runReportMenu runs the connection and then shows the menu again.
    closeWith(QStringLiteral("LOGIN"));
}

void frmMnu::cmdDisconnect()
{
    DbSession &session = m_session;
    if (session.DbConnected()) {
        // The first of the connection's info texts names the database in the question.
        const QString text = DbSession::dbInfoTexts(session.connection()).first;
        if (ask(this, QStringLiteral("データベース:(") + session.DbKind() + QStringLiteral(") ") + text +
                          QStringLiteral(" の接続を解除しますか？")) == QMessageBox::Ok)
            session.DBLogOff();
    } else {
        showMessage(this, QMessageBox::Information, kCaption,
                    QStringLiteral("データベースに接続していません。"));
    }
    // Runs whether or not the user logged off.
    enableConnectionButtons();
}

void frmMnu::cmdNewReport()
{
    // A new report needs a connection; without one the menu stays open.
    if (!m_session.DbConnected()) {
        showMessage(this, QMessageBox::Warning, kCaption, QStringLiteral("データベースへ接続してください。"));
        return;
    }
    closeWith(QStringLiteral("NEW"));
}

void frmMnu::cmdOptions()
{
    // The options dialog runs modally here.
    frmOptions options(m_app.settings, this);
    options.exec();
}

ReportMenuChoice runReportMenu(AppObjects &app, DbSession &session, QWidget *owner,
                               const FolderPicker &picker)
{
    // A new dialog each round, so its first-show setup runs again and the folder follows the demo
    // mode.
    for (;;) {
        frmMnu menu(app, session, owner);
        if (picker)
            menu.setFolderPicker(picker);
        // The demo folder while the demo database is connected, otherwise the definitions folder.
        menu.piFolder = session.DemoMode() ? app.settings.DemFilePath : app.settings.DefFilePath;
        menu.exec();
        if (menu.poMode == QLatin1String("DEMO")) {
            session.DemoConnection();
            continue;
        }
        if (menu.poMode == QLatin1String("LOGIN")) {
            session.InteractiveConnection();
            continue;
        }
        // Any other mode is returned, including "" when the window was closed.
        return {menu.poMode, menu.poSltFile};
    }
}

void frmMnu::cmdDemo()
{
    // Only OK closes the menu with "DEMO"; Cancel leaves it open.
    if (ask(this, QStringLiteral(
                      "Orvalisのデモを実行します。\nよろしいでしょうか？\n\n※デモ終了時には、Orvalisを一度"
                      "終了してください。")) == QMessageBox::Ok)
        closeWith(QStringLiteral("DEMO"));
}

} // namespace orvalis
