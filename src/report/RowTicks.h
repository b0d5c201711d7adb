#pragma once

#include <QString>
#include <QStringView>

namespace orvalis
{

class GridTable;

// The row-selection ticks of grid column 0 and what the report window's
// menus "選択..." and "コピー" do with them. Data rows only: total rows
// take no tick. Drawing is suspended during each change and restored.

// "全ての行を選択する": ticks every data row.
void tickAllRows(GridTable &grid);
// "全ての行の選択解除": removes every tick and shows every row.
void clearAllTicks(GridTable &grid);
// "選択行のみ表示する": hides the data rows without a tick, shows the others.
void showTickedRowsOnly(GridTable &grid);
// "全ての行を表示する": shows every data row.
void showAllRows(GridTable &grid);
// A click on column 0 of a data row: toggles its tick; removing a tick also
// shows the row. False (nothing changes) for the header and total rows.
bool toggleRowTick(GridTable &grid, int row);

// The clipboard text of "全ての行をコピーする" (tickedOnly false: every row
// that is shown, the header row included) or "選択行のみコピーする" (every
// ticked row that is shown, no header): per row the text of each shown
// column from 1 on, each followed by a tab, then lineEnd. Total rows are
// copied like data rows. A tab inside a cell becomes a blank and a line
// break "_", so that every cell stays one field of its line.
QString gridCopyText(const GridTable &grid, bool tickedOnly, QStringView lineEnd = u"\n");

} // namespace orvalis
