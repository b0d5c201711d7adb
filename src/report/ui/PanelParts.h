#pragma once

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace orvalis
{

// What the sort and totals panels are built of alike.

// The panel's "再表示(&R)" button (object name "CmdReformat").
QPushButton *makeReformatButton(QWidget *panel);

// A panel's key table: no row header, rows of 270 twips, the "№" and
// "項目" columns 500 and 2000 twips wide, one row selected at a time, a
// cell edited on the first click or key.
void setUpKeyTable(QTableWidget *table, int noColumn, int fieldColumn);

// The note and the button in a row above the table, with the panel's margins.
void layOutPanel(QWidget *panel, QLabel *note, QPushButton *button, QTableWidget *table);

} // namespace orvalis
