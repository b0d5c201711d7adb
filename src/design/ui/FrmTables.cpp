/*
 * A three-step wizard that creates a report definition or, in mode 1, a search-window definition.
 * Step 0 lists the connection's tables and views plus the external-view (.AZV) and public-layout
 * (.AZR) files of the definition folder, filtered by the chosen kind. Step 1 reads the chosen
 * source into m_fields, which FGrid mirrors row for row for ticking, renaming, resizing and
 * drag-reordering. Step 2 takes a title and description. Next and Back check and switch steps with
 * only the current tab enabled, and Finish writes the definition and returns its path in
 * poFileName with poUnLoadMode 1.
 */
#include "design/ui/FrmTables.h"

#include "db/DbConnection.h"
#include "db/DbKind.h"
#include "definition/DefFileName.h"
#include "design/ExternalView.h"
#include "shell/AppHome.h"
#include "shell/ui/AppIcons.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/ShellDialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvalis
{
namespace
{
// The two arrays are parallel: index i is the radio button's id in m_options and the value of
// m_option. kOptionKinds[i] is the text that applyOption compares with the hidden kind column of
// LstTables.
const char *const kOptionTexts[] = {"テーブル", "ビュー", "外部ビュー", "公開レイアウト"};
const QString kOptionKinds[] = {SourceKind::Table, SourceKind::View, SourceKind::ExternalView,
                                SourceKind::PublicLayout};
} // namespace

FrmTables::FrmTables(DbConnection &connection, const QString &defFolder, const QString &workFolder,
                     double charWidth, int execMode, QWidget *parent)
    : QDialog(parent), piExecMode(execMode), m_connection(connection), m_defFolder(defFolder),
      m_workFolder(workFolder), m_charWidth(charWidth)
{
    setObjectName(QStringLiteral("FrmTables"));
    // Mode 1 is the search-window wizard; it also changes the closing text and makes Finish ask
    // before overwriting an .AZW file.
    setWindowTitle(piExecMode == 1 ? tr("検索ウィンドウの作成ウィザード")
                                   : tr("新規レポートの作成ウィザード"));
    setModal(true);

    auto *band = new QWidget(this);
    band->setAutoFillBackground(true);
    band->setBackgroundRole(QPalette::Base);
    auto *bandLayout = new QHBoxLayout(band);
    LblHelp = new QLabel(band);
    LblHelp->setObjectName(QStringLiteral("LblHelp"));
    LblStep = new QLabel(band);
    LblStep->setObjectName(QStringLiteral("LblStep"));
    bandLayout->addWidget(LblHelp, 1);
    bandLayout->addWidget(LblStep);

    TabSteps = new QTabWidget(this);
    TabSteps->setObjectName(QStringLiteral("TabSteps"));
    TabSteps->addTab(buildSourcePage(), tr("テーブル"));
    TabSteps->addTab(buildFieldPage(), tr("フィールド"));
    TabSteps->addTab(buildTitlePage(), tr("タイトル"));

    CmdHelp = new QPushButton(tr("ヘルプ(&H)"), this);
    CmdCancel = new QPushButton(tr("キャンセル"), this);
    CmdBack = new QPushButton(tr("< 戻る(&B)"), this);
    CmdNext = new QPushButton(tr("次へ(&N) >"), this);
    CmdFinish = new QPushButton(tr("完了(&F)"), this);
    CmdHelp->setObjectName(QStringLiteral("CmdHelp"));
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdBack->setObjectName(QStringLiteral("CmdBack"));
    CmdNext->setObjectName(QStringLiteral("CmdNext"));
    CmdFinish->setObjectName(QStringLiteral("CmdFinish"));
    // With autoDefault off, focusing a button does not make it a default that Enter would press,
    // so Enter stays with the list, grid and editors.
    for (QPushButton *b : {CmdHelp, CmdCancel, CmdBack, CmdNext, CmdFinish})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CmdHelp);
    buttons->addStretch(1);
    buttons->addWidget(CmdCancel);
    buttons->addWidget(CmdBack);
    buttons->addWidget(CmdNext);
    buttons->addWidget(CmdFinish);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(band);
    layout->addWidget(TabSteps, 1);
    layout->addLayout(buttons);

    // The built-in guide: it needs no PDF viewer.
    connect(CmdHelp, &QPushButton::clicked, this,
            [this] { ShowHelpWindow(joinPath(appHome(), QStringLiteral("Orvalis.pdf")), this); });
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CmdBack, &QPushButton::clicked, this, &FrmTables::CmdBackClick);
    connect(CmdNext, &QPushButton::clicked, this, &FrmTables::CmdNextClick);
    connect(CmdFinish, &QPushButton::clicked, this, &FrmTables::CmdFinishClick);
    resize(760, 560);
    // Sets tab enabling, labels and buttons for the first step; the source list itself is filled
    // on the first show.
    showStep(0);
}

