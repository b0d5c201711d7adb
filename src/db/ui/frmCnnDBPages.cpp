// The pages of the connection wizard: built once, filled and read per kind.
#include "frmCnnDB.h"

#include "CnnIcons.h"
#include "shell/ui/ShellDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace orvalis
{

namespace
{
// Describes one radio button on the start page: code becomes the button's "kindCode" property and
// part of its object name, caption is the button text, and description is shown in a grey label
// beside it.
struct KindOption {
    const char *code;
    const char *caption;
    const char *description;
};

// Screen order of the kind options on the first page.
const KindOption kOptions[] = {
    {"SQLSERVER", " SQLサーバー", "SQLServer, MSDE"},
    {"ACCESS", " アクセスファイル", "ACCESS"},
    {"ORACLE", " オラクル", "Oracle"},
    {"MYSQL", " MySQL", ""},
    {"POSTGRES", " PostgreSQL", ""},
    {"EXCEL", " エクセルファイル", "Excel"},
    {"CSV", " テキストファイル(CSV)", "CSV"},
    {"OTHERS", " その他", "ODBC接続などを詳細に設定"},
};

// Created without a parent; the grid layout gives it one when the label is added with addWidget.
QLabel *grey(const QString &text)
{
    auto *l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("color: gray;"));
    return l;
}

// Callers add the page number to name, so the same field on different pages gets a different
// object name. Every field created here is passed to PressKey, and masked fields hide their text
// as a password.
QLineEdit *field(QWidget *parent, const QString &name, bool masked = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    PressKey(e);
    return e;
}
} // namespace

// The left box holds the saved-connection list and its connect button, and the right box holds one
// radio button per kOptions entry. The tab is added at the next index of m_tabs, so this must run
// before buildKindPages and buildFinishPage for tab indices to match the Page enum.
void frmCnnDB::buildStartPage()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);

    auto *savedBox = new QGroupBox(QStringLiteral("保存した接続設定"), page);
    auto *savedLayout = new QVBoxLayout(savedBox);
    m_list = new QListWidget(savedBox);
    m_list->setObjectName(QStringLiteral("LstSaved"));
    // With a custom policy, a right-click emits customContextMenuRequested instead of opening a
    // built-in menu.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setIconSize(QSize(20, 20));
    savedLayout->addWidget(m_list);
    m_connect = new QPushButton(QStringLiteral("接続"), savedBox);
    m_connect->setObjectName(QStringLiteral("CmdConnect"));
    auto *connectRow = new QHBoxLayout;
    connectRow->addStretch();
    connectRow->addWidget(m_connect);
    savedLayout->addLayout(connectRow);
    layout->addWidget(savedBox, 1);

    auto *newBox = new QGroupBox(QStringLiteral("新しい接続を作成"), page);
    auto *grid = new QGridLayout(newBox);
    m_options = new QButtonGroup(this);
    int row = 0;
    for (const KindOption &o : kOptions) {
        auto *b = new QRadioButton(QString::fromUtf8(o.caption), newBox);
        b->setObjectName(QStringLiteral("OptKind_") + QLatin1String(o.code));
        b->setProperty("kindCode", QLatin1String(o.code));
        // The chosen option is drawn in blue.
        b->setStyleSheet(QStringLiteral("QRadioButton:checked { color: blue; }"));
        // The button id equals the entry's index in kOptions, so ids follow screen order, with
        // "SQLSERVER" at 0 and "OTHERS" at 7.
        m_options->addButton(b, row);
        m_optionButtons.append(b);
        grid->addWidget(b, row, 0);
        grid->addWidget(grey(QString::fromUtf8(o.description)), row, 1);
        ++row;
    }
    // Stretching the empty row below the last option keeps the options packed at the top of the
    // box.
    grid->setRowStretch(row, 1);
    layout->addWidget(newBox, 1);
    m_tabs->addTab(page, QStringLiteral("開始"));
}

