/*
 * Adapts a GridTable to QAbstractTableModel through two maps built by rebuildMaps. m_rows holds
 * the shown grid data rows in ascending order, and m_cols holds the shown columns. Each query
 * turns model coordinates into grid ones and reads the grid on demand. The grid calls back into
 * the model: gridReset rebuilds the maps inside a model reset, gridCellChanged signals one cell,
 * and gridLayoutChanged repaints everything. Merged runs are cached per column, and every cell or
 * layout change drops that cache.
 */
#include "report/ui/GridModel.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace orvalis
{

namespace
{

QVariant colorOrNothing(QRgb rgb)
{
    // An alpha of zero means no colour. The invalid QVariant lets the view use its palette.
    return qAlpha(rgb) == 0 ? QVariant() : QVariant(QBrush(QColor::fromRgba(rgb)));
}

// Any alignment other than Center or Right is drawn left.
Qt::Alignment alignmentOf(GridTable::Align align)
{
    switch (align) {
    case GridTable::Align::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case GridTable::Align::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

GridModel::GridModel(GridTable *grid, QObject *parent) : QAbstractTableModel(parent), m_grid(grid)
{
    // The grid keeps a pointer to this model as its listener, and the destructor takes it back.
    m_grid->setListener(this);
    rebuildMaps();
}

GridModel::~GridModel()
{
    // The listener is cleared only while it is still this model, so a model registered later on
    // the same grid stays hooked.
    if (m_grid->listener() == this)
        m_grid->setListener(nullptr);
}

void GridModel::rebuildMaps()
{
    // There is one entry per grid column. {-1,-1} never contains a data row, because data rows
    // start at 1.
    m_runCache.assign(static_cast<size_t>(m_grid->Cols()), {-1, -1});
    m_rows.clear();
    m_cols.clear();
    // Row 0 is the header. m_rows comes out ascending, and modelRow's binary search and the merge
    // mapping in data rely on that order.
    for (int r = 1; r < m_grid->Rows(); ++r)
        if (m_grid->rowVisible(r))
            m_rows.push_back(r);
    for (int c = 0; c < m_grid->Cols(); ++c)
        if (!m_grid->colHidden(c))
            m_cols.push_back(c);
}

void GridModel::gridReset()
{
    // The grid reports after it changed; nothing reads the model between
    // the change and this reset (one thread), so the bracket is sound.
    beginResetModel();
    rebuildMaps();
    endResetModel();
}

void GridModel::gridCellChanged(int row, int col)
{
    // All cached runs are dropped, even when the changed cell is not shown, so the next paint asks
    // the grid again.
    m_runCache.assign(m_runCache.size(), {-1, -1});
    const int c = modelCol(col);
    if (c < 0)
        return;
    // Grid row 0 is the horizontal header, so its change is a header change.
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, c, c);
        return;
    }
    const int r = modelRow(row);
    if (r >= 0)
        emit dataChanged(index(r, c), index(r, c));
}

std::pair<int, int> GridModel::mergedRun(int row, int col) const
{
    // Columns beyond the cache, as when the grid grew without a reset, go straight to the grid and
    // are not cached.
    if (static_cast<size_t>(col) >= m_runCache.size())
        return m_grid->mergedRun(row, col);
    std::pair<int, int> &cached = m_runCache[static_cast<size_t>(col)];
    // With {10,20} cached, row 15 is answered from the cache. Row 21 asks the grid and replaces
    // the cached run.
    if (row >= cached.first && row <= cached.second)
        return cached;
    cached = m_grid->mergedRun(row, col);
    return cached;
}

void GridModel::gridLayoutChanged()
{
    m_runCache.assign(m_runCache.size(), {-1, -1});
    // The guards keep index(-1, ...) from being built on an empty model.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    emit gridLayoutApplied();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_cols.size());
}

int GridModel::gridRow(int modelRow) const
{
    return modelRow >= 0 && modelRow < static_cast<int>(m_rows.size()) ? m_rows[size_t(modelRow)] : -1;
}

int GridModel::gridCol(int modelCol) const
{
    return modelCol >= 0 && modelCol < static_cast<int>(m_cols.size()) ? m_cols[size_t(modelCol)] : -1;
}

int GridModel::modelRow(int gridRow) const
{
    // A binary search works here because m_rows is ascending.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), gridRow);
    return it != m_rows.end() && *it == gridRow ? static_cast<int>(it - m_rows.begin()) : -1;
}

int GridModel::modelCol(int gridCol) const
{
    const auto it = std::find(m_cols.begin(), m_cols.end(), gridCol);
    return it != m_cols.end() ? static_cast<int>(it - m_cols.begin()) : -1;
}

int GridModel::frozenColumnCount() const
{
    int count = 0;
    // This counts shown columns up to frozenCols, column 0 included. With frozenCols 2 and column
    // 1 hidden, m_cols {0,2,3} gives 2.
    for (int c : m_cols)
        if (c <= m_grid->frozenCols())
            ++count;
    return count;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    const int row = gridRow(index.row());
    const int col = gridCol(index.column());
    // While redraw is off the grid may have shrunk under the old shape.
    if (row < 0 || col < 0 || row >= m_grid->Rows() || col >= m_grid->Cols())
        return {};
    const GridTable::ColKind kind = m_grid->colKind(col);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        // A picture cell shows its picture; a cell of a picture column that
        // holds no picture shows its text ("(BIN n bytes)").
        if (kind == GridTable::ColKind::Picture && role != Qt::EditRole &&
            !m_grid->cellPicture(row, col).isNull())
            return {};
        return m_grid->TextMatrix(row, col);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(m_grid->colAlignment(col)));
    case Qt::BackgroundRole: {
        const QRgb cell = m_grid->cellBackColor(row, col);
        // A cell's own colour wins over its row's unless it is kDefaultColor.
        return colorOrNothing(cell != GridTable::kDefaultColor ? cell : m_grid->rowBackColor(row));
    }
    case Qt::ForegroundRole:
        return colorOrNothing(m_grid->rowForeColor(row));
    case Qt::CheckStateRole:
        // Column 0 is the row tick on every non-total row, whatever the column kind.
        if (col == 0 && !m_grid->isTotalRow(row))
            return m_grid->rowTicked(row) ? Qt::Checked : Qt::Unchecked;
        if (kind == GridTable::ColKind::CheckBox)
            return m_grid->cellChecked(row, col) == GridTable::Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case PictureRole:
        if (kind != GridTable::ColKind::Picture)
            return {};
        return m_grid->cellPicture(row, col);
    case ValueRole:
        return m_grid->hasValue(row, col) ? QVariant(m_grid->value(row, col)) : QVariant();
    case TotalLevelRole:
        return m_grid->rowLevel(row);
    case MergeFirstRole:
    case MergeLastRole: {
        const auto run = mergedRun(row, col);
        // Hidden rows inside a run are skipped: map to the nearest shown rows.
        const int first =
            static_cast<int>(std::lower_bound(m_rows.begin(), m_rows.end(), run.first) - m_rows.begin());
        const int last =
            static_cast<int>(std::upper_bound(m_rows.begin(), m_rows.end(), run.second) - m_rows.begin()) - 1;
        return role == MergeFirstRole ? first : last;
    }
    case ComboListRole:
        return m_grid->colComboList(col);
    case GridRowRole:
        return row;
    case GridColRole:
        return col;
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = gridRow(index.row());
    const int col = gridCol(index.column());
    if (row < 0 || col < 0)
        return false;
    if (role == Qt::CheckStateRole) {
        // Any value but Qt::Checked, partial included, turns the tick or check off.
        const bool on = value.toInt() == Qt::Checked;
        // Ticks in column 0 change even when the model is not editable.
        if (col == 0) {
            m_grid->setRowTicked(row, on);
            return true;
        }
        if (m_editable && m_grid->colKind(col) == GridTable::ColKind::CheckBox) {
            m_grid->setCellChecked(row, col, on ? GridTable::Checked : GridTable::Unchecked);
            return true;
        }
        return false;
    }
    if (role == Qt::EditRole && m_editable) {
        // A pick from a drop-down list: the item's text shown, its value
        // kept as the cell's number when it is one.
        const QStringList pick = value.toStringList();
        // Only a real two-string list counts as a pick. ["A","13"] stores text A with number 13,
        // and ["A","x"] stores A with NaN.
        if (value.userType() == QMetaType::QStringList && pick.size() == 2) {
            bool isNumber = false;
            const double number = pick[1].toDouble(&isNumber);
            m_grid->setCell(row, col, pick[0], isNumber ? number : std::numeric_limits<double>::quiet_NaN());
            return true;
        }
        m_grid->setTextMatrix(row, col, value.toString());
        return true;
    }
    return false;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == GridRowRole ? QVariant(gridRow(section)) : QVariant();
    const int col = gridCol(section);
    // Rows() below 1 means there is no header row to read.
    if (col < 0 || col >= m_grid->Cols() || m_grid->Rows() < 1)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_grid->TextMatrix(0, col);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case GridColRole:
        return col;
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    const int row = gridRow(index.row());
    const int col = gridCol(index.column());
    if (row < 0 || col < 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Column 0 is never editable as text. Other columns are editable only when they are Text
    // columns and the model is editable.
    if (col == 0 && !m_grid->isTotalRow(row))
        f |= Qt::ItemIsUserCheckable;
    if (m_editable && m_grid->colKind(col) == GridTable::ColKind::CheckBox)
        f |= Qt::ItemIsUserCheckable;
    if (m_editable && col > 0 && m_grid->colKind(col) == GridTable::ColKind::Text)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace orvalis