FrmTables::~FrmTables() = default;

QWidget *FrmTables::buildSourcePage()
{
    auto *page = new QWidget(this);
    auto *options = new QHBoxLayout;
    // Ids 0–3 equal the option indices, which idClicked hands straight to chooseOption.
    m_options = new QButtonGroup(page);
    for (int i = 0; i < 4; ++i) {
        OptKind[i] = new QRadioButton(tr(kOptionTexts[i]), page);
        OptKind[i]->setObjectName(QStringLiteral("OptKind%1").arg(i));
        m_options->addButton(OptKind[i], i);
        options->addWidget(OptKind[i]);
    }
    options->addStretch(1);
    OptKind[0]->setChecked(true);
    connect(m_options, &QButtonGroup::idClicked, this, &FrmTables::chooseOption);

    // Column 0 holds each row's kind and stays hidden; column 1 holds the shown name. applyOption
    // hides rows of other kinds and never removes them.
    LstTables = new QTableWidget(0, 2, page);
    LstTables->setObjectName(QStringLiteral("LstTables"));
    LstTables->setHorizontalHeaderLabels({tr("種類"), tr("名前")});
    LstTables->setColumnHidden(0, true);
    LstTables->horizontalHeader()->setStretchLastSection(true);
    LstTables->horizontalHeader()->hide();
    LstTables->verticalHeader()->hide();
    LstTables->setSelectionBehavior(QAbstractItemView::SelectRows);
    LstTables->setSelectionMode(QAbstractItemView::SingleSelection);
    LstTables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LstTables->verticalHeader()->setDefaultSectionSize(LstTables->fontMetrics().height() + 4);
    LstTables->setContextMenuPolicy(Qt::CustomContextMenu);
    // A double click acts as Next, with the same checks.
    connect(LstTables, &QTableWidget::cellDoubleClicked, this, [this] { CmdNextClick(); });
    connect(LstTables, &QTableWidget::customContextMenuRequested, this, &FrmTables::sourceMenu);
    connect(LstTables->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, &FrmTables::endRename);

    FraView = new QGroupBox(tr("外部ビュー"), page);
    FraView->setObjectName(QStringLiteral("FraView"));
    auto *viewButtons = new QVBoxLayout(FraView);
    CmdViewNew = new QPushButton(tr("新規作成..."), FraView);
    CmdViewEdit = new QPushButton(tr("編集..."), FraView);
    CmdViewImport = new QPushButton(tr("参照..."), FraView);
    CmdViewNew->setObjectName(QStringLiteral("CmdViewNew"));
    CmdViewEdit->setObjectName(QStringLiteral("CmdViewEdit"));
    CmdViewImport->setObjectName(QStringLiteral("CmdViewImport"));
    for (QPushButton *b : {CmdViewNew, CmdViewEdit, CmdViewImport}) {
        b->setAutoDefault(false);
        viewButtons->addWidget(b);
    }
    viewButtons->addStretch(1);
    // Edit is enabled only while the external-view option is chosen, as set by chooseOption.
    connect(CmdViewNew, &QPushButton::clicked, this, [this] { editView(true); });
    connect(CmdViewEdit, &QPushButton::clicked, this, [this] { editView(false); });
    connect(CmdViewImport, &QPushButton::clicked, this, &FrmTables::importView);

    auto *body = new QHBoxLayout;
    body->addWidget(LstTables, 1);
    body->addWidget(FraView);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(options);
    layout->addLayout(body, 1);
    return page;
}

