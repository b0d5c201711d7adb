// The design windows offscreen: column settings, the formula name dialog
// and editor, the condition settings and the list-value editor, and the
// report window running the edited definition beside orvalis-cli.
#include "TestEnvironment.h"

#include "db/DbConnection.h"
#include "db/DbSession.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "design/DefinitionEdit.h"
#include "design/ui/FrmCols.h"
#include "design/ui/FrmSels.h"
#include "design/ui/FrmSelsListVal.h"
#include "design/ui/FrmSiki.h"
#include "design/ui/FrmSikiName.h"
#include "design/ui/UCols.h"
#include "formula/FormulaCell.h"
#include "formula/MdlCalc.h"
#include "query/MdlFormat.h"
#include "query/SelKind.h"
#include "report/ColumnDrag.h"
#include "report/GridTable.h"
#include "report/ui/RptSettingsTab.h"
#include "report/ui/UJkn.h"
#include "report/ui/frmRpt.h"
#include "shell/AppObjects.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace orvalis;

namespace
{
// Table name shared by the fixture's columns, conditions and sort record.
const QString T = QStringLiteral("T");
// Character width handed to every FrmCols for turning stored widths into digit counts, as the
// expectations in the first test show.
constexpr double kCw = 180;

// Runs `act` on the first modal window of type W that opens.
template <typename W> void answerModal(std::function<void(W *)> act, int tries = 400)
{
    // Polls every 10 ms, up to 400 times, for the active modal window of type W. The timer is
    // armed before the call that opens the modal, whose own event loop then runs it. When the
    // tries run out it gives up without a message, so the test blocks in that modal.
    QTimer::singleShot(10, [act, tries] {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget())) {
            act(w);
            return;
        }
        // Re-arms itself with one try fewer.
        if (tries > 0)
            answerModal<W>(act, tries - 1);
    });
}

// Chooses the item of that caption in the next popup menu.
void chooseMenuItem(const QString &caption)
{
    // Must be called before the code that pops the menu; 50 ms later it triggers every action
    // whose caption matches exactly, shortcut marker included, then closes the menu.
    QTimer::singleShot(50, [caption] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *a : menu->actions())
            if (a->text() == caption) {
                menu->setActiveAction(a);
                a->trigger();
            }
        menu->close();
    });
}

// Data columns 数量 (INTEGER), 単価 (CURRENCY), 区分 (STRING), 備考 (STRING)
// of table T and the formula column 金額 = {数量}*{単価}; a condition and a
// hidden condition on 区分, a sort record on 備考.
ClsDatAnz fixture()
{
    // Widths 1440, 0 and 1460 are what the digit checks convert. The 区分 record is added both as a
    // condition and as a hidden condition, so deleting 区分 touches both lists.
    ClsDatAnz def;
    def.Title = QStringLiteral("設計テスト");
    def.TableName = T;
    addFieldColumn(def, T, QStringLiteral("QTY"), QStringLiteral("INTEGER"), QStringLiteral("数量"), 1440);
    addFieldColumn(def, T, QStringLiteral("PRICE"), QStringLiteral("CURRENCY"), QStringLiteral("単価"), 0);
    addFieldColumn(def, T, QStringLiteral("KIND"), QStringLiteral("STRING"), QStringLiteral("区分"), 1460);
    addFieldColumn(def, T, QStringLiteral("NOTE"), QStringLiteral("STRING"), QStringLiteral("備考"), 1440);
    addFormulaColumn(def, QStringLiteral("金額"), SplitFormula(QStringLiteral("{数量}*{単価}")));
    ClsDatAnzSel kind;
    kind.TblName = T;
    kind.SrcName = QStringLiteral("KIND");
    kind.DspName = QStringLiteral("区分");
    def.AddSelInfo(0, kind);
    def.AddSelInfo2(0, kind);
    ClsDatAnzSrt note;
    note.TblName = T;
    note.SrcName = QStringLiteral("NOTE");
    def.AddSrtInfo(0, note);
    return def;
}

void editCell(QTableWidget *grid, int row, int col, const QString &text)
{
    // Setting the item text runs the grid's change handling as a user edit would, including
    // refusals that put the old text back.
    grid->item(row, col)->setText(text);
}

QStringList columnTexts(QTableWidget *grid, int col)
{
    // Hidden rows are skipped, so deleted rows, which the grid hides, drop out of the list.
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (!grid->isRowHidden(r))
            out << grid->item(r, col)->text();
    return out;
}

QPoint cellCenter(QTableWidget *grid, int row, int col)
{
    // Viewport coordinates, as the mouse events sent to the viewport expect.
    return grid->visualRect(grid->model()->index(row, col)).center();
}

// The lines orvalis-cli prints for a grid: shown rows and columns, tabs.
QString gridLines(const GridTable &grid)
{
    QString text;
    for (int r = 0; r < grid.Rows(); ++r) {
        // Row 0, the header, is always printed; later rows only when visible. Column 0 and hidden
        // columns are left out, a CRLF inside a cell becomes "_", and every line ends with a
        // newline.
        if (r > 0 && !grid.rowVisible(r))
            continue;
        QStringList cells;
        for (int c = 1; c < grid.Cols(); ++c)
            if (!grid.colHidden(c))
                cells << grid.TextMatrix(r, c).replace(QStringLiteral("\r\n"), QStringLiteral("_"));
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}
} // namespace

class DesignWindowsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("ORVALIS_HOME", m_home.path().toUtf8());
    }

    void columnTableRulesAndCancel()
    {
        ClsDatAnz def = fixture();
        // def changes only through edit.commitTo, so after the cancel below it must still be as
        // built.
        DefinitionEdit edit(def);
        FrmCols dlg(edit, kCw);
        dlg.show();
        QTableWidget *g = dlg.FGrid;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("表項目の設定"));
        // Rows follow the column positions, the formula column last.
        QCOMPARE(columnTexts(g, FrmCols::ColName), (QStringList{"数量", "単価", "区分", "備考", "金額"}));
        // Widths in characters: 1440 -> 7, 0 -> 0, 1460 -> 8.
        QCOMPARE(columnTexts(g, FrmCols::ColDigits).mid(0, 3), (QStringList{"7", "0", "8"}));
        QVERIFY(g->isColumnHidden(FrmCols::ColFormula));

        MessageCapture messages;
        // 0 or empty digits are refused with the two-line message.
        editCell(g, 0, FrmCols::ColDigits, QStringLiteral("0"));
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).text,
                 QStringLiteral("'表示桁数'は、1以上で設定してください。\n"
                                "非表示にしたい場合は、'表示'のチェックを外してください。"));
        QCOMPARE(g->item(0, FrmCols::ColDigits)->text(), QStringLiteral("7"));
        // 12 is accepted and reaches the sheet row of 単価.
        editCell(g, 1, FrmCols::ColDigits, QStringLiteral("12"));
        QCOMPARE(dlg.sheet().rows.at(1).digits, 12);

        // Enter moves on from "項目名" to "表示桁数"; letters cannot be typed there.
        g->setCurrentCell(2, FrmCols::ColName);
        // Making a name cell current opens its editor; QTRY waits until focus lands in it.
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(g->currentColumn(), int(FrmCols::ColDigits));
        auto *digits = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(digits);
        // The digits editor drops the letter and keeps the 9.
        QTest::keyClicks(digits, QStringLiteral("x9"));
        QCOMPARE(digits->text(), QStringLiteral("9"));
        QTest::keyClick(digits, Qt::Key_Return);
        // Return commits the 9 and moves on to the format column.
        QTRY_COMPARE(g->currentColumn(), int(FrmCols::ColFormat));
        QCOMPARE(dlg.sheet().rows.at(2).digits, 9);
        // Clearing the current cell closes the editor before cells are set directly again.
        g->setCurrentCell(-1, -1);

        // Empty and duplicate names (any letter case) are refused.
        editCell(g, 0, FrmCols::ColName, QStringLiteral(" "));
        editCell(g, 0, FrmCols::ColName, QStringLiteral("単価"));
        editCell(g, 0, FrmCols::ColName, QStringLiteral("a{b"));
        QCOMPARE(messages.messages.size(), 4);
        QCOMPARE(messages.messages.at(1).text, QStringLiteral("表示名を空白にはできません。"));
        // Only the start of the duplicate message is compared.
        QVERIFY(messages.messages.at(2).text.startsWith(QStringLiteral("他の表示名と重複しています。")));
        QCOMPARE(g->item(0, FrmCols::ColName)->text(), QStringLiteral("数量"));

        // A rename reaches the formula that uses the name.
        editCell(g, 0, FrmCols::ColName, QStringLiteral("個数"));
        // Formulas are stored with ~ between tokens, so the rename turns {数量}~*~{単価} into
        // {個数}~*~{単価}.
        QCOMPARE(dlg.sheet().rows.at(4).formula, QStringLiteral("{個数}~*~{単価}"));

        // Dragging the fifth row's handle onto the second.
        QTest::mousePress(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 4, FrmCols::ColHandle));
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 1, FrmCols::ColHandle));
        QCOMPARE(columnTexts(g, FrmCols::ColName), (QStringList{"個数", "金額", "単価", "区分", "備考"}));
        QCOMPARE(columnTexts(g, FrmCols::ColNo), (QStringList{"1", "2", "3", "4", "5"}));

        // Show-all menus on the header of "表示".
        chooseMenuItem(QStringLiteral("すべて表示OFFにする(&N)"));
        // The timer armed just before picks the item while this call runs the popup.
        dlg.showColumnMenu(QPoint(10, 10));
        for (const ColumnRow &r : dlg.sheet().rows)
            QVERIFY(!r.shown);
        chooseMenuItem(QStringLiteral("すべて表示ONにする(&Y)"));
        dlg.showColumnMenu(QPoint(10, 10));
        for (const ColumnRow &r : dlg.sheet().rows)
            QVERIFY(r.shown);

        // Undo takes the last edits back.
        dlg.undo();
        for (const ColumnRow &r : dlg.sheet().rows)
            QVERIFY(!r.shown);
        dlg.redo();

        // Cancel: the definition is as it was.
        dlg.reject();
        QVERIFY(!dlg.poCmdOK);
        QCOMPARE(def.ColInfo(QStringLiteral("T.QTY"))->DspName, QStringLiteral("数量"));
        QCOMPARE(def.ColInfo(QStringLiteral(".金額"))->Position, 5);
        QCOMPARE(def.ColInfo(QStringLiteral(".金額"))->FormulaString, QStringLiteral("{数量}~*~{単価}"));
    }

    void deletingAUsedColumnWarnsAndOkRemovesItsConditionAndSort()
    {
        ClsDatAnz def = fixture();
        DefinitionEdit edit(def);
        FrmCols dlg(edit, kCw);
        dlg.show();
        // Answered with Cancel, the warning names the formula that uses 数量 and the row stays.
        MessageCapture cancel(QMessageBox::Cancel);
        chooseMenuItem(QStringLiteral("削除する(&D)"));
        // The row menu's delete item leads to the same warning as deleteRow.
        dlg.showRowMenu(0, QPoint(10, 10)); // 数量: the formula uses it
        QCOMPARE(cancel.messages.size(), 1);
        QVERIFY(cancel.messages.at(0).text.contains(QStringLiteral("式項目: 金額")));
        QVERIFY(!dlg.sheet().rows.at(0).deleted);

        // A second capture answering Ok, which receives the following messages.
        MessageCapture ok(QMessageBox::Ok);
        dlg.deleteRow(2); // 区分: a condition and a hidden condition
        QCOMPARE(ok.messages.size(), 1);
        QVERIFY(ok.messages.at(0).text.contains(QStringLiteral("非表示の検索条件: 区分")));
        // 備考 has only a sort record; its warning is answered but not inspected.
        dlg.deleteRow(3); // 備考: its sort record
        QVERIFY(dlg.FGrid->isRowHidden(2));
        dlg.CmdOKClick();
        // poDltFg reports that rows were deleted.
        QVERIFY(dlg.poCmdOK && dlg.poDltFg);
        edit.commitTo(def);
        // The deleted data column stays in def with Visible 2; its condition and sort record go,
        // the hidden condition stays, and 単価's width 0 is kept.
        QCOMPARE(def.ColInfo(QStringLiteral("T.KIND"))->Visible, 2);
        QCOMPARE(def.SelCount(), 0);
        QCOMPARE(def.SelCount2(), 1); // named in the warning, kept and still applied
        QCOMPARE(def.SrtCount(), 0);
        QCOMPARE(def.ColInfo(QStringLiteral("T.PRICE"))->Width, 0); // width 0 kept
    }

    void formulaColumnAddedEditedAndDeleted()
    {
        ClsDatAnz def = fixture();
        DefinitionEdit edit(def);
        FrmCols dlg(edit, kCw);
        dlg.show();
        MessageCapture messages;

        // A name that a data column has is refused.
        answerModal<FrmSikiName>([](FrmSikiName *n) {
            n->TxtName->setText(QStringLiteral("区分"));
            n->CmdOKClick();
        });
        dlg.CmdAddClick();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).text, QStringLiteral("区分 は、既に存在しています。"));

        // A @CASE formula over several lines, typed with the box's line breaks.
        answerModal<FrmSikiName>([](FrmSikiName *n) {
            n->TxtName->setText(QStringLiteral("ランク"));
            n->CmdOKClick();
            answerModal<FrmSiki>([](FrmSiki *e) {
                QCOMPARE(e->windowTitle(), QStringLiteral("式の追加"));
                e->CmbType->setCurrentIndex(1);
                // Three lines: each line break becomes one ~ in the stored formula, hence two.
                e->TxtSiki->setPlainText(
                    QStringLiteral("@CASE({数量}>=10,3)\n@CASE({数量}>=5,2)\n@CASE(1=1,1)"));
                e->CmdOKClick();
            });
        });
        dlg.CmdAddClick();
        const int row = int(dlg.sheet().rows.size()) - 1;
        const ColumnRow &added = dlg.sheet().rows.at(row);
        QCOMPARE(added.dspName, QStringLiteral("ランク"));
        // The new formula takes position 6, after the five existing columns.
        QCOMPARE(added.position, 6);
        QCOMPARE(added.formula.count(QLatin1Char('~')), 2);
        QVERIFY(dlg.CmdEdit->isEnabled());

        // Adding the same name in another letter case edits it; the editor
        // gets the editable form back.
        answerModal<FrmSikiName>([](FrmSikiName *n) {
            n->TxtName->setText(QStringLiteral("ランク"));
            n->CmdOKClick();
            answerModal<FrmSiki>([](FrmSiki *e) {
                QCOMPARE(e->windowTitle(), QStringLiteral("式の編集"));
                QCOMPARE(e->CmbType->currentText(), QStringLiteral("数値"));
                QVERIFY(e->TxtSiki->toPlainText().startsWith(QStringLiteral("@CASE({数量}>=10,3)\n@CASE(")));
                e->TxtSiki->setPlainText(QStringLiteral("@CASE({数量}>=10,30)\n@CASE(1=1,1)"));
                e->CmdOKClick();
            });
        });
        dlg.CmdAddClick();
        QCOMPARE(dlg.sheet().rows.size(), 6);

        // A second formula, added and deleted in the same opening.
        answerModal<FrmSikiName>([](FrmSikiName *n) {
            n->TxtName->setText(QStringLiteral("一時"));
            n->CmdOKClick();
            answerModal<FrmSiki>([](FrmSiki *e) {
                e->TxtSiki->setPlainText(QStringLiteral("1"));
                e->CmdOKClick();
            });
        });
        dlg.CmdAddClick();
        dlg.deleteRow(6);
        dlg.CmdOKClick();
        edit.commitTo(def);
        // Five fixture columns plus ランク.
        QCOMPARE(def.ColCount(), 6);
        QVERIFY(!def.ColInfo(QStringLiteral(".一時")));
        const auto rank = def.ColInfo(QStringLiteral(".ランク"));
        QVERIFY(rank);
        // A new formula column gets width 1980 and alignment 2.
        QCOMPARE(rank->Width, 1980);
        QCOMPARE(rank->Align, 2);
        // The stored formula is evaluated with six row values, one per column: 数量 12 gives 30 from
        // the first branch; 7 falls to the last branch and gives 1, since the edit removed the >=5
        // line.
        for (const auto &[qty, expected] : {std::pair{12, "30"}, {7, "1"}})
            QCOMPARE(EvalFormula(rank->FldType, rank->FormulaString, FormulaColumnsOf(def),
                                 {qty, 100, QStringLiteral("x"), QString(), QVariant(), QVariant()}, {}),
                     QLatin1String(expected));
    }

    void formulaEditorPadNamesAndChecks()
    {
        FrmSikiName names;
        QCOMPARE(names.windowTitle(), QStringLiteral("式名の入力"));
        // 41 characters are cut to the field's limit of 40.
        names.TxtName->setText(QString(41, QLatin1Char('x')));
        QCOMPARE(names.TxtName->text().size(), 40);
        MessageCapture messages;
        // A blank name and a name with ~ are both refused; the first message is the blank one.
        names.TxtName->setText(QStringLiteral("   "));
        names.CmdOKClick();
        names.TxtName->setText(QStringLiteral("a~b"));
        names.CmdOKClick();
        QCOMPARE(messages.messages.size(), 2);
        QCOMPARE(messages.messages.at(0).text, QStringLiteral("式名は、必ず入力してください。"));
        QVERIFY(!names.poCmdOK);
        // Leading spaces are accepted and returned unchanged.
        names.TxtName->setText(QStringLiteral("  粗利"));
        names.CmdOKClick();
        QVERIFY(names.poCmdOK);
        QCOMPARE(names.poSikiName, QStringLiteral("  粗利"));

        // The editor is set up to edit an existing YESNO formula; Prepare fills the controls from
        // these fields.
        FrmSiki e;
        e.piSikiName = QStringLiteral("判定");
        e.piEditMode = 1;
        e.PoSikiType = QStringLiteral("YESNO");
        e.PoSikiString = QStringLiteral("abc");
        e.piColumns = {{1, QStringLiteral("AMT"), QStringLiteral("売上"), 0, false}};
        e.piFormulaColumns = {{QStringLiteral("売上"), QStringLiteral("NUMBER")}};
        e.Prepare();
        e.show();
        // YESNO is shown as ﾁｪｯｸ and offers no formats.
        QCOMPARE(e.CmbType->currentText(), QStringLiteral("ﾁｪｯｸ"));
        QCOMPARE(e.CmbFormat->count(), 0);
        // "@IF" with the caret after the first letter.
        QTextCursor cursor = e.TxtSiki->textCursor();
        cursor.setPosition(1);
        e.TxtSiki->setTextCursor(cursor);
        QPushButton *ifButton = nullptr;
        for (QPushButton *b : e.padButtons)
            if (b->text() == QStringLiteral("@IF"))
                ifButton = b;
        QVERIFY(ifButton);
        QCOMPARE(ifButton->toolTip(), QStringLiteral("条件式: @IF(検査式, 真の場合の値, 偽の場合の値)"));
        ifButton->click();
        QCOMPARE(e.TxtSiki->toPlainText(), QStringLiteral("a@IF(bc"));
        QCOMPARE(e.TxtSiki->textCursor().position(), 5);
        // A double click on the column list inserts its name.
        QTableWidget *list = e.Cols->list();
        // Column 2 of the list holds the display name; a double click inserts {売上} at the caret.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cellCenter(list, 0, 2));
        QCOMPARE(e.TxtSiki->toPlainText(), QStringLiteral("a@IF({売上}bc"));

        // The check at OK: Cancel keeps the editor open with the text.
        e.TxtSiki->setPlainText(QStringLiteral("{売上}＊2+{仕入}"));
        MessageCapture cancel(QMessageBox::Cancel);
        e.CmdOKClick();
        QVERIFY(!e.poCmdOK);
        QCOMPARE(cancel.messages.size(), 1);
        QVERIFY(cancel.messages.at(0).text.contains(QStringLiteral("＊")));
        QVERIFY(cancel.messages.at(0).text.contains(QStringLiteral("{仕入}")));
        MessageCapture keep(QMessageBox::Ok);
        // Answered Ok, the text is kept and stored in its tokenized form with its YESNO type
        // unchanged.
        e.CmdOKClick();
        QVERIFY(e.poCmdOK);
        QCOMPARE(e.PoSikiString, QStringLiteral("{売上}~2~+~{仕入}"));
        QCOMPARE(e.PoSikiType, QStringLiteral("YESNO"));
    }

    // Arithmetic over numeric columns left as text would show the sum as
    // written: OK proposes the numeric type (Yes), keeps text on No, and
    // stays open on Cancel.
    void formulaArithmeticProposesTheNumericType()
    {
        // Each case gets a new editor whose text-typed formula subtracts one numeric column from
        // another.
        const auto editor = [](FrmSiki &e) {
            e.piSikiName = QStringLiteral("粗利");
            e.piColumns = {{1, QStringLiteral("AMT"), QStringLiteral("売上金額"), 0, false},
                           {2, QStringLiteral("COST"), QStringLiteral("原価"), 0, false}};
            e.piFormulaColumns = {{QStringLiteral("売上金額"), QStringLiteral("CURRENCY")},
                                  {QStringLiteral("原価"), QStringLiteral("INTEGER")}};
            e.Prepare();
            e.show();
            QCOMPARE(e.CmbType->currentText(), QStringLiteral("文字"));
            e.TxtSiki->setPlainText(QStringLiteral("{売上金額}-{原価}"));
        };
        const struct {
            QMessageBox::StandardButton answer;
            bool stored;
            const char *type;
        } cases[] = {{QMessageBox::Yes, true, "NUMBER"},
                     {QMessageBox::No, true, "STRING"},
                     {QMessageBox::Cancel, false, ""}};
        for (const auto &c : cases) {
            FrmSiki e;
            editor(e);
            // Exactly one question per OK press, whatever the answer.
            MessageCapture asked(c.answer);
            e.CmdOKClick();
            QCOMPARE(asked.messages.size(), 1);
            QVERIFY(asked.messages.at(0).text.startsWith(QStringLiteral("式は数値の計算です。")));
            QCOMPARE(e.poCmdOK, c.stored);
            // The type is checked only when stored; Cancel leaves poCmdOK false.
            if (c.stored)
                QCOMPARE(e.PoSikiType, QLatin1String(c.type));
        }
    }

    void sixtyConditionsAreKeptAndTheOperatorListFollowsTheType()
    {
        ClsDatAnz def = fixture();
        // SelInfo(1) is the fixture's 区分 condition; 59 copies make 60 conditions, plus the hidden
        // one, 61.
        for (int i = 0; i < 59; ++i)
            def.AddSelInfo(0, *def.SelInfo(1));
        QCOMPARE(def.SelCount() + def.SelCount2(), 61);
        DefinitionEdit edit(def);
        FrmSels dlg(edit, nullptr);
        dlg.show();
        // Visible and hidden conditions share the grid, hidden ones last: row 60 is the hidden
        // one.
        QCOMPARE(dlg.FGrid->rowCount(), 61);
        QCOMPARE(dlg.FGrid->item(60, FrmSels::ColHidden)->checkState(), Qt::Checked);

        // A column pressed in the list, then "追加": operator "＝".
        dlg.chooseColumn(1); // 数量
        QVERIFY(dlg.CmdAdd->isEnabled());
        dlg.CmdAddClick();
        QCOMPARE(dlg.FGrid->rowCount(), 62);
        QCOMPARE(dlg.FGrid->item(61, FrmSels::ColKind)->text(), QStringLiteral("＝"));
        // A column heading dropped on the table adds it too.
        std::unique_ptr<QMimeData> data(MakeColumnMimeData(3));
        const QPoint at = dlg.FGrid->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dlg.FGrid->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dlg.FGrid->viewport(), &drop);
        QCOMPARE(dlg.sheet().rows.size(), 63);
        QCOMPARE(dlg.sheet().rows.last().srcName, QStringLiteral("KIND"));

        // The operator editor offers "含む" for text conditions only.
        const auto operators = [&](int row) {
            dlg.FGrid->setCurrentCell(row, FrmSels::ColKind);
            for (QComboBox *combo : dlg.FGrid->findChildren<QComboBox *>())
                if (combo->isVisible())
                    return combo->itemText(0);
            return QString();
        };
        // The KIND row, text, offers 含む first; the 数量 row, numeric, offers 範囲 first.
        QCOMPARE(operators(62), QStringLiteral("含む"));
        // Clearing the cell and flushing deferred deletes destroys the editor, so the next lookup
        // finds only the new one.
        dlg.FGrid->setCurrentCell(-1, -1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(operators(61), QStringLiteral("範囲"));
        dlg.FGrid->setCurrentCell(-1, -1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // A row dragged onto the column list is deleted; rows move by drop.
        QMimeData rowData;
        // Row mime data naming row 61 dropped on the column list deletes that row.
        rowData.setData(UCols::conditionRowMimeType(), "61");
        const QPoint listAt = dlg.Cols->list()->viewport()->rect().center();
        QDragEnterEvent listEnter(listAt, Qt::MoveAction, &rowData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dlg.Cols->list()->viewport(), &listEnter);
        QVERIFY(listEnter.isAccepted());
        QDropEvent onList(listAt, Qt::MoveAction, &rowData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dlg.Cols->list()->viewport(), &onList);
        QCOMPARE(dlg.sheet().rows.size(), 62);
        // moveRow(61, 0) brings the dropped KIND row, now last, to the top; it is a visible
        // condition.
        dlg.moveRow(61, 0);
        QCOMPARE(dlg.sheet().rows.at(0).srcName, QStringLiteral("KIND"));
        QCOMPARE(dlg.sheet().rows.at(0).hidden, false);

        // After commit, row 0 becomes SelInfo(1): its default value and the required check arrive
        // as DftValue1 and HisInpFlg.
        editCell(dlg.FGrid, 0, FrmSels::ColValue1, QStringLiteral("@本日"));
        dlg.FGrid->item(0, FrmSels::ColRequired)->setCheckState(Qt::Checked);
        dlg.CmdOKClick();
        edit.commitTo(def);
        // 63 rows less the one dropped on the list.
        QCOMPARE(def.SelCount() + def.SelCount2(), 62);
        QCOMPARE(def.SelInfo(1)->DftValue1, QStringLiteral("@本日"));
        QVERIFY(def.SelInfo(1)->HisInpFlg);
    }

    // Entering and leaving the real operator editor changes nothing, even
    // for an operator the row's type does not list (含む on a number, as a
    // file may hold); a pick from the list still changes it.
    void operatorCellKeepsAValueTheUserDidNotPick()
    {
        ClsDatAnz def = fixture();
        ClsDatAnzSel qty;
        qty.TblName = T;
        qty.SrcName = QStringLiteral("QTY");
        qty.DspName = QStringLiteral("数量");
        // 含む on a numeric column, which the numeric operator list does not offer.
        qty.SelKind = SelContains;
        def.AddSelInfo(0, qty);
        DefinitionEdit edit(def);
        FrmSels dlg(edit, nullptr);
        dlg.show();
        // The window must be exposed for focus and the cell editor to work.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const int row = 1;
        QCOMPARE(dlg.sheet().rows.at(row).srcName, QStringLiteral("QTY"));
        const auto openEditor = [&]() -> QComboBox * {
            dlg.FGrid->setFocus();
            dlg.FGrid->setCurrentCell(row, FrmSels::ColKind);
            // Returns the combo box placed on the current operator cell.
            return qobject_cast<QComboBox *>(dlg.FGrid->indexWidget(dlg.FGrid->currentIndex()));
        };
        QComboBox *combo = openEditor();
        QVERIFY(combo);
        // The combo shows the unlisted operator instead of falling back to a listed one.
        QCOMPARE(combo->currentText(), SelKindLabel(SelContains));
        // Moving to the name cell commits the editor; flushing deferred deletes completes its
        // removal.
        dlg.FGrid->setCurrentCell(row, FrmSels::ColName); // leaves the cell: the editor commits
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(dlg.sheet().rows.at(row).selKind, int(SelContains));
        // Nothing changed, so nothing was recorded for undo.
        QVERIFY(!edit.canUndo());

        combo = openEditor();
        QVERIFY(combo);
        // Picking SelEqual by its item data changes the row and records one undo step.
        combo->setCurrentIndex(combo->findData(int(SelEqual)));
        dlg.FGrid->setCurrentCell(row, FrmSels::ColName);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(dlg.sheet().rows.at(row).selKind, int(SelEqual));
        QVERIFY(edit.canUndo());
    }

    void conditionOnADeletedColumnStillOpensWithAMarker()
    {
        ClsDatAnz def = fixture();
        // Visible 2 marks the column as deleted, as committing a deleteRow does above.
        def.ColInfo(QStringLiteral("T.KIND"))->Visible = 2;
        // A condition on a column that def does not hold at all.
        ClsDatAnzSel gone;
        gone.TblName = T;
        gone.SrcName = QStringLiteral("OLD");
        gone.DspName = QStringLiteral("旧項目");
        gone.FldType = QStringLiteral("DATE");
        gone.RtvWinFileNm = QStringLiteral("@CALENDER");
        def.AddSelInfo(0, gone);
        DefinitionEdit edit(def);
        FrmSels dlg(edit, nullptr);
        dlg.show();
        QCOMPARE(dlg.FGrid->item(0, FrmSels::ColName)->text(),
                 QStringLiteral("区分") + FrmSels::goneMarker());
        QCOMPARE(dlg.FGrid->item(1, FrmSels::ColName)->text(),
                 QStringLiteral("旧項目") + FrmSels::goneMarker());
        // The lookup binding is shown and cannot be typed over.
        QCOMPARE(dlg.FGrid->item(1, FrmSels::ColLookup)->text(), QStringLiteral("@CALENDER"));
        QVERIFY(!(dlg.FGrid->item(1, FrmSels::ColLookup)->flags() & Qt::ItemIsEditable));
        dlg.CmdOKClick();
        edit.commitTo(def);
        // SelInfo(2) is the added condition; its name, type and lookup pass through OK unchanged.
        QCOMPARE(def.SelInfo(2)->DspName, QStringLiteral("旧項目"));
        QCOMPARE(def.SelInfo(2)->FldType, QStringLiteral("DATE"));
        QCOMPARE(def.SelInfo(2)->RtvWinFileNm, QStringLiteral("@CALENDER"));
    }

    void listValuesTypedAndReadFromTheDatabase_data()
    {
        QTest::addColumn<QString>("connection");
        // Five rows: two distinct values, a NULL, a duplicate and one value with a tab inside.
        const QString file = m_home.filePath(QStringLiteral("list.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (KIND TEXT)")));
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO T VALUES ('南'), ('東'), (NULL), ('東'), ('北' || char(9) || '西')")));
        }
        // Called after the block has destroyed the db handle, so the connection is dropped
        // cleanly.
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        QTest::newRow("SQLite") << QStringLiteral("Provider=SQLite;Data Source=") + file;
        // A PostgreSQL row is added only when the test server is available; otherwise an info line
        // is logged.
        const test::ServerInfo pg = test::postgresServer();
        if (pg.available())
            QTest::newRow("PostgreSQL")
                << QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=postgres;User ID=%3;"
                                  "Password=%4")
                       .arg(pg.host)
                       .arg(pg.port)
                       .arg(pg.user, pg.password);
        else
            qInfo("PostgreSQL test server not started: the list is read from SQLite only");
    }

    void listValuesTypedAndReadFromTheDatabase()
    {
        QFETCH(QString, connection);
        DbConnection db(connection);
        QVERIFY2(OpenConnection(db), qPrintable(db.lastError().description));
        // Any connection without SQLite in it is taken as PostgreSQL, whose table is created
        // afresh with lowercase names.
        const bool pg = !connection.contains(QStringLiteral("SQLite"));
        if (pg) {
            QSqlQuery q(db.database());
            q.exec(QStringLiteral("DROP TABLE IF EXISTS t"));
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (kind text)")));
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO t VALUES ('南'), ('東'), (NULL), ('東'), ('北' || chr(9) || '西')")));
        }
        FrmSelsListVal dlg;
        dlg.piDspName = QStringLiteral("区分");
        dlg.piTblName = pg ? QStringLiteral("t") : T;
        dlg.piSrcName = pg ? QStringLiteral("kind") : QStringLiteral("KIND");
        // The preset list uses tabs as separators: "a", an empty row, "b".
        dlg.piListVal = QStringLiteral("a\t\tb");
        dlg.Prepare();
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("リスト値の設定 -区分-"));
        QCOMPARE(dlg.rowTexts().mid(0, 3), (QStringList{"a", "", "b"}));
        // The grid has 50 rows whatever the list length.
        QCOMPARE(dlg.FGrid->rowCount(), 50);

        MessageCapture messages;
        // Without piConnection the data button refuses with one message.
        dlg.CmdDataClick(); // no connection yet
        QCOMPARE(messages.messages.at(0).text, QStringLiteral("まずデータベースに接続してください。"));
        dlg.piConnection = &db;
        // Reading replaces the list with the distinct values in the order shown, the tab turned
        // into a space and the NULL dropped, followed by empty rows.
        dlg.CmdDataClick();
        QCOMPARE(dlg.rowTexts().mid(0, 4), (QStringList{"北 西", "南", "東", ""}));
        // Still one message: the read raised no warning.
        QCOMPARE(messages.messages.size(), 1); // nothing cut, nothing failed
        // An empty row is inserted at index 1. The result joins rows with tabs, keeps the inner
        // empty row and drops the trailing ones.
        dlg.insertRow(1);
        dlg.CmdOKClick();
        QCOMPARE(dlg.poListVal, QStringLiteral("北 西\t\t南\t東"));
        if (pg) {
            QSqlQuery q(db.database());
            q.exec(QStringLiteral("DROP TABLE t"));
        }
    }

    // The report window on the demo database: the column settings and the
    // condition settings change the run at once, and orvalis-cli agrees on
    // the saved definition.
    void reportWindowRunsTheEditedDefinitionLikeTheCli()
    {
        const QString demo = test::binDir() + QStringLiteral("/../Demo/OrvalisDemo.db");
        if (!QFileInfo::exists(demo))
            QSKIP("the demo database is made by the build (target demo_database)");
        // The demo database and definition are copied into the home folder so edits and saves
        // leave the build's files alone; the permissions let Save overwrite the copy.
        const QString db = m_home.filePath(QStringLiteral("demo.db"));
        QFile::remove(db);
        QVERIFY(QFile::copy(demo, db));
        const QString connection = QStringLiteral("Provider=SQLite;Data Source=") + db;
        const QString defFile = m_home.filePath(QStringLiteral("edited.azd"));
        QFile::remove(defFile);
        QVERIFY(QFile::copy(test::binDir() + QStringLiteral("/../Demo/売上明細の検索.azd"), defFile));
        QFile(defFile).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

        AppObjects app;
        app.settings.Load(false);
        MDIMain main(app);
        main.show();
        DbSession session;
        session.replaceConnection(connection);
        QVERIFY(session.DBLogIn(false));
        // Added to the MDI area, which closes it at the end with closeAllSubWindows.
        auto *w = new frmRpt(main, session);
        w->piFileName = defFile;
        main.mdiArea()->addSubWindow(w);
        w->showMaximized();
        QTest::qWait(20);
        QVERIFY(w->Settings->CmdGridFld->isEnabled());
        // The run is awaited with QTRY until dataLoaded reports the rows.
        w->CmdShowClick();
        QTRY_VERIFY(w->dataLoaded());
        const int rowsBefore = w->grid().Rows();
        QVERIFY(rowsBefore > 2);
        const int conditionsBefore = w->CondPanel->RowCount();

        // Column settings: rename 金額, delete 備考, add 税込 = {売上金額}*1.1.
        answerModal<FrmCols>([](FrmCols *c) {
            QTableWidget *g = c->FGrid;
            // Rows are found by caption, since positions come from the definition file.
            int amount = -1, note = -1;
            for (int r = 0; r < g->rowCount(); ++r) {
                if (g->item(r, FrmCols::ColName)->text() == QStringLiteral("金額"))
                    amount = r;
                if (g->item(r, FrmCols::ColName)->text() == QStringLiteral("備考"))
                    note = r;
            }
            QVERIFY(amount >= 0 && note >= 0);
            g->item(amount, FrmCols::ColName)->setText(QStringLiteral("売上金額"));
            c->deleteRow(note);
            answerModal<FrmSikiName>([](FrmSikiName *n) {
                n->TxtName->setText(QStringLiteral("税込"));
                n->CmdOKClick();
                answerModal<FrmSiki>([](FrmSiki *e) {
                    e->CmbType->setCurrentIndex(1);
                    e->CmbFormat->setEditText(QStringLiteral("#,##0"));
                    e->TxtSiki->setPlainText(QStringLiteral("INT({売上金額}*11/10)"));
                    // Answers Ok to the check's question so the formula is kept; lives only inside
                    // the editor handler.
                    MessageCapture keep(QMessageBox::Ok); // "INT" is not the language: kept anyway
                    e->CmdOKClick();
                    QVERIFY(e->poCmdOK);
                });
            });
            c->CmdAddClick();
            c->CmdOKClick();
        });
        // Returns true after OK; the grid updates without a new query, keeping the row count.
        QVERIFY(w->openColumnSettings());
        const ClsDatAnz &def = w->definition();
        const int tax = def.ColInfo(QStringLiteral(".税込"))->Position;
        // Data columns are keyed table.source and formula columns .name.
        const int amount = def.ColInfo(QStringLiteral("売上一覧.金額"))->Position;
        QCOMPARE(w->grid().TextMatrix(0, amount), QStringLiteral("売上金額"));
        QCOMPARE(w->grid().TextMatrix(0, tax), QStringLiteral("税込"));
        QVERIFY(w->grid().colHidden(def.ColInfo(QStringLiteral("売上一覧.備考"))->Position));
        QCOMPARE(w->grid().Rows(), rowsBefore); // refilled from the fetched rows
        // The first row's amount without thousands separators; 1,000 would give 1000, times 11/10
        // is 1100, shown as "1,100".
        const double first = w->grid().TextMatrix(1, amount).remove(QLatin1Char(',')).toDouble();
        QCOMPARE(w->grid().TextMatrix(1, tax),
                 FormatValue(QVariant(first * 11 / 10), QStringLiteral("#,##0")));

        // Condition settings: a hidden condition 得意先名 contains a name.
        const QString customer =
            w->grid().TextMatrix(1, def.ColInfo(QStringLiteral("売上一覧.得意先名"))->Position);
        answerModal<FrmSels>([customer](FrmSels *s) {
            for (int r = 0; r < s->FGrid->rowCount(); ++r)
                if (s->sheet().rows.at(r).srcName == QStringLiteral("得意先名")) {
                    editCell(s->FGrid, r, FrmSels::ColValue1, customer);
                    s->FGrid->item(r, FrmSels::ColHidden)->setCheckState(Qt::Checked);
                }
            s->CmdOKClick();
        });
        // The condition panel's row menu opens the condition dialog answered above.
        chooseMenuItem(QStringLiteral("検索条件を一覧で設定(&E)..."));
        w->CondPanel->showConditionMenu(0, QPoint(10, 10));
        // Waits until the dialog has closed and def holds one hidden condition.
        QTRY_COMPARE(def.SelCount2(), 1);
        // The hidden condition leaves the panel, so it has one row fewer.
        QCOMPARE(w->CondPanel->RowCount(), conditionsBefore - 1); // the panel was rebuilt
        w->CmdShowClick();
        QTRY_VERIFY(w->dataLoaded());
        const int customerCol = def.ColInfo(QStringLiteral("売上一覧.得意先名"))->Position;
        for (int r = 1; r < w->grid().Rows(); ++r)
            QVERIFY(w->grid().TextMatrix(r, customerCol).contains(customer));

        // Saved, the definition gives orvalis-cli the same page.
        ClsDatAnz saved = def.Clone();
        QVERIFY(saved.Save(defFile));
        QProcess cli;
        cli.start(test::binDir() + QStringLiteral("/orvalis-cli"),
                  {QStringLiteral("run"), defFile, QStringLiteral("--db"), connection});
        QVERIFY(cli.waitForFinished(120000));
        QCOMPARE(cli.exitCode(), 0);
        // The CLI's printed page must equal the window's grid as gridLines renders it.
        QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), gridLines(w->grid()));
        // Loaded again, the definition shows exactly what was saved.
        QFile file(defFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY(written.contains(QStringLiteral("税込").toUtf8()));
        cli.start(test::binDir() + QStringLiteral("/orvalis-cli"), {QStringLiteral("show"), defFile});
        QVERIFY(cli.waitForFinished(60000));
        // "show" must print the saved file's bytes exactly.
        QCOMPARE(cli.readAllStandardOutput(), written);
        main.mdiArea()->closeAllSubWindows();
    }
};

QTEST_MAIN(DesignWindowsTest)
#include "test_design_windows.moc"
