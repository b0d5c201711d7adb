/*
 * Lets the user tick entries of a table list owned by the caller, showing either tables or views
 * at a time, and writes the ticks back into that same list. The dialog holds only a reference, so
 * the list must outlive it and keep its size while it is open: row i of LstTables is entry i. Tags
 * are cleared on construction and set to "1" for ticked entries on OK, so after Cancel every Tag
 * is empty; pRtnSts tells the two apart.
 */
#include "design/ui/FrmTableSlt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvalis
{

FrmTableSlt::FrmTableSlt(const QString &pCaption, QList<ClsTblListItem> &pTblList, QWidget *parent)
    : QDialog(parent), m_list(pTblList)
{
    setObjectName(QStringLiteral("FrmTableSlt"));
    setWindowTitle(pCaption);
    // Cleared up front so a cancelled dialog leaves no marks from an earlier use of the list.
    for (ClsTblListItem &item : m_list)
        item.Tag.clear();

    auto *text = new QLabel(tr("外部ビューに追加するテーブルを選択し、[OK]を押してください."), this);
    OptTable = new QRadioButton(tr("テーブル"), this);
    OptView = new QRadioButton(tr("ビュー"), this);
    OptTable->setChecked(true);
    LstTables = new QTableWidget(int(m_list.size()), 1, this);
    LstTables->setObjectName(QStringLiteral("LstTables"));
    LstTables->horizontalHeader()->hide();
    LstTables->verticalHeader()->hide();
    LstTables->horizontalHeader()->setStretchLastSection(true);
    LstTables->verticalHeader()->setDefaultSectionSize(LstTables->fontMetrics().height() + 4);
    LstTables->setSelectionMode(QAbstractItemView::NoSelection);
    for (int i = 0; i < m_list.size(); ++i) {
        auto *item = new QTableWidgetItem(m_list.at(i).TblName);
        // Enabled and checkable but neither selectable nor editable: a click only toggles the box.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        LstTables->setItem(i, 0, item);
    }
    auto *ok = new QPushButton(tr("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("CmdOK"));
    auto *close = new QPushButton(tr("閉じる"), this);
    close->setObjectName(QStringLiteral("CmdClose"));

    auto *options = new QHBoxLayout;
    options->addWidget(OptTable);
    options->addWidget(OptView);
    options->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(options);
    layout->addWidget(LstTables, 1);
    layout->addLayout(buttons);
    resize(360, 420);

    // The two radios share a parent and exclude each other, so OptTable turning off means OptView
    // was picked and views show.
    connect(OptTable, &QRadioButton::toggled, this, [this](bool on) { showKind(!on); });
    connect(ok, &QPushButton::clicked, this, &FrmTableSlt::CmdOKClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Starts with tables shown, matching OptTable's initial check.
    showKind(false);
}

void FrmTableSlt::showKind(bool views)
{
    for (int i = 0; i < m_list.size(); ++i)
        LstTables->setRowHidden(i, (m_list.at(i).TblType == QLatin1String("VIEW")) != views);
}

bool FrmTableSlt::tick(const QString &name)
{
    // Ticks the first entry of that name, even one hidden by the current kind; false when no entry
    // matches.
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list.at(i).TblName == name) {
            LstTables->item(i, 0)->setCheckState(Qt::Checked);
            return true;
        }
    return false;
}

void FrmTableSlt::CmdOKClick()
{
    for (int i = 0; i < m_list.size(); ++i)
        m_list[i].Tag = LstTables->item(i, 0)->checkState() == Qt::Checked ? QStringLiteral("1") : QString();
    pRtnSts = true;
    accept();
}

} // namespace orvalis