QWidget *FrmTables::buildFieldPage()
{
    auto *page = new QWidget(this);
    // Columns follow WizardField: 0 tick, 1 table, 2 field, 3 display name, 4 length, 5 type.
    // refreshRow makes only 3 and 4 editable.
    FGrid = new QTableWidget(0, 6, page);
    FGrid->setObjectName(QStringLiteral("FGridFields"));
    FGrid->setHorizontalHeaderLabels(
        {tr("選択"), tr("テーブル名"), tr("フィールド名"), tr("表示名"), tr("長さ"), tr("タイプ")});
    const int widths[] = {6, 26, 26, 26, 6, 7};
    // Widths in characters of the grid's own font.
    const int unit = FGrid->fontMetrics().horizontalAdvance(QLatin1Char('Z'));
    // For example, with a 'Z' 8 pixels wide, a 26-character column becomes 26 × 8 + 6 = 214
    // pixels.
    for (int c = 0; c < 6; ++c)
        FGrid->setColumnWidth(c, widths[c] * unit + 6);
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 4);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::DoubleClicked);
    // The viewport filter drives drag-reordering by mouse; the grid filter handles Enter while no
    // editor is open.
    FGrid->viewport()->installEventFilter(this);
    FGrid->installEventFilter(this);
    // Enter inside an editor ends the edit and moves on, as Tab would not.
    connect(FGrid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // SubmitModelCache is the hint for a commit by Enter. The move is queued so it
                // runs after the editor has closed. The commit's itemChanged comes first, so any
                // refusal has already set m_refusedRow and moveAfterEnter stays put.
                if (hint == QAbstractItemDelegate::SubmitModelCache)
                    QMetaObject::invokeMethod(this, &FrmTables::moveAfterEnter, Qt::QueuedConnection);
            });
    connect(FGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // refreshRow and fillGrid also raise itemChanged; m_filling keeps those programmatic
        // writes from feeding back into m_fields.
        if (m_filling)
            return;
        // Grid row r is always m_fields[r]: fillGrid sizes the grid to m_fields, and rows are only
        // hidden, never removed.
        const int row = item->row();
        if (item->column() == 0) {
            m_fields[row].ticked = item->checkState() == Qt::Checked;
            // Under filter 1 or 2, the row just ticked or unticked may now be hidden.
            applyFilterToRows();
        } else if (item->column() == 3 || item->column() == 4) {
            // This runs inside the editor's commit: a modal box here would
            // spin an event loop while the editor is being closed and
            // deleted, so the refusal is told once the edit has ended.
            const QString refusal = applyCell(row, item->column(), item->text());
            if (!refusal.isEmpty()) {
                // Kept so tellRefusal can return to this cell and moveAfterEnter does not leave
                // it.
                m_refusedRow = row;
                m_refusedColumn = item->column();
                QMetaObject::invokeMethod(
                    this, [this, refusal] { tellRefusal(refusal); }, Qt::QueuedConnection);
            }
        }
    });

    CmdAll = new QPushButton(tr("全選択"), page);
    CmdNone = new QPushButton(tr("全解除"), page);
    CmdAll->setObjectName(QStringLiteral("CmdAll"));
    CmdNone->setObjectName(QStringLiteral("CmdNone"));
    CmdAll->setAutoDefault(false);
    CmdNone->setAutoDefault(false);
    CmbFilter = new QComboBox(page);
    CmbFilter->setObjectName(QStringLiteral("CmbFilter"));
    // Index 0 shows all, 1 ticked only, 2 unticked only, as applyFilterToRows reads m_filter.
    CmbFilter->addItems({tr("すべて"), tr("選択のみ"), tr("未選択のみ")});
    connect(CmdAll, &QPushButton::clicked, this, [this] { setAllTicks(true); });
    connect(CmdNone, &QPushButton::clicked, this, [this] { setAllTicks(false); });
    connect(CmbFilter, &QComboBox::currentIndexChanged, this, &FrmTables::setFilter);

    auto *tools = new QHBoxLayout;
    tools->addWidget(CmdAll);
    tools->addWidget(CmdNone);
    tools->addStretch(1);
    tools->addWidget(new QLabel(tr("表示:"), page));
    tools->addWidget(CmbFilter);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(FGrid, 1);
    layout->addLayout(tools);
    return page;
}

