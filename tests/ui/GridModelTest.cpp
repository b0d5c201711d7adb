// The grid's model and view: roles, hidden rows and columns, merged runs,
// the redraw guard and frozen columns, shown offscreen in a real view.
#include "report/ui/GridModel.h"
#include "report/GridTable.h"
#include "report/ui/GridView.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

using orvalis::GridModel;
using orvalis::GridTable;
using orvalis::GridView;

class GridModelTest : public QObject
{
    Q_OBJECT

private:
    // 地域 (merged) | 店 (merged) | 売上 | 確認 (check) | 画像 (picture) | 備考 (hidden)
    static void fill(GridTable &g)
    {
        g.setCols(7);
        const QStringList heads = {"", "地域", "店", "売上", "確認", "画像", "備考"};
        const QStringList rows = {"東京 A 100", "東京 A 200", "東京 B 50", "大阪 B 10"};
        g.setRows(static_cast<int>(rows.size()) + 1);
        for (int c = 0; c < heads.size(); ++c)
            g.setTextMatrix(0, c, heads[c]);
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList cells = rows[i].split(QLatin1Char(' '));
            g.setTextMatrix(i + 1, 0, QString::number(i + 1));
            g.setTextMatrix(i + 1, 1, cells[0]);
            g.setTextMatrix(i + 1, 2, cells[1]);
            g.setCell(i + 1, 3, cells[2], cells[2].toDouble());
        }
        g.setColAlignment(3, GridTable::Align::Right);
        g.setMergeCol(1, true);
        g.setMergeCol(2, true);
        g.setColKind(4, GridTable::ColKind::CheckBox);
        g.setCellChecked(2, 4, GridTable::Checked);
        g.setColKind(5, GridTable::ColKind::Picture);
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        g.setCellPicture(1, 5, red);
        g.setTextMatrix(2, 5, QStringLiteral("(BIN 3 bytes)")); // bytes that are no picture
        g.setColHidden(6, true);
        g.Subtotal(GridTable::Sum, -1, 3, {}, qRgb(255, 255, 0), qRgb(0, 0, 255), QStringLiteral("【総計】"));
    }

