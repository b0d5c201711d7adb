/*
 * Edits the definition's sort keys in a fixed grid of kSortKeyRows rows, each naming one column
 * with its order, grouping and subtotal flags. Rebuild fills m_fields from the definition's
 * columns whose Visible is not 2, and the 項目 delegate maps code k to m_fields[k - 1]. A user edit
 * passes from onItemChanged through onFieldChanged or applyRow to ApplySortRowChange. Rebuild then
 * redraws every row from the records, and sortChanged reports the column moves. The context menu
 * and column drops take the same route through RmvSrtInfo or AddSortKeyByDrop. m_filling is set
 * whenever the panel writes cells itself, so those writes never reach the definition.
 */
#include "USrt.h"

#include "definition/ClsDatAnz.h"
#include "report/ColumnDrag.h"
#include "report/ui/CodeListDelegate.h"
#include "report/ui/PanelMetrics.h"
#include "report/ui/PanelParts.h"
#include "shell/ui/MessageSink.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableWidget>

namespace orvalis
{

USrt::USrt(QWidget *parent) : QWidget(parent)
{
    m_note = new QLabel(QStringLiteral("並び替えする項目を設定します。"), this);
    m_cmdReformat = makeReformatButton(this);
    connect(m_cmdReformat, &QPushButton::clicked, this, &USrt::reformatRequested);

    // The rows are created only here. Inz and clearRow just empty them, so item(r, c) has a cell
    // for every r below kSortKeyRows.
    m_table = new QTableWidget(kSortKeyRows, ColCount, this);
    m_table->setObjectName(QStringLiteral("FGridSrt"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("項目"), QStringLiteral("順序"),
                                        QStringLiteral("ｸﾞﾙｰﾌﾟ表示"), QStringLiteral("小計をとる"),
                                        QStringLiteral("TblName"), QStringLiteral("SrcName")});
    setUpKeyTable(m_table, ColNo, ColField);
    m_table->setColumnWidth(ColOrder, px(800));
    m_table->setColumnWidth(ColGroup, px(1000));
    m_table->setColumnWidth(ColTotal, px(1000));
    m_table->setColumnHidden(ColTblName, true);
    m_table->setColumnHidden(ColSrcName, true);
    auto *fields = new CodeListDelegate(m_table);
    fields->setObjectName(QStringLiteral("FieldList"));
    m_table->setItemDelegateForColumn(ColField, fields);
    auto *orders = new CodeListDelegate(m_table);
    orders->setItems(ParseCodeList(SortOrderList()));
    m_table->setItemDelegateForColumn(ColOrder, orders);

    m_filling = true;
    for (int r = 0; r < kSortKeyRows; ++r) {
        for (int c = 0; c < ColCount; ++c) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (c == ColNo) {
                item->setText(QString::number(r + 1));
                item->setTextAlignment(Qt::AlignCenter);
            }
            m_table->setItem(r, c, item);
        }
    }
    m_filling = false;
    // Connected only after every cell exists, so the handlers' item() lookups always find one.
    connect(m_table, &QTableWidget::itemChanged, this, &USrt::onItemChanged);
    // Presses on the cells and on the header go through eventFilter, which raises MouseDown and
    // opens the sort menu.
    m_table->viewport()->installEventFilter(this);
    m_table->horizontalHeader()->viewport()->installEventFilter(this);
    // Drops land on the panel itself. dragEnterEvent and dragMoveEvent accept only data that
    // carries a column index above 0.
    setAcceptDrops(true);

    layOutPanel(this, m_note, m_cmdReformat, m_table);
    Inz();
}

USrt::~USrt() = default;

void USrt::setDefinition(ClsDatAnz *def)
{
    m_def = def;
    Rebuild();
}

void USrt::Rebuild()
{
    Inz();
    // Without a definition, the panel stays as Inz left it: empty rows and only the blank field
    // choice.
    if (!m_def)
        return;
    for (int i = 1; i <= m_def->ColCount(); ++i) {
        const std::shared_ptr<ClsDatAnzCol> col = m_def->ColInfo(i);
        // A column with Visible 2 is left out of the list. A sort record on such a column then
        // finds no entry in DefFld, so its 項目 cell stays blank while its hidden names are still
        // filled in.
        if (col->Visible != 2)
            SetCmbFld(col->DspName, col->TblName, col->SrcName);
    }
    // Records beyond kSortKeyRows are not shown.
    for (int i = 1; i <= m_def->SrtCount() && i <= kSortKeyRows; ++i)
        DefFld(i, *m_def->SrtInfo(i));
}