QWidget *FrmTables::buildTitlePage()
{
    auto *page = new QWidget(this);
    auto *picture = new QLabel(page);
    picture->setPixmap(appPixmap(QStringLiteral("LOGO"), 96));
    auto *closing =
        new QLabel(piExecMode == 1 ? tr("これで、検索ウィンドウを作成するための設定は終了しました。")
                                   : tr("これで、レポートを作成するための設定は終了しました。"),
                   page);
    auto *press = new QLabel(tr("完了を押し、処理を確定させてください。"), page);
    TxtTitle = new QLineEdit(tr("無題"), page);
    TxtTitle->setObjectName(QStringLiteral("TxtTitle"));
    // Any text without '*', '\', '/', '.', ',', '?', '!' or a half-width space is allowed, empty
    // included, so "Sales A" cannot be typed with its space. CheckTitle still runs on Finish.
    TxtTitle->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^*\\\\/.,?! ]*")), TxtTitle));
    TxtSetumei = new QPlainTextEdit(page);
    TxtSetumei->setObjectName(QStringLiteral("TxtSetumei"));
    // Tab leaves the box instead of inserting a tab character.
    TxtSetumei->setTabChangesFocus(true);

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(tr("タイトル名"), page), 0, 0);
    form->addWidget(TxtTitle, 0, 1);
    form->addWidget(new QLabel(tr("説  明"), page), 1, 0, Qt::AlignTop);
    form->addWidget(TxtSetumei, 1, 1);
    auto *text = new QVBoxLayout;
    text->addWidget(closing);
    text->addWidget(press);
    text->addSpacing(16);
    text->addLayout(form);
    text->addStretch(1);
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
    return page;
}

void FrmTables::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Sources are listed on the first show only; later shows keep the list, the option and the
    // entered fields.
    if (!m_listed) {
        m_listed = true;
        listSources();
    }
}

void FrmTables::warn(const QString &text)
{
    showMessage(this, QMessageBox::Warning, windowTitle(), text);
}

void FrmTables::appendSourceRow(const QString &kind, const QString &name)
{
    const int row = LstTables->rowCount();
    LstTables->insertRow(row);
    LstTables->setItem(row, 0, new QTableWidgetItem(kind));
    LstTables->setItem(row, 1, new QTableWidgetItem(name));
}

void FrmTables::listSources()
{
    // With a closed connection the list stays empty, so Next only warns that no table is chosen.
    if (!m_connection.isOpen())
        return;
    const QString kind = m_connection.kind();
    // EXCEL and CSV connections offer only the table option and no external-view buttons.
    const bool fileSource = kind.contains(QLatin1String("EXCEL")) || kind.contains(QLatin1String("CSV"));
    for (int i = 1; i < 4; ++i)
        OptKind[i]->setEnabled(!fileSource);
    FraView->setEnabled(!fileSource);
    m_tblList = ListTables(m_connection);
    LstTables->setUpdatesEnabled(false);
    // Emptying first drops the old items before the new count is set.
    LstTables->setRowCount(0);
    LstTables->setRowCount(int(m_tblList.size()));
    for (int i = 0; i < m_tblList.size(); ++i) {
        LstTables->setItem(i, 0, new QTableWidgetItem(m_tblList.at(i).TblType));
        LstTables->setItem(i, 1, new QTableWidgetItem(m_tblList.at(i).TblName));
    }
    LstTables->setUpdatesEnabled(true);
    relistFiles();
    chooseOption(0);
    LstTables->setFocus();
}

void FrmTables::relistFiles()
{
    // Going backwards keeps valid the indices of rows still to visit; only file rows are removed,
    // and database rows stay.
    for (int r = LstTables->rowCount() - 1; r >= 0; --r) {
        const QString kind = LstTables->item(r, 0)->text();
        if (kind == SourceKind::ExternalView || kind == SourceKind::PublicLayout)
            LstTables->removeRow(r);
    }
    const QDir folder(m_defFolder);
    // Both spellings are listed for case-sensitive file systems; a name such as "x.Azv" matches
    // neither.
    const QStringList views =
        folder.entryList({QStringLiteral("*.AZV"), QStringLiteral("*.azv")}, QDir::Files);
    const QStringList layouts =
        folder.entryList({QStringLiteral("*.AZR"), QStringLiteral("*.azr")}, QDir::Files);
    for (const QString &f : views)
        appendSourceRow(SourceKind::ExternalView, ShownFileName(f, QStringLiteral("AZV")));
    for (const QString &f : layouts)
        appendSourceRow(SourceKind::PublicLayout, ShownFileName(f, QStringLiteral("AZR")));
    // CmdBackClick reads these to decide whether the option is reset.
    m_hasViews = !views.isEmpty();
    m_hasLayouts = !layouts.isEmpty();
    applyOption();
}

