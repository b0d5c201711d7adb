/*
 * Edits one condition's list of values in a two-column grid: a read-only leading column and an
 * editable value column. Prepare splits the tab-separated piListVal into rows through setRows,
 * which keeps at least kMinRows rows. CmdDataClick replaces the rows with values read through
 * ReadListValues on the open connection. CmdOKClick joins the value column with JoinListRows into
 * poListVal and sets poCmdOK. Rows grow as the cursor reaches the last one, and the context menu
 * inserts or removes rows; the pi fields must be set and Prepare called before showing.
 */
#include "design/ui/FrmSelsListVal.h"

#include "db/DbConnection.h"
#include "design/ListValues.h"
#include "design/ui/DesignUi.h"
#include "shell/ui/MessageSink.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>

namespace orvalis
{
namespace
{
// Rows the grid has even for a short or empty list, so there is always room to type.
constexpr int kMinRows = 50;

// Enter in an edited value moves to the next row (not past the last).
class ListTable : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;

protected:
    // The base close always gets NoHint, so Qt's own hint navigation never moves the cursor; only
    // a submit (Enter) in the value column steps one row down, and never past the last row.
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (hint == QAbstractItemDelegate::SubmitModelCache && currentColumn() == 1 &&
            currentRow() + 1 < rowCount())
            setCurrentCell(currentRow() + 1, 1);
    }
};
} // namespace

FrmSelsListVal::FrmSelsListVal(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSelsListVal"));
    auto *layout = new QHBoxLayout(this);
    FGrid = new ListTable(0, 2, this);
    FGrid->setObjectName(QStringLiteral("FGrid"));
    FGrid->setHorizontalHeaderLabels({QString(), QStringLiteral("リスト値")});
    // Column widths and the minimum size are in character units of the dialog's font, so they
    // follow the font size.
    const int unit = charUnitPixels(this);
    FGrid->setColumnWidth(0, 5 * unit);
    FGrid->setColumnWidth(1, 20 * unit);
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 8);
    // CurrentChanged opens an editor as soon as a cell becomes current, so arrows or Enter land
    // straight in editing.
    FGrid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::AnyKeyPressed);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    FGrid->setMinimumSize(27 * unit, 360);
    layout->addWidget(FGrid, 1);

    auto *buttons = new QVBoxLayout;
    CmdData = new QPushButton(QStringLiteral("データ参照し作成"), this);
    CmdData->setObjectName(QStringLiteral("CmdData"));
    CmdClear = new QPushButton(QStringLiteral("クリア"), this);
    CmdClear->setObjectName(QStringLiteral("CmdClear"));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("CmdOK"));
    auto *cancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    cancel->setObjectName(QStringLiteral("CmdCancel"));
    for (QPushButton *b : {CmdData, CmdClear, ok, cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(CmdData, &QPushButton::clicked, this, &FrmSelsListVal::CmdDataClick);
    connect(CmdClear, &QPushButton::clicked, this, &FrmSelsListVal::CmdClearClick);
    connect(ok, &QPushButton::clicked, this, &FrmSelsListVal::CmdOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Moving onto the last row appends another, so the list can always grow downward without a
    // command.
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Standing on the last row makes one more.
        if (row >= 0 && row == FGrid->rowCount() - 1)
            FGrid->insertRow(FGrid->rowCount());
    });
    connect(FGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const int row = FGrid->rowAt(pos.y());
        // Shift held suppresses the menu, and a click below the last row (rowAt gives -1) shows
        // nothing.
        if (row >= 0 && !(QApplication::keyboardModifiers() & Qt::ShiftModifier))
            showRowMenu(row, FGrid->viewport()->mapToGlobal(pos));
    });
}

void FrmSelsListVal::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show puts the cursor on the first value cell; later shows leave it where it
    // was.
    if (std::exchange(m_firstShow, false))
        FGrid->setCurrentCell(0, 1);
}

void FrmSelsListVal::Prepare()
{
    setWindowTitle(QStringLiteral("リスト値の設定 -") + piDspName + QStringLiteral("-"));
    // An empty piListVal gives no texts rather than one empty value, since splitting an empty
    // string yields one empty element.
    setRows(piListVal.isEmpty() ? QStringList() : piListVal.split(QLatin1Char('\t')));
    // Reading from the database needs a table name.
    CmdData->setEnabled(!piTblName.isEmpty());
    poCmdOK = false;
}

