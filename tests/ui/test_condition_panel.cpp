// The condition panel offscreen: rows built from a definition, leaving a box,
// operators (a stored code shown as itself), keys, fixed lists, dropped headings, the menus and the scroll
// bar.
#include "definition/ClsDatAnz.h"
#include "query/MdlDate.h"
#include "report/ColumnDrag.h"
#include "report/ui/UJkn.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace orvalis;

namespace
{
// Every literal in this file goes through S, so captions, operator texts and expected values are
// all built from UTF-8 the same way on both sides of each comparison.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Each condition sits on table T with width 1500, and `kind` becomes SelKind, the stored operator
// code, narrowed to qint16. The rows and tests read SelKind back through JknCmbValue and the
// operator list.
ClsDatAnzSel condition(const char *src, const char *caption, const char *type, int kind)
{
    ClsDatAnzSel s;
    s.TblName = S("T");
    s.SrcName = S(src);
    s.DspName = S(caption);
    s.FldType = S(type);
    s.SelKind = qint16(kind);
    s.Width = 1500;
    return s;
}

// Conditions: 1 required text "含む", 2 date range with keywords, 3 number
// "以上", 4 text with a fixed list. Columns 1..5 of table T.
std::unique_ptr<ClsDatAnz> makeDefinition()
{
    // Five columns get Positions 1 to 5, and dropColumn later names them by that number: 5 yields
    // Amount and 1 yields Name. Only four of them become conditions, so Amount is the column left
    // free for the drop test.
    auto def = std::make_unique<ClsDatAnz>();
    const char *cols[][3] = {{"Name", "得意先名", "STRING"},
                             {"Day", "売上日", "DATE"},
                             {"Qty", "数量", "INTEGER"},
                             {"Kind", "区分", "STRING"},
                             {"Amount", "金額", "CURRENCY"}};
    for (int i = 0; i < 5; ++i) {
        ClsDatAnzCol c;
        c.TblName = S("T");
        c.SrcName = S(cols[i][0]);
        c.DspName = S(cols[i][1]);
        c.FldType = S(cols[i][2]);
        c.Visible = 1;
        c.Position = qint16(i + 1);
        def->AddColInfo(c);
    }
    ClsDatAnzSel name = condition("Name", "得意先名", "STRING", 7);
    // HisInpFlg is set on this condition alone, and only row 1's operator list and value boxes get
    // the required background colour.
    name.HisInpFlg = true;
    ClsDatAnzSel day = condition("Day", "売上日", "DATE", 0);
    day.FormatString = S("YYYY/MM/DD");
    // Day's defaults are keywords. With today fixed at 2025-06-15, a reset expands them to
    // 2025/06/01 and 2025/06/30.
    day.DftValue1 = S("@当月初");
    day.DftValue2 = S("@当月末");
    ClsDatAnzSel qty = condition("Qty", "数量", "INTEGER", 2);
    // Qty's default "10" is what Build(true) puts back after CurValue1 has been overwritten.
    qty.DftValue1 = S("10");
    ClsDatAnzSel kind = condition("Kind", "区分", "STRING", 3);
    // The tab-separated ListValue becomes a three-item fixed list, with 西 at index 1.
    kind.ListValue = S("東\t西\t南");
    // Added in this order, the conditions read back as SelInfo(1) to SelInfo(4), which is the row
    // numbering every test uses.
    for (const ClsDatAnzSel &s : {name, day, qty, kind})
        def->AddSelInfo(0, s);
    return def;
}

// Runs `action` on the popup menu as soon as it is open.
void onNextMenu(const std::function<void(QMenu *)> &action)
{
    // The right click that follows opens the menu in its own event loop. This zero-delay timer,
    // queued before that click, fires inside that loop while the menu is the active popup. Closing
    // the menu afterwards lets the click return. A failing QVERIFY here only leaves the lambda.
    QTimer::singleShot(0, [action]() {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        action(menu);
        menu->close();
    });
}

QAction *menuItem(QMenu *menu, const char *text)
{
    // The text must match in full, mnemonic ampersand included. The function returns nullptr when
    // no item matches.
    for (QAction *a : menu->actions()) {
        if (a->text() == S(text))
            return a;
    }
    return nullptr;
}

void leave(QLineEdit *box, QWidget *elsewhere)
{
    // Focus first has to land in the box, so that moving it elsewhere produces the focus-out the
    // panel acts on. QTRY waits on each step because focus changes are delivered through the event
    // loop.
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    elsewhere->setFocus();
    QTRY_VERIFY(!box->hasFocus());
}

// Enter and drop events are sent straight to the target, with no real drag. The mime data is owned
// here and freed after both events, so the target must not keep the pointer.
void dropColumn(QWidget *target, int colIndex, QPoint at)
{
    std::unique_ptr<QMimeData> data(MakeColumnMimeData(colIndex));
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}
} // namespace