void FrmTables::chooseOption(int option)
{
    m_option = option;
    // Checking the radio here lets code such as listSources, selectSource and CmdBackClick switch
    // options, not only clicks.
    OptKind[option]->setChecked(true);
    CmdViewEdit->setEnabled(option == 2);
    applyOption();
}

void FrmTables::applyOption()
{
    // m_option must be 0–3; a row is shown exactly when its hidden kind equals this text.
    const QString wanted = kOptionKinds[m_option];
    LstTables->setUpdatesEnabled(false);
    int first = -1;
    for (int r = 0; r < LstTables->rowCount(); ++r) {
        const bool shown = LstTables->item(r, 0)->text() == wanted;
        LstTables->setRowHidden(r, !shown);
        if (shown && first < 0)
            first = r;
    }
    LstTables->setUpdatesEnabled(true);
    const int current = LstTables->currentRow();
    // If the new option hides the current row, the row is dropped. currentName then returns empty
    // and Next asks for a choice instead of using an invisible row.
    if (current < 0 || LstTables->isRowHidden(current)) {
        LstTables->clearSelection();
        LstTables->setCurrentCell(-1, -1);
    }
}

bool FrmTables::selectSource(const QString &kind, const QString &name)
{
    // Switches first to the option of that kind so the found row is visible. An unknown kind
    // leaves the option as it is.
    for (int i = 0; i < 4; ++i)
        if (kOptionKinds[i] == kind && m_option != i)
            chooseOption(i);
    // Picks the first row whose kind and name both match; returns false when none does.
    for (int r = 0; r < LstTables->rowCount(); ++r) {
        if (LstTables->item(r, 0)->text() == kind && LstTables->item(r, 1)->text() == name) {
            LstTables->setCurrentCell(r, 1);
            LstTables->selectRow(r);
            return true;
        }
    }
    return false;
}

QString FrmTables::currentKind() const
{
    const int r = LstTables->currentRow();
    // Empty when nothing is current or the current row is hidden by the option.
    return r >= 0 && !LstTables->isRowHidden(r) ? LstTables->item(r, 0)->text() : QString();
}

QString FrmTables::currentName() const
{
    const int r = LstTables->currentRow();
    return r >= 0 && !LstTables->isRowHidden(r) ? LstTables->item(r, 1)->text() : QString();
}

void FrmTables::showStep(int step)
{
    // Indexed by step, so step must be 0–2.
    static const char *const helps[] = {
        "使用するテーブルを選択し、[次へ(&N) >] を押してください。",
        "使用するフィールドを選択し、[次へ(&N) >]を押してください。",
        "タイトル名を入力し、[完了(&F)]を押してください。",
    };
    m_step = step;
    // Only the current tab is enabled, so steps change only through Next and Back and their
    // checks.
    for (int i = 0; i < 3; ++i)
        TabSteps->setTabEnabled(i, i == step);
    TabSteps->setCurrentIndex(step);
    LblHelp->setText(tr(helps[step]));
    // For example, step 1 shows "2/3".
    LblStep->setText(QStringLiteral("%1/3").arg(step + 1));
    CmdBack->setEnabled(step > 0);
    CmdNext->setVisible(step < 2);
    CmdFinish->setVisible(step == 2);
    if (step == 0) {
        LstTables->setFocus();
    } else if (step == 2) {
        TxtTitle->setFocus();
        TxtTitle->selectAll();
    }
}

void FrmTables::CmdNextClick()
{
    if (m_step == 0) {
        if (currentName().isEmpty()) {
            warn(tr("まずテーブルを選択してください。"));
            LstTables->setFocus();
            return;
        }
        // enterFields returns true even when reading fails. It then has warned and left the grid
        // with what was read, possibly nothing, and step 1's tick check stops the wizard from
        // going on.
        if (!enterFields())
            return;
        showStep(1);
    } else if (m_step == 1) {
        // An editor still open commits first.
        FGrid->setCurrentCell(-1, -1);
        // Counts ticks over all fields, rows hidden by the filter included.
        if (std::none_of(m_fields.cbegin(), m_fields.cend(), [](const WizardField &f) { return f.ticked; })) {
            warn(tr("表示する項目を選択してください。"));
            return;
        }
        showStep(2);
    }
}

