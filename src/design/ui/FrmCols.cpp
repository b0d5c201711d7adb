/*
 * Edits the report's columns in a table backed by a ColumnSheet built from the edit's working
 * definition. Every user change goes through change(): cell edits, checks, row drags, deletions,
 * menu commands and the formula dialog. change() passes a label and a lambda with the sheet to the
 * DefinitionEdit, then rebuilds the whole table with fill(). Undo and redo go to the same edit and
 * refill the same way. fill() raises m_filling so the itemChanged signals it causes are not taken
 * as edits. Only OK applies the sheet to the working definition.
 */
#include "design/ui/FrmCols.h"

#include "design/DefinitionEdit.h"
#include "design/DesignLists.h"
#include "design/ui/DesignUi.h"
#include "design/ui/FrmSiki.h"
#include "design/ui/FrmSikiName.h"
#include "formula/MdlCalc.h"
#include "shell/ui/MessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace orvalis
{
namespace
{

// Indexed by the alignment code 0, 1 or 2; for any other code fill shows an empty label, since
// QList::value gives a default string out of range.
const QStringList kAlignLabels{QStringLiteral("左"), QStringLiteral("中央"), QStringLiteral("右")};

// The editors of the table's cells.
class ColsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // One editor per column kind; the alignment combo carries each label's index as its data,
    // which is the code kept in the row.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        switch (index.column()) {
        case FrmCols::ColDigits: {
            // The validator also lets empty text through; onItemChanged trims and converts it, so
            // "" and " 0" both read as 0 and are refused.
            auto *edit = new QLineEdit(parent);
            // Digits and the blank only.
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), edit));
            return edit;
        }
        case FrmCols::ColFormat: {
            auto *combo = new QComboBox(parent);
            // Editable, so a format that is not in the list can still be typed.
            combo->setEditable(true);
            combo->addItems(DisplayFormatList());
            return combo;
        }
        case FrmCols::ColAlign: {
            auto *combo = new QComboBox(parent);
            for (int i = 0; i < kAlignLabels.size(); ++i)
                combo->addItem(kAlignLabels.at(i), i);
            return combo;
        }
        default:
            return QStyledItemDelegate::createEditor(parent, option, index);
        }
    }

    // The alignment combo is set from the code in Qt::UserRole, other combos from the cell text;
    // the text is selected so typing replaces it.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            if (index.column() == FrmCols::ColAlign)
                combo->setCurrentIndex(index.data(Qt::UserRole).toInt());
            else
                combo->setEditText(index.data().toString());
            if (combo->lineEdit())
                combo->lineEdit()->selectAll();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
    }

    // Alignment is written to Qt::UserRole only; the itemChanged that follows makes onItemChanged
    // record the code, and the refill then puts the matching label in the cell.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            if (index.column() == FrmCols::ColAlign)
                model->setData(index, combo->currentData(), Qt::UserRole);
            else
                model->setData(index, combo->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// Enter in an editor moves on to the next editable cell.
class ColsTable : public QTableWidget
{
public:
    ColsTable(int rows, int cols, QWidget *parent, std::function<void()> enter)
        : QTableWidget(rows, cols, parent), m_enter(std::move(enter))
    {
    }

protected:
    // Every hint is passed on as NoHint, so the view never moves the current cell by itself; only
    // SubmitModelCache, the hint Enter gives, calls the callback, after the editor has closed.
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (hint == QAbstractItemDelegate::SubmitModelCache)
            m_enter();
    }

private:
    std::function<void()> m_enter;
};

} // namespace