void FrmSelsListVal::setRows(const QStringList &texts)
{
    FGrid->clearContents();
    // Rows are the text count plus one spare once there are at least kMinRows, and never fewer
    // than kMinRows: 3 texts give 50 rows, 50 give 51, 70 give 71.
    FGrid->setRowCount(int(std::max<qsizetype>(texts.size() + (texts.size() >= kMinRows ? 1 : 0), kMinRows)));
    for (int r = 0; r < FGrid->rowCount(); ++r) {
        // The leading cell is enabled but neither selectable nor editable.
        auto *number = new QTableWidgetItem;
        number->setFlags(Qt::ItemIsEnabled);
        FGrid->setItem(r, 0, number);
        // value(r) gives an empty string for rows past the end of the texts.
        FGrid->setItem(r, 1, new QTableWidgetItem(texts.value(r)));
    }
}

QStringList FrmSelsListVal::rowTexts() const
{
    // Every row counts, empty ones included, in grid order; a row without an item reads as empty.
    QStringList texts;
    for (int r = 0; r < FGrid->rowCount(); ++r) {
        const QTableWidgetItem *item = FGrid->item(r, 1);
        texts << (item ? item->text() : QString());
    }
    return texts;
}

void FrmSelsListVal::CmdClearClick()
{
    // Clearing needs confirmation, with Cancel as the default.
    if (showMessage(this, QMessageBox::Question, windowTitle(), QStringLiteral("リストをクリアしますか？"),
                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // Clearing leaves kMinRows empty rows.
    setRows({});
}

void FrmSelsListVal::CmdDataClick()
{
    if (!piConnection || !piConnection->isOpen()) {
        showMessage(this, QMessageBox::NoIcon, windowTitle(),
                    QStringLiteral("まずデータベースに接続してください。"));
        return;
    }
    // The wait cursor is restored before any message, so it never stays over a message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ListValueRead read =
        ReadListValues(*piConnection, piTblName, piSrcName, kMaxListValues, piFromText);
    QApplication::restoreOverrideCursor();
    // What was read replaces the rows even after a failure, so the grid shows exactly the partial
    // count the warning reports.
    setRows(read.values);
    // A list that is not the whole column is never passed off as one.
    if (read.failed)
        showMessage(this, QMessageBox::Warning, windowTitle(),
                    QStringLiteral("データの読み込みが途中で失敗しました。読み込めた %1 件だけを表示します。")
                            .arg(read.values.size()) +
                        QLatin1Char('\n') + read.error);
    else if (read.cut)
        showMessage(
            this, QMessageBox::Information, windowTitle(),
            QStringLiteral("値が %1 件を超えるため、先頭の %1 件だけを読み込みました。").arg(kMaxListValues));
}

void FrmSelsListVal::CmdOKClick()
{
    // A value still being edited counts.
    FGrid->setCurrentCell(-1, -1);
    poListVal = JoinListRows(rowTexts());
    poCmdOK = true;
    accept();
}

void FrmSelsListVal::insertRow(int row)
{
    // The new row gets the same read-only leading cell and empty value cell that setRows makes.
    FGrid->insertRow(row);
    auto *number = new QTableWidgetItem;
    number->setFlags(Qt::ItemIsEnabled);
    FGrid->setItem(row, 0, number);
    FGrid->setItem(row, 1, new QTableWidgetItem);
}

void FrmSelsListVal::removeRow(int row)
{
    FGrid->removeRow(row);
}

void FrmSelsListVal::showRowMenu(int row, const QPoint &globalPos)
{
    // The row is selected so the menu's target is visible; any result other than the two actions,
    // such as a dismissed menu, does nothing.
    FGrid->selectRow(row);
    QMenu menu(this);
    QAction *insert = menu.addAction(QStringLiteral("行挿入(&I)"));
    QAction *remove = menu.addAction(QStringLiteral("行削除(&D)"));
    const QAction *chosen = execMenu(menu, globalPos);
    if (chosen == insert)
        insertRow(row);
    else if (chosen == remove)
        removeRow(row);
}

} // namespace orvalis