void USrt::Inz()
{
    m_filling = true;
    m_fields.clear();
    // Code 0 with an empty label is the blank choice. SetCmbFld appends field k as code k, which
    // matches m_fields index k - 1.
    static_cast<CodeListDelegate *>(m_table->itemDelegateForColumn(ColField))->setItems({{0, QString()}});
    for (int r = 1; r <= kSortKeyRows; ++r) {
        clearRow(r);
        SetRowForeColor(r);
    }
    m_filling = false;
}

void USrt::SetCmbFld(const QString &dspName, const QString &tblName, const QString &srcName)
{
    m_fields.append({dspName, tblName, srcName});
    auto *delegate = static_cast<CodeListDelegate *>(m_table->itemDelegateForColumn(ColField));
    QList<CodeItem> items = delegate->items();
    // Example: after three calls the delegate holds codes 0, 1, 2 and 3, and code 2 stands for
    // m_fields.at(1).
    items.append({int(m_fields.size()), dspName});
    delegate->setItems(items);
}

void USrt::DefFld(int row, const ClsDatAnzSrt &record)
{
    if (row < 1 || row > kSortKeyRows)
        return;
    // The caller's flag is restored rather than cleared, so DefFld can run inside a caller that
    // already holds the guard without ending it early.
    const bool filling = m_filling;
    m_filling = true;
    clearRow(row);
    const int r = row - 1;
    // Names are compared without regard to case. The first match gives the cell its label and the
    // code k + 1.
    for (qsizetype k = 0; k < m_fields.size(); ++k) {
        const Field &f = m_fields.at(k);
        if (f.srcName.compare(record.SrcName, Qt::CaseInsensitive) == 0 &&
            f.tblName.compare(record.TblName, Qt::CaseInsensitive) == 0) {
            m_table->item(r, ColField)->setText(f.dspName);
            m_table->item(r, ColField)->setData(Qt::UserRole, int(k + 1));
            break;
        }
    }
    m_table->item(r, ColTblName)->setText(record.TblName);
    m_table->item(r, ColSrcName)->setText(record.SrcName);
    m_table->item(r, ColOrder)->setText(SortTypLabel(record.SortTyp));
    m_table->item(r, ColOrder)->setData(Qt::UserRole, int(record.SortTyp));
    m_table->item(r, ColGroup)->setCheckState(record.Grouping ? Qt::Checked : Qt::Unchecked);
    m_table->item(r, ColTotal)->setCheckState(record.Total ? Qt::Checked : Qt::Unchecked);
    // When the record has no source name, only the row's 項目 cell is left editable.
    setRowEditable(row, !record.SrcName.isEmpty());
    m_filling = filling;
}

int USrt::GetIndexByXY(const QPoint &pos) const
{
    // pos is mapped from panel coordinates into the viewport. A point outside the viewport, such
    // as over the header, gives 0.
    const QPoint at = m_table->viewport()->mapFrom(this, pos);
    if (!m_table->viewport()->rect().contains(at))
        return 0;
    const int r = m_table->rowAt(at.y());
    // Example: a drop on the third row gives 3. Below the last row, rowAt returns -1 and the
    // result is 0.
    return r < 0 ? 0 : r + 1;
}

void USrt::SetRowForeColor(int row, const QColor &color)
{
    if (row < 1 || row > kSortKeyRows)
        return;
    const bool filling = m_filling;
    m_filling = true;
    for (int c = 0; c < ColCount; ++c)
        m_table->item(row - 1, c)->setForeground(color.isValid() ? QBrush(color) : QBrush());
    m_filling = filling;
}

ClsDatAnzSrt USrt::rowRecord(int row) const
{
    ClsDatAnzSrt record;
    // SortTyp is set to 0 so an empty row has a defined order code. The other fields keep
    // ClsDatAnzSrt's defaults.
    record.SortTyp = 0;
    // Whether a row is empty is decided by its 項目 text alone.
    if (row < 1 || row > kSortKeyRows || m_table->item(row - 1, ColField)->text().isEmpty())
        return record;
    const int r = row - 1;
    record.TblName = m_table->item(r, ColTblName)->text();
    record.SrcName = m_table->item(r, ColSrcName)->text();
    // The order is read back from the label text, not from the UserRole code.
    record.SortTyp = SortTypFromLabel(m_table->item(r, ColOrder)->text());
    record.Grouping = m_table->item(r, ColGroup)->checkState() == Qt::Checked;
    record.Total = m_table->item(r, ColTotal)->checkState() == Qt::Checked;
    return record;
}