FrmCols::FrmCols(DefinitionEdit &edit, double charWidth, QWidget *parent)
    : QDialog(parent), m_edit(edit), m_cw(charWidth), m_sheet(edit.working(), charWidth)
{
    setObjectName(QStringLiteral("FrmCols"));
    setWindowTitle(QStringLiteral("表項目の設定"));
    auto *layout = new QVBoxLayout(this);

    // Enter in an editor reaches moveOnAfterEnter through the table subclass.
    FGrid = new ColsTable(0, ColCount, this, [this] { moveOnAfterEnter(); });
    FGrid->setObjectName(QStringLiteral("FGrid"));
    FGrid->setHorizontalHeaderLabels(
        {QStringLiteral("№"), QString(), QStringLiteral("TBLNAME"), QStringLiteral("SRCNAME"),
         QStringLiteral("項目名"), QStringLiteral("表示桁数"), QStringLiteral("編集書式"),
         QStringLiteral("配置"), QStringLiteral("表示"), QStringLiteral("属性"), QStringLiteral("式文字列")});
    // The hidden columns still hold each row's data for the table; only the shown cells can be
    // edited or checked.
    for (const int hidden : {ColNo, ColTbl, ColSrc, ColType, ColFormula})
        FGrid->setColumnHidden(hidden, true);
    // Widths are in grid characters times the pixels per character; with 8 pixels the name column
    // is 21 × 8 = 168 pixels.
    const int unit = charUnitPixels(this);
    const struct {
        int col, chars;
    } widths[] = {{ColHandle, 3},  {ColName, 21}, {ColDigits, 9},
                  {ColFormat, 22}, {ColAlign, 8}, {ColShown, 8}};
    for (const auto &w : widths)
        FGrid->setColumnWidth(w.col, w.chars * unit);
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 8);
    FGrid->setItemDelegate(new ColsDelegate(FGrid));
    // CurrentChanged opens an editor as soon as an editable cell becomes current, so moving the
    // current cell after Enter starts editing the next field.
    FGrid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The viewport filter takes the handle-column drags; the header filter takes the right click
    // on 表示.
    FGrid->viewport()->installEventFilter(this);
    FGrid->horizontalHeader()->viewport()->installEventFilter(this);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(FGrid, 1);

    auto *bottom = new QHBoxLayout;
    auto *frame = new QGroupBox(QStringLiteral("式項目"), this);
    auto *frameLayout = new QHBoxLayout(frame);
    CmdAdd = new QPushButton(QStringLiteral("追加..."), frame);
    CmdAdd->setObjectName(QStringLiteral("CmdAdd"));
    CmdEdit = new QPushButton(QStringLiteral("編集..."), frame);
    CmdEdit->setObjectName(QStringLiteral("CmdEdit"));
    frameLayout->addWidget(CmdAdd);
    frameLayout->addWidget(CmdEdit);
    bottom->addWidget(frame);
    bottom->addStretch();
    CmdOK = new QPushButton(QStringLiteral("OK"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdCancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    bottom->addWidget(CmdOK);
    bottom->addWidget(CmdCancel);
    layout->addLayout(bottom);

    connect(CmdAdd, &QPushButton::clicked, this, &FrmCols::CmdAddClick);
    connect(CmdEdit, &QPushButton::clicked, this, &FrmCols::CmdEditClick);
    connect(CmdOK, &QPushButton::clicked, this, &FrmCols::CmdOKClick);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling)
            onItemChanged(item->row(), item->column());
    });
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    connect(FGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const int row = FGrid->rowAt(pos.y());
        // Only over a row, and not with Shift held.
        if (row >= 0 && !(QApplication::keyboardModifiers() & Qt::ShiftModifier))
            showRowMenu(row, FGrid->viewport()->mapToGlobal(pos));
    });
    // Both keys act on the DefinitionEdit and then refill the table from the sheet.
    auto *undoKey = new QShortcut(QKeySequence::Undo, this);
    connect(undoKey, &QShortcut::activated, this, &FrmCols::undo);
    auto *redoKey = new QShortcut(QKeySequence::Redo, this);
    connect(redoKey, &QShortcut::activated, this, &FrmCols::redo);

    // Filled before sizing; the width below counts only the visible columns.
    fill();
    int width = 0;
    for (int c = 0; c < ColCount; ++c)
        if (!FGrid->isColumnHidden(c))
            width += FGrid->columnWidth(c);
    // The width is fixed and only the height can change. The six visible columns take 71
    // characters, so with 8 pixels per character the dialog is 568 + 40 = 608 pixels wide.
    resize(width + 40, 480);
    setMinimumWidth(width + 40);
    setMaximumWidth(width + 40);
}

// Every change ends in a full refill, so the table always shows the sheet as the edit left it.
template <typename Edit> void FrmCols::change(const QString &text, Edit edit)
{
    m_edit.change(m_sheet, text, edit);
    fill();
}

// Reuses the existing item so the flags and check state fill sets stay on one object; cells added
// by setRowCount get their item here.
void FrmCols::setCell(int row, int col, const QString &text)
{
    QTableWidgetItem *item = FGrid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        FGrid->setItem(row, col, item);
    }
    item->setText(text);
}

