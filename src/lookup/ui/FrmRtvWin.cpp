/*
 * A modal lookup window: it loads a definition named by the pi* inputs, fills a field chooser and
 * a grid laid out by each column's Position, and pages the definition's rows through a
 * LookupPager. Callers set the pi* fields, call start() and only then exec(); start() creates the
 * pager and runs the base statement. A search or clear reruns the statement with or without one
 * column condition, and choosing a row fills poRtnValue, poDspValue and poCmdOK through
 * LookupChoose. Enter is routed by eventFilter, so it searches, chooses or moves focus instead of
 * closing the dialog.
 */
#include "lookup/ui/FrmRtvWin.h"

#include "db/DbConnection.h"
#include "shell/ui/MessageSink.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

namespace orvalis
{
namespace
{
// Header items store the definition's 1-based column index under this role, so a header press can
// find the matching chooser entry.
constexpr int kColIndexRole = Qt::UserRole + 1;
}

FrmRtvWin::FrmRtvWin(DbConnection &connection, QWidget *parent) : QDialog(parent), m_connection(connection)
{
    setWindowTitle(QStringLiteral("検索ウィンドウ"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);

    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("検索項目"), this));
    CmbFld = new QComboBox(this);
    CmbFld->setObjectName(QStringLiteral("CmbFld"));
    CmbFld->setMinimumContentsLength(12);
    CmbJkn = new QComboBox(this);
    CmbJkn->setObjectName(QStringLiteral("CmbJkn"));
    CmbJkn->setMinimumContentsLength(4);
    TxtValue = new QLineEdit(this);
    TxtValue->setObjectName(QStringLiteral("TxtValue"));
    auto *cmdSearch = new QPushButton(QStringLiteral("検索開始(&I)"), this);
    cmdSearch->setObjectName(QStringLiteral("CmdSearch"));
    cmdSearch->setToolTip(QStringLiteral("入力された条件で検索を開始します。"));
    // No button is auto-default, so Enter presses none of them; eventFilter decides what Enter
    // does.
    cmdSearch->setAutoDefault(false);
    auto *cmdClear = new QPushButton(QStringLiteral("クリア"), this);
    cmdClear->setObjectName(QStringLiteral("CmdClear"));
    cmdClear->setToolTip(QStringLiteral("検索項目をクリアし、先頭ページから再表示します。"));
    cmdClear->setAutoDefault(false);
    search->addWidget(CmbFld);
    search->addWidget(CmbJkn);
    search->addWidget(TxtValue, 1);
    search->addWidget(cmdSearch);
    search->addWidget(cmdClear);
    layout->addLayout(search);

    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    // Row height is the font height plus 6 pixels, one text line with a small margin.
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);
    Grid->setWordWrap(false);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid's Enter key is caught in eventFilter to choose the current row.
    Grid->installEventFilter(this);
    layout->addWidget(Grid, 1);

    LblCut = new QLabel(this);
    LblCut->setObjectName(QStringLiteral("LblCut"));
    LblCut->setStyleSheet(QStringLiteral("color: #b00000"));
    // The label stays hidden until showPage finds the rows were cut.
    LblCut->hide();
    layout->addWidget(LblCut);

    auto *bottom = new QHBoxLayout;
    // Move codes 0 to 3 stand for first, previous, next and last in movePage.
    auto pageButton = [this, bottom](const QString &name, const QString &text, const QString &tip, int move) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, move] { movePage(move); });
        bottom->addWidget(b);
        return b;
    };
    CmdFirst =
        pageButton(QStringLiteral("CmdFirst"), QStringLiteral("|▲"), QStringLiteral("先頭のページを表示"), 0);
    CmdPrev =
        pageButton(QStringLiteral("CmdPrev"), QStringLiteral("<前の%1件").arg(kLookupRecsPerPage), {}, 1);
    CmdNext =
        pageButton(QStringLiteral("CmdNext"), QStringLiteral("次の%1件>").arg(kLookupRecsPerPage), {}, 2);
    CmdLast =
        pageButton(QStringLiteral("CmdLast"), QStringLiteral("▼|"), QStringLiteral("最後のページを表示"), 3);
    bottom->addStretch(1);
    auto *cmdChoose = new QPushButton(QStringLiteral("選択(&S)"), this);
    cmdChoose->setObjectName(QStringLiteral("CmdChoose"));
    cmdChoose->setToolTip(QStringLiteral("反転行を選択します。"));
    cmdChoose->setAutoDefault(false);
    auto *cmdCancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    cmdCancel->setToolTip(QStringLiteral("ウィンドウを閉じます。"));
    cmdCancel->setAutoDefault(false);
    bottom->addWidget(cmdChoose);
    bottom->addWidget(cmdCancel);
    layout->addLayout(bottom);

    // These three widgets get the Enter handling and the focus hooks in eventFilter.
    for (QWidget *w :
         {static_cast<QWidget *>(CmbFld), static_cast<QWidget *>(CmbJkn), static_cast<QWidget *>(TxtValue)})
        w->installEventFilter(this);
    connect(cmdSearch, &QPushButton::clicked, this, &FrmRtvWin::CmdSearchClick);
    connect(cmdClear, &QPushButton::clicked, this, &FrmRtvWin::CmdClearClick);
    connect(cmdChoose, &QPushButton::clicked, this, &FrmRtvWin::CmdChooseClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CmbFld, &QComboBox::currentIndexChanged, this, [this] { rebuildOperators(); });
    connect(CmbJkn, &QComboBox::currentIndexChanged, this, [this] {
        // Index 0 is the blank entry, so only a real operator is remembered; rebuildOperators
        // blocks signals and records its own choice itself.
        if (CmbJkn->currentIndex() > 0)
            m_lastOperator = CmbJkn->currentData().toInt();
    });
    connect(Grid->horizontalHeader(), &QHeaderView::sectionPressed, this, &FrmRtvWin::headerPressed);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { CmdChooseClick(); });
    connect(Grid, &QWidget::customContextMenuRequested, this, &FrmRtvWin::gridMenu);
    resize(720, 520);
}

