// The sort and totals panels offscreen: key rows, the duplicate message,
// grouping moves, dropped headings, the sort menu and the total methods.
#include "definition/ClsDatAnz.h"
#include "report/ColumnDrag.h"
#include "report/ui/UKei.h"
#include "report/ui/USrt.h"
#include "shell/ui/MessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace orvalis;

namespace
{
// Converts UTF-8 literals, so the Japanese labels compare equal to the panels' QString text.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Columns: 1 支店 (text), 2 担当 (text), 3 数量 (integer), 4 金額 (currency),
// 5 メモ (text, removed from the report: Visible 2). Sort keys: 支店, 担当.
std::unique_ptr<ClsDatAnz> makeDefinition()
{
    auto def = std::make_unique<ClsDatAnz>();
    // Each row holds the source name, the display name and the field type.
    const char *cols[][3] = {{"Branch", "支店", "STRING"},
                             {"Staff", "担当", "STRING"},
                             {"Qty", "数量", "INTEGER"},
                             {"Amount", "金額", "CURRENCY"},
                             {"Memo", "メモ", "STRING"}};
    for (int i = 0; i < 5; ++i) {
        ClsDatAnzCol c;
        c.TblName = S("T");
        c.SrcName = S(cols[i][0]);
        c.DspName = S(cols[i][1]);
        c.FldType = S(cols[i][2]);
        c.Visible = i == 4 ? 2 : 1;
        // Positions are 1-based and follow the order above, so columnOrder starts as BrStQtAmMe,
        // with the removed column still taking the last place.
        c.Position = qint16(i + 1);
        def->AddColInfo(c);
    }
    // keys() later shows these two as Branch1,Staff1: a new sort record has sort type 1 and
    // neither grouping nor total set.
    for (const char *src : {"Branch", "Staff"}) {
        ClsDatAnzSrt k;
        k.TblName = S("T");
        k.SrcName = S(src);
        def->AddSrtInfo(0, k);
    }
    return def;
}

// Queues the action with a zero-delay timer, so it runs inside the context menu's own event loop
// once the right click has opened it. It must be queued before the click, and closing the menu
// afterwards lets the click call return.
void onNextMenu(const std::function<void(QMenu *)> &action)
{
    QTimer::singleShot(0, [action]() {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // QVERIFY here only returns from the lambda, so a missing menu fails the test, but the
        // caller carries on.
        QVERIFY(menu);
        action(menu);
        menu->close();
    });
}

// Picks the list entry `label` in a cell as the list editor does.
void pick(QTableWidget *table, int row, int column, const QString &label, int code)
{
    // The row is 1-based, like the panel's numbering, and becomes row - 1 in the model.
    table->model()->setItemData(table->model()->index(row - 1, column),
                                {{Qt::DisplayRole, label}, {Qt::UserRole, code}});
}

// Encodes each sort record as source name, sort type, then G if grouped and T if totalled; for
// example, Qty with type 2 and a total gives Qty2T.
QString keys(const ClsDatAnz &def)
{
    QStringList list;
    for (int i = 1; i <= def.SrtCount(); ++i) {
        const auto k = def.SrtInfo(i);
        list << k->SrcName + QString::number(k->SortTyp) + (k->Grouping ? S("G") : QString()) +
                    (k->Total ? S("T") : QString());
    }
    return list.join(QLatin1Char(','));
}

// Lists the columns in Position order, 1 to ColCount, each as the first two letters of its source
// name; the starting definition gives BrStQtAmMe.
QString columnOrder(const ClsDatAnz &def)
{
    QString text;
    for (int p = 1; p <= def.ColCount(); ++p) {
        for (int i = 1; i <= def.ColCount(); ++i) {
            if (def.ColInfo(i)->Position == p)
                text += def.ColInfo(i)->SrcName.left(2);
        }
    }
    return text;
}
} // namespace

class SortTotalsPanelsTest : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init for every slot, so each test starts from the two-key definition.
    std::unique_ptr<ClsDatAnz> m_def;
    std::unique_ptr<USrt> m_srt;

