/*
 * Shows a definition's columns as a list of display names ordered by Position, with the Position
 * and source name kept in hidden columns. m_entries holds the same entries in row order, so a
 * table row index is also an index into m_entries. An event filter on the table's viewport turns
 * presses, drags and double-clicks on rows into signals or a column drag, and takes drops of
 * condition rows.
 */
#include "design/ui/UCols.h"

#include "definition/ClsDatAnz.h"
#include "report/ColumnDrag.h"
#include "report/ui/GridFont.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace orvalis
{

UCols::UCols(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UCols"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Columns 0 and 1 are hidden below, so only column 2, the display name, is seen.
    m_list = new QTableWidget(0, 3, this);
    m_list->setObjectName(QStringLiteral("UColsList"));
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("POSITION"), QStringLiteral("SRCNAME"), QStringLiteral("項目")});
    m_list->setColumnHidden(0, true);
    m_list->setColumnHidden(1, true);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont font = gridFont(1);
    font.setStyleHint(QFont::Monospace);
    m_list->setFont(font);
    // Row height follows the monospace grid font: its line height plus four pixels.
    m_list->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
    // Mouse events and drops arrive at the viewport, not at the table itself, so the filter
    // watches the viewport.
    m_list->viewport()->installEventFilter(this);
    m_list->viewport()->setAcceptDrops(true);
    layout->addWidget(m_list);
}

QString UCols::conditionRowMimeType()
{
    return QStringLiteral("application/x-orvalis-condition-row");
}

void UCols::SetGrid(const ClsDatAnz &def)
{
    QList<Entry> entries;
    for (int i = 1; i <= def.ColCount(); ++i) {
        const auto c = def.ColInfo(i);
        // ColInfo is 1-based, so colIndex runs from 1; a column whose Visible is 2 counts as
        // deleted.
        entries << Entry{c->Position, c->SrcName, c->DspName, i, c->Visible == 2};
    }
    SetEntries(std::move(entries));
}

void UCols::SetEntries(QList<Entry> entries)
{
    // A stable sort keeps entries with equal Positions in the order given: for positions 3, 1, 3
    // the rows show 1, then the two 3s in their given order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.position < b.position; });
    m_entries = std::move(entries);
    m_list->setRowCount(int(m_entries.size()));
    for (int r = 0; r < m_entries.size(); ++r) {
        const Entry &e = m_entries.at(r);
        m_list->setItem(r, 0, new QTableWidgetItem(QString::number(e.position)));
        m_list->setItem(r, 1, new QTableWidgetItem(e.srcName));
        m_list->setItem(r, 2, new QTableWidgetItem(e.dspName));
        // Deleted entries stay as hidden rows, so row numbers keep matching m_entries.
        m_list->setRowHidden(r, e.deleted);
    }
}

const UCols::Entry *UCols::entryAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? &m_entries.at(row) : nullptr;
}

int UCols::rowOfPosition(int position) const
{
    for (int r = 0; r < m_entries.size(); ++r)
        if (m_entries.at(r).position == position)
            return r;
    return -1;
}

bool UCols::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // rowAt gives -1 below the last row; entryAt then returns null, so no StartDrag is sent
        // and no drag can follow.
        const int row = m_list->rowAt(mouse->position().toPoint().y());
        m_pressRow = row;
        m_pressPos = mouse->position().toPoint();
        if (const Entry *e = entryAt(row))
            emit StartDrag(e->position);
        // Not consumed, so the table still selects the pressed row.
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const Entry *e = entryAt(m_pressRow);
        // A drag needs the left button held, a pressed entry with a column index and a move of at
        // least the platform drag distance from the press point.
        if (!(mouse->buttons() & Qt::LeftButton) || !e || e->colIndex < 1 ||
            (mouse->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared before exec, which runs its own event loop, so one press starts at most one
        // drag.
        m_pressRow = -1;
        auto *drag = new QDrag(this);
        drag->setMimeData(MakeColumnMimeData(e->colIndex));
        drag->exec(Qt::CopyAction);
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (const Entry *e = entryAt(m_list->rowAt(mouse->position().toPoint().y())))
            emit DblClick(e->position);
        // Double-clicks are consumed even on empty space, where no signal is sent.
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (drag->mimeData()->hasFormat(conditionRowMimeType())) {
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData()->hasFormat(conditionRowMimeType()))
            return false;
        drop->acceptProposedAction();
        // The payload is read as a number; text that is not one gives 0.
        emit conditionRowDropped(drop->mimeData()->data(conditionRowMimeType()).toInt());
        return true;
    }
    default:
        return false;
    }
}

} // namespace orvalis