void FrmTables::CmdBackClick()
{
    if (m_step == 2) {
        showStep(1);
    } else if (m_step == 1) {
        // Going back to the source step resets the option to tables for EXCEL connections or when
        // the folder has neither external views nor layouts; otherwise the last option stays.
        const bool excel = m_connection.kind().contains(QLatin1String("EXCEL"));
        if (excel || (!m_hasViews && !m_hasLayouts))
            chooseOption(0);
        showStep(0);
    }
}

bool FrmTables::enterFields()
{
    const QString name = currentName();
    const QString kind = currentKind();
    const int row = LstTables->currentRow();
    // The same source again: the user's ticks, names and order stay.
    if (name == m_enteredName && row == m_enteredRow && kind == m_enteredKind)
        return true;
    // The key is name, row and kind together. A new source replaces the fields, sets the title
    // from TitleFromSource and puts the filter back to all.
    m_enteredName = name;
    m_enteredRow = row;
    m_enteredKind = kind;
    TxtTitle->setText(TitleFromSource(name));
    CmbFilter->setCurrentIndex(0);
    m_fields.clear();
    QString error;
    bool ok = true;
    if (kind == SourceKind::ExternalView) {
        const ExternalViewFile file =
            ReadExternalViewFile(ResolveFileName(m_defFolder, name, QStringLiteral("AZV")));
        // m_fromText is kept for BuildNewDefinition at Finish.
        m_fromText = file.fromText;
        // A read error skips FieldsFromExternalView, and the file's error text then replaces any
        // other.
        ok = file.error.isEmpty() &&
             FieldsFromExternalView(m_connection, file.selectList, file.fromText, m_fields, &error);
        if (!file.error.isEmpty())
            error = file.error;
    } else if (kind == SourceKind::PublicLayout) {
        // A layout source takes its fields from the layout file, scaled by m_charWidth; its
        // TableName becomes m_fromText.
        ClsDatAnz layout;
        layout.FileName = ResolveFileName(m_defFolder, name, QStringLiteral("AZR"));
        ok = layout.Load(&error);
        if (ok) {
            m_fromText = layout.TableName;
            m_fields = FieldsFromLayout(layout, m_charWidth);
        }
    } else {
        m_fromText = SourceFromText(name);
        QList<DbColumnListItem> columns;
        DbError dbError;
        ok = ListColumns(m_connection, name, ColumnListPurpose::NewReport, columns, &dbError);
        error = dbError.description;
        if (ok)
            m_fields = FieldsFromColumns(name, columns);
    }
    // Filled even on failure; since m_fields was cleared above, the grid never keeps an earlier
    // source's fields.
    fillGrid();
    if (!ok) {
        warn(error);
        // The next try lists the source again.
        m_enteredName.clear();
        m_enteredRow = -1;
    }
    return true;
}

void FrmTables::fillGrid()
{
    // Raised for the whole fill so itemChanged ignores these writes.
    m_filling = true;
    FGrid->setUpdatesEnabled(false);
    FGrid->setRowCount(0);
    FGrid->setRowCount(int(m_fields.size()));
    for (int r = 0; r < m_fields.size(); ++r)
        refreshRow(r);
    // A public layout hides the table and field columns.
    const bool layout = m_enteredKind == SourceKind::PublicLayout;
    FGrid->setColumnHidden(1, layout);
    FGrid->setColumnHidden(2, layout);
    FGrid->setUpdatesEnabled(true);
    m_filling = false;
    applyFilterToRows();
}

void FrmTables::refreshRow(int r)
{
    // Saves and restores the flag, so a call from fillGrid leaves it raised until fillGrid itself
    // lowers it.
    const bool filling = m_filling;
    m_filling = true;
    const WizardField &f = m_fields.at(r);
    const QColor readOnly = palette().color(QPalette::ToolTipBase);
    // Reuses the row's item or creates one. Read-only cells other than the tick get the tooltip
    // background colour.
    auto cell = [&](int c, const QString &text, bool editable) {
        QTableWidgetItem *item = FGrid->item(r, c);
        if (!item) {
            item = new QTableWidgetItem;
            FGrid->setItem(r, c, item);
        }
        item->setText(text);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (editable)
            flags |= Qt::ItemIsEditable;
        else if (c != 0)
            item->setBackground(readOnly);
        item->setFlags(flags);
        return item;
    };
    QTableWidgetItem *tick = cell(0, QString(), false);
    // The tick cell gets its checkable flag after cell() has set the plain flags.
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    tick->setCheckState(f.ticked ? Qt::Checked : Qt::Unchecked);
    cell(1, f.table, false);
    cell(2, f.field, false);
    cell(3, f.dspName, true);
    cell(4, QString::number(f.length), true)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cell(5, f.typeText, false);
    m_filling = filling;
}

