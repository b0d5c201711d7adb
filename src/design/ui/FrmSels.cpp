/*
 * Sets a report's search conditions. A UCols column list sits on the left and a condition table on
 * the right, built over a ConditionSheet from the edit's working definition. A column reaches the
 * table by picking it and pressing 追加 or by dropping it on the table. Rows are reordered by
 * dragging their name cell, and UCols's conditionRowDropped signal removes a row. Each change
 * passes a label and a lambda through change() to the DefinitionEdit and refills the table; undo
 * and redo refill the same way, and OK applies the sheet. List values and lookup bindings are
 * edited only in their own dialogs, opened from button cells.
 */
#include "design/ui/FrmSels.h"
#include "definition/FieldVocabulary.h"

#include "definition/DefFolder.h"
#include "lookup/ui/FrmSltRtvWin.h"

#include "definition/ClsDatAnz.h"
#include "design/DefinitionEdit.h"
#include "design/DesignLists.h"
#include "design/ui/DesignUi.h"
#include "design/ui/FrmSelsListVal.h"
#include "design/ui/UCols.h"
#include "query/SelKind.h"
#include "report/ColumnDrag.h"
#include "report/PanelLists.h"
#include "shell/ui/MessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>

namespace orvalis
{
namespace
{

// All operators from the list, with SelContains removed unless the type is a string type.
QList<CodeItem> operatorItems(const QString &type)
{
    QList<CodeItem> items = ParseCodeList(SelKindComboList());
    if (fieldTypeOf(type) != FieldType::String)
        items.removeIf([](const CodeItem &i) { return i.code == SelContains; });
    return items;
}

// The editors of the condition table; the field type of a row decides the
// operator list and whether the initial values offer the date keywords.
class SelsDelegate : public QStyledItemDelegate
{
public:
    // The type is asked for each time an editor is made, so the editor follows the row's current
    // type.
    SelsDelegate(std::function<QString(int)> typeOf, QObject *parent)
        : QStyledItemDelegate(parent), m_typeOf(std::move(typeOf))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // Read once for every column; only the operator and value editors use it.
        const QString type = m_typeOf(index.row());
        switch (index.column()) {
        case FrmSels::ColFormat: {
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->addItems(DisplayFormatList());
            return combo;
        }
        case FrmSels::ColKind: {
            auto *combo = new QComboBox(parent);
            for (const CodeItem &item : operatorItems(type))
                combo->addItem(item.label, item.code);
            return combo;
        }
        case FrmSels::ColValue1:
        case FrmSels::ColValue2:
            if (isTextType(type)) {
                auto *combo = new QComboBox(parent);
                combo->setEditable(true);
                combo->addItems(DateKeywordList());
                return combo;
            }
            return new QLineEdit(parent);
        default:
            return QStyledItemDelegate::createEditor(parent, option, index);
        }
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            if (index.column() == FrmSels::ColKind) {
                // An operator the row's type does not offer (from the file)
                // is shown as it is, so that leaving the cell keeps it.
                const QVariant code = index.data(Qt::UserRole);
                if (code.isValid() && combo->findData(code) < 0)
                    combo->addItem(SelKindLabel(code.toInt()), code);
                // findData gives -1 for an invalid code, which leaves the combo with no current
                // item.
                combo->setCurrentIndex(combo->findData(code));
            } else {
                combo->setEditText(index.data().toString());
            }
            if (combo->lineEdit())
                combo->lineEdit()->selectAll();
            return;
        }
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setText(index.data().toString());
            line->selectAll();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // Operators go to Qt::UserRole, where fill put the code; other combos and line edits
            // store their text.
            if (index.column() == FrmSels::ColKind) {
                // No pick, no change.
                if (combo->currentIndex() >= 0 && combo->currentData() != index.data(Qt::UserRole))
                    model->setData(index, combo->currentData(), Qt::UserRole);
            } else {
                model->setData(index, combo->currentText());
            }
            return;
        }
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            model->setData(index, line->text());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    std::function<QString(int)> m_typeOf;
};

// Builds a cell widget with a "..." tool button pushed to the right. The action is connected with
// the cell as context, so the connection ends when the cell is destroyed.
QWidget *buttonCell(QWidget *parent, const QString &objectName, bool enabled, const QString &tip,
                    const std::function<void()> &action)
{
    auto *cell = new QWidget(parent);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    auto *button = new QToolButton(cell);
    button->setObjectName(objectName);
    button->setText(QStringLiteral("..."));
    button->setEnabled(enabled);
    button->setToolTip(tip);
    layout->addWidget(button);
    QObject::connect(button, &QToolButton::clicked, cell, action);
    return cell;
}

} // namespace