// init builds a fresh definition, panel and fixed date for every test function. cleanup tears them
// down, so no state passes from one test to the next.
class ConditionPanelTest : public QObject
{
    Q_OBJECT

private:
    // This fixes today for every date keyword and relative entry, so expected dates such as
    // 2025/06/22 stay constant.
    std::unique_ptr<TodayOverride> m_today;
    std::unique_ptr<ClsDatAnz> m_def;
    std::unique_ptr<UJkn> m_panel;
    // It is a child of the panel and is freed with it. It is a 1x1 box in the corner that only
    // takes focus away from the box under test.
    QLineEdit *m_elsewhere = nullptr;

private slots:
    void init()
    {
        // The date is fixed before Build runs, because the reset expands the keywords against it.
        m_today = std::make_unique<TodayOverride>(QDate(2025, 6, 15));
        m_def = makeDefinition();
        m_panel = std::make_unique<UJkn>();
        m_elsewhere = new QLineEdit(m_panel.get()); // the focus sink
        m_elsewhere->setGeometry(0, 0, 1, 1);
        m_panel->resize(900, 300);
        // Build(true) resets values to the defaults and Build(false) keeps the current values, as
        // rowsFollowTheDefinition shows with 10 and 99.
        m_panel->setDefinition(m_def.get());
        m_panel->Build(true);
        m_panel->show();
        // Focus and key tests need an active window, so init waits for it.
        QVERIFY(QTest::qWaitForWindowActive(m_panel.get()));
    }
    void cleanup()
    {
        // The panel goes first because it holds a raw pointer to m_def. The date override goes
        // last.
        m_panel.reset();
        m_def.reset();
        m_today.reset();
    }

    void rowsFollowTheDefinition()
    {
        UJkn &p = *m_panel;
        // One row per condition. The drag hint stays hidden while there are rows and shows again
        // when the count reaches zero.
        QCOMPARE(p.RowCount(), 4);
        QVERIFY(!p.hintLabel()->isVisible());
        QCOMPARE(p.LblCap(2)->text(), S("売上日"));
        QVERIFY(p.LblCap(2)->alignment() & Qt::AlignRight);
        // Captions normally use the panel's Highlight colour. theConditionMenuRemovesConditions
        // shows red only while the menu is open.
        QCOMPARE(p.LblCap(1)->palette().color(QPalette::WindowText), p.palette().color(QPalette::Highlight));

        // Operator lists: "含む" only for text, the condition's code selected.
        QCOMPARE(p.CmbJkn(1)->count(), 8);
        // The text row's list has 8 entries starting with 含む, while the number row's list has 7
        // entries starting with 範囲.
        QCOMPARE(p.CmbJkn(1)->itemText(0), S("含む"));
        QCOMPARE(p.CmbJkn(3)->count(), 7);
        QCOMPARE(p.CmbJkn(3)->itemText(0), S("範囲"));
        // SelKind 2 on the number row selects this entry; note the two spaces in the label.
        QCOMPARE(p.CmbJkn(3)->currentText(), S("以上  (≧)"));
        // JknCmbValue returns the stored code, not the list index.
        QCOMPARE(p.JknCmbValue(1), 7);
        QCOMPARE(p.JknCmbValue(2), 0);

        // Required colour on the operator list and both boxes of row 1 only.
        for (QWidget *w : {static_cast<QWidget *>(p.CmbJkn(1)), static_cast<QWidget *>(p.Text1(1)),
                           static_cast<QWidget *>(p.Text2(1))})
            QCOMPARE(w->palette().color(QPalette::Base), QColor(192, 255, 255));
        // Row 3 has no HisInpFlg, so it keeps the ordinary base colour.
        QVERIFY(p.Text1(3)->palette().color(QPalette::Base) != QColor(192, 255, 255));

        // The range row shows "～" and value 2; the others do not.
        QVERIFY(p.LblFrom(2)->isVisible() && p.Text2(2)->isVisible());
        QVERIFY(!p.LblFrom(3)->isVisible() && !p.Text2(3)->isVisible());
        // No lookup window is configured, so the lookup button and the display box stay hidden.
        QVERIFY(!p.CmdRtv1(1)->isVisible() && !p.TxtDsp1(1)->isVisible());
        QCOMPARE(p.Text1(1)->maxLength(), 50);

        // Reset: date keywords expanded into the current values and the boxes.
        QCOMPARE(p.Text1Value(2), S("2025/06/01"));
        QCOMPARE(p.Text2Value(2), S("2025/06/30"));
        QCOMPARE(m_def->SelInfo(2)->CurValue2, S("2025/06/30"));
        // Build(false) shows the stored current value 99, and Build(true) returns to the default
        // 10.
        m_def->SelInfo(3)->CurValue1 = S("99");
        p.Build(false);
        QCOMPARE(p.Text1Value(3), S("99"));
        p.Build(true);
        QCOMPARE(p.Text1Value(3), S("10"));
    }

