/*
 * Fills a combo box with definition columns, each item carrying its 1-based definition index. It
 * maps saved table and source keys, and column headings dropped from the report grid, back to
 * those items.
 */
#include "analysis/ui/AnzChooser.h"

#include "analysis/AnalysisValues.h"
#include "definition/ClsDatAnz.h"
#include "report/ColumnDrag.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace orvalis
{

AnzChooser::AnzChooser(QWidget *parent) : QComboBox(parent)
{
    setAcceptDrops(true);
    setMaxVisibleItems(20);
}

void AnzChooser::fill(const ClsDatAnz &def, bool withNone, const std::function<bool(int)> &accept)
{
    // Blocked so the refill does not run the window's change handler once for each intermediate
    // index.
    const QSignalBlocker block(this);
    clear();
    if (withNone)
        addItem(tr("(なし)"), -1);
    for (int i = 1; i <= def.ColCount(); ++i)
        if (accept(i))
            addItem(analysisColumnName(*def.ColInfo(i)), i);
    // Without "(なし)" nothing is chosen, so columnIndex() gives -1 until a choice is made.
    setCurrentIndex(withNone ? 0 : -1);
}

int AnzChooser::columnIndex() const
{
    return currentIndex() < 0 ? -1 : currentData().toInt();
}

bool AnzChooser::selectKey(const ClsDatAnz &def, const QString &table, const QString &source)
{
    const auto col = def.ColInfo(table + QLatin1Char('.') + source);
    if (!col || source.isEmpty())
        return false;
    for (int i = 1; i <= def.ColCount(); ++i) {
        // The column is matched by the pointer ColInfo returns, then its item by the stored index.
        // A column that the accept filter left out gives false.
        if (def.ColInfo(i) == col) {
            const int item = findData(i);
            if (item < 0)
                return false;
            setCurrentIndex(item);
            return true;
        }
    }
    return false;
}

void AnzChooser::dragEnterEvent(QDragEnterEvent *event)
{
    if (ColumnIndexFromMime(event->mimeData()) > 0)
        event->acceptProposedAction();
    else
        QComboBox::dragEnterEvent(event);
}

void AnzChooser::dropEvent(QDropEvent *event)
{
    const int item = findData(ColumnIndexFromMime(event->mimeData()));
    if (item >= 0) {
        setCurrentIndex(item);
        event->acceptProposedAction();
        // This change is not blocked, unlike fill, so the window's change handler runs before
        // columnDropped. A column that is not in the list leaves the drop unaccepted.
        emit columnDropped();
    }
}

} // namespace orvalis