// Appended to the names of rows whose column has left the report's columns.
QString FrmSels::goneMarker()
{
    return QStringLiteral("（表項目から削除）");
}

FrmSels::FrmSels(DefinitionEdit &edit, DbConnection *connection, QWidget *parent)
    : QDialog(parent), m_edit(edit), m_connection(connection), m_sheet(edit.working())
{
    setObjectName(QStringLiteral("FrmSels"));
    setWindowTitle(QStringLiteral("検索条件の設定"));
    auto *layout = new QGridLayout(this);

    layout->addWidget(new QLabel(QStringLiteral("表項目:"), this), 0, 0);
    Cols = new UCols(this);
    // The column list is filled from the same working definition as the sheet.
    Cols->SetGrid(edit.working());
    Cols->setMinimumWidth(170);
    layout->addWidget(Cols, 1, 0);
    auto *side = new QVBoxLayout;
    CmdAdd = new QPushButton(QStringLiteral("追加"), this);
    CmdAdd->setObjectName(QStringLiteral("CmdAdd"));
    CmdDelete = new QPushButton(QStringLiteral("削除"), this);
    CmdDelete->setObjectName(QStringLiteral("CmdDelete"));
    // Both start disabled: 追加 waits for a pick in the list, 削除 for a current row.
    CmdAdd->setEnabled(false);
    CmdDelete->setEnabled(false);
    side->addWidget(CmdAdd);
    side->addWidget(CmdDelete);
    side->addStretch();
    layout->addLayout(side, 1, 1);

    FGrid = new QTableWidget(0, ColCount, this);
    FGrid->setObjectName(QStringLiteral("FGrid"));
    FGrid->setHorizontalHeaderLabels(
        {QStringLiteral("№"), QStringLiteral("選択"), QStringLiteral("TBLNAME"), QStringLiteral("SRCNAME"),
         QStringLiteral("項目名"), QStringLiteral("編集方法"), QStringLiteral("条件"),
         QStringLiteral("初期値1"), QStringLiteral("初期値2"), QStringLiteral("リスト値"),
         QStringLiteral("検索ｳｨﾝﾄﾞｳ"), QStringLiteral("必須"), QStringLiteral("非表示")});
    // The hidden columns still hold each row's number, table and source name.
    for (const int hidden : {ColNo, ColSelect, ColTbl, ColSrc})
        FGrid->setColumnHidden(hidden, true);
    const int unit = charUnitPixels(this);
    const struct {
        int col, chars;
    } widths[] = {{ColName, 18}, {ColFormat, 24}, {ColKind, 9},     {ColValue1, 16}, {ColValue2, 16},
                  {ColList, 12}, {ColLookup, 12}, {ColRequired, 7}, {ColHidden, 7}};
    // The nine visible columns take 121 characters; with 8 pixels per character the table's
    // minimum width is 968 + 24 = 992 pixels.
    int tableWidth = 0;
    for (const auto &w : widths) {
        FGrid->setColumnWidth(w.col, w.chars * unit);
        tableWidth += w.chars * unit;
    }
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 8);
    // The delegate asks this dialog for a row's type through typeOf.
    FGrid->setItemDelegate(new SelsDelegate([this](int row) { return typeOf(row); }, FGrid));
    FGrid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->viewport()->installEventFilter(this);
    // Drops are taken on the viewport and handled in eventFilter.
    FGrid->viewport()->setAcceptDrops(true);
    FGrid->setMinimumSize(tableWidth + 24, 360);
    layout->addWidget(new QLabel(QStringLiteral("検索条件:"), this), 0, 2);
    layout->addWidget(FGrid, 1, 2);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("CmdOK"));
    auto *cancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    cancel->setObjectName(QStringLiteral("CmdCancel"));
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom, 2, 0, 1, 3);
    layout->setColumnStretch(2, 1);

    // Picking a column in the list only records it and enables 追加.
    connect(Cols, &UCols::StartDrag, this, &FrmSels::chooseColumn);
    connect(Cols, &UCols::conditionRowDropped, this, &FrmSels::removeRow);
    connect(CmdAdd, &QPushButton::clicked, this, &FrmSels::CmdAddClick);
    connect(CmdDelete, &QPushButton::clicked, this, &FrmSels::CmdDeleteClick);
    connect(ok, &QPushButton::clicked, this, &FrmSels::CmdOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_filling)
            onItemChanged(item->row(), item->column());
    });
    // 削除 follows whether the current row is a condition row.
    connect(FGrid, &QTableWidget::currentCellChanged, this,
            [this](int row) { CmdDelete->setEnabled(row >= 0 && row < m_sheet.rows.size()); });
    auto *undoKey = new QShortcut(QKeySequence::Undo, this);
    connect(undoKey, &QShortcut::activated, this, &FrmSels::undo);
    auto *redoKey = new QShortcut(QKeySequence::Redo, this);
    connect(redoKey, &QShortcut::activated, this, &FrmSels::redo);
    fill();
    // The width comes from the layout, the height is fixed at the start.
    resize(sizeHint().width(), 520);
}

