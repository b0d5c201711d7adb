#pragma once

#include <QWidget>

class QHeaderView;

namespace orvalis
{

class ClsDatAnz;
class GridModel;
class GridTable;
class GridView;

// The report window's result grid: the table engine shown through a
// GridView, laid out from the definition's columns, with the user's layout
// changes (widths, order, hidden and frozen columns, font size, row
// heights) written back into the definition.
class RptGrid : public QWidget
{
    Q_OBJECT
public:
    // The grid and the definition are not owned; the definition may be set
    // later and changed with setDefinition.
    explicit RptGrid(GridTable &grid, QWidget *parent = nullptr);
    ~RptGrid() override;

    void setDefinition(ClsDatAnz *def) { m_def = def; }
    GridView *view() const { return m_view; }
    GridModel *model() const { return m_model; }
    GridTable &grid() const { return m_grid; }

    // Lays the grid's columns out from the definition; with rebuild (or a
    // different column count) the grid is cut to its header row first.
    // False when a column cannot be placed.
    bool SetupColumns(bool rebuild);
    // Grid font and minimum row height for FontSizeFg, stored in the
    // definition.
    void setFontSize(int fontSizeFg);
    // Data rows get RowHeight, the header row RowHeightFixed (or, while
    // that is 0, the height its captions need).
    void restoreRowHeights();
    // The grid's column widths into the definition (only shown columns, or
    // all).
    void copyWidthsToDefinition(bool visibleOnly);

    // The heading menu's actions, by grid column.
    void hideColumn(int gridCol);
    void freezeThrough(int gridCol);
    void clearFrozen();
    // Moves the column of definition index defIndex to grid position to
    // (ColMove); false when it is already there.
    bool moveColumn(int defIndex, int to);
    // A user's width for a column, rounded to whole character units.
    void applyDraggedWidth(int gridCol, int width);
    // A user's row height: rounded up to the minimum row height; a data
    // row's height goes to every data row (RowHeight), the header's to
    // RowHeightFixed.
    void applyDraggedRowHeight(int gridRow, int height);

    // Re-reads the grid's shape and sizes into the views.
    void relayout();

signals:
    // A column moved (grid positions); the totals panel follows.
    void columnMoved(int from, int to);
    // A user's layout change that the definition now holds.
    void layoutEdited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHeaderView *headerOf(QObject *viewport) const;
    int gridColAt(QHeaderView *header, const QPoint &pos) const;
    bool nearSectionEdge(QHeaderView *header, const QPoint &pos) const;
    void startColumnDrag(QHeaderView *header, int section);
    void showHeadingMenu(QHeaderView *header, int gridCol, const QPoint &globalPos);
    void watchHeader(QHeaderView *header);

    GridTable &m_grid;
    ClsDatAnz *m_def = nullptr;
    GridView *m_view = nullptr;
    GridModel *m_model = nullptr;
    int m_fontSizeFg = 1;
    // Header mouse state: a pressed heading that may start a drag.
    QHeaderView *m_pressHeader = nullptr;
    int m_pressSection = -1;
    QPoint m_pressPos;
};

} // namespace orvalis
