/*
 * Runs the three-step connection wizard. Step one is a start page of saved connections and kind
 * options, step two a page per connection kind, and step three a finish page with the summary,
 * name and save/auto options. Saved entries come from clsCnnStg, loaded at construction and shown
 * as list items that carry their number, kind and string in item roles. Each kind's field values
 * live in m_work: they are read from a page on Next or Back and written back when the page is
 * filled, so switching kinds keeps what was typed. Finish builds the string from m_work, saves it
 * when asked, stores it as the automatic default when asked, and leaves poCmdOK and poCnnStr for
 * the caller.
 */
#include "frmCnnDB.h"

#include "CnnIcons.h"
#include "DataLinkDialog.h"
#include "HostChooser.h"
#include "db/DbConnection.h"
#include "db/DefaultConnection.h"
#include "shell/AppObjects.h"
#include "shell/MdlIniOpr.h"
#include "shell/ui/MessageSink.h"

#include "shell/ui/ShellDialogs.h"
#include <QMessageBox>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>

namespace orvalis
{

namespace
{
const QString kCaption = QStringLiteral("データベースへ接続");
const QString kHelpStart = QStringLiteral("保存した接続設定から選択するか、新規に接続を作成します。");
const QString kHelpKind = QStringLiteral("接続の設定をします。");
const QString kHelpFinish = QStringLiteral("設定内容を確認し、[完了]を押してください。");
const QString kNeedUser = QStringLiteral("ログオンユーザー名は、必ず設定してください。");
const QString kNeedDatabase = QStringLiteral("接続するデータベースは、必ず設定してください。");

// Item-data roles of the saved list. RoleNumber is the entry's index in clsCnnStg, and editing and
// the keyring check use it.
enum Role { RoleKey = Qt::UserRole, RoleKind, RoleString, RoleDefault, RoleNumber };

// Busy pointer for the length of a scope.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The PostgreSQL page keeps its port apart; the string holds "host:port".
ConnectionFields forString(const QString &kind, ConnectionFields f)
{
    // A server that starts with '/' gets no port. Otherwise server "db" with port "5433" becomes
    // "db:5433". Other kinds pass through unchanged.
    if (kind == ConnectionKind::Postgres && !f.port.isEmpty() && !f.server.startsWith(QLatin1Char('/')))
        f.server += QLatin1Char(':') + f.port;
    return f;
}

ConnectionFields fromString(const QString &kind, const QString &text)
{
    ConnectionFields f = ReadConnectionFields(kind, text);
    // Undoes forString for PostgreSQL. Only text after the last colon that parses as an int
    // becomes the port, so "db:5433" splits into "db" and "5433", while "db:" or "db:x" stays
    // whole. A colon at position 0 is not split.
    if (kind == ConnectionKind::Postgres && !f.server.startsWith(QLatin1Char('/'))) {
        const qsizetype colon = f.server.lastIndexOf(QLatin1Char(':'));
        bool numeric = false;
        if (colon > 0)
            f.server.mid(colon + 1).toInt(&numeric);
        if (numeric) {
            f.port = f.server.mid(colon + 1);
            f.server.truncate(colon);
        }
    }
    return f;
}
} // namespace

// m_saved reads from the settings' home with the same keyring. enterKindFromStart reaches the free
// editor only through m_dataLink, which defaults to DataLinkDialog::edit.
frmCnnDB::frmCnnDB(AppObjects &app, SecretStore *secrets, QWidget *parent)
    : QDialog(parent), m_app(app), m_secrets(secrets), m_saved(app.settings.home(), secrets)
{
    setObjectName(QStringLiteral("frmCnnDB"));
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_dataLink = [](QWidget *owner, const QString &text) { return DataLinkDialog::edit(owner, text); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("HelpBand"));
    band->setAutoFillBackground(true);
    QPalette pal = band->palette();
    pal.setColor(QPalette::Window, Qt::white);
    band->setPalette(pal);
    auto *bandLayout = new QHBoxLayout(band);
    m_help = new QLabel(band);
    m_help->setObjectName(QStringLiteral("LblHelp"));
    m_step = new QLabel(band);
    m_step->setObjectName(QStringLiteral("LblStep"));
    QFont bold = m_help->font();
    bold.setBold(true);
    m_help->setFont(bold);
    m_step->setFont(bold);
    bandLayout->addWidget(m_help, 1);
    bandLayout->addWidget(m_step);
    layout->addWidget(band);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabPages"));
    auto *tabHolder = new QVBoxLayout;
    tabHolder->setContentsMargins(8, 4, 8, 0);
    tabHolder->addWidget(m_tabs);
    layout->addLayout(tabHolder, 1);
    buildStartPage();
    buildKindPages();
    buildFinishPage();

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    m_test = new QPushButton(QStringLiteral("接続のテスト"), this);
    m_test->setObjectName(QStringLiteral("CmdTest"));
    m_back = new QPushButton(QStringLiteral("< 戻る(&B)"), this);
    m_back->setObjectName(QStringLiteral("CmdBack"));
    m_next = new QPushButton(QStringLiteral("次へ(&N) >"), this);
    m_next->setObjectName(QStringLiteral("CmdNext"));
    m_finish = new QPushButton(QStringLiteral("完了(&F)"), this);
    m_finish->setObjectName(QStringLiteral("CmdFinish"));
    // None of these four becomes the dialog's default button when it has focus.
    for (QPushButton *b : {m_test, m_back, m_next, m_finish})
        b->setAutoDefault(false);
    buttons->addWidget(m_test);
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);
    layout->addLayout(buttons);