FrmRtvWin::~FrmRtvWin() = default;

bool FrmRtvWin::start()
{
    // The binding is stored before loading so CmdChooseClick later uses the same inputs that were
    // checked here.
    m_binding = {piRtvWinFileName, piRtnTblName, piRtnFldName, piDspTblName, piDspFldName};
    if (!LoadLookupDefinition(piRtvWinFileName, m_def)) {
        showMessage(this, QMessageBox::Warning, windowTitle(),
                    QStringLiteral("レポート定義ファイルが見つかりません。\n") +
                        LookupDefinitionPath(piRtvWinFileName));
        return false;
    }
    const QString problem = LookupBindingProblem(m_def, m_binding);
    if (!problem.isEmpty()) {
        showMessage(this, QMessageBox::Critical, windowTitle(),
                    QStringLiteral("定義情報が正しくありません。\n") + problem +
                        QStringLiteral("\n処理を続行することができません。"));
        return false;
    }

    // The title names what is looked up.
    const QString what = m_def.Title.isEmpty() ? piRtvWinFileName : m_def.Title;
    if (!what.isEmpty())
        setWindowTitle(QStringLiteral("検索ウィンドウ - ") + what);
    // Signals are blocked while filling, so rebuildOperators runs once afterwards instead of once
    // per item; entry 0 is blank with data 0.
    CmbFld->blockSignals(true);
    CmbFld->clear();
    CmbFld->addItem(QString(), 0);
    for (const LookupSearchField &f : LookupSearchFields(m_def))
        CmbFld->addItem(f.name, f.colIndex);
    CmbFld->blockSignals(false);
    rebuildOperators();
    TxtValue->clear();

    int columns = 0;
    // The grid needs as many columns as the highest Position and at least the column count, for
    // columns placed by their index; one more is added because column 0 stays hidden. Positions 2
    // and 5 with three columns give 5, so 6 grid columns.
    for (int i = 1; i <= m_def.ColCount(); ++i)
        columns = std::max<int>(columns, m_def.ColInfo(i)->Position);
    columns = std::max<int>(columns, m_def.ColCount());
    Grid->setColumnCount(columns + 1);
    Grid->setColumnHidden(0, true);
    const QFontMetrics metrics(Grid->font());
    for (int i = 1; i <= m_def.ColCount(); ++i) {
        const auto col = m_def.ColInfo(i);
        // Position 0 places the column at its own index.
        const int at = col->Position > 0 ? col->Position : i;
        auto *header = new QTableWidgetItem(col->DspName);
        header->setData(kColIndexRole, i);
        Grid->setHorizontalHeaderItem(at, header);
        // Widths are kept in 1/1440 inch; the screen has 96 points an inch.
        if (col->Width > 0)
            Grid->setColumnWidth(at, col->Width * 96 / 1440);
        // Only Visible == 1 shows a column; any other value hides it.
        Grid->setColumnHidden(at, col->Visible != 1);
    }

    // The pager is made only after the definition loaded, because its statement is built once from
    // it.
    m_pager = std::make_unique<LookupPager>(m_connection, m_def);
    return runStatement({});
}