// For direct calls: warns at once and returns whether the value was taken. A row out of range
// gives false without a warning. The grid's own edits go through applyCell and defer the warning
// instead.
bool FrmTables::commitCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_fields.size())
        return false;
    const QString refusal = applyCell(row, column, text);
    if (!refusal.isEmpty())
        warn(refusal);
    return refusal.isEmpty();
}

QString FrmTables::applyCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_fields.size())
        return {};
    // Only columns 3 and 4 are checked and stored; any other column changes nothing but is still
    // redrawn from m_fields. An out-of-range row returns an empty refusal.
    const QString refusal = column == 3   ? CheckDisplayName(m_fields, row, text)
                            : column == 4 ? CheckLength(text)
                                          : QString();
    if (refusal.isEmpty()) {
        if (column == 3)
            m_fields[row].dspName = text;
        else if (column == 4)
            m_fields[row].length = LengthValue(text);
    }
    refreshRow(row);
    return refusal;
}

void FrmTables::tellRefusal(const QString &text)
{
    warn(text);
    // Back on the refused cell, for the correction.
    const int row = m_refusedRow;
    // A row no longer in the grid is skipped.
    if (row >= 0 && row < FGrid->rowCount()) {
        FGrid->setFocus();
        FGrid->setCurrentCell(row, m_refusedColumn, QItemSelectionModel::ClearAndSelect);
    }
    // After the move an Enter has queued behind this, which must not move.
    QMetaObject::invokeMethod(
        this, [this] { m_refusedRow = -1; }, Qt::QueuedConnection);
}

void FrmTables::moveField(int from, int to)
{
    // Equal, negative or out-of-range indices do nothing.
    if (from == to || from < 0 || to < 0 || from >= m_fields.size() || to >= m_fields.size())
        return;
    m_fields.move(from, to);
    // QList::move shifts only the entries between the two places. Moving 1 to 4 puts entries 2, 3,
    // 4 at 1, 2, 3 and the moved field at 4, so only rows 1 to 4 are redrawn.
    for (int r = std::min(from, to); r <= std::max(from, to); ++r)
        refreshRow(r);
    applyFilterToRows();
    // The moved field becomes current, in its field-name column.
    FGrid->setCurrentCell(to, 2);
}

void FrmTables::setAllTicks(bool ticked)
{
    // Every field changes, including rows hidden by the filter or by their own hidden flag.
    for (int r = 0; r < m_fields.size(); ++r) {
        m_fields[r].ticked = ticked;
        refreshRow(r);
    }
    applyFilterToRows();
}

void FrmTables::setFilter(int filter)
{
    m_filter = filter;
    // Guarded so a call from the combo's own signal does not set it again; code callers get the
    // combo updated.
    if (CmbFilter->currentIndex() != filter)
        CmbFilter->setCurrentIndex(filter);
    applyFilterToRows();
}

void FrmTables::applyFilterToRows()
{
    for (int r = 0; r < m_fields.size(); ++r) {
        const WizardField &f = m_fields.at(r);
        // A field marked hidden never shows; otherwise filter 0 shows all, 1 ticked and 2 unticked
        // fields.
        const bool shown =
            !f.hidden && (m_filter == 0 || (m_filter == 1 && f.ticked) || (m_filter == 2 && !f.ticked));
        FGrid->setRowHidden(r, !shown);
    }
}