template <typename Edit> void FrmSels::change(const QString &text, Edit edit)
{
    m_edit.change(m_sheet, text, edit);
    fill();
}

QString FrmSels::typeOf(int row) const
{
    if (row < 0 || row >= m_sheet.rows.size())
        return {};
    const ConditionRow &r = m_sheet.rows.at(row);
    // A row whose column still exists in the working definition takes that column's current type;
    // otherwise it takes the type stored in the row.
    const auto col = m_edit.working().ColInfo(r.key());
    return col ? col->FldType : r.fldType;
}

void FrmSels::setCell(int row, int col, const QString &text)
{
    QTableWidgetItem *item = FGrid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        FGrid->setItem(row, col, item);
    }
    item->setText(text);
}

void FrmSels::fill()
{
    m_filling = true;
    // The row count before the refill tells which rows are new and need button cells.
    const int oldRows = FGrid->rowCount();
    FGrid->setRowCount(int(m_sheet.rows.size()));
    for (int r = 0; r < m_sheet.rows.size(); ++r) {
        const ConditionRow &row = m_sheet.rows.at(r);
        // Conditions are numbered by table row, from 1.
        setCell(r, ColNo, QString::number(r + 1));
        setCell(r, ColSelect, QString());
        setCell(r, ColTbl, row.tblName);
        setCell(r, ColSrc, row.srcName);
        setCell(r, ColName, row.columnGone ? row.dspName + goneMarker() : row.dspName);
        setCell(r, ColFormat, row.format);
        setCell(r, ColKind, SelKindLabel(row.selKind));
        FGrid->item(r, ColKind)->setData(Qt::UserRole, row.selKind);
        setCell(r, ColValue1, row.dftValue1);
        setCell(r, ColValue2, row.dftValue2);
        QString list = row.listValue;
        // list is a copy, so the row keeps its tabs; "A\tB" shows as "A,B".
        setCell(r, ColList, list.replace(QLatin1Char('\t'), QLatin1Char(',')));
        // Only the first part of the binding is shown; the whole binding is edited in editLookup.
        setCell(r, ColLookup, LookupParts(row.lookup).at(0));
        setCell(r, ColRequired, QString());
        setCell(r, ColHidden, QString());
        for (int c = 0; c < ColCount; ++c) {
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (c == ColFormat || c == ColKind || c == ColValue1 || c == ColValue2)
                flags |= Qt::ItemIsEditable;
            if (c == ColRequired || c == ColHidden)
                flags |= Qt::ItemIsUserCheckable;
            FGrid->item(r, c)->setFlags(flags);
        }
        FGrid->item(r, ColRequired)->setCheckState(row.required ? Qt::Checked : Qt::Unchecked);
        FGrid->item(r, ColHidden)->setCheckState(row.hidden ? Qt::Checked : Qt::Unchecked);
        QTableWidgetItem *name = FGrid->item(r, ColName);
        // Rows whose column left the report keep their condition and are shown in red with the
        // marker and a tooltip.
        name->setForeground(row.columnGone ? QColor(192, 0, 0) : FGrid->palette().color(QPalette::Text));
        name->setToolTip(row.columnGone ? QStringLiteral("この項目は表項目から削除されています。条件は"
                                                         "これまでどおり検索に使われます。")
                                        : QString());
        // Button cells are made only for new rows or rows without them. Each button passes the row
        // index captured here. That index is looked up in the sheet at click time, so it acts on
        // whatever condition sits in that row then.
        if (r >= oldRows || !FGrid->cellWidget(r, ColList)) {
            FGrid->setCellWidget(
                r, ColList,
                buttonCell(FGrid, QStringLiteral("CmdList"), true, {}, [this, r] { editListValues(r); }));
            // The binding is edited only through its dialog, never in the cell.
            FGrid->setCellWidget(
                r, ColLookup,
                buttonCell(FGrid, QStringLiteral("CmdLookup"), true, {}, [this, r] { editLookup(r); }));
        }
    }
    m_filling = false;
    CmdDelete->setEnabled(FGrid->currentRow() >= 0 && FGrid->currentRow() < m_sheet.rows.size());
}