    void leavingABoxNormalisesAndStores_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Worked example: grouping commas and the trailing zero go, so 1,234.50 becomes 1234.5.
        QTest::newRow("number") << 3 << 1 << S("1,234.50") << S("1234.5");
        // An empty box stays empty and stores an empty value.
        QTest::newRow("number cleared") << 3 << 1 << QString() << QString();
        // Month and day alone take the current year, 2025.
        QTest::newRow("mmdd") << 2 << 1 << S("0401") << S("2025/04/01");
        QTest::newRow("era date") << 2 << 1 << S("H13/04/01") << S("2001/04/01");
        QTest::newRow("keyword") << 2 << 1 << S("@前月末") << S("2025/05/31");
        // "+7" counts days from today: 2025/06/15 plus 7 gives 2025/06/22, even in the second box.
        QTest::newRow("second box") << 2 << 2 << S("+7") << S("2025/06/22");
        QTest::newRow("text as typed") << 1 << 1 << S("山田 商店") << S("山田 商店");
        QTest::newRow("era name") << 2 << 1 << S("令和7年1月5日") << S("2025/01/05");
        QTest::newRow("era letter") << 2 << 1 << S("R07/01/05") << S("2025/01/05");
        QTest::newRow("full-width date") << 2 << 2 << S("Ｒ０７／０１／０５") << S("2025/01/05");
        // An impossible date is not rolled over to March; the text is kept as typed.
        QTest::newRow("impossible date kept") << 2 << 1 << S("2025/02/30") << S("2025/02/30");
        QTest::newRow("full-width number") << 3 << 1 << S("１，２３４．５") << S("1234.5");
        QTest::newRow("full-width sign") << 3 << 1 << S("－１２") << S("-12");
        // A value that cannot be read as a number is kept as typed.
        QTest::newRow("letters in a number kept") << 3 << 1 << S("12a") << S("12a");
    }
    void leavingABoxNormalisesAndStores()
    {
        QFETCH(int, row);
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // setText without focus emits nothing, so after leave exactly one TextLostFocus is
        // expected, with arguments in the order (box, row).
        QSignalSpy lost(m_panel.get(), &UJkn::TextLostFocus);
        QLineEdit *edit = box == 1 ? m_panel->Text1(row) : m_panel->Text2(row);
        edit->setText(typed);
        leave(edit, m_elsewhere);
        QCOMPARE(edit->text(), shown);
        const auto sel = m_def->SelInfo(row);
        // Each box writes back to its own current value: box 1 to CurValue1 and box 2 to
        // CurValue2.
        QCOMPARE(box == 1 ? sel->CurValue1 : sel->CurValue2, shown);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(lost.at(0).at(0).toInt(), box);
        QCOMPARE(lost.at(0).at(1).toInt(), row);
    }

    void dateBoxesTakeEveryKey_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("era letter") << S("R07/01/05") << S("2025/01/05");
        QTest::newRow("era name") << S("令和7年1月5日") << S("2025/01/05");
        QTest::newRow("full width") << S("２０２５／０１／０５") << S("2025/01/05");
        QTest::newRow("yymmdd") << S("250105") << S("2025/01/05");
        QTest::newRow("keyword") << S("@本日") << S("2025/06/15");
    }
    void dateBoxesTakeEveryKey()
    {
        // Letters and kanji are typed as they come; leaving the box normalises.
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit *date = m_panel->Text1(2);
        date->clear();
        date->setFocus();
        QSignalSpy keys(m_panel.get(), &UJkn::TextKeyPress);
        // Key_unknown with the character as its text lets kanji and full-width characters be typed
        // without key codes. Each click must raise one TextKeyPress, so the count equals the
        // number of UTF-16 units typed.
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::KeyAction::Click, date, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // The box keeps the raw text until it loses focus.
        QCOMPARE(date->text(), typed);
        QCOMPARE(keys.count(), typed.size());
        leave(date, m_elsewhere);
        QCOMPARE(date->text(), shown);
        QCOMPARE(m_def->SelInfo(2)->CurValue1, shown);
    }

    void aDateOutsideItsEraIsUsedWithANote_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("note");
        // A date past the end of its era is still converted, and the tooltip states the equivalent
        // date in the other era. A date inside its era clears the tooltip.
        QTest::newRow("after its era")
            << S("平成31年5月1日") << S("2019/05/01") << S("平成31年5月1日は令和元年5月1日です。");
        QTest::newRow("before its era")
            << S("令和元年4月30日") << S("2019/04/30") << S("令和元年4月30日は平成31年4月30日です。");
        QTest::newRow("in its era") << S("令和元年5月1日") << S("2019/05/01") << QString();
    }
    void aDateOutsideItsEraIsUsedWithANote()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, note);
        QLineEdit *date = m_panel->Text1(2);
        // The earlier tooltip proves that the in-era case replaces it with an empty note.
        date->setToolTip(S("an earlier note"));
        date->clear();
        date->setFocus();
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::KeyAction::Click, date, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Here the focus leaves through Tab rather than by focusing another widget.
        QTest::keyClick(date, Qt::Key_Tab);
        QTRY_VERIFY(!date->hasFocus());
        QCOMPARE(date->text(), shown);
        QCOMPARE(m_def->SelInfo(2)->CurValue1, shown);
        QCOMPARE(date->toolTip(), note);
    }

    void aStoredOperatorIsShownAsItself()
    {
        // Codes missing from the row's list are shown as they are, never as "＝".
        const struct {
            int row, code;
            const char *label;
        } cases[] = {{3, 7, "含む"}, {3, 9, "9"}, {2, 3, "同じ  (＝)"}, {1, 0, "範囲"}};
        for (const auto &c : cases) {
            m_def->SelInfo(c.row)->SelKind = qint16(c.code);
            // Build(false) reads the changed SelKind again without resetting the values.
            m_panel->Build(false);
            QCOMPARE(m_panel->CmbJkn(c.row)->currentText(), S(c.label));
            QCOMPARE(m_panel->JknCmbValue(c.row), c.code);
        }
    }

    void choosingAnOperatorShowsTheRangeBoxesAndStoresTheCode()
    {
        UJkn &p = *m_panel;
        // CmbJknClick carries (code, row).
        QSignalSpy clicks(&p, &UJkn::CmbJknClick);
        // 2025/12/31 is stored first, so the later check proves that returning to the range
        // restores the value from build time, not the last stored one.
        p.Text2(2)->setText(S("2025/12/31"));
        leave(p.Text2(2), m_elsewhere);
        QCOMPARE(m_def->SelInfo(2)->CurValue2, S("2025/12/31"));

        QComboBox *cmb = p.CmbJkn(2);
        // setCurrentIndex does not emit activated, so the test emits it as a user's choice would.
        cmb->setCurrentIndex(cmb->findData(3));
        emit cmb->activated(cmb->currentIndex());
        QCOMPARE(m_def->SelInfo(2)->SelKind, 3);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.at(0).at(0).toInt(), 3);
        QCOMPARE(clicks.at(0).at(1).toInt(), 2);
        // Code 3 takes a single value, so value 2 and its label hide and the focus moves to value
        // 1.
        QVERIFY(!p.LblFrom(2)->isVisible() && !p.Text2(2)->isVisible());
        QTRY_VERIFY(p.Text1(2)->hasFocus());

        // Back to the range: value 2 shows what it held when the row was built,
        // and the condition holds the same.
        cmb->setCurrentIndex(cmb->findData(0));
        emit cmb->activated(cmb->currentIndex());
        QVERIFY(p.Text2(2)->isVisible());
        QCOMPARE(p.Text2Value(2), S("2025/06/30"));
        QCOMPARE(m_def->SelInfo(2)->CurValue2, S("2025/06/30"));
        QCOMPARE(m_def->SelInfo(2)->SelKind, 0);
    }

    void enterMovesToTheNextField()
    {
        UJkn &p = *m_panel;
        p.CmbJkn(1)->setFocus();
        QTRY_VERIFY(p.CmbJkn(1)->hasFocus());
        // Return on the operator list moves the focus on instead of changing the selection, as the
        // check on code 7 confirms.
        QTest::keyClick(p.CmbJkn(1), Qt::Key_Return);
        QTRY_VERIFY(p.Text1(1)->hasFocus());
        QTest::keyClick(p.Text1(1), Qt::Key_Return);
        QTRY_VERIFY(p.CmbJkn(2)->hasFocus()); // hidden value 2 and display box are skipped
        QCOMPARE(p.CmbJkn(1)->currentData().toInt(), 7);
    }

    void aFixedListStandsInForTheBox()
    {
        UJkn &p = *m_panel;
        QLineEdit *box = p.Text1(4);
        box->setFocus();
        // Focusing a box that has a fixed list hands the focus to the shared CmbSel. CmbSel is
        // placed on the box's exact rectangle in panel coordinates, and the box is hidden.
        QTRY_VERIFY(p.CmbSel()->hasFocus());
        QVERIFY(!box->isVisible());
        QCOMPARE(QRect(p.CmbSel()->mapTo(&p, QPoint()), p.CmbSel()->size()),
                 QRect(box->mapTo(&p, QPoint()), box->size()));
        QCOMPARE(p.CmbSel()->count(), 3);
        QCOMPARE(p.CmbSel()->itemText(1), S("西"));
        // Leaving CmbSel writes the chosen item to the box and to CurValue1, then swaps the box
        // back into view.
        p.CmbSel()->setCurrentIndex(1);
        m_elsewhere->setFocus();
        QTRY_VERIFY(box->isVisible());
        QVERIFY(!p.CmbSel()->isVisible());
        QCOMPARE(box->text(), S("西"));
        QCOMPARE(m_def->SelInfo(4)->CurValue1, S("西"));

        // Without the focus the box shows that it has a list, and its arrow
        // opens it; a box without a list has no arrow.
        QAction *drop = box->findChild<QAction *>(QStringLiteral("ActListDrop"));
        QVERIFY(drop && drop->isVisible());
        QVERIFY(!p.Text1(3)->findChild<QAction *>(QStringLiteral("ActListDrop")));
        drop->trigger();
        QTRY_VERIFY(p.CmbSel()->isVisible());
        QVERIFY(!box->isVisible());
    }

    void aDroppedHeadingInsertsAtTheRowUnderThePointer()
    {
        UJkn &p = *m_panel;
        // The text is never left, yet Text1Value(1) still shows it after the drop's rebuild.
        p.Text1(1)->setText(S("typed, not left")); // stored before the rebuild
        QSignalSpy changed(&p, &UJkn::conditionsChanged);
        const QRect row3 = p.CmbJkn(3)->geometry();
        // The operator list's geometry is relative to its row widget, so its centre is mapped
        // through the parent into panel coordinates before GetIndexByY reads the row.
        const QPoint at = p.CmbJkn(3)->parentWidget()->mapTo(&p, row3.center());
        QCOMPARE(p.GetIndexByY(at.y()), 3);
        // Column 5 dropped on row 3 inserts before that row: Amount becomes condition 3 with code
        // 3, and Qty moves to 4, giving 5 conditions and one conditionsChanged.
        dropColumn(&p, 5, at);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_def->SelCount(), 5);
        QCOMPARE(m_def->SelInfo(3)->SrcName, S("Amount"));
        QCOMPARE(m_def->SelInfo(3)->SelKind, 3);
        QCOMPARE(m_def->SelInfo(4)->SrcName, S("Qty"));
        QCOMPARE(p.RowCount(), 5);
        QCOMPARE(p.LblCap(3)->text(), S("金額"));
        QCOMPARE(p.CmbJkn(3)->currentText(), S("同じ  (＝)"));
        QCOMPARE(p.Text1Value(1), S("typed, not left"));
        QCOMPARE(p.Text1Value(2), S("2025/06/01")); // no reset

        // Below the last row: appended.
        dropColumn(&p, 1, QPoint(p.width() / 2, p.height() - 2));
        QCOMPARE(m_def->SelCount(), 6);
        QCOMPARE(m_def->SelInfo(6)->SrcName, S("Name"));
    }

    void theConditionMenuRemovesConditions()
    {
        UJkn &p = *m_panel;
        QColor whileOpen;
        // While the menu is open, the caption of the clicked row is red. Deleting condition 2
        // shifts the rows up, so 数量 moves into row 2 with the normal caption colour.
        onNextMenu([&](QMenu *menu) {
            whileOpen = p.LblCap(2)->palette().color(QPalette::WindowText);
            // The item that sets conditions as a list is shown but disabled.
            QVERIFY(!menuItem(menu, "検索条件を一覧で設定(&E)...")->isEnabled()); // its window comes later
            menuItem(menu, "検索条件から削除(&D)")->trigger();
        });
        QTest::mouseClick(p.LblCap(2), Qt::RightButton);
        QCOMPARE(whileOpen, QColor(255, 0, 0));
        QCOMPARE(m_def->SelCount(), 3);
        QCOMPARE(p.LblCap(2)->text(), S("数量"));
        QCOMPARE(p.LblCap(2)->palette().color(QPalette::WindowText), p.palette().color(QPalette::Highlight));

        // The background menu: its first item disabled.
        bool firstEnabled = true;
        onNextMenu([&](QMenu *menu) {
            firstEnabled = menu->actions().at(0)->isEnabled();
            menuItem(menu, "すべての検索条件を削除(&A)")->trigger();
        });
        // A right click in the bottom corner, away from every row, opens the background menu
        // instead of the condition menu.
        QTest::mouseClick(&p, Qt::RightButton, Qt::NoModifier, QPoint(p.width() - 5, p.height() - 5));
        QVERIFY(!firstEnabled);
        QCOMPARE(m_def->SelCount(), 0);
        // With every condition removed, no rows remain and the drag hint appears.
        QCOMPARE(p.RowCount(), 0);
        QVERIFY(p.hintLabel()->isVisible());
        QCOMPARE(p.hintLabel()->text(),
                 S("検索項目に追加するには、下表の小見出しをこのエリアにドラッグ＆ドロップします。"));
    }

    // A rebuild (a menu item, a drop) can run inside a signal of an old
    // row's control: until Qt frees that row, its controls' signals must
    // change nothing, and afterwards the row and its controls are gone.
    void theRowsOfAnEarlierBuildAnswerNothingAndAreFreed()
    {
        UJkn &p = *m_panel;
        QSignalSpy clicks(&p, &UJkn::CmbJknClick);
        // QPointer turns null once its object is deleted, which lets the test watch the old row
        // and its controls being freed.
        QPointer<QComboBox> oldCmb = p.CmbJkn(2);
        QPointer<QPushButton> oldButton = p.CmdRtv1(2);
        QPointer<QWidget> oldRow = oldCmb->parentWidget();
        const qint16 kind = m_def->SelInfo(2)->SelKind;
        p.Build(false);
        // The old row is removed with deferred deletion, so its widgets survive until the event
        // loop runs DeferredDelete.
        QVERIFY(oldCmb && oldRow); // still waiting for the event loop
        oldCmb->setCurrentIndex(oldCmb->findData(3));
        emit oldCmb->activated(oldCmb->currentIndex());
        // The old lookup button's click must change nothing either, so SelKind stays at its value
        // from before the build.
        emit oldButton->clicked();
        QCOMPARE(m_def->SelInfo(2)->SelKind, kind);
        QCOMPARE(clicks.count(), 0);
        // This runs the pending deferred deletions now, without entering the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!oldRow && !oldCmb && !oldButton);
        QVERIFY(p.CmbJkn(2) && p.CmbJkn(2) != oldCmb);
        // Rows carry the object name "CondRow", so once the old ones are freed the count of named
        // children equals RowCount.
        QCOMPARE(p.findChildren<QWidget *>(QStringLiteral("CondRow")).size(), p.RowCount());
    }

    void anotherDefinitionTakesNothingFromTheOldRows()
    {
        // The box holds unsaved text 555 and still has the focus when the definition is swapped.
        QLineEdit *box = m_panel->Text1(3);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->setText(S("555"));
        auto other = makeDefinition();
        // setDefinition clears the rows, and RowCount stays 0 until the next Build.
        m_panel->setDefinition(other.get());
        m_elsewhere->setFocus();
        QCOMPARE(m_panel->RowCount(), 0);
        // The focus-out after the swap writes 555 into neither definition: `other` stays empty and
        // m_def keeps 10.
        QCOMPARE(other->SelInfo(3)->CurValue1, QString());
        QCOMPARE(m_def->SelInfo(3)->CurValue1, S("10"));
        // Build(true) gives `other` its own defaults, so row 3 shows 10.
        m_panel->Build(true);
        QCOMPARE(m_panel->Text1Value(3), S("10"));
        m_panel->setDefinition(m_def.get()); // m_def outlives the panel's use of `other`
    }

    void theScrollBarAppearsWhenRowsDoNotFit()
    {
        UJkn &p = *m_panel;
        QVERIFY(!p.scrollBar()->isVisible());
        // At 60 pixels high the four rows no longer fit, so the scroll bar appears.
        p.resize(900, 60);
        QVERIFY(p.scrollBar()->isVisible());
        // The page step equals the panel height, and the single step equals the row pitch,
        // measured between the operator lists of rows 1 and 2.
        QCOMPARE(p.scrollBar()->pageStep(), 60);
        QCOMPARE(p.scrollBar()->singleStep(),
                 p.CmbJkn(2)->mapTo(&p, QPoint()).y() - p.CmbJkn(1)->mapTo(&p, QPoint()).y());
        // Tabbing to a row below the panel scrolls it into view.
        p.Text1(4)->setFocus();
        // Focusing row 4, which lies below the visible area, scrolls the panel so the scroll value
        // rises above 0.
        QTRY_VERIFY(p.scrollBar()->value() > 0);
    }

    void lookupButtonsWaitForTheLookupWindows()
    {
        // Setting the lookup fields makes Build show the lookup button and a read-only display
        // box. Without a handler the button stays disabled.
        m_def->SelInfo(3)->RtvWinFileNm = S("@CALENDER");
        m_def->SelInfo(3)->RtvWinRtnTbl = S("M");
        m_def->SelInfo(3)->RtvWinRtnFld = S("Code");
        m_def->SelInfo(3)->RtvWinDspFld = S("Label");
        m_panel->Build(false);
        QVERIFY(m_panel->CmdRtv1(3)->isVisible());
        QVERIFY(!m_panel->CmdRtv1(3)->isEnabled());
        QVERIFY(m_panel->TxtDsp1(3)->isVisible());
        QVERIFY(m_panel->TxtDsp1(3)->isReadOnly());
        // With a handler, a changed value fills the display silently.
        UJkn::LookupRequest seen;
        // The handler receives the condition, the request and out-pointers for the value and its
        // display text, and returns true to accept them.
        m_panel->setLookupHandler(
            [&](const ClsDatAnzSel &, const UJkn::LookupRequest &r, QString *v, QString *d) {
                seen = r;
                *v = r.value;
                *d = S("名前");
                return true;
            });
        // Installing the handler enables the button without a rebuild.
        QVERIFY(m_panel->CmdRtv1(3)->isEnabled());
        m_panel->Text1(3)->setText(S("7"));
        leave(m_panel->Text1(3), m_elsewhere);
        QVERIFY(seen.silent);
        // Leaving the box calls the handler silently, with searchText built as
        // RtvWinRtnTbl.RtvWinRtnFld=value; here that is M.Code=7.
        QCOMPARE(seen.searchText, S("M.Code=7"));
        QCOMPARE(m_panel->TxtDsp1(3)->text(), S("名前"));
    }
};

// QTEST_MAIN creates the application and runs each test slot between init and cleanup, once per
// data row where a _data function exists.
QTEST_MAIN(ConditionPanelTest)
#include "test_condition_panel.moc"
