/*
 * Shows one row per definition column, ordered by Position, with the total method each numeric
 * column uses, and writes a method picked in the grid back into that column's ToTalFlg. SetGrid
 * rebuilds every row from the bound definition while m_filling is set, so the itemChanged signals
 * it causes are ignored; onItemChanged then handles only user edits in the method column. Hidden
 * cells hold the table name, source name and field type, so an edit can find its definition column
 * by "table.source". Without a bound definition, an edit is only signalled through ChgData.
 */
#include "UKei.h"
#include "definition/FieldVocabulary.h"

#include "definition/ClsDatAnz.h"
#include "report/PanelLists.h"
#include "report/ui/CodeListDelegate.h"
#include "report/ui/PanelMetrics.h"
#include "report/ui/PanelParts.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace orvalis
{

UKei::UKei(QWidget *parent) : QWidget(parent)
{
    m_note = new QLabel(QStringLiteral("集計する項目を設定します。"), this);
    m_cmdReformat = makeReformatButton(this);
    connect(m_cmdReformat, &QPushButton::clicked, this, &UKei::reformatRequested);

    m_table = new QTableWidget(0, ColCount, this);
    m_table->setObjectName(QStringLiteral("FGridKei"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("項目"),
                                        QStringLiteral("  集計方法"), QStringLiteral("TblName"),
                                        QStringLiteral("SrcName"), QStringLiteral("FldType")});
    setUpKeyTable(m_table, ColNo, ColField);
    // Widths are given in twips and converted by px for this widget.
    m_table->setColumnWidth(ColMethod, px(1500));
    for (int c : {ColTblName, ColSrcName, ColFldType})
        m_table->setColumnHidden(c, true);
    auto *methods = new CodeListDelegate(m_table);
    // The delegate offers the codes of TotalMethodList by label. The chosen code is stored in the
    // cell's Qt::UserRole, which onItemChanged and methodOfRow read.
    methods->setItems(ParseCodeList(TotalMethodList()));
    m_table->setItemDelegateForColumn(ColMethod, methods);
    connect(m_table, &QTableWidget::itemChanged, this, &UKei::onItemChanged);

    layOutPanel(this, m_note, m_cmdReformat, m_table);
}

UKei::~UKei() = default;

void UKei::setDefinition(ClsDatAnz *def)
{
    m_def = def;
    SetGrid();
}

void UKei::SetGrid()
{
    // Every setItem below emits itemChanged. The flag makes onItemChanged ignore those signals, so
    // the definition is not written to while the rows are being filled.
    m_filling = true;
    m_table->setRowCount(0);
    if (m_def) {
        QList<std::shared_ptr<ClsDatAnzCol>> cols;
        // ColInfo is indexed from 1 to ColCount.
        for (int i = 1; i <= m_def->ColCount(); ++i)
            cols.append(m_def->ColInfo(i));
        // stable_sort keeps the definition's order among equal Positions, so two columns with the
        // same Position come out as they are stored.
        std::stable_sort(cols.begin(), cols.end(),
                         [](const auto &a, const auto &b) { return a->Position < b->Position; });
        m_table->setRowCount(int(cols.size()));
        const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
        for (int r = 0; r < cols.size(); ++r) {
            const ClsDatAnzCol &col = *cols.at(r);
            const bool numeric = IsTotalableType(col.FldType);
            // A non-numeric column always shows TotalNone, whatever its ToTalFlg holds, and its
            // method cell stays read-only.
            const int code = numeric ? int(col.ToTalFlg) : int(TotalNone);
            const QStringList texts{QString::number(col.Position),
                                    col.DspName,
                                    TotalMethodLabel(code),
                                    col.TblName,
                                    col.SrcName,
                                    col.FldType};
            for (int c = 0; c < ColCount; ++c) {
                auto *item = new QTableWidgetItem(texts.at(c));
                Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
                if (c == ColMethod) {
                    item->setData(Qt::UserRole, code);
                    if (numeric)
                        flags |= Qt::ItemIsEditable;
                }
                if (c == ColNo)
                    item->setTextAlignment(Qt::AlignCenter);
                if (!numeric)
                    item->setForeground(grey);
                item->setFlags(flags);
                m_table->setItem(r, c, item);
            }
            // Rows are hidden rather than skipped, so table row r still matches cols[r] and the
            // row number that ChgData sends.
            m_table->setRowHidden(r, col.Visible == 2);
        }
    }
    m_filling = false;
}

int UKei::methodOfRow(int row) const
{
    // row is 1-based. item() returns null for row 0 or for a row past the end, which gives -1.
    const QTableWidgetItem *item = m_table->item(row - 1, ColMethod);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void UKei::onItemChanged(QTableWidgetItem *item)
{
    if (m_filling || item->column() != ColMethod)
        return;
    const int r = item->row();
    // The type is checked again from the hidden cell, so a non-numeric row is never written even
    // if its cell changed.
    const QString fldType = m_table->item(r, ColFldType)->text();
    if (!IsTotalableType(fldType))
        return;
    const int code = item->data(Qt::UserRole).toInt();
    const QString srcName = m_table->item(r, ColSrcName)->text();
    const QString tblName = m_table->item(r, ColTblName)->text();
    if (m_def) {
        // The column is looked up by "TblName.SrcName". When nothing matches, the definition is
        // left as it is, but ChgData still fires.
        if (const std::shared_ptr<ClsDatAnzCol> col = m_def->ColInfo(tblName + QLatin1Char('.') + srcName))
            col->ToTalFlg = qint16(code);
    }
    // r + 1 makes the emitted row 1-based, matching methodOfRow.
    emit ChgData(code, srcName, tblName, r + 1);
}

int UKei::px(int twips) const
{
    return TwipsToPixels(this, twips);
}

} // namespace orvalis