private slots:
    void init()
    {
        m_def = makeDefinition();
        m_srt = std::make_unique<USrt>();
        m_srt->resize(700, 500);
        m_srt->setDefinition(m_def.get());
        m_srt->show();
        // Waits for exposure, so the item rectangles used for drops and clicks are laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_srt.get()));
    }
    void cleanup()
    {
        // The panel is released first, since it holds a pointer to the definition.
        m_srt.reset();
        m_def.reset();
    }

    void keyRowsShowTheSortRecords()
    {
        QTableWidget *t = m_srt->table();
        // The table always has sixteen rows, whatever the key count; the rows past the keys stay
        // empty.
        QCOMPARE(t->rowCount(), 16);
        QCOMPARE(t->item(15, USrt::ColNo)->text(), S("16"));
        QCOMPARE(t->horizontalHeaderItem(USrt::ColGroup)->text(), S("ｸﾞﾙｰﾌﾟ表示"));
        QVERIFY(t->isColumnHidden(USrt::ColTblName) && t->isColumnHidden(USrt::ColSrcName));
        QCOMPARE(t->item(1, USrt::ColField)->text(), S("担当"));
        QCOMPARE(t->item(1, USrt::ColOrder)->text(), S("昇順"));
        QCOMPARE(t->item(1, USrt::ColGroup)->checkState(), Qt::Unchecked);
        QCOMPARE(t->item(2, USrt::ColField)->text(), QString());
        // An empty row's order and check boxes cannot be edited.
        QVERIFY(!(t->item(2, USrt::ColOrder)->flags() & Qt::ItemIsEditable));
        QVERIFY(!(t->item(2, USrt::ColGroup)->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(t->item(1, USrt::ColOrder)->flags() & Qt::ItemIsEditable);

        // The column list leaves out the removed column; the order list is fixed.
        t->setCurrentCell(2, USrt::ColField); // entering the cell opens its list
        auto *list = t->findChild<QComboBox *>(S("CodeListEditor"));
        QVERIFY(list);
        QStringList entries;
        for (int k = 0; k < list->count(); ++k)
            entries << list->itemText(k);
        // The first entry is blank; picking it empties a row.
        QCOMPARE(entries, (QStringList{QString(), S("支店"), S("担当"), S("数量"), S("金額")}));
        list->hidePopup();
        t->setCurrentCell(1, USrt::ColOrder);
        // Retries until only the new cell's editor is left, since the previous one may not be gone
        // yet.
        QTRY_COMPARE(t->findChildren<QComboBox *>(S("CodeListEditor")).size(), 1);
        list = t->findChild<QComboBox *>(S("CodeListEditor"));
        list->hidePopup();
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->itemText(1), S("降順"));
        // The editor opens on the row's stored order.
        QCOMPARE(list->currentText(), S("昇順"));
    }

    void aColumnAnotherRowHoldsIsRefusedWithItsRowNumber()
    {
        MessageCapture messages;
        QSignalSpy changed(m_srt.get(), &USrt::sortChanged);
        // Row 3 asks for 担当, which row 2 already holds, so the message names row 2, the cell stays
        // empty and no sortChanged is emitted.
        pick(m_srt->table(), 3, USrt::ColField, S("担当"), 2);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).text, S("2行目と重複しています。"));
        QCOMPARE(messages.messages.at(0).title, S("重複ｴﾗｰ"));
        QCOMPARE(messages.messages.at(0).icon, QMessageBox::Warning);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(keys(*m_def), S("Branch1,Staff1"));
        QCOMPARE(m_srt->table()->item(2, USrt::ColField)->text(), QString());
    }

    void editingRowsChangesTheSortRecords()
    {
        MessageCapture messages;
        QTableWidget *t = m_srt->table();
        QSignalSpy changed(m_srt.get(), &USrt::sortChanged);
        // A column picked in an empty row far below: appended, shown in row 3.
        pick(t, 6, USrt::ColField, S("数量"), 3);
        QCOMPARE(keys(*m_def), S("Branch1,Staff1,Qty1"));
        QCOMPARE(t->item(2, USrt::ColField)->text(), S("数量"));
        QCOMPARE(t->item(2, USrt::ColOrder)->text(), S("昇順"));
        QCOMPARE(t->item(5, USrt::ColField)->text(), QString());
        // Code 2 is descending, and it is stored as sort type 2 for the Qty record.
        pick(t, 3, USrt::ColOrder, S("降順"), 2);
        t->item(2, USrt::ColTotal)->setCheckState(Qt::Checked);
        QCOMPARE(keys(*m_def), S("Branch1,Staff1,Qty2T"));

        // Grouping on the second key moves 担当 to the left edge.
        t->item(1, USrt::ColGroup)->setCheckState(Qt::Checked);
        QCOMPARE(keys(*m_def), S("Branch1,Staff1G,Qty2T"));
        // 担当 moves to position 1 and 支店 shifts one place right.
        QCOMPARE(columnOrder(*m_def), S("StBrQtAmMe"));
        // The last sortChanged carries the column moves, given as 1-based positions: from 2 to 1.
        const auto moves = changed.last().at(0).value<QList<ColumnMove>>();
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves.at(0).from, 2);
        QCOMPARE(moves.at(0).to, 1);

        // Emptying the first row removes its record; the rows move up.
        pick(t, 1, USrt::ColField, QString(), 0);
        // The Branch record is gone, and Staff keeps its grouping as it moves up to row 1.
        QCOMPARE(keys(*m_def), S("Staff1G,Qty2T"));
        QCOMPARE(t->item(0, USrt::ColField)->text(), S("担当"));
        QCOMPARE(t->item(0, USrt::ColGroup)->checkState(), Qt::Checked);
        QCOMPARE(messages.messages.size(), 0);
    }

    void droppedHeadingsAddKeysOrAreRefused()
    {
        MessageCapture messages;
        m_srt->window()->setWindowTitle(S("売上一覧"));
        QTableWidget *t = m_srt->table();
        // The centre of row 1's field cell, mapped into the panel, since the drag events go to the
        // panel rather than to the table.
        const QPoint row1 = t->viewport()->mapTo(m_srt.get(), t->visualItemRect(t->item(0, 1)).center());
        QCOMPARE(m_srt->GetIndexByXY(row1), 1);
        // Column 2 (担当) is already a key and is refused. Column 4 (金額) is inserted at row 1, ahead
        // of the existing keys, which gives Amount1,Branch1,Staff1.
        for (int col : {2, 4}) {
            std::unique_ptr<QMimeData> data(MakeColumnMimeData(col));
            QDragEnterEvent enter(row1, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_srt.get(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(row1, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_srt.get(), &drop);
        }
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).text, S("担当は、既にリストされていますので、追加できません。\nリス"
                                                 "トから重複項目を削除後、再追加してください。"));
        // The message title is the window title set above.
        QCOMPARE(messages.messages.at(0).title, S("売上一覧"));
        QCOMPARE(keys(*m_def), S("Amount1,Branch1,Staff1"));
        QCOMPARE(t->item(0, USrt::ColField)->text(), S("金額"));
    }

    void theSortMenuRemovesKeys()
    {
        QTableWidget *t = m_srt->table();
        QColor whileOpen;
        // Registered before the click. It records the field colour while the menu is open, then
        // triggers the first action, which removes the key under the cursor.
        onNextMenu([&](QMenu *menu) {
            whileOpen = t->item(0, USrt::ColField)->foreground().color();
            menu->actions().at(0)->trigger();
        });
        QTest::mouseClick(t->viewport(), Qt::RightButton, Qt::NoModifier,
                          t->visualItemRect(t->item(0, USrt::ColField)).center());
        // The row is red only while its menu is open, and its brush is cleared afterwards.
        QCOMPARE(whileOpen, QColor(255, 0, 0));
        QCOMPARE(keys(*m_def), S("Staff1"));
        QCOMPARE(t->item(0, USrt::ColField)->text(), S("担当"));
        QCOMPARE(t->item(0, USrt::ColField)->foreground().style(), Qt::NoBrush);

        bool firstEnabled = true;
        onNextMenu([&](QMenu *menu) {
            firstEnabled = menu->actions().at(0)->isEnabled();
            QCOMPARE(menu->actions().at(1)->text(), S("すべての並び替えを削除(&A)"));
            menu->actions().at(1)->trigger();
        });
        // A click on the header is on no row, so the first action is disabled; the second action
        // removes every key.
        QTest::mouseClick(t->horizontalHeader()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(10, 5));
        QVERIFY(!firstEnabled);
        QCOMPARE(m_def->SrtCount(), 0);
        QCOMPARE(t->item(0, USrt::ColField)->text(), QString());
    }

    void totalsPanelRowsAndMethods()
    {
        // Position now puts 金額 first, and the totals rows follow Position rather than column
        // number.
        m_def->ColMove(4, 1); // 金額 first
        UKei kei;
        kei.setDefinition(m_def.get());
        kei.resize(500, 300);
        kei.show();
        QTableWidget *t = kei.table();
        // Five rows, one per column; the fifth row, the removed メモ, is hidden.
        QCOMPARE(t->rowCount(), 5);
        QCOMPARE(t->item(0, UKei::ColField)->text(), S("金額"));
        QCOMPARE(t->item(0, UKei::ColNo)->text(), S("1"));
        QCOMPARE(t->item(1, UKei::ColField)->text(), S("支店"));
        QVERIFY(t->isRowHidden(4));
        QCOMPARE(t->horizontalHeaderItem(UKei::ColMethod)->text(), S("  集計方法"));
        // A text column: grey and no method list.
        QCOMPARE(t->item(1, UKei::ColField)->foreground().color(),
                 kei.palette().color(QPalette::Disabled, QPalette::Text));
        t->setCurrentCell(1, UKei::ColMethod);
        QVERIFY(!t->findChild<QComboBox *>(S("CodeListEditor")));

        QSignalSpy chg(&kei, &UKei::ChgData);
        t->setCurrentCell(3, UKei::ColMethod); // 数量: entering opens the list
        auto *list = t->findChild<QComboBox *>(S("CodeListEditor"));
        QVERIFY(list);
        list->hidePopup();
        QCOMPARE(list->count(), 7);
        const int average = list->findText(S("平均"));
        list->setCurrentIndex(average);
        // setCurrentIndex alone does not emit activated, so the test emits it the way a user's
        // pick would.
        emit list->activated(average);
        QCOMPARE(chg.count(), 1);
        // ChgData carries the 1-based row 4, the source name, the table name T and method code 4.
        // The same code is stored in ColInfo(3), Qty's entry by column number, which ColMove left
        // unchanged.
        QCOMPARE(chg.at(0).at(0).toInt(), 4);
        QCOMPARE(chg.at(0).at(1).toString(), S("Qty"));
        QCOMPARE(chg.at(0).at(2).toString(), S("T"));
        QCOMPARE(chg.at(0).at(3).toInt(), 4);
        QCOMPARE(m_def->ColInfo(3)->ToTalFlg, 4);
        QCOMPARE(t->item(3, UKei::ColMethod)->text(), S("平均"));
        QCOMPARE(kei.methodOfRow(4), 4);
        // 支店, a text column, keeps method 0.
        QCOMPARE(m_def->ColInfo(1)->ToTalFlg, 0);
    }

    void bothTabsOfferTheReformatButton()
    {
        UKei kei;
        // Both panels give the button the same object name, text and tooltip.
        for (QWidget *panel : {static_cast<QWidget *>(m_srt.get()), static_cast<QWidget *>(&kei)}) {
            auto *button = panel->findChild<QPushButton *>(S("CmdReformat"));
            QVERIFY(button);
            QCOMPARE(button->text(), S("再表示(&R)"));
            QCOMPARE(button->toolTip(), S("表を再表示します."));
        }
        QSignalSpy srt(m_srt.get(), &USrt::reformatRequested);
        QSignalSpy totals(&kei, &UKei::reformatRequested);
        m_srt->reformatButton()->click();
        kei.reformatButton()->click();
        // Each click emits only its own panel's signal, once.
        QCOMPARE(srt.count(), 1);
        QCOMPARE(totals.count(), 1);
    }
};

QTEST_MAIN(SortTotalsPanelsTest)
#include "test_sort_totals_panels.moc"