bool FrmRtvWin::runStatement(const QString &extra)
{
    // The wait cursor is restored before any message box, so the box is not shown under it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_pager->run(extra);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // A missing connection gets a login hint; any other failure shows the database's own
        // description.
        if (m_pager->error().number == DbErrorNumber::NoOpenConnection)
            showMessage(this, QMessageBox::Warning, windowTitle(),
                        QStringLiteral("まずデータベースにログインしてください。"));
        else
            showMessage(this, QMessageBox::Critical, windowTitle(),
                        QStringLiteral("次のエラーのため処理を続行することができません。\n") +
                            m_pager->error().description);
    }
    // The page is redrawn even after a failure: run() cleared the rows, so the grid empties and
    // the page buttons go off.
    showPage();
    return ok;
}

void FrmRtvWin::showPage()
{
    // Without a pager the grid is emptied.
    const QList<DbRow> &rows = m_pager ? m_pager->rows() : QList<DbRow>{};
    Grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // texts holds one entry per definition column, so index i - 1 belongs to column i.
        const QStringList texts = LookupRowTexts(m_def, rows.at(r));
        for (int i = 1; i <= m_def.ColCount(); ++i) {
            const auto col = m_def.ColInfo(i);
            auto *item = new QTableWidgetItem(texts.value(i - 1));
            // Align 1 centres, 2 aligns right, and any other value aligns left.
            const Qt::Alignment h =
                col->Align == 1 ? Qt::AlignHCenter : (col->Align == 2 ? Qt::AlignRight : Qt::AlignLeft);
            item->setTextAlignment(h | Qt::AlignVCenter);
            // The same placement rule as the headers, so each cell lands under its own header.
            Grid->setItem(r, col->Position > 0 ? col->Position : i, item);
        }
    }
    if (!rows.isEmpty())
        Grid->setCurrentCell(0, 1);
    // page() is 0 after a failed or empty run, which turns all four page buttons off.
    const bool open = m_pager && m_pager->page() > 0;
    // First follows Previous and Last follows Next: on page 1 of 3, First and Previous are off,
    // Next and Last on.
    CmdFirst->setEnabled(open && m_pager->hasPrevious());
    CmdPrev->setEnabled(open && m_pager->hasPrevious());
    CmdNext->setEnabled(open && m_pager->hasNext());
    CmdLast->setEnabled(open && m_pager->hasNext());
    // The read limit cut the rows: the user must know that rows are missing.
    const bool cut = m_pager && m_pager->cut();
    LblCut->setText(
        cut ? QStringLiteral(
                  "%1件を超えたため、先頭の%1件だけを表示しています。条件を指定して検索してください。")
                  .arg(QLocale(QLocale::Japanese).toString(kLookupMaxRecs))
            : QString());
    LblCut->setVisible(cut);
}

void FrmRtvWin::rebuildOperators()
{
    // The chooser's data is the definition column index; the blank entry has 0 and gets only the
    // blank operator.
    const int colIndex = CmbFld->currentData().toInt();
    const auto col = colIndex > 0 ? m_def.ColInfo(colIndex) : nullptr;
    // Records which field the list was built for; eventFilter compares it with the field shown.
    m_operatorsFor = colIndex;
    CmbJkn->blockSignals(true);
    CmbJkn->clear();
    CmbJkn->addItem(QString(), 0);
    if (col) {
        for (const int code : LookupOperators(col->FldType))
            CmbJkn->addItem(LookupOperatorText(code), code);
        // The last chosen operator is kept across fields when the new list has it; findData gives
        // -1 when it is missing and 0 for the blank entry, and both fall back to the type's
        // default, so moving from "含む" on a text field to a number field picks greater-or-equal.
        int at = CmbJkn->findData(m_lastOperator);
        if (at <= 0)
            at = CmbJkn->findData(LookupDefaultOperator(col->FldType));
        CmbJkn->setCurrentIndex(at);
        // Stored here because signals are blocked, so the CmbJkn handler does not see this choice.
        m_lastOperator = CmbJkn->currentData().toInt();
    }
    CmbJkn->blockSignals(false);
}

void FrmRtvWin::CmdSearchClick()
{
    // Field, operator and value are checked in screen order, focusing the first one missing.
    if (CmbFld->currentIndex() <= 0) {
        showMessage(this, QMessageBox::NoIcon, windowTitle(), QStringLiteral("検索項目を選択してください。"));
        CmbFld->setFocus();
        return;
    }
    if (CmbJkn->currentIndex() <= 0) {
        showMessage(this, QMessageBox::NoIcon, windowTitle(), QStringLiteral("検索条件を選択してください。"));
        CmbJkn->setFocus();
        return;
    }
    if (TxtValue->text().isEmpty()) {
        showMessage(this, QMessageBox::NoIcon, windowTitle(), QStringLiteral("検索条件を入力してください。"));
        TxtValue->setFocus();
        return;
    }
    // The condition is built in the connection's dialect; an empty result, for a value the column
    // cannot hold, runs the base statement since sql() adds nothing for it.
    const QString cond = LookupCondition(m_def, CmbFld->currentData().toInt(), CmbJkn->currentData().toInt(),
                                         TxtValue->text(), m_connection.dialect());
    runStatement(cond);
    Grid->setFocus();
}