// Builds one kind page and stores its input widgets in p. Inputs a kind does not have stay null,
// and readPage and fillPage rely on that to skip them. Object names end in pageIndex, so the
// server field of SQL Server, which is page 1, is "TxtSvr1". Each browse button captures pageIndex
// and passes it to browse.
QWidget *frmCnnDB::makeKindPage(KindPage &p, int pageIndex)
{
    auto *page = new QWidget;
    p.page = page;
    auto *outer = new QVBoxLayout(page);
    auto *title = new QLabel(p.title, page);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    outer->addWidget(title);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;
    const QString n = QString::number(pageIndex);
    // Puts the edit in column 1 and a browse button in column 2 of row r. Callers pass row++, so
    // the shared row counter moves past that row.
    const auto addBrowse = [&](QLineEdit *edit, int r) {
        auto *b = new QPushButton(QStringLiteral("検索..."), page);
        b->setObjectName(QStringLiteral("CmdBrowse") + n);
        connect(b, &QPushButton::clicked, this, [this, pageIndex] { browse(pageIndex); });
        grid->addWidget(edit, r, 1);
        grid->addWidget(b, r, 2);
    };
    // A heading spans all three grid columns and moves on to the next row.
    const auto heading = [&](const QString &text) {
        grid->addWidget(new QLabel(text, page), row++, 0, 1, 3);
    };
    // The label goes in column 0, indented with a full-width space, and the widget goes in column
    // 1 of the same row.
    const auto labelled = [&](const QString &text, QWidget *w) {
        auto *l = new QLabel(QStringLiteral("　") + text, page);
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row++, 1);
    };
    // Only SQL Server and PostgreSQL get a browse button beside the server name. Oracle and MySQL
    // get a plain field.
    const bool server =
        pageIndex == PgSqlServer || pageIndex == PgOracle || pageIndex == PgMySql || pageIndex == PgPostgres;
    if (server) {
        heading(QStringLiteral("１．サーバー名"));
        p.server = field(page, QStringLiteral("TxtSvr") + n);
        if (pageIndex == PgSqlServer || pageIndex == PgPostgres)
            addBrowse(p.server, row++);
        else
            grid->addWidget(p.server, row++, 1);
        if (pageIndex == PgPostgres || pageIndex == PgMySql) {
            p.port = field(page, QStringLiteral("TxtPort") + n);
            // The default port is only a placeholder, so an untouched port field reads back as an
            // empty string.
            p.port->setPlaceholderText(pageIndex == PgPostgres ? QStringLiteral("5432")
                                                               : QStringLiteral("3306"));
            labelled(QStringLiteral("ポート"), p.port);
        }
        heading(QStringLiteral("２．ログオン情報"));
    } else if (pageIndex == PgAccess) {
        heading(QStringLiteral("１．ファイル名"));
        p.file = field(page, QStringLiteral("TxtFile") + n);
        addBrowse(p.file, row++);
        heading(QStringLiteral("２．ログオン情報 (必要に応じ設定してください)"));
    } else if (pageIndex == PgExcel) {
        heading(QStringLiteral("１．ファイル名"));
        p.file = field(page, QStringLiteral("TxtFile") + n);
        addBrowse(p.file, row++);
    } else {
        heading(QStringLiteral("１．ファイルの場所"));
        p.folder = field(page, QStringLiteral("TxtFolder") + n);
        addBrowse(p.folder, row++);
    }
    // User and password exist on every page except Excel and CSV. The ACCESS heading marks them as
    // optional.
    if (pageIndex != PgExcel && pageIndex != PgCsv) {
        p.user = field(page, QStringLiteral("TxtUsr") + n);
        p.password = field(page, QStringLiteral("TxtPwd") + n, true);
        labelled(QStringLiteral("ユーザー名"), p.user);
        labelled(QStringLiteral("パスワード"), p.password);
    }
    if (pageIndex == PgSqlServer || pageIndex == PgMySql || pageIndex == PgPostgres) {
        heading(QStringLiteral("３．接続するデータベース"));
        p.database = new QComboBox(page);
        p.database->setObjectName(QStringLiteral("CmbDb") + n);
        // Editable with NoInsert, so typed text can name any database without being added to the
        // drop-down list. Events on the combo go through this dialog's eventFilter first.
        p.database->setEditable(true);
        p.database->setInsertPolicy(QComboBox::NoInsert);
        PressKey(p.database->lineEdit());
        p.database->installEventFilter(this);
        grid->addWidget(p.database, row++, 1);
    }
    if (pageIndex == PgMySql) {
        heading(QStringLiteral("※ 使用するＯＤＢＣドライバ (必要に応じ設定します)"));
        p.driver = field(page, QStringLiteral("TxtDrv") + n);
        grid->addWidget(p.driver, row++, 1);
    }
    if (pageIndex == PgExcel || pageIndex == PgCsv) {
        p.header = new QCheckBox(QStringLiteral("先頭行を列見出しとする"), page);
        p.header->setObjectName(QStringLiteral("ChkHeader") + n);
        grid->addWidget(p.header, row++, 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 150);
    outer->addStretch();
    // Each page has exactly one of server, file or folder, so first is never null. It holds the
    // server for server kinds, the file for ACCESS and Excel, and the folder for CSV.
    p.first = p.server ? static_cast<QWidget *>(p.server)
              : p.file ? static_cast<QWidget *>(p.file)
                       : static_cast<QWidget *>(p.folder);
    return page;
}

// Row order must match the Page enum from PgSqlServer to PgCsv. The index starts at PgSqlServer,
// and kindPage maps page N to m_pages[N - PgSqlServer]. Each KindPage is appended before its
// widgets are built, so makeKindPage fills the element stored in the list, not a local copy.
void frmCnnDB::buildKindPages()
{
    // The tabs carry short names so that all of them fit; the page shows
    // its header.
    const struct {
        const char *kind;
        const char *header;
        const char *tab;
    } kinds[] = {{"SQLSERVER", "SQLServer, MSDE", "SQLServer"},
                 {"ACCESS", "ACCESS", "ACCESS"},
                 {"ORACLE", "Oracle", "Oracle"},
                 {"MYSQL", "MySQL", "MySQL"},
                 {"POSTGRES", "PostgreSQL", "PostgreSQL"},
                 {"EXCEL", "Excel", "Excel"},
                 {"CSV", "CSV", "CSV"}};
    // One slot for each of the seven rows in kinds.
    m_pages.reserve(7);
    int index = PgSqlServer;
    for (const auto &k : kinds) {
        KindPage p;
        p.kind = QLatin1String(k.kind);
        p.title = QLatin1String(k.header);
        m_pages.append(p);
        QWidget *page = makeKindPage(m_pages.last(), index++);
        m_tabs->addTab(page, QLatin1String(k.tab));
    }
}

