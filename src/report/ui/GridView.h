#pragma once

#include <QTableView>

#include <utility>

namespace orvalis
{

class GridModel;

// A table view for a GridModel: sizes from the grid (1/20 point converted
// to pixels), grid lines and merged runs by GridDelegate, and frozen columns
// by a second view laid over the left edge that shows column 0 and the
// frozen columns, shares the model and selection, and scrolls vertically
// with the main view. Column 0 is the grid's row header; the vertical
// header is only a narrow strip for dragging row heights.
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    void setGridModel(GridModel *model);
    GridModel *gridModel() const { return m_model; }
    QTableView *frozenView() const { return m_frozen; }
    // Model columns that do not scroll (column 0 included).
    int frozenColumnCount() const { return m_frozenCount; }

    // Grid row and column under a point of the viewport; -1, -1 outside cells.
    std::pair<int, int> gridCellAt(const QPoint &pos) const;

    // Grid row and column of the current cell; -1, -1 when there is none.
    std::pair<int, int> currentGridCell() const;
    // Makes a grid cell the current one, scrolled into sight; false when
    // the cell is not shown.
    bool selectCell(int gridRow, int gridCol);
    // Selects the cell and starts editing it (a drop-down list opens at once
    // for a column that has one).
    bool editCell(int gridRow, int gridCol);

    static int twipsToPixels(int twips, qreal dpi);
    static int pixelsToTwips(int pixels, qreal dpi);

signals:
    // The user dragged a column's width (in 1/20 point); the grid keeps its
    // own width until the owner sets it (after its rounding rules).
    void columnResized(int gridCol, int width);
    // The same for a row's height.
    void rowResized(int gridRow, int height);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    void applyLayout();
    void updateFrozenGeometry();

    GridModel *m_model = nullptr;
    QTableView *m_frozen = nullptr;
    int m_frozenCount = 0;
    bool m_applying = false; // sizes being set from the grid, not by the user
};

} // namespace orvalis