// Unlike the columns dialog, each committed edit is recorded even when the text has not changed.
void FrmSels::onItemChanged(int r, int col)
{
    if (r < 0 || r >= m_sheet.rows.size())
        return;
    QTableWidgetItem *item = FGrid->item(r, col);
    const QString text = item->text();
    switch (col) {
    case ColFormat:
        change(QStringLiteral("編集方法"), [r, text](ConditionSheet &s) { s.rows[r].format = text; });
        return;
    case ColKind: {
        const int code = item->data(Qt::UserRole).toInt();
        change(QStringLiteral("条件"), [r, code](ConditionSheet &s) { s.rows[r].selKind = code; });
        return;
    }
    case ColValue1:
        change(QStringLiteral("初期値1"), [r, text](ConditionSheet &s) { s.rows[r].dftValue1 = text; });
        return;
    case ColValue2:
        change(QStringLiteral("初期値2"), [r, text](ConditionSheet &s) { s.rows[r].dftValue2 = text; });
        return;
    case ColRequired:
    // Both checks share one label; the conditional chooses which member of the row the lambda
    // sets.
    case ColHidden: {
        const bool on = item->checkState() == Qt::Checked;
        change(QStringLiteral("チェック"), [r, col, on](ConditionSheet &s) {
            (col == ColRequired ? s.rows[r].required : s.rows[r].hidden) = on;
        });
        return;
    }
    default:
        return;
    }
}

void FrmSels::chooseColumn(int position)
{
    const int row = Cols->rowOfPosition(position);
    const UCols::Entry *e = Cols->entryAt(row);
    // 0 when no entry is found, which keeps 追加 disabled.
    m_chosenColumn = e ? e->colIndex : 0;
    CmdAdd->setEnabled(m_chosenColumn > 0);
    CmdDelete->setEnabled(false);
}

void FrmSels::CmdAddClick()
{
    addColumnIndex(m_chosenColumn);
    // Disabled again, so each add needs a new pick in the list.
    CmdAdd->setEnabled(false);
}

void FrmSels::addColumnIndex(int colIndex)
{
    // Column indexes start at 1; 0 means nothing was picked.
    if (colIndex < 1)
        return;
    // The sheet's row limit is checked before anything is added.
    if (m_sheet.rows.size() >= ConditionSheet::kMaxRows) {
        showMessage(this, QMessageBox::Warning, windowTitle(),
                    QStringLiteral("検索条件を、これ以上追加することはできません。"));
        return;
    }
    const ClsDatAnz &def = m_edit.working();
    // def is held by reference for the lambda's run.
    change(QStringLiteral("追加"), [&def, colIndex](ConditionSheet &s) { s.addColumn(def, colIndex); });
    // The last row is made current.
    FGrid->setCurrentCell(int(m_sheet.rows.size()) - 1, ColName);
}

void FrmSels::CmdDeleteClick()
{
    removeRow(FGrid->currentRow());
}

void FrmSels::removeRow(int row)
{
    if (row < 0 || row >= m_sheet.rows.size())
        return;
    // Unlike column deletion, the condition row is removed from the sheet.
    change(QStringLiteral("削除"), [row](ConditionSheet &s) { s.rows.removeAt(row); });
}

void FrmSels::moveRow(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_sheet.rows.size() || to >= m_sheet.rows.size() || from == to)
        return;
    change(QStringLiteral("並べ替え"), [from, to](ConditionSheet &s) { s.moveRow(from, to); });
}

// Changes nothing unless the list dialog ends with its OK; the list is stored as the dialog
// returns it.
void FrmSels::editListValues(int row)
{
    if (row < 0 || row >= m_sheet.rows.size())
        return;
    const ConditionRow &r = m_sheet.rows.at(row);
    FrmSelsListVal editor(this);
    editor.piDspName = r.dspName;
    editor.piTblName = r.tblName;
    editor.piSrcName = r.srcName;
    // The dialog gets the working definition's table name and the connection for reading values.
    editor.piFromText = m_edit.working().TableName;
    editor.piListVal = r.listValue;
    editor.piConnection = m_connection;
    editor.Prepare();
    editor.exec();
    if (!editor.poCmdOK)
        return;
    const QString list = editor.poListVal;
    change(QStringLiteral("リスト値"), [row, list](ConditionSheet &s) { s.rows[row].listValue = list; });
}