void FrmCols::fill()
{
    m_filling = true;
    // Deleted rows are hidden, not removed, so table row r is always sheet row r and the row
    // indices captured in the lambdas stay valid.
    FGrid->setRowCount(int(m_sheet.rows.size()));
    const QColor grey(128, 128, 128);
    const QColor normal = FGrid->palette().color(QPalette::Text);
    for (int r = 0; r < m_sheet.rows.size(); ++r) {
        const ColumnRow &row = m_sheet.rows.at(r);
        // The column's position in the report, which dragRow works with, not the table row.
        setCell(r, ColNo, QString::number(row.position));
        setCell(r, ColHandle, QString());
        setCell(r, ColTbl, row.tblName);
        setCell(r, ColSrc, row.srcName);
        setCell(r, ColName, row.dspName);
        setCell(r, ColDigits, QString::number(row.digits));
        setCell(r, ColFormat, row.format);
        setCell(r, ColAlign, kAlignLabels.value(row.align));
        // The alignment code that the delegate and onItemChanged read.
        FGrid->item(r, ColAlign)->setData(Qt::UserRole, row.align);
        setCell(r, ColShown, QString());
        setCell(r, ColType, row.fldType);
        setCell(r, ColFormula, row.formula);
        for (int c = 0; c < ColCount; ++c) {
            QTableWidgetItem *item = FGrid->item(r, c);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Only name, digits, format and alignment open editors; 表示 is a check box.
            if (c == ColName || c == ColDigits || c == ColFormat || c == ColAlign)
                flags |= Qt::ItemIsEditable;
            if (c == ColShown)
                flags |= Qt::ItemIsUserCheckable;
            item->setFlags(flags);
            // Grey for the columns that were not shown when the table opened.
            item->setForeground(row.grey ? grey : normal);
        }
        FGrid->item(r, ColDigits)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        FGrid->item(r, ColShown)->setCheckState(row.shown ? Qt::Checked : Qt::Unchecked);
        // Button-coloured so the drag handle stands apart from the data cells.
        FGrid->item(r, ColHandle)->setBackground(FGrid->palette().color(QPalette::Button));
        FGrid->setRowHidden(r, row.deleted);
    }
    // Cleared before updateButtons; from here on item changes are user edits again.
    m_filling = false;
    updateButtons();
}

void FrmCols::updateButtons()
{
    const int r = FGrid->currentRow();
    // Only rows with a formula can be opened in the formula editor.
    CmdEdit->setEnabled(r >= 0 && r < m_sheet.rows.size() && !m_sheet.rows.at(r).formula.isEmpty());
}

void FrmCols::onItemChanged(int r, int col)
{
    // Ignores signals for rows the sheet does not have.
    if (r < 0 || r >= m_sheet.rows.size())
        return;
    const QString text = FGrid->item(r, col)->text();
    switch (col) {
    case ColName: {
        // A commit that keeps the old name records nothing.
        if (text == m_sheet.rows.at(r).dspName)
            return;
        const QString refusal = m_sheet.nameRefusal(r, text);
        if (!refusal.isEmpty()) {
            showMessage(this, QMessageBox::Warning, windowTitle(), refusal);
            // The refill puts the old name back into the cell.
            fill();
            return;
        }
        change(QStringLiteral("項目名"), [r, text](ColumnSheet &s) { s.rename(r, text); });
        return;
    }
    case ColDigits: {
        // "012" reads as 12 and " 5" as 5; empty text or 0 reads as 0 and is refused, with a hint
        // to clear 表示 instead.
        const int digits = text.trimmed().toInt();
        if (digits <= 0) {
            showMessage(this, QMessageBox::NoIcon, windowTitle(),
                        QStringLiteral("'表示桁数'は、1以上で設定してください。") + QLatin1Char('\n') +
                            QStringLiteral("非表示にしたい場合は、'表示'のチェックを外してください。"));
            fill();
            return;
        }
        if (digits != m_sheet.rows.at(r).digits)
            change(QStringLiteral("表示桁数"), [r, digits](ColumnSheet &s) { s.rows[r].digits = digits; });
        else
            fill();
        return;
    }
    case ColFormat:
        // No refill when unchanged, because the cell already shows the typed text.
        if (text != m_sheet.rows.at(r).format)
            change(QStringLiteral("編集書式"), [r, text](ColumnSheet &s) { s.rows[r].format = text; });
        return;
    case ColAlign: {
        const int align = FGrid->item(r, ColAlign)->data(Qt::UserRole).toInt();
        if (align != m_sheet.rows.at(r).align)
            change(QStringLiteral("配置"), [r, align](ColumnSheet &s) { s.rows[r].align = align; });
        return;
    }
    case ColShown: {
        // Toggling the check box raises itemChanged for this column.
        const bool shown = FGrid->item(r, ColShown)->checkState() == Qt::Checked;
        if (shown != m_sheet.rows.at(r).shown)
            change(QStringLiteral("表示"), [r, shown](ColumnSheet &s) { s.rows[r].shown = shown; });
        return;
    }
    default:
        return;
    }
}