void FrmRtvWin::CmdClearClick()
{
    // Setting index 0 with signals on rebuilds the operators when the index changes; the explicit
    // call covers a chooser already at 0.
    CmbFld->setCurrentIndex(0);
    rebuildOperators();
    TxtValue->clear();
    runStatement({});
    Grid->setFocus();
}

void FrmRtvWin::movePage(int move)
{
    // Before start() there is no pager and the page buttons do nothing.
    if (!m_pager)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool moved = false;
    switch (move) {
    case 0:
        moved = m_pager->first();
        break;
    case 1:
        moved = m_pager->previous();
        break;
    case 2:
        moved = m_pager->next();
        break;
    // Code 3 and any other code go to the last page.
    default:
        moved = m_pager->last();
        break;
    }
    QApplication::restoreOverrideCursor();
    // A failed move keeps the page that is shown.
    if (moved)
        showPage();
}

// Turns the current grid row into the window's result and closes it; without a valid row or with a
// binding that does not fit, it shows a message and stays open.
void FrmRtvWin::CmdChooseClick()
{
    const int r = Grid->currentRow();
    // currentRow() is -1 when no row is current, and rows beyond the page's list cannot be chosen.
    if (!m_pager || r < 0 || r >= m_pager->rows().size()) {
        showMessage(this, QMessageBox::NoIcon, windowTitle(), QStringLiteral("行を選択してください。"));
        return;
    }
    QString error;
    // Grid row r was filled from rows.at(r) in showPage, so the same index gives the row's values.
    const auto choice = LookupChoose(m_def, m_binding, m_pager->rows().at(r), &error);
    if (!choice) {
        showMessage(this, QMessageBox::Critical, windowTitle(), error);
        return;
    }
    poRtnValue = choice->value;
    poDspValue = choice->display;
    // Set before accept(), because the caller reads it after exec() returns; Cancel goes through
    // reject() and leaves it untouched.
    poCmdOK = true;
    accept();
}

void FrmRtvWin::headerPressed(int gridColumn)
{
    const QTableWidgetItem *header = Grid->horizontalHeaderItem(gridColumn);
    // A hidden column 0 or an empty slot has no header or role, giving 0, which matches only the
    // blank entry and is ignored.
    const int colIndex = header ? header->data(kColIndexRole).toInt() : 0;
    const int at = CmbFld->findData(colIndex);
    if (at > 0) {
        CmbFld->setCurrentIndex(at);
        TxtValue->setFocus();
    }
}

void FrmRtvWin::gridMenu(const QPoint &pos)
{
    QTableWidgetItem *item = Grid->itemAt(pos);
    if (!item)
        return;
    // A right-clicked cell becomes current, so the highlighted row follows the menu.
    Grid->setCurrentItem(item);
    QMenu menu(this);
    // The text is taken when the menu opens and captured by value in the action's handler.
    const QString text = item->text();
    connect(menu.addAction(QStringLiteral("コピー(&C)")), &QAction::triggered, this,
            [text] { QApplication::clipboard()->setText(text); });
    menu.exec(Grid->viewport()->mapToGlobal(pos));
}

bool FrmRtvWin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the grid chooses, on the value box searches, and on the two combo boxes moves
        // focus on; returning true keeps the dialog from acting on the key.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == Grid) {
                CmdChooseClick();
                return true;
            }
            if (watched == TxtValue) {
                CmdSearchClick();
                return true;
            }
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && watched == TxtValue) {
        // Queued so the selection runs after the line edit has handled the focus event itself.
        QMetaObject::invokeMethod(TxtValue, &QLineEdit::selectAll, Qt::QueuedConnection);
    } else if (event->type() == QEvent::FocusIn && watched == CmbJkn &&
               CmbFld->currentData().toInt() != m_operatorsFor) {
        // The list always belongs to the field shown, whatever set it; a
        // list that already does is left alone, or the focus coming back
        // from its popup would drop the entry just picked with the mouse.
        rebuildOperators();
    }
    // Other events go on to QDialog's own filtering.
    return QDialog::eventFilter(watched, event);
}

} // namespace orvalis
