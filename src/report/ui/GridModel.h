#pragma once

#include "report/GridTable.h"

#include <QAbstractTableModel>

#include <vector>

namespace orvalis
{

// Shows a GridTable in Qt's item views without copying it. Model rows are
// the grid's visible data rows (rows 1.., neither hidden nor collapsed by
// the outline); the grid's header row 0 is the horizontal header. Model
// columns are the grid's visible columns, the row-selection column 0
// included (its tick is the check state). The model listens to the grid:
// while the grid's redraw is off it hears nothing and keeps its old shape,
// and turning redraw on resets it once.
class GridModel : public QAbstractTableModel, public GridListener
{
    Q_OBJECT
public:
    enum Role {
        ValueRole = Qt::UserRole + 1, // the number behind the cell (double), invalid when none
        TotalLevelRole,               // outline level of a total row, -1 for data rows
        MergeFirstRole,               // first model row of the cell's merged run
        MergeLastRole,                // last model row of the cell's merged run
        GridRowRole,                  // the grid row of the model row
        GridColRole,                  // the grid column of the model column
        PictureRole,                  // the cell's picture (QImage) in a picture column
        ComboListRole,                // the column's drop-down list text (see GridTable::setColComboList)
    };

    // The grid is not owned and must outlive the model.
    explicit GridModel(GridTable *grid, QObject *parent = nullptr);
    ~GridModel() override;

    GridTable *grid() const { return m_grid; }
    // Cells can be edited (texts, check states); ticks in column 0 always can.
    void setEditable(bool editable) { m_editable = editable; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int gridRow(int modelRow) const;
    int gridCol(int modelCol) const;
    // The model row or column of a grid row or column; -1 when not shown.
    int modelRow(int gridRow) const;
    int modelCol(int gridCol) const;
    // Model columns that stay in place when scrolling: column 0 and the
    // grid's frozen columns that are shown.
    int frozenColumnCount() const;

    void gridReset() override;
    void gridCellChanged(int row, int col) override;
    void gridLayoutChanged() override;

signals:
    // Sizes or frozen columns of the grid changed (the view applies them).
    void gridLayoutApplied();

private:
    void rebuildMaps();
    std::pair<int, int> mergedRun(int row, int col) const;

    GridTable *m_grid;
    std::vector<int> m_rows; // model row -> grid row
    std::vector<int> m_cols; // model column -> grid column
    // The last merged run found per grid column: painting asks row after
    // row, and a run may be long.
    mutable std::vector<std::pair<int, int>> m_runCache;
    bool m_editable = false;
};

} // namespace orvalis