// The summary is read-only. The name field starts disabled and then follows the save checkbox.
// This page is added last, so its tab index is PgFinish.
void frmCnnDB::buildFinishPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    m_finishHeader = new QLabel(page);
    m_finishHeader->setObjectName(QStringLiteral("LblFinishHeader"));
    QFont f = m_finishHeader->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    m_finishHeader->setFont(f);
    layout->addWidget(m_finishHeader);
    m_summary = new QPlainTextEdit(page);
    m_summary->setObjectName(QStringLiteral("TxtSummary"));
    m_summary->setReadOnly(true);
    // The summary lines up its labels in a fixed-pitch font.
    QFont fixed(QStringLiteral("Noto Sans Mono CJK JP"));
    fixed.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                       QStringLiteral("Noto Sans Mono CJK JP")});
    fixed.setStyleHint(QFont::TypeWriter);
    m_summary->setFont(fixed);
    m_summary->setMaximumHeight(110);
    layout->addWidget(m_summary);
    m_chkSave = new QCheckBox(QStringLiteral("接続設定に名前を付けて保存する"), page);
    m_chkSave->setObjectName(QStringLiteral("ChkSave"));
    layout->addWidget(m_chkSave);
    auto *nameRow = new QHBoxLayout;
    nameRow->addSpacing(24);
    nameRow->addWidget(new QLabel(QStringLiteral("接続名"), page));
    m_name = field(page, QStringLiteral("TxtName"));
    m_name->setEnabled(false);
    nameRow->addWidget(m_name, 1);
    layout->addLayout(nameRow);
    // The name field is enabled exactly while the save checkbox is checked, and this includes
    // checks set from code, because setChecked also emits toggled.
    connect(m_chkSave, &QCheckBox::toggled, m_name, &QWidget::setEnabled);
    m_chkAuto = new QCheckBox(QStringLiteral("Orvalis起動時に自動接続する"), page);
    m_chkAuto->setObjectName(QStringLiteral("ChkAuto"));
    layout->addWidget(m_chkAuto);
    layout->addStretch();
    m_tabs->addTab(page, QStringLiteral("確認"));
}

// Returns null for PgStart, PgFinish and any out-of-range value. For example, PgOracle (3) maps to
// m_pages[2].
frmCnnDB::KindPage *frmCnnDB::kindPage(int page)
{
    if (page < PgSqlServer || page > PgCsv)
        return nullptr;
    return &m_pages[page - PgSqlServer];
}

// Linear search by kind code. It returns the Page value, or -1 for a kind that has no page, such
// as "OTHERS".
int frmCnnDB::pageOfKind(const QString &kind) const
{
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages.at(i).kind == kind)
            return PgSqlServer + i;
    return -1;
}

// Each text goes through trimRight, and a missing field reads as an empty string. A page without
// the header checkbox reports header as true.
ConnectionFields frmCnnDB::readPage(const KindPage &p) const
{
    ConnectionFields f;
    const auto text = [](QLineEdit *e) { return e ? trimRight(e->text()) : QString(); };
    f.server = text(p.server);
    f.port = text(p.port);
    f.user = text(p.user);
    f.password = text(p.password);
    f.database = p.database ? trimRight(p.database->currentText()) : QString();
    f.file = text(p.file);
    f.folder = text(p.folder);
    f.driver = text(p.driver);
    f.header = p.header ? p.header->isChecked() : true;
    return f;
}

// Fields the page lacks are skipped, so their values in f are not shown. setEditText sets the
// combo text even when that name is not in its list.
void frmCnnDB::fillPage(KindPage &p, const ConnectionFields &f)
{
    const auto set = [](QLineEdit *e, const QString &v) {
        if (e)
            e->setText(v);
    };
    set(p.server, f.server);
    set(p.port, f.port);
    set(p.user, f.user);
    set(p.password, f.password);
    set(p.file, f.file);
    set(p.folder, f.folder);
    set(p.driver, f.driver);
    if (p.database)
        p.database->setEditText(f.database);
    if (p.header)
        p.header->setChecked(f.header);
}

// Resets m_work to blank fields for every page kind plus Others. MySQL starts with user "root" and
// a driver name. Later inserts for the same kind replace the earlier entry.
void frmCnnDB::setDefaults()
{
    m_work.clear();
    for (KindPage &p : m_pages) {
        ConnectionFields f;
        if (p.kind == ConnectionKind::MySql) {
            f.user = QStringLiteral("root");
            f.driver = QStringLiteral("MySQL ODBC 3.51 Driver");
        }
        m_work.insert(p.kind, f);
    }
    m_work.insert(ConnectionKind::Others, ConnectionFields());
}

} // namespace orvalis