// Enter moves from name to digits to format to alignment. From alignment it goes to the name of
// the next row that is not hidden. On the last such row it stays put.
void FrmCols::moveOnAfterEnter()
{
    const int r = FGrid->currentRow();
    const int c = FGrid->currentColumn();
    if (c == ColName || c == ColDigits || c == ColFormat) {
        FGrid->setCurrentCell(r, c + 1);
        return;
    }
    if (c != ColAlign)
        return;
    for (int next = r + 1; next < FGrid->rowCount(); ++next)
        if (!FGrid->isRowHidden(next)) {
            FGrid->setCurrentCell(next, ColName);
            return;
        }
}

// A left press on a row's handle cell, without Shift, starts a row drag: the row is selected and
// the press is swallowed so no editor opens. The release over a row moves the dragged row there; a
// release outside any row ends the drag with no move. A right press on the 表示 header opens the
// column menu.
bool FrmCols::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FGrid->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint pos = mouse->position().toPoint();
            m_dragRow = -1;
            if (mouse->button() == Qt::LeftButton && !(mouse->modifiers() & Qt::ShiftModifier) &&
                FGrid->columnAt(pos.x()) == ColHandle && FGrid->rowAt(pos.y()) >= 0) {
                m_dragRow = FGrid->rowAt(pos.y());
                FGrid->selectRow(m_dragRow);
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease && m_dragRow >= 0) {
            const int target = FGrid->rowAt(static_cast<QMouseEvent *>(event)->position().toPoint().y());
            // Cleared before dragRow, so a later release without a handle press does nothing.
            const int from = std::exchange(m_dragRow, -1);
            if (target >= 0 && target != from)
                dragRow(from, target);
            return true;
        }
    } else if (watched == FGrid->horizontalHeader()->viewport() &&
               event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton && !(mouse->modifiers() & Qt::ShiftModifier) &&
            FGrid->horizontalHeader()->logicalIndexAt(mouse->position().toPoint()) == ColShown) {
            showColumnMenu(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Works on report positions: the dragged row's position is moved to the target's, and the refill
// shows the new order.
void FrmCols::dragRow(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_sheet.rows.size() || to >= m_sheet.rows.size() || from == to)
        return;
    const int r = FGrid->currentRow();
    const int c = FGrid->currentColumn();
    const int s = m_sheet.rows.at(from).position;
    const int t = m_sheet.rows.at(to).position;
    change(QStringLiteral("並べ替え"), [s, t](ColumnSheet &sheet) { sheet.movePosition(s, t); });
    // Puts back the current cell from before the refill without touching the selection.
    FGrid->setCurrentCell(r, c, QItemSelectionModel::NoUpdate);
}

void FrmCols::deleteRow(int row)
{
    if (row < 0 || row >= m_sheet.rows.size())
        return;
    // Lists the settings that use this column; when there are any, only Ok goes on, and Cancel is
    // the default.
    const QStringList users = m_sheet.usersOf(row, m_edit.working());
    if (!users.isEmpty() &&
        showMessage(this, QMessageBox::Warning, windowTitle(),
                    QStringLiteral("「%1」は、次の設定で使われています。").arg(m_sheet.rows.at(row).dspName) +
                        QLatin1Char('\n') + users.join(QLatin1Char('\n')) + QLatin1Char('\n') +
                        QStringLiteral("削除しますか？"),
                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The row is only marked deleted and stays in the sheet; fill hides it.
    change(QStringLiteral("削除"), [row](ColumnSheet &s) { s.rows[row].deleted = true; });
}

void FrmCols::setAllShown(bool shown)
{
    change(QStringLiteral("表示"), [shown](ColumnSheet &s) { s.setAllShown(shown); });
}

void FrmCols::showRowMenu(int row, const QPoint &globalPos)
{
    // Selected first so the row the menu acts on is visible.
    FGrid->selectRow(row);
    QMenu menu(QStringLiteral("行処理"), this);
    menu.setObjectName(QStringLiteral("MnuRow"));
    QAction *remove = menu.addAction(QStringLiteral("削除する(&D)"));
    if (execMenu(menu, globalPos) == remove)
        deleteRow(row);
}

void FrmCols::showColumnMenu(const QPoint &globalPos)
{
    QMenu menu(QStringLiteral("列処理"), this);
    menu.setObjectName(QStringLiteral("MnuCol"));
    QAction *on = menu.addAction(QStringLiteral("すべて表示ONにする(&Y)"));
    QAction *off = menu.addAction(QStringLiteral("すべて表示OFFにする(&N)"));
    const QAction *chosen = execMenu(menu, globalPos);
    if (chosen == on)
        setAllShown(true);
    else if (chosen == off)
        setAllShown(false);
}

void FrmCols::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only on the first show; at 96 dpi the 300 twips are 20 pixels above the middle.
    if (std::exchange(m_firstShow, false))
        placeAboveCentre(this, 300);
}

void FrmCols::undo()
{
    m_edit.undo();
    fill();
}

void FrmCols::redo()
{
    m_edit.redo();
    fill();
}

void FrmCols::CmdAddClick()
{
    // Cancelling the name dialog or giving an empty name does nothing.
    FrmSikiName names(this);
    names.exec();
    if (!names.poCmdOK || names.poSikiName.isEmpty())
        return;
    const QString name = names.poSikiName;
    const ColumnSheet::FormulaName found = m_sheet.lookUpFormulaName(name);
    // There are three outcomes. A refused name is reported. A name that already exists opens that
    // row's formula for editing. A new name opens an empty editor in add mode with no row.
    if (found.kind == ColumnSheet::FormulaName::Refused) {
        showMessage(this, QMessageBox::Warning, windowTitle(), found.refusal);
        return;
    }
    if (found.kind == ColumnSheet::FormulaName::Existing) {
        FGrid->setCurrentCell(found.row, ColName, QItemSelectionModel::NoUpdate);
        openEditor(found.row, m_sheet.rows.at(found.row).srcName, 1);
        return;
    }
    openEditor(-1, name, 0);
}

void FrmCols::CmdEditClick()
{
    const int r = FGrid->currentRow();
    if (r < 0 || r >= m_sheet.rows.size() || m_sheet.rows.at(r).formula.isEmpty())
        return;
    openEditor(r, m_sheet.rows.at(r).srcName, 1);
}

// mode 0 adds, 1 edits, and row is -1 when adding. The editor gets every row as a column entry,
// with deleted ones flagged. Its formula columns leave out rows that were both added and deleted.
void FrmCols::openEditor(int row, const QString &name, int mode)
{
    FrmSiki editor(this);
    editor.piSikiName = name;
    editor.piEditMode = mode;
    for (int i = 0; i < m_sheet.rows.size(); ++i) {
        const ColumnRow &r = m_sheet.rows.at(i);
        editor.piColumns << UCols::Entry{r.position, r.srcName, r.dspName, 0, r.deleted};
        if (!(r.added && r.deleted))
            editor.piFormulaColumns << FormulaColumn{r.dspName, r.fldType};
    }
    if (row >= 0) {
        const ColumnRow &r = m_sheet.rows.at(row);
        editor.PoSikiType = r.fldType;
        editor.poSikiFmtstring = r.format;
        // The stored formula is turned into its editable form before the editor shows it.
        editor.PoSikiString = EditableFormula(r.formula);
    }
    // Prepare runs after all inputs are set and before exec.
    editor.Prepare();
    editor.exec();
    // Cancel or an empty formula changes nothing.
    if (!editor.poCmdOK || editor.PoSikiString.isEmpty())
        return;
    const QString type = editor.PoSikiType;
    const QString format = editor.poSikiFmtstring;
    const QString stored = editor.PoSikiString;
    // written starts at row and takes the row writeFormula returns; for an add that is the new
    // row.
    int written = row;
    change(mode == 0 ? QStringLiteral("式の追加") : QStringLiteral("式の編集"),
           [&written, row, name, type, format, stored](ColumnSheet &s) {
               written = s.writeFormula(row, name, type, format, stored);
           });
    FGrid->setCurrentCell(written, ColName, QItemSelectionModel::NoUpdate);
    // Called directly because no currentCellChanged comes when the current cell stays put, yet the
    // row may now hold a formula.
    updateButtons();
}

void FrmCols::CmdOKClick()
{
    // A cell still being edited counts.
    FGrid->setCurrentCell(-1, -1);
    // The sheet is written into the working definition only here, with m_cw as the character unit.
    poDltFg = m_sheet.applyTo(m_edit.working(), m_cw);
    m_edit.markWorkingChanged();
    poCmdOK = true;
    accept();
}

} // namespace orvalis
