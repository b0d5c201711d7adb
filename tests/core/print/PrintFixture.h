/*
 * Builds the same grouped sales grid and report definition for each print test, so that layout,
 * painter and writer tests check their results against one known sheet. The constructor fills a
 * seven-column grid with a header row, the data rows, a subtotal pass and one selection condition.
 * source() then hands out a SheetSource that points into this fixture's own grid and definition. A
 * fixture must therefore outlive every source taken from it.
 */
#pragma once

#include "definition/ClsDatAnz.h"
#include "print/SheetSource.h"
#include "report/GridTable.h"

#include <QLocale>
#include <QString>

#include <memory>

namespace orvalis::test
{

// A grouped sales list as the report window leaves it: branch (merged),
// item, quantity (number, "#,###"), a hidden and a zero-width column, a
// note; 100 data rows of two branches, row 60 hidden, a green subtotal row
// after each branch.
struct PrintFixture {
    GridTable grid;
    ClsDatAnz def;

    // dataRows sets the number of data rows; 0 leaves only the header row, so tests can add their
    // own rows afterwards.
    explicit PrintFixture(int dataRows = 100)
    {
        grid.setCols(7);
        grid.setRows(1);
        const char16_t *heads[] = {u"", u"支店", u"品名", u"数量", u"隠し", u"幅なし", u"備考"};
        for (int c = 0; c < 7; ++c)
            grid.setTextMatrix(0, c, QString::fromUtf16(heads[c]));
        grid.setColWidth(1, 1500);
        grid.setColWidth(2, 2000);
        grid.setColWidth(3, 1200);
        grid.setColAlignment(3, GridTable::Align::Right);
        grid.setColFormat(3, QStringLiteral("#,###"));
        grid.setColHidden(4, true);
        grid.setColWidth(5, 0);
        grid.setColWidth(6, 2500);
        grid.setMergeCol(1, true);
        for (int i = 1; i <= dataRows; ++i) {
            const int r = grid.addRow();
            // The first half of the rows is one branch and the rest the other, e.g. 10 rows give
            // rows 1-5 and 6-10; the merged column 1 then shows two runs.
            grid.setTextMatrix(r, 1, i <= dataRows / 2 ? QStringLiteral("東京") : QStringLiteral("大阪"));
            grid.setTextMatrix(r, 2, QStringLiteral("品%1").arg(i));
            // The shown text uses English grouping while the value stays numeric, e.g. i = 3 gives
            // "3,000" and 3000.0.
            grid.setCell(r, 3, QLocale(QLocale::English).toString(i * 1000), i * 1000.0);
            grid.setTextMatrix(r, 4, QStringLiteral("x"));
            // One note holds an ampersand, so outputs that treat '&' as a code can be checked; the
            // other notes stay empty.
            grid.setTextMatrix(r, 6, i == 3 ? QStringLiteral("A & B") : QString());
        }
        // The guard keeps the smaller fixtures (10, 5 or 0 rows) from hiding a row they do not
        // have.
        if (dataRows >= 60)
            grid.setRowHidden(60, true);
        grid.Subtotal(GridTable::Sum, 1, 3, QStringLiteral("#,###"), qRgb(192, 255, 192), qRgb(0, 0, 255),
                      QStringLiteral("%s"));
        def.Title = QStringLiteral("月次売上");
        ClsDatAnzSel sel;
        sel.DspName = QStringLiteral("支店");
        sel.SelKind = 3;
        sel.CurValue1 = QStringLiteral("東京");
        // This selection gives the condition line "支店＝東京" in the printed header.
        def.AddSelInfo(0, sel);
    }

    // The title is copied now, but def and grid are borrowed by pointer, so a later change to
    // def.Title needs source.title set again.
    SheetSource source()
    {
        SheetSource s;
        s.title = def.Title;
        s.def = &def;
        s.grid = &grid;
        return s;
    }
};

} // namespace orvalis::test