void USrt::onItemChanged(QTableWidgetItem *item)
{
    if (m_filling)
        return;
    // From here on row is 1-based, as every row helper below expects.
    const int row = item->row() + 1;
    switch (item->column()) {
    case ColField:
        onFieldChanged(row);
        break;
    case ColOrder:
    case ColGroup:
    case ColTotal:
        // A change to the order or the flags on a row without a field is ignored.
        if (!m_table->item(row - 1, ColField)->text().isEmpty())
            applyRow(row);
        break;
    default:
        break;
    }
}

void USrt::onFieldChanged(int row)
{
    const int r = row - 1;
    QTableWidgetItem *field = m_table->item(r, ColField);
    const int k = field->data(Qt::UserRole).toInt();
    // A blank choice, or a code outside m_fields, empties the row and still applies it, so
    // ApplySortRowChange receives the empty record from rowRecord.
    if (field->text().isEmpty() || k < 1 || k > m_fields.size()) {
        m_filling = true;
        clearRow(row);
        m_filling = false;
        applyRow(row);
        return;
    }
    const Field &chosen = m_fields.at(k - 1);
    // A column may be a key in only one row. rowOfField returns the 1-based row that already holds
    // it, or 0.
    if (const int other = rowOfField(chosen.tblName, chosen.srcName, row)) {
        showMessage(this, QMessageBox::Warning, SortDuplicateRowTitle(), SortDuplicateRowMessage(other));
        // The row keeps the column it had, so that what it shows is what it sorts by.
        m_filling = true;
        const QString tbl = m_table->item(r, ColTblName)->text();
        const QString src = m_table->item(r, ColSrcName)->text();
        int previous = 0;
        // The row's previous field is found from its hidden names, and the last match wins. An
        // empty SrcName means the row had no key, so it goes back to blank.
        for (qsizetype j = 0; j < m_fields.size() && !src.isEmpty(); ++j) {
            if (m_fields.at(j).srcName == src && m_fields.at(j).tblName == tbl)
                previous = int(j + 1);
        }
        field->setText(previous ? m_fields.at(previous - 1).dspName : QString());
        field->setData(Qt::UserRole, previous);
        m_filling = false;
        return;
    }
    m_filling = true;
    m_table->item(r, ColTblName)->setText(chosen.tblName);
    m_table->item(r, ColSrcName)->setText(chosen.srcName);
    // A newly chosen field gets order code 1 if the row had none. Missing check boxes are created
    // unchecked so they can be toggled. A row that already had a key keeps its order and its
    // flags.
    if (m_table->item(r, ColOrder)->text().isEmpty()) {
        m_table->item(r, ColOrder)->setText(SortTypLabel(1));
        m_table->item(r, ColOrder)->setData(Qt::UserRole, 1);
    }
    if (m_table->item(r, ColGroup)->data(Qt::CheckStateRole).isNull())
        m_table->item(r, ColGroup)->setCheckState(Qt::Unchecked);
    if (m_table->item(r, ColTotal)->data(Qt::CheckStateRole).isNull())
        m_table->item(r, ColTotal)->setCheckState(Qt::Unchecked);
    setRowEditable(row, true);
    m_filling = false;
    // applyRow runs outside the guard because it rebuilds every row itself.
    applyRow(row);
}

void USrt::setRowEditable(int row, bool editable)
{
    const int r = row - 1;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The 項目 cell stays editable in every row, so an empty row can still receive a key.
    m_table->item(r, ColField)->setFlags(base | Qt::ItemIsEditable);
    m_table->item(r, ColOrder)->setFlags(editable ? base | Qt::ItemIsEditable : base);
    m_table->item(r, ColGroup)->setFlags(editable ? base | Qt::ItemIsUserCheckable : base);
    m_table->item(r, ColTotal)->setFlags(editable ? base | Qt::ItemIsUserCheckable : base);
}

void USrt::clearRow(int row)
{
    const int r = row - 1;
    // Clearing starts at ColField, so the № column keeps its row number.
    for (int c = ColField; c < ColCount; ++c) {
        QTableWidgetItem *item = m_table->item(r, c);
        item->setText(QString());
        item->setData(Qt::UserRole, QVariant());
        // Clearing CheckStateRole removes the box altogether; onFieldChanged later tests for this
        // with isNull.
        item->setData(Qt::CheckStateRole, QVariant());
    }
    setRowEditable(row, false);
}