    connect(m_next, &QPushButton::clicked, this, &frmCnnDB::cmdNext);
    connect(m_back, &QPushButton::clicked, this, &frmCnnDB::cmdBack);
    connect(m_finish, &QPushButton::clicked, this, &frmCnnDB::cmdFinish);
    connect(m_test, &QPushButton::clicked, this, &frmCnnDB::cmdTest);
    connect(m_connect, &QPushButton::clicked, this, &frmCnnDB::cmdConnect);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { cmdConnect(); });
    // Selecting a saved entry clears the options, and checking an option clears the selection, so
    // Next sees at most one of the two. The selection signal that clearSelection raises finds
    // nothing selected and changes nothing, and unchecking in clearOptions passes checked = false,
    // so the two handlers do not loop.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        if (selectedEntry())
            clearOptions();
    });
    connect(m_options, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool checked) {
        if (checked)
            m_list->clearSelection();
    });
    connect(m_list, &QListWidget::customContextMenuRequested, this, &frmCnnDB::showSavedMenu);

    // Opening: the saved list, empty fields, the first page.
    m_saved.LoadIni();
    fillSavedList();
    // Said after the window shows, so that the message has its owner.
    QMetaObject::invokeMethod(this, &frmCnnDB::noticeLoadProblems, Qt::QueuedConnection);
    // setDefaults prepares m_work, then each kind page is filled from its kind's entry; a kind not
    // in m_work gets default fields from value().
    setDefaults();
    for (KindPage &p : m_pages)
        fillPage(p, m_work.value(p.kind));
    m_tabs->setUsesScrollButtons(false);
    resize(680, 470);
    showPage(PgStart);
}

frmCnnDB::~frmCnnDB() = default;

int frmCnnDB::currentPage() const
{
    return m_tabs->currentIndex();
}

QString frmCnnDB::summaryText() const
{
    return m_summary->toPlainText();
}

QString frmCnnDB::headerText() const
{
    return m_finishHeader->text();
}

void frmCnnDB::showPage(int page)
{
    // Only the current page's tab is enabled, so pages cannot be reached by
    // clicking their tabs.
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabEnabled(i, i == page);
    m_tabs->setCurrentIndex(page);
    m_help->setText(page == PgStart ? kHelpStart : page == PgFinish ? kHelpFinish : kHelpKind);
    m_step->setText(page == PgStart    ? QStringLiteral("1/3")
                    : page == PgFinish ? QStringLiteral("3/3")
                                       : QStringLiteral("2/3"));
    m_back->setEnabled(page != PgStart);
    m_next->setEnabled(page != PgFinish);
    m_finish->setVisible(page == PgFinish);
    // The test button is shown only on pages numbered PgSqlServer to PgCsv, the range that
    // buildSummary and checkPage cover.
    m_test->setVisible(page >= PgSqlServer && page <= PgCsv);
}