private slots:
    void rolesFollowTheGrid()
    {
        GridTable g;
        fill(g);
        GridModel model(&g);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.columnCount(), 6); // the hidden column is left out
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("地域"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("東京"));
        QCOMPARE(model.data(model.index(1, 3), GridModel::ValueRole).toDouble(), 200.0);
        QVERIFY(!model.data(model.index(1, 1), GridModel::ValueRole).isValid());
        QCOMPARE(model.data(model.index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(model.data(model.index(1, 4), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.data(model.index(0, 4), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!model.data(model.index(0, 3), Qt::CheckStateRole).isValid());
        QCOMPARE(model.data(model.index(0, 5), GridModel::PictureRole).value<QImage>().pixelColor(0, 0),
                 QColor(Qt::red));
        // A picture cell draws only its picture; one without a picture shows its text.
        QVERIFY(!model.data(model.index(0, 5)).isValid());
        QCOMPARE(model.data(model.index(1, 5)).toString(), QStringLiteral("(BIN 3 bytes)"));

        // The grand total row: colours, level, no tick box.
        const QModelIndex total = model.index(4, 3);
        QCOMPARE(model.data(total).toString(), QStringLiteral("360"));
        QCOMPARE(model.data(total, Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 0));
        QCOMPARE(model.data(total, Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 255));
        QCOMPARE(model.data(total, GridModel::TotalLevelRole).toInt(), 0);
        QCOMPARE(model.data(model.index(0, 3), GridModel::TotalLevelRole).toInt(), -1);
        QVERIFY(!model.data(model.index(0, 3), Qt::BackgroundRole).isValid());
        // A cell's own colour is drawn over its row's.
        g.setCellBackColor(5, 3, qRgb(128, 255, 255));
        QCOMPARE(model.data(total, Qt::BackgroundRole).value<QBrush>().color(), QColor(128, 255, 255));
        QCOMPARE(model.data(model.index(4, 2), Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(255, 255, 0));
        QVERIFY(!model.data(model.index(4, 0), Qt::CheckStateRole).isValid());

        // Ticking column 0 through the view's path ticks the grid row.
        QVERIFY(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(g.rowTicked(3));
        // The report grid is read-only unless made editable.
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("x")));
        model.setEditable(true);
        QVERIFY(model.setData(model.index(0, 2), QStringLiteral("Z")));
        QCOMPARE(g.TextMatrix(1, 2), QStringLiteral("Z"));
    }

    void mergedRunsInModelRows()
    {
        GridTable g;
        fill(g);
        GridModel model(&g);
        auto run = [&](int row, int col) {
            const QModelIndex i = model.index(row, col);
            return qMakePair(model.data(i, GridModel::MergeFirstRole).toInt(),
                             model.data(i, GridModel::MergeLastRole).toInt());
        };
        QCOMPARE(run(1, 1), qMakePair(0, 2)); // 東京 x3
        QCOMPARE(run(1, 2), qMakePair(0, 1)); // A x2, inside 東京
        QCOMPARE(run(2, 2), qMakePair(2, 2)); // B in 東京 does not merge with B in 大阪
        QCOMPARE(run(4, 1), qMakePair(4, 4)); // the total row
        // A changed cell changes the runs around it.
        g.setTextMatrix(2, 2, u"B");
        QCOMPARE(run(0, 2), qMakePair(0, 0));
        QCOMPARE(run(1, 2), qMakePair(1, 2));
        g.setTextMatrix(2, 2, u"A");
        // A hidden row inside a run: the run spans the shown rows around it.
        g.setRowHidden(2, true);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(run(0, 1), qMakePair(0, 1));
        QCOMPARE(model.data(model.index(1, 2)).toString(), QStringLiteral("B"));
    }

    void redrawOffKeepsTheShapeUntilOn()
    {
        GridTable g;
        fill(g);
        GridModel model(&g);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        g.setRedraw(false);
        g.setRows(1);
        // The view still sees the old shape; reads past the grid give nothing.
        QCOMPARE(model.rowCount(), 5);
        QVERIFY(!model.data(model.index(4, 1)).isValid());
        g.setRows(3000);
        QCOMPARE(resets.count(), 0);
        g.setRedraw(true);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 2999);
        // Outline collapse shows only the total rows.
        fill(g);
        g.setOutlineLevel(0);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("【総計】"));
    }

    void viewShowsFrozenColumnsAndMergedRuns()
    {
        GridTable g;
        fill(g);
        g.setFrozenCols(1);
        g.setColWidth(1, 1440); // one inch
        GridModel model(&g);
        GridView view;
        view.resize(600, 300);
        view.setGridModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QCOMPARE(view.frozenColumnCount(), 2); // column 0 and 地域
        QVERIFY(view.frozenView()->isVisible());
        QVERIFY(!view.frozenView()->isColumnHidden(1));
        QVERIFY(view.frozenView()->isColumnHidden(2));
        QCOMPARE(view.columnWidth(1), GridView::twipsToPixels(1440, view.logicalDpiX()));
        QCOMPARE(view.frozenView()->width(), view.columnWidth(0) + view.columnWidth(1));

        const QModelIndex cell = model.index(1, 3);
        const QPoint inside = view.visualRect(cell).center();
        QCOMPARE(view.gridCellAt(inside), std::make_pair(2, 3));
        QCOMPARE(view.gridCellAt(QPoint(-5, -5)), std::make_pair(-1, -1));

        // Drawn: the total row's back colour, and no grid line inside a merged run.
        const QImage shot = view.viewport()->grab().toImage();
        const QRect totalRect = view.visualRect(model.index(4, 2));
        QCOMPARE(shot.pixel(totalRect.left() + 3, totalRect.top() + 3), qRgb(255, 255, 0));
        const QRgb line = view.palette().color(QPalette::Mid).rgb();
        const QRect storeA = view.visualRect(model.index(0, 2)); // A, merged with the row below
        const QRect storeB = view.visualRect(model.index(2, 2)); // B, alone
        QVERIFY(shot.pixel(storeA.left() + 5, storeA.bottom()) != line);
        QCOMPARE(shot.pixel(storeB.left() + 5, storeB.bottom()), line);

        // Width changes reach the view without a reset; the user's drags are
        // reported in grid units and change nothing by themselves.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy dragged(&view, &GridView::columnResized);
        g.setColWidth(3, 2880);
        QCOMPARE(view.columnWidth(model.modelCol(3)), GridView::twipsToPixels(2880, view.logicalDpiX()));
        QCOMPARE(dragged.count(), 0);
        view.horizontalHeader()->resizeSection(model.modelCol(3), 48);
        QCOMPARE(dragged.count(), 1);
        QCOMPARE(dragged[0][0].toInt(), 3);
        QCOMPARE(dragged[0][1].toInt(), GridView::pixelsToTwips(48, view.logicalDpiX()));
        QCOMPARE(g.colWidth(3), 2880);
        QSignalSpy rowDragged(&view, &GridView::rowResized);
        view.verticalHeader()->resizeSection(2, 40);
        QCOMPARE(rowDragged.count(), 1);
        QCOMPARE(rowDragged[0][0].toInt(), 3);
        QCOMPARE(rowDragged[0][1].toInt(), GridView::pixelsToTwips(40, view.logicalDpiY()));
        QCOMPARE(view.frozenView()->rowHeight(2), 40);
        g.setAllRowHeights(478);
        QCOMPARE(view.rowHeight(2), GridView::twipsToPixels(478, view.logicalDpiY()));
        QCOMPARE(rowDragged.count(), 1);
        QCOMPARE(resets.count(), 0);

        // Clearing the frozen columns leaves only column 0 in place.
        g.setFrozenCols(0);
        QCOMPARE(view.frozenColumnCount(), 1);
        QVERIFY(view.frozenView()->isColumnHidden(1));
    }

    void comboListEditing();
};

void GridModelTest::comboListEditing()
{
    GridTable g;
    g.setCols(3);
    g.setRows(3);
    g.setColComboList(2, QStringLiteral("#1;昇順|#2;降順|#3;無し"));
    g.setTextMatrix(1, 2, u"昇順");
    GridModel model(&g);
    model.setEditable(true);
    GridView view;
    view.setGridModel(&model);
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!view.editCell(7, 2));
    QVERIFY(view.editCell(1, 2));
    QCOMPARE(view.currentGridCell(), std::make_pair(1, 2));
    auto *combo = view.viewport()->findChild<QComboBox *>();
    QVERIFY(combo);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->currentText(), QStringLiteral("昇順"));
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    QCOMPARE(g.TextMatrix(1, 2), QStringLiteral("降順"));
    QCOMPARE(g.value(1, 2), 2.0);
    QCOMPARE(model.data(model.index(0, 2), GridModel::ComboListRole).toString(),
             QStringLiteral("#1;昇順|#2;降順|#3;無し"));
}

QTEST_MAIN(GridModelTest)
#include "GridModelTest.moc"