void USrt::applyRow(int row)
{
    if (!m_def)
        return;
    // The record is read before Rebuild replaces the rows with the definition's contents.
    const QList<ColumnMove> moves = ApplySortRowChange(*m_def, row, rowRecord(row));
    // Rows follow the records again (a removed record moves the later ones up,
    // an appended one lands right after the last).
    Rebuild();
    emit sortChanged(moves);
}

int USrt::rowOfField(const QString &tblName, const QString &srcName, int except) const
{
    for (int r = 1; r <= kSortKeyRows; ++r) {
        // Empty rows are skipped by their 項目 text, whatever their hidden names hold. The names
        // must match exactly.
        if (r == except || m_table->item(r - 1, ColField)->text().isEmpty())
            continue;
        if (m_table->item(r - 1, ColSrcName)->text() == srcName &&
            m_table->item(r - 1, ColTblName)->text() == tblName)
            return r;
    }
    return 0;
}

void USrt::showSortMenu(int row, const QPoint &globalPos)
{
    QMenu menu(QStringLiteral("並び替え表"), this);
    menu.setObjectName(QStringLiteral("MnuSrt"));
    QAction *removeOne = menu.addAction(QStringLiteral("並び替えから削除(&D)"));
    QAction *removeAll = menu.addAction(QStringLiteral("すべての並び替えを削除(&A)"));
    // Row 0 is the header row, where only removing every key is offered.
    removeOne->setEnabled(row > 0);
    if (row > 0)
        SetRowForeColor(row, QColor(255, 0, 0));
    const QAction *chosen = nullptr;
    // The triggered action is only recorded here. The row's colour is restored after exec returns
    // and before runMenuItem changes anything.
    connect(&menu, &QMenu::triggered, &menu, [&chosen](QAction *action) { chosen = action; });
    menu.exec(globalPos);
    if (row > 0)
        SetRowForeColor(row);
    if (chosen == removeOne)
        runMenuItem(row, 1);
    else if (chosen == removeAll)
        runMenuItem(row, 2);
}

void USrt::runMenuItem(int row, int item)
{
    if (!m_def)
        return;
    if (item == 1) {
        // Item 1 is enabled only for a row above 0, so row names an existing position here. Item 2
        // removes records from the last one down until none remain.
        m_def->RmvSrtInfo(row);
    } else {
        while (m_def->SrtCount() > 0)
            m_def->RmvSrtInfo(m_def->SrtCount());
    }
    Rebuild();
    // No columns moved, so the window only refills the totals panel and marks the layout as
    // changed.
    emit sortChanged({});
}

bool USrt::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        const bool onHeader = watched == m_table->horizontalHeader()->viewport();
        if (onHeader || watched == m_table->viewport()) {
            // rowAt gives -1 below the last row, so row is 0 there, just as on the header.
            const int row = onHeader ? 0 : m_table->rowAt(pos.y()) + 1;
            const int column =
                onHeader ? m_table->horizontalHeader()->logicalIndexAt(pos.x()) : m_table->columnAt(pos.x());
            emit MouseDown(row, column, mouse->button(), mouse->modifiers());
            // A right click without Shift opens the menu and consumes the press. A Shift+right
            // click, or a right click below the rows, passes on after MouseDown.
            if (mouse->button() == Qt::RightButton && !(mouse->modifiers() & Qt::ShiftModifier) &&
                (onHeader || row > 0)) {
                showSortMenu(row, mouse->globalPosition().toPoint());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void USrt::dragEnterEvent(QDragEnterEvent *event)
{
    if (ColumnIndexFromMime(event->mimeData()) > 0)
        event->acceptProposedAction();
}

void USrt::dragMoveEvent(QDragMoveEvent *event)
{
    if (ColumnIndexFromMime(event->mimeData()) > 0)
        event->acceptProposedAction();
}

void USrt::dropEvent(QDropEvent *event)
{
    const int colIndex = ColumnIndexFromMime(event->mimeData());
    if (!m_def || colIndex < 1)
        return;
    event->acceptProposedAction();
    // GetIndexByXY gives the target row, or 0 when the drop falls outside the key rows. A column
    // that is already a key is reported by its display name, and nothing is rebuilt.
    switch (AddSortKeyByDrop(*m_def, colIndex, GetIndexByXY(event->position().toPoint()))) {
    case SortDropResult::AlreadyListed:
        showMessage(this, QMessageBox::Warning, window()->windowTitle(),
                    SortKeyListedMessage(m_def->ColInfo(colIndex)->DspName));
        break;
    case SortDropResult::Added:
        Rebuild();
        emit sortChanged({});
        break;
    default:
        break;
    }
}

int USrt::px(int twips) const
{
    return TwipsToPixels(this, twips);
}

} // namespace orvalis