bool FrmTables::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FGrid->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            const QModelIndex index = FGrid->indexAt(e->position().toPoint());
            const int c = index.column();
            // A drag starts only with a left press without Shift on a read-only text column
            // (table, field or type). Presses on the tick or the editable columns clear it, so
            // they tick or edit instead.
            m_dragRow = e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier) &&
                                index.isValid() && (c == 1 || c == 2 || c == 5)
                            ? index.row()
                            : -1;
        } else if (event->type() == QEvent::MouseButtonRelease && m_dragRow >= 0) {
            auto *e = static_cast<QMouseEvent *>(event);
            const QModelIndex index = FGrid->indexAt(e->position().toPoint());
            const int from = m_dragRow;
            m_dragRow = -1;
            // A release outside the rows or on the starting row moves nothing; the drag ends
            // either way.
            if (index.isValid() && index.row() != from)
                moveField(from, index.row());
        }
    } else if (watched == FGrid && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        // With no editor open, Enter on the name, length or type column is taken here so it does
        // not reach the dialog; on the type column it moves nothing.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && FGrid->currentColumn() >= 3) {
            moveAfterEnter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmTables::moveAfterEnter()
{
    // A refused value keeps the cell current.
    if (m_refusedRow >= 0)
        return;
    // From the name to the length of the row, from the length to the name
    // of the next shown row; the last row's length stays.
    const int r = FGrid->currentRow();
    const int c = FGrid->currentColumn();
    if (c == 3) {
        FGrid->setCurrentCell(r, 4);
    } else if (c == 4) {
        // For example, Enter in row 2's length, with row 3 hidden and row 4 shown, makes row 4's
        // name current.
        int next = r + 1;
        while (next < FGrid->rowCount() && FGrid->isRowHidden(next))
            ++next;
        if (next < FGrid->rowCount())
            FGrid->setCurrentCell(next, 3);
    }
}

void FrmTables::CmdFinishClick()
{
    const QString title = TxtTitle->text();
    // CheckTitle sees the text as typed; the .AZW target below uses the trimmed title.
    const QString refusal = CheckTitle(title);
    if (!refusal.isEmpty()) {
        warn(refusal);
        TxtTitle->setFocus();
        return;
    }
    const bool lookup = piExecMode == 1;
    if (lookup) {
        const QString target = ResolveFileName(m_defFolder, title.trimmed(), QStringLiteral("AZW"));
        // Only the search-window wizard asks, with Cancel as the default; Cancel or closing the
        // question keeps the wizard open.
        if (QFileInfo::exists(target) &&
            showMessage(this, QMessageBox::Question, windowTitle(),
                        tr("検索ウィンドウは、既に存在しています。 上書きしますか？") + QLatin1Char('\n') +
                            target,
                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
            return;
    }
    QString error;
    QString path;
    // A public layout is loaded again from its file and updated with the grid's fields and the
    // title. A load error skips the write and leaves path empty.
    if (m_enteredKind == SourceKind::PublicLayout) {
        ClsDatAnz layout;
        layout.FileName = ResolveFileName(m_defFolder, m_enteredName, QStringLiteral("AZR"));
        if (layout.Load(&error)) {
            ApplyFieldsToLayout(layout, m_fields, title, m_charWidth);
            path = WriteNewDefinition(layout, lookup, m_workFolder, m_defFolder, &error);
        }
    } else if (const QString names = CheckSourceNames(m_enteredName, m_fields); !names.isEmpty()) {
        // A refusal from CheckSourceNames stops the write and becomes the error text.
        error = names;
    } else {
        ClsDatAnz def = BuildNewDefinition(m_fields, m_fromText, title, m_charWidth);
        def.Description = TxtSetumei->toPlainText();
        path = WriteNewDefinition(def, lookup, m_workFolder, m_defFolder, &error);
    }
    // An empty path means nothing was written; the error follows the message, and the wizard stays
    // open.
    if (path.isEmpty()) {
        showMessage(this, QMessageBox::Critical, windowTitle(),
                    tr("定義ファイルを保存できませんでした。") + QLatin1Char('\n') + error);
        return;
    }
    // The caller reads poUnLoadMode 1 and poFileName, the written file's path.
    poUnLoadMode = 1;
    poFileName = path;
    accept();
}

// Adds the table's columns, listed for external views, to view under alias. If listing fails, view
// is left unchanged and the description goes to error when one is given.
bool FrmTables::SetTblFlds(ClsTbls &view, const QString &table, const QString &alias, QString *error)
{
    QList<DbColumnListItem> columns;
    DbError dbError;
    if (!ListColumns(m_connection, table, ColumnListPurpose::ExternalView, columns, &dbError)) {
        if (error)
            *error = dbError.description;
        return false;
    }
    view.AddTbl(table, columns, alias);
    return true;
}

} // namespace orvalis
