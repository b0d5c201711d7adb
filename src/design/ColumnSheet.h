#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvalis
{

class ClsDatAnz;

// One row of the column settings table: a column of the definition, or a
// formula column added in this opening.
struct ColumnRow {
    int position = 0; // "№": 1-based, the rows' order
    QString tblName;  // empty for a formula column
    QString srcName;
    QString dspName;      // "項目名"
    int digits = 0;       // "表示桁数": display width in characters
    QString format;       // "編集書式"
    int align = 0;        // "配置": 0 left, 1 centre, 2 right
    bool shown = true;    // "表示"
    QString fldType;      // "属性"
    QString formula;      // "式文字列", stored form
    bool deleted = false; // a hidden row: deleted on OK
    bool grey = false;    // "表示" was clear when the table was filled
    bool added = false;   // a formula column that the definition does not have yet

    QString key() const { return tblName + QLatin1Char('.') + srcName; }
    bool isFormula() const { return tblName.isEmpty(); }
};

// Display width in characters from a column's Width (1/1440 inch) and back,
// with the character unit charWidth in the same length unit.
int DigitsFromWidth(qint32 width, double charWidth);
qint32 WidthFromDigits(int digits, double charWidth);

// The column settings table of one definition and its edits. Rows stand in
// position order; every edit keeps positions 1..n.
class ColumnSheet
{
public:
    ColumnSheet() = default;
    ColumnSheet(const ClsDatAnz &def, double charWidth);

    QList<ColumnRow> rows;

    int rowOfKey(const QString &key) const; // -1 when none (case-insensitive)

    // Moves the row at position s to position t; the rows between shift by
    // one (drag and drop of a row onto another).
    void movePosition(int s, int t);
    // "すべて表示ONにする" / "OFF": every row, hidden rows included.
    void setAllShown(bool shown);

    // The refusal text for giving row `row` (-1: a new row) the display name
    // `name`, or empty when the name may be used: not empty, no reserved
    // characters, and no other column (deleted ones included, as formulas
    // find columns by display name) has it in any letter case.
    QString nameRefusal(int row, const QString &name) const;
    // Gives the row its display name and rewrites "{old name}" in every
    // formula of the table.
    void rename(int row, const QString &name);

    // What uses the column of row `row`: formulas of other rows, conditions
    // (shown and hidden), sort records, saved cross tables and rankings of
    // the definition; one line each.
    QStringList usersOf(int row, const ClsDatAnz &def) const;

    // Adding a formula column named `name`: the Part of the dialog that
    // answers. Refused (a data column has that name: refusal is the text),
    // Existing (a formula column has it: row), or New.
    struct FormulaName {
        enum Kind { Refused, Existing, New } kind = New;
        int row = -1;
        QString refusal;
    };
    FormulaName lookUpFormulaName(const QString &name) const;
    // Writes the editor's result into row `row`, or appends a new formula
    // row when row is -1. Returns the row.
    int writeFormula(int row, const QString &name, const QString &type, const QString &format,
                     const QString &stored);

    // The table into the definition (the dialog's OK). Returns true when a
    // deleted row met a column of the definition (the report window then
    // lays its grid out afresh).
    bool applyTo(ClsDatAnz &def, double charWidth) const;

private:
    void renumber();
};

} // namespace orvalis