// Rebuilds the list from the stored entries and skips entries with an empty name, which
// deleteEntry leaves behind. List rows and entry numbers can therefore differ, so each item keeps
// its number in RoleNumber. An entry counts as default when its string equals a non-empty
// DefCnnStrings, ignoring case.
void frmCnnDB::fillSavedList()
{
    m_list->clear();
    for (int i = 1; i <= m_saved.ListCount(); ++i) {
        if (m_saved.CnnNam(i).isEmpty())
            continue;
        const bool isDefault =
            m_saved.CnnStr(i).compare(m_app.settings.DefCnnStrings, Qt::CaseInsensitive) == 0 &&
            !m_app.settings.DefCnnStrings.isEmpty();
        auto *item = new QListWidgetItem(savedConnectionIcon(isDefault), m_saved.CnnNam(i), m_list);
        // A two-digit key, such as "K03" for entry 3.
        item->setData(RoleKey, QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0')));
        item->setData(RoleKind, m_saved.CnnKnd(i));
        item->setData(RoleString, m_saved.CnnStr(i));
        item->setData(RoleDefault, isDefault ? QStringLiteral("YES") : QStringLiteral("NO"));
        item->setData(RoleNumber, i);
    }
    // Connect is usable only when at least one entry is shown.
    m_connect->setEnabled(m_list->count() > 0);
}

void frmCnnDB::clearOptions()
{
    // An exclusive group will not uncheck its checked button, so exclusivity is off while all
    // buttons are unchecked.
    m_options->setExclusive(false);
    for (QRadioButton *b : std::as_const(m_optionButtons))
        b->setChecked(false);
    m_options->setExclusive(true);
}

QString frmCnnDB::chosenKind() const
{
    QAbstractButton *b = m_options->checkedButton();
    // Each option button carries its kind code in the dynamic property kindCode; with no checked
    // button the kind is empty.
    return b ? b->property("kindCode").toString() : QString();
}

QListWidgetItem *frmCnnDB::selectedEntry() const
{
    const QList<QListWidgetItem *> items = m_list->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

void frmCnnDB::warn(const QString &text, QWidget *focus)
{
    showMessage(this, QMessageBox::Warning, kCaption, text);
    if (focus)
        focus->setFocus();
}

void frmCnnDB::cmdNext()
{
    const int page = currentPage();
    // A checked option wins on the start page. Only without one does the selected entry give its
    // kind and number; entry 0 means a new connection.
    if (page == PgStart) {
        QString kind = chosenKind();
        int entry = 0;
        if (kind.isEmpty()) {
            if (QListWidgetItem *item = selectedEntry()) {
                kind = item->data(RoleKind).toString();
                entry = item->data(RoleNumber).toInt();
            }
        }
        if (kind.isEmpty()) {
            showMessage(this, QMessageBox::NoIcon, kCaption,
                        QStringLiteral("接続するデータベースを選択してください。"));
            return;
        }
        enterKindFromStart(kind, entry);
        return;
    }
    KindPage *p = kindPage(page);
    if (!p)
        return;
    // The fields go into m_work and the summary is written before validation, so a failed check
    // still keeps what was typed.
    const ConnectionFields f = readPage(*p);
    m_work[p->kind] = f;
    m_summary->setPlainText(buildSummary(page, f));
    if (!checkPage(page, f))
        return;
    // The finish header shows the kind page's title.
    m_header = p->title;
    m_finishHeader->setText(m_header);
    showPage(PgFinish);
}

void frmCnnDB::enterKindFromStart(const QString &requestedKind, int entry)
{
    QString kind = requestedKind;
    if (kind != ConnectionKind::Others && pageOfKind(kind) < 0)
        kind = ConnectionKind::Others; // a kind this wizard has no page for: edit the string freely
    m_kind = kind;
    m_mode = entry > 0 ? QStringLiteral("UPD") : QStringLiteral("ADD");
    m_updEntry = entry;
    setDefaults();
    // A new connection starts unnamed, unsaved and not automatic. An existing entry gets its
    // fields parsed from the stored string, its name, Save checked, and Auto checked when its
    // string matches the current default, ignoring case.
    if (entry == 0) {
        m_chkSave->setChecked(false);
        m_chkAuto->setChecked(false);
        m_name->clear();
    } else {
        const QString text = m_saved.CnnStr(entry);
        m_work[kind] = fromString(kind, text);
        m_chkAuto->setChecked(!m_app.settings.DefCnnStrings.isEmpty() &&
                              text.compare(m_app.settings.DefCnnStrings, Qt::CaseInsensitive) == 0);
        m_name->setText(m_saved.CnnNam(entry));
        m_chkSave->setChecked(true);
    }
    if (kind == ConnectionKind::Others) {
        // The free editor opens on the saved string, or on an empty one for a new connection.
        // Cancelling it returns without changing the page.
        const std::optional<QString> edited = m_dataLink(this, entry > 0 ? m_saved.CnnStr(entry) : QString());
        if (!edited)
            return;
        m_work[kind].other = *edited;
        // The summary shows the edited string with its passwords masked.
        m_summary->setPlainText(maskPasswords(*edited));
        // The kind's code is not a word for the user: show its caption.
        m_header = QStringLiteral("その他 (ODBC接続などを詳細に設定)");
        m_finishHeader->setText(m_header);
        showPage(PgFinish);
        return;
    }
    const int page = pageOfKind(kind);
    KindPage *p = kindPage(page);
    fillPage(*p, m_work.value(kind));
    showPage(page);
    p->first->setFocus();
}

// Only PostgreSQL appends its port, for example "db" and "5433" show as "db:5433". Access and
// Excel show the file, Oracle the server and CSV the folder; any other page gives an empty
// summary.
QString frmCnnDB::buildSummary(int page, const ConnectionFields &f) const
{
    switch (page) {
    case PgSqlServer:
    case PgMySql:
    case PgPostgres:
        return QStringLiteral("サーバー名  :") + f.server +
               (page == PgPostgres && !f.port.isEmpty() ? QLatin1Char(':') + f.port : QString()) +
               QLatin1Char('\n') + QStringLiteral("データベース:") + f.database;
    case PgAccess:
    case PgExcel:
        return QStringLiteral("ファイル名  :") + f.file;
    case PgOracle:
        return QStringLiteral("サーバー名  :") + f.server;
    case PgCsv:
        return QStringLiteral("フォルダ名  :") + f.folder;
    default:
        return {};
    }
}

// The checks run in order, and only the first missing value is reported, with focus on its field.
// An empty user on the MySQL page warns kNeedUser even when the database is empty too. Pages
// without a case pass.
bool frmCnnDB::checkPage(int page, const ConnectionFields &f)
{
    KindPage *p = kindPage(page);
    switch (page) {
    case PgSqlServer:
    case PgMySql:
    case PgPostgres:
        if (f.user.isEmpty())
            return warn(kNeedUser, p->user), false;
        if (f.database.isEmpty())
            return warn(kNeedDatabase, p->database), false;
        return true;
    case PgAccess:
        if (f.file.isEmpty())
            return warn(QStringLiteral("接続するファイル名は、必ず設定してください。"), p->file), false;
        return true;
    case PgOracle:
        if (f.server.isEmpty())
            return warn(QStringLiteral("サーバー名は、必ず設定してください。"), p->server), false;
        if (f.user.isEmpty())
            return warn(kNeedUser, p->user), false;
        return true;
    case PgExcel:
        if (f.file.isEmpty())
            return warn(QStringLiteral("ファイル名は、必ず設定してください。"), p->file), false;
        return true;
    case PgCsv:
        if (f.folder.isEmpty())
            return warn(QStringLiteral("ファイルの場所は、必ず設定してください。"), p->folder), false;
        return true;
    default:
        return true;
    }
}

// From a kind page, the fields are kept in m_work before going to the start page. From the finish
// page it returns to the kind's page, or to the start page for the free editor, which has no page.
void frmCnnDB::cmdBack()
{
    const int page = currentPage();
    if (KindPage *p = kindPage(page)) {
        m_work[p->kind] = readPage(*p);
        showPage(PgStart);
    } else if (page == PgFinish) {
        showPage(m_kind == ConnectionKind::Others ? PgStart : pageOfKind(m_kind));
    }
}

void frmCnnDB::cmdFinish()
{
    // Only trailing whitespace is removed; leading spaces stay in the saved name.
    QString name = m_name->text();
    while (!name.isEmpty() && name.back().isSpace())
        name.chop(1);
    if (m_chkSave->isChecked() && name.isEmpty()) {
        showMessage(this, QMessageBox::NoIcon, kCaption, QStringLiteral("接続名を入力してください。"));
        m_name->setFocus();
        return;
    }
    // The string is built from m_kind's stored fields, with a PostgreSQL port folded into the
    // server.
    const QString text = BuildConnectionString(m_kind, forString(m_kind, m_work.value(m_kind)));
    // An unnamed connection is used but not saved.
    if (m_chkSave->isChecked()) {
        // A name already in the list overwrites that entry; a new name goes at ListCount()+1, so
        // with 3 entries it becomes entry 4.
        int entry = m_saved.ChkExistList(name);
        if (entry == 0)
            entry = m_saved.ListCount() + 1;
        m_saved.CnnLstSet(entry, m_kind, name, text);
        if (!m_saved.SaveIni()) {
            // Nothing was stored: the list shows the file as it is, and the
            // user may finish without saving.
            saveFailed();
            return;
        }
        if (m_saved.passwordStoredInFile())
            noticePasswordInFile();
    }
    // The default is stored only after any list save has succeeded. If storing it fails, the
    // dialog stays open and the result is not set.
    if (m_chkAuto->isChecked() && !storeDefault(text))
        return;
    poCmdOK = true;
    poCnnStr = text;
    accept();
}

// saveDefaultConnection writes the settings file. Only after it succeeds are the in-memory
// defaults in settings and dbAcc updated and DbCnAuto set; runConnectionWizard later copies the
// dbAcc value into the session.
bool frmCnnDB::storeDefault(const QString &text)
{
    QString error;
    bool passwordInFile = false;
    if (!saveDefaultConnection(m_app.settings, m_secrets, text, true, &error, &passwordInFile)) {
        showMessage(this, QMessageBox::Critical, kCaption,
                    QStringLiteral("自動接続の設定を設定ファイル「%1」に保存できませんでした。\n%2")
                        .arg(QDir::toNativeSeparators(m_app.settings.iniFile()), error));
        return false;
    }
    if (passwordInFile)
        noticePasswordInFile();
    m_app.settings.DefCnnStrings = text;
    m_app.dbAcc.DefCnnStrings = text;
    m_app.settings.DbCnAuto = true;
    return true;
}

void frmCnnDB::saveFailed()
{
    showMessage(this, QMessageBox::Critical, kCaption,
                QStringLiteral("接続設定をファイル「%1」に保存できませんでした。\n%2")
                    .arg(QDir::toNativeSeparators(m_saved.iniFile()), m_saved.lastError()));
    // Reloading drops the unsaved change, so the list matches the file.
    m_saved.LoadIni();
    fillSavedList();
}

// Runs queued after construction. The keyring notice goes through noticeKeyringUnreadable, so it
// can be skipped if already shown.
void frmCnnDB::noticeLoadProblems()
{
    if (!m_saved.loadProblem().isEmpty()) {
        showMessage(this, QMessageBox::Warning, kCaption,
                    QStringLiteral("接続設定ファイル「%1」を読み込めません。\n%2\n"
                                   "このファイルは変更されません。接続設定の保存と削除はできません。")
                        .arg(QDir::toNativeSeparators(m_saved.iniFile()), m_saved.loadProblem()));
    }
    if (m_saved.unreadSecretCount() > 0)
        noticeKeyringUnreadable(this, m_app);
}

void noticeKeyringUnreadable(QWidget *owner, AppObjects &app)
{
    // The flag lives in AppObjects, so the start-up check and every wizard share it and the
    // message appears at most once.
    if (app.keyringNoticeShown)
        return;
    app.keyringNoticeShown = true;
    showMessage(owner, QMessageBox::Warning, owner->windowTitle(),
                QStringLiteral("キーリング(パスワードの保管サービス)が使用できないため、保存したパスワードを"
                               "読み込めませんでした。\nパスワードはキーリングにそのまま残ります。"
                               "キーリングが使用できるようになってから、もう一度起動してください。"));
}

void frmCnnDB::noticePasswordInFile()
{
    // Said once per installation: without a keyring the password stays in
    // the owner-only file.
    const QString ini = m_app.settings.iniFile();
    // The flag is written as PWDINFILENOTICE=1 in the [CNN] section before the message shows; any
    // other value, or none, lets it show.
    if (ReadIniValue(QStringLiteral("CNN"), QStringLiteral("PWDINFILENOTICE"), {}, ini) == QLatin1String("1"))
        return;
    WriteIniValue(QStringLiteral("CNN"), QStringLiteral("PWDINFILENOTICE"), QStringLiteral("1"), ini);
    showMessage(this, QMessageBox::Information, kCaption,
                QStringLiteral(
                    "キーリング(パスワードの保管サービス)が使用できないため、パスワードは接続設定ファイルに"
                    "保存されます。\nこのファイルは所有者だけが読み書きできます。"));
}

void frmCnnDB::cmdTest()
{
    // Tests what is typed now without storing it in m_work; on a page that is not a kind page it
    // does nothing.
    KindPage *p = kindPage(currentPage());
    if (!p)
        return;
    testConnectionAndTell(this, kCaption, BuildConnectionString(p->kind, forString(p->kind, readPage(*p))));
}

// Uses the selected entry's stored string as it is, without saving anything or changing the
// default.
void frmCnnDB::cmdConnect()
{
    QListWidgetItem *item = selectedEntry();
    if (!item) {
        showMessage(this, QMessageBox::NoIcon, kCaption,
                    QStringLiteral("保存した接続設定を選択してください。"));
        return;
    }
    poCmdOK = true;
    poCnnStr = item->data(RoleString).toString();
    accept();
}

// Clearing the options and selecting the row leaves the start page as if the entry had been chosen
// there before it opens as an update.
void frmCnnDB::editEntry(int row)
{
    QListWidgetItem *item = m_list->item(row);
    if (!item)
        return;
    clearOptions();
    m_list->setCurrentItem(item);
    enterKindFromStart(item->data(RoleKind).toString(), item->data(RoleNumber).toInt());
}

void frmCnnDB::makeEntryDefault(int row)
{
    if (QListWidgetItem *item = m_list->item(row)) {
        if (m_saved.secretUnread(item->data(RoleNumber).toInt())) {
            // Its password could not be read: the default would lack it.
            showMessage(this, QMessageBox::Warning, kCaption,
                        QStringLiteral("キーリングからパスワードを読み込めないため、この接続設定を自動接続に"
                                       "設定できません。"));
            return;
        }
        // storeDefault reports its own failure. The list is rebuilt either way, so the star
        // follows DefCnnStrings.
        storeDefault(item->data(RoleString).toString());
        fillSavedList();
    }
}

void frmCnnDB::deleteEntry(int row)
{
    QListWidgetItem *item = m_list->item(row);
    if (!item)
        return;
    // The entry is found again by its shown name. Clearing its kind, name and string marks it
    // deleted, and SaveIni runs even when the name is not found.
    const int entry = m_saved.ChkExistList(item->text());
    if (entry > 0)
        m_saved.CnnLstSet(entry, {}, {}, {});
    if (!m_saved.SaveIni()) {
        saveFailed();
        return;
    }
    // Reloads so that the shown list and entry numbers match the file.
    m_saved.LoadIni();
    fillSavedList();
}

void frmCnnDB::showSavedMenu(const QPoint &pos)
{
    QListWidgetItem *item = m_list->itemAt(pos);
    if (!item)
        return;
    m_list->setCurrentItem(item);
    const int row = m_list->row(item);
    QMenu menu(this);
    QAction *connectAction = menu.addAction(QStringLiteral("接続"));
    menu.addSeparator();
    QAction *edit = menu.addAction(QStringLiteral("接続設定を編集"));
    QAction *makeDefault = menu.addAction(QStringLiteral("Orvalis起動時に自動接続する"));
    menu.addSeparator();
    QAction *remove = menu.addAction(QStringLiteral("削除"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("キャンセル"));
    // The menu runs modally. Cancel, or a click outside, gives an action that matches none of the
    // four, so nothing happens.
    QAction *chosen = menu.exec(m_list->viewport()->mapToGlobal(pos));
    if (chosen == connectAction)
        cmdConnect();
    else if (chosen == edit)
        editEntry(row);
    else if (chosen == makeDefault)
        makeEntryDefault(row);
    else if (chosen == remove)
        deleteEntry(row);
}

void frmCnnDB::browse(int page)
{
    KindPage *p = kindPage(page);
    if (!p)
        return;
    // Falls back to the home folder when the desktop folder does not exist; the file dialogs start
    // there.
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!QFileInfo(desktop).isDir())
        desktop = QDir::homePath();
    if (page == PgSqlServer || page == PgPostgres) {
        QStringList servers;
        // Each saved server is parsed with its own entry's kind, so a PostgreSQL "db:5433" is
        // offered as "db".
        for (int i = 1; i <= m_saved.ListCount(); ++i)
            servers << fromString(m_saved.CnnKnd(i), m_saved.CnnStr(i)).server;
        const QString chosen =
            HostChooser::choose(this, QStringLiteral("サーバーを選択してください。"), servers);
        if (!chosen.isEmpty())
            p->server->setText(chosen);
    } else if (page == PgAccess || page == PgExcel) {
        const bool access = page == PgAccess;
        const QString file = QFileDialog::getOpenFileName(
            this,
            access ? QStringLiteral("アクセスデータファイルの選択")
                   : QStringLiteral("エクセルデータファイルの選択"),
            desktop,
            access ? QStringLiteral("データベースファイル (*.db *.sqlite *.sqlite3 *.mdb *.accdb)")
                   : QStringLiteral("エクセルデータファイル (*.xls *.xlsx)"));
        if (!file.isEmpty())
            p->file->setText(QDir::toNativeSeparators(file));
    } else if (page == PgCsv) {
        const QString folder = BrowseForFolder(
            this, QStringLiteral("CSV形式テキストデータファイルの場所を選択して下さい。"), p->folder->text());
        if (!folder.isEmpty())
            p->folder->setText(folder);
    }
}

// The listing key joins server, port, user and password with newlines. It is compared to the last
// listing's key before anything connects.
void frmCnnDB::listDatabases(KindPage &p)
{
    const ConnectionFields f = readPage(p);
    const QString listing =
        f.server + QLatin1Char('\n') + f.port + QLatin1Char('\n') + f.user + QLatin1Char('\n') + f.password;
    // Listed again only when the server or log-on changed; a failed listing
    // is not retried on every focus (its message box would take the focus).
    if (listing == p.lastListing)
        return;
    ConnectionFields g = f;
    if (p.kind == ConnectionKind::SqlServer || p.kind == ConnectionKind::MySql)
        g.database.clear(); // the server's catalogs, whatever was typed
    else if (p.kind == ConnectionKind::Postgres)
        g.database = QStringLiteral("postgres"); // PostgreSQL always connects to some database
    const QString text = BuildConnectionString(p.kind, forString(p.kind, g));
    QStringList catalogs;
    bool ok = false;
    QString error;
    {
        // The connection is closed and destroyed inside the busy scope, before any message box.
        BusyCursor busy;
        DbConnection c(text);
        ok = c.open() && c.listCatalogs(catalogs);
        error = c.lastError().description;
        c.close();
    }
    // The key is recorded before the result is checked, so a failure is also remembered.
    p.lastListing = listing;
    if (!ok) {
        showMessage(this, QMessageBox::Warning, kCaption,
                    QStringLiteral("データベースの一覧を読み込めませんでした。データベースからの説明:") +
                        QLatin1Char('\n') + error);
        return;
    }
    // The catalogs replace the drop-down items, and the typed text is put back, so a listing never
    // overwrites the user's choice.
    const QString typed = p.database->currentText();
    p.database->clear();
    p.database->addItems(catalogs);
    p.database->setEditText(typed);
}

bool frmCnnDB::eventFilter(QObject *watched, QEvent *event)
{
    // Only FocusIn on a kind page's database box starts a listing; every event still goes on to
    // QDialog.
    if (event->type() == QEvent::FocusIn) {
        for (KindPage &p : m_pages)
            if (p.database && watched == p.database) {
                // Listing may show a message box, which takes the focus: after
                // the focus event is done.
                QMetaObject::invokeMethod(
                    this, [this, &p] { listDatabases(p); }, Qt::QueuedConnection);
                break;
            }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orvalis