void FrmSels::editLookup(int row)
{
    if (row < 0 || row >= m_sheet.rows.size())
        return;
    const ConditionRow &r = m_sheet.rows.at(row);
    // The binding's parts are read here and joined below in the same order as the dialog's five
    // fields.
    const QStringList parts = LookupParts(r.lookup);
    FrmSltRtvWin dialog(definitionFolder(), m_connection, this);
    dialog.piSltFileNm = parts.at(0);
    dialog.piSltRtnTbl = parts.at(1);
    dialog.piSltRtnFld = parts.at(2);
    dialog.piDspRtnTbl = parts.at(3);
    dialog.piDspRtnFld = parts.at(4);
    dialog.PiSrcDspNam = r.dspName;
    dialog.PiSrcFldTyp = typeOf(row);
    // The dialog gets this dialog's newLookupWindow as it stands.
    dialog.newLookupWindow = newLookupWindow;
    dialog.prepare();
    dialog.exec();
    QString binding;
    // Clearing is checked first and stores an empty binding. OK stores the five parts joined by
    // tabs. Any other close changes nothing.
    if (dialog.poCmdClr)
        binding.clear();
    else if (dialog.poCmdOK)
        binding = QStringList{dialog.poSltFileNm, dialog.poSltRtnTbl, dialog.poSltRtnFld, dialog.poDspRtnTbl,
                              dialog.poDspRtnFld}
                      .join(QLatin1Char('\t'));
    else
        return;
    change(QStringLiteral("検索ｳｨﾝﾄﾞｳ"), [row, binding](ConditionSheet &s) { s.rows[row].lookup = binding; });
}

void FrmSels::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only on the first show, as in the columns dialog.
    if (std::exchange(m_firstShow, false))
        placeAboveCentre(this, 300);
}

void FrmSels::undo()
{
    m_edit.undo();
    fill();
}

void FrmSels::redo()
{
    m_edit.redo();
    fill();
}

void FrmSels::CmdOKClick()
{
    // A value still being edited counts.
    FGrid->setCurrentCell(-1, -1);
    // The sheet reaches the working definition only here.
    m_sheet.applyTo(m_edit.working());
    m_edit.markWorkingChanged();
    poCmdOK = true;
    accept();
}

// Handles row drags and drops on the table's viewport; every other object goes to the base filter.
bool FrmSels::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FGrid->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        // The press only records the row and point and returns false, so the table still selects
        // the cell as usual.
        m_pressRow = -1;
        if (mouse->button() == Qt::LeftButton && !(mouse->modifiers() & Qt::ShiftModifier) &&
            FGrid->columnAt(pos.x()) == ColName && FGrid->rowAt(pos.y()) >= 0) {
            m_pressRow = FGrid->rowAt(pos.y());
            m_pressPos = pos;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_pressRow < 0 || !(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Starts once the mouse has moved the system drag distance with the left button held.
        auto *data = new QMimeData;
        // The row number travels as decimal text, e.g. row 2 as "2"; exchange clears m_pressRow so
        // one press starts at most one drag.
        data->setData(UCols::conditionRowMimeType(), QByteArray::number(std::exchange(m_pressRow, -1)));
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        // exec runs until the drag ends; a drop on this table comes back through the Drop case
        // below.
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // Accepts a dragged condition row, or a column from the list when its index is above 0.
        if (drag->mimeData()->hasFormat(UCols::conditionRowMimeType()) ||
            ColumnIndexFromMime(drag->mimeData()) > 0) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QMimeData *data = drop->mimeData();
        if (data->hasFormat(UCols::conditionRowMimeType())) {
            drop->acceptProposedAction();
            // A drop outside any row gives -1, which moveRow rejects.
            const int target = FGrid->rowAt(drop->position().toPoint().y());
            moveRow(data->data(UCols::conditionRowMimeType()).toInt(), target);
            return true;
        }
        // A column dropped from the list is added as a condition, under the same limit as 追加.
        if (const int colIndex = ColumnIndexFromMime(data); colIndex > 0) {
            drop->acceptProposedAction();
            addColumnIndex(colIndex);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace orvalis
