// The new-report wizard, the save-layout dialog and their commands in the
// report window, offscreen over real databases: the three steps with their
// checks, Back/Next keeping the grid, public layouts, lookup windows, the
// save dialog's checks and overwrite question, the menu permissions, and
// the whole road from the wizard to a saved report that orvalis-cli runs.
#include "ReportWindowFixture.h"
#include "TestEnvironment.h"
#include "db/DbSession.h"
#include "db/DemoDatabase.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "definition/DefFolder.h"
#include "design/ExternalView.h"
#include "design/ui/FrmSave.h"
#include "design/ui/FrmTables.h"
#include "design/ui/FrmTblLinks.h"
#include "design/ui/UTbl.h"
#include "menu/ui/frmMnu.h"
#include "report/GridTable.h"
#include "report/ui/RptDataCommands.h"
#include "report/ui/RptToolBar.h"
#include "report/ui/frmRpt.h"
#include "shell/AppObjects.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <xlsxwriter.h>

using namespace orvalis;

namespace
{
// Passed unchanged to every wizard that wizard() builds; screenshots() builds its own wizard with
// 137.0 instead.
constexpr double kUnit = 100.0;

// Runs fn on the first modal dialog of type T that opens.
template <typename T> void onModal(std::function<void(T *)> fn)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            fn(d);
        }
    });
    timer->start();
}

// Keeps only the text of each captured message, in the order shown, so a test can compare the
// wording without titles, icons or buttons.
QStringList texts(const QList<MessageRequest> &messages)
{
    QStringList out;
    for (const MessageRequest &m : messages)
        out << m.text;
    return out;
}

// Joins each row's cells with a tab, the same shape endToEnd builds from the grid and reads from
// orvalis-cli. If the stream fails to open, it logs the error and returns an empty list, so the
// caller's row-count check fails.
QStringList queryRows(DbConnection &c, const QString &sql)
{
    QStringList out;
    const auto stream = c.openStream(sql);
    if (!stream) {
        qWarning() << c.lastError().description;
        return out;
    }
    while (stream->next()) {
        QStringList cells;
        for (const QVariant &v : stream->values())
            cells << v.toString();
        out << cells.join(QLatin1Char('\t'));
    }
    return out;
}
} // namespace

// Each slot works on the shared SQLite file, main window and session set up in initTestCase.
// cleanup() closes every report window and turns both report permissions back on between slots.
class TestDesignWizard : public QObject, protected test::ReportWindowFixture
{
    Q_OBJECT

private:
    // Path of the SQLite file inside the test home folder. initTestCase fills it, and
    // connectSqlite points the session back at it.
    QString m_db;

    QString defFolder() const { return definitionFolder(); }

    // Points the session at m_db again. Slots that log off or switch to another database call it
    // at the end, so later slots find the SQLite data.
    void connectSqlite()
    {
        m_session->replaceConnection(QStringLiteral("Provider=SQLite;Data Source=") + m_db);
        QVERIFY(m_session->DBLogIn(false));
    }

    // Mode 0 gives the new-report wizard and mode 1 the lookup-window wizard, as the titles
    // checked below show. The 10 ms wait lets pending events run before the test touches the
    // controls.
    std::unique_ptr<FrmTables> wizard(int mode = 0)
    {
        auto w =
            std::make_unique<FrmTables>(m_session->connection(), defFolder(), m_home.path(), kUnit, mode);
        w->show();
        QTest::qWait(10);
        return w;
    }

    frmRpt *openWindow()
    {
        frmRpt *w = openReportWindow();
        return w;
    }

private slots:
    // Sets up the data that later slots count on. 売上 has five columns: an integer, a 6-wide text,
    // a 255-wide text, a date and a real. 得意先 has two columns, and 売上表 is a view over 売上. The
    // inner block ends fill's lifetime before the session logs in.
    void initTestCase()
    {
        QVERIFY(useHome());
        m_db = m_home.filePath(QStringLiteral("data.db"));
        {
            test::SqliteFill fill(m_db);
            QVERIFY(fill.ok());
            QSqlQuery q(fill.db());
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE 売上 (番号 INTEGER, 得意先 VARCHAR(6), 品名 "
                                          "VARCHAR(255), 売上日 DATE, 金額 REAL)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO 売上 VALUES (1, 'C1', 'りんご', '2024-01-02', 100)")));
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE 得意先 (得意先 VARCHAR(6), 名前 VARCHAR(20))")));
            QVERIFY(q.exec(QStringLiteral("CREATE VIEW 売上表 AS SELECT 番号, 品名 FROM 売上")));
        }
        m_app = std::make_unique<AppObjects>();
        m_app->settings.Load(false);
        m_main = std::make_unique<MDIMain>(*m_app);
        m_main->show();
        m_session = std::make_unique<DbSession>();
        connectSqlite();
    }

    void cleanupTestCase() { stopApplication(); }

    // menuPermissionsFollowTheSettingsAtOnce turns PmsRptCrt and PmsRptSav off. Restoring both
    // here keeps other slots from seeing a disabled create or save command.
    void cleanup()
    {
        m_main->mdiArea()->closeAllSubWindows();
        m_app->settings.PmsRptCrt = true;
        m_app->settings.PmsRptSav = true;
    }

    // Option 0 lists only the two tables and leaves out the view; option 1 lists only the view.
    // Option 2 enables the view-edit button. Pressing Next with nothing chosen shows one message,
    // titled like the window, and leaves the wizard on step 0.
    void sourcesAreFilteredByOption()
    {
        auto w = wizard();
        QCOMPARE(w->windowTitle(), QStringLiteral("新規レポートの作成ウィザード"));
        QCOMPARE(w->LblStep->text(), QStringLiteral("1/3"));
        QVERIFY(!w->CmdBack->isEnabled());
        QVERIFY(w->CmdFinish->isHidden());
        auto shown = [&] {
            QStringList names;
            for (int r = 0; r < w->LstTables->rowCount(); ++r)
                if (!w->LstTables->isRowHidden(r))
                    names << w->LstTables->item(r, 1)->text();
            return names;
        };
        // The parentheses keep the braced list a single macro argument.
        QCOMPARE(shown(), (QStringList{QStringLiteral("売上"), QStringLiteral("得意先")}));
        QVERIFY(!w->CmdViewEdit->isEnabled());
        w->chooseOption(1);
        QCOMPARE(shown(), QStringList{QStringLiteral("売上表")});
        w->chooseOption(2);
        QVERIFY(w->CmdViewEdit->isEnabled());

        MessageCapture messages;
        w->CmdNextClick();
        QCOMPARE(texts(messages.messages), QStringList{QStringLiteral("まずテーブルを選択してください。")});
        QCOMPARE(messages.messages.at(0).title, w->windowTitle());
        QCOMPARE(w->step(), 0);
    }

    // 売上's rows start in column order: 0 番号, 1 得意先, 2 品名, 3 売上日, 4 金額. Grid column 3 holds the
    // display name, column 4 the length and column 5 the type label. The 255-wide text shows 16
    // and the date shows 10.
    void fieldGridChecksAndBackNextKeepsIt()
    {
        auto w = wizard();
        QVERIFY(w->selectSource(QStringLiteral("TABLE"), QStringLiteral("売上")));
        w->CmdNextClick();
        QCOMPARE(w->step(), 1);
        QCOMPARE(w->LblStep->text(), QStringLiteral("2/3"));
        QCOMPARE(w->FGrid->rowCount(), 5);
        QCOMPARE(w->FGrid->item(2, 4)->text(), QStringLiteral("16")); // size 255
        QCOMPARE(w->FGrid->item(3, 4)->text(), QStringLiteral("10")); // a date
        QCOMPARE(w->FGrid->item(4, 5)->text(), QStringLiteral("数値"));
        QCOMPARE(w->TxtTitle->text(), QStringLiteral("売上"));

        MessageCapture messages;
        // Row 0 is already named 番号, so the name is refused. For the length, "x" and 301 are
        // refused and 300 is the largest value accepted. The three messages come in that same
        // order.
        QVERIFY(!w->commitCell(1, 3, QStringLiteral("番号")));
        QVERIFY(!w->commitCell(1, 4, QStringLiteral("x")));
        QVERIFY(!w->commitCell(1, 4, QStringLiteral("301")));
        QVERIFY(w->commitCell(1, 4, QStringLiteral("300")));
        QVERIFY(w->commitCell(1, 3, QStringLiteral("得意先コード")));
        QCOMPARE(texts(messages.messages), (QStringList{QStringLiteral("他の表示名と重複しています。"),
                                                        QStringLiteral("文字数は、必ず設定してください。"),
                                                        QStringLiteral("文字数は、300桁以下が有効です。")}));
        QCOMPARE(w->FGrid->item(1, 4)->text(), QStringLiteral("300"));

        // An edit typed into the cell goes through the same check.
        messages.messages.clear();
        // A direct edit of the item goes through the same check. The message arrives later, hence
        // QTRY, and the cell returns to its old name.
        w->FGrid->item(0, 3)->setText(QStringLiteral(" "));
        QTRY_COMPARE(texts(messages.messages), QStringList{QStringLiteral("表示名を空白にはできません。")});
        QCOMPARE(w->FGrid->item(0, 3)->text(), QStringLiteral("番号"));

        // After the move the order is 金額, 番号, 得意先, 品名, 売上日. Row 2 is now the renamed 得意先, so
        // unticking it and switching to filter 1 hides that row.
        w->moveField(4, 0); // 金額 first, as a row drag does
        w->FGrid->item(2, 0)->setCheckState(Qt::Unchecked);
        w->setFilter(1);
        QVERIFY(w->FGrid->isRowHidden(2));
        w->setFilter(0);

        // Back then Next on the same source keeps the grid: the moved order, the new name and the
        // cleared tick all survive. The filter shows index 0 again.
        w->CmdBackClick();
        QCOMPARE(w->step(), 0);
        w->CmdNextClick();
        QCOMPARE(w->fields().at(0).field, QStringLiteral("金額"));
        QCOMPARE(w->fields().at(2).dspName, QStringLiteral("得意先コード"));
        QVERIFY(!w->fields().at(2).ticked);
        QCOMPARE(w->CmbFilter->currentIndex(), 0);

        // With every field unticked, Next is refused with a message. Re-ticking all fields
        // restores a state that can go on.
        w->setAllTicks(false);
        messages.messages.clear();
        w->CmdNextClick();
        QCOMPARE(texts(messages.messages), QStringList{QStringLiteral("表示する項目を選択してください。")});
        w->setAllTicks(true);

        // Another source rebuilds the grid.
        w->CmdBackClick();
        QVERIFY(w->selectSource(QStringLiteral("TABLE"), QStringLiteral("得意先")));
        w->CmdNextClick();
        QCOMPARE(w->fields().size(), 2);
        QCOMPARE(w->fields().at(0).field, QStringLiteral("得意先"));
    }

    // 得意先 gives two rows. Enter in a name cell commits it and moves to the length cell of the same
    // row. Enter in a length cell moves to the name cell of the next row.
    void enterMovesFromNameToLengthToTheNextName()
    {
        auto w = wizard();
        QVERIFY(w->selectSource(QStringLiteral("TABLE"), QStringLiteral("得意先")));
        w->CmdNextClick();
        w->activateWindow();
        w->FGrid->setFocus();
        // Setting the current cell is enough to open an editor, so the test waits for a QLineEdit
        // to get focus instead of starting the edit itself.
        w->FGrid->setCurrentCell(0, 3); // the editor opens at once
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText(QStringLiteral("コード"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(w->FGrid->currentColumn(), 4);
        QCOMPARE(w->fields().at(0).dspName, QStringLiteral("コード"));
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(w->FGrid->currentRow(), 1);
        QCOMPARE(w->FGrid->currentColumn(), 3);
        // The last row's length keeps the current cell.
        w->FGrid->setCurrentCell(1, 4);
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::qWait(20);
        QCOMPARE(w->FGrid->currentRow(), 1);
        QCOMPARE(w->FGrid->currentColumn(), 4);
    }

    // A refused value typed into the real editor and ended with Enter: the
    // real message box comes after the edit has ended, the window lives on,
    // the cell keeps its value and stays current for the correction.
    void aRefusedCellEndedWithEnterIsToldAfterTheEdit_data()
    {
        // Each row types one refused value into row 1 of 得意先's grid. "kept" is the text the cell
        // showed before the edit. The duplicate case types 得意先, the name row 0 already has.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("kept");
        QTest::newRow("length x") << 4 << QStringLiteral("x")
                                  << QStringLiteral("文字数は、必ず設定してください。")
                                  << QStringLiteral("16");
        QTest::newRow("duplicate name")
            << 3 << QStringLiteral("得意先") << QStringLiteral("他の表示名と重複しています。")
            << QStringLiteral("名前");
    }
    void aRefusedCellEndedWithEnterIsToldAfterTheEdit()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, kept);
        auto w = wizard();
        QVERIFY(w->selectSource(QStringLiteral("TABLE"), QStringLiteral("得意先")));
        w->CmdNextClick();
        w->activateWindow();
        w->FGrid->setFocus();
        // Row 1, column 3 or 4, as the data row sets it.
        w->FGrid->setCurrentCell(1, column);
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        editor->selectAll();
        editor->insert(typed); // typed into the real editor (key clicks cannot spell kanji)

        QStringList shown;
        // Armed before the Enter key, because the box opens in its own modal loop. OK is clicked
        // on each box, so more than one box would show up as extra entries in shown.
        onModal<QMessageBox>([&](QMessageBox *box) {
            shown << box->text();
            box->button(QMessageBox::Ok)->click();
        });
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(shown, QStringList{message});
        // The wait gives a second box time to appear. The checks then require no modal box still
        // open, exactly one box shown, the old value kept and the cell still current.
        QTest::qWait(50);
        QVERIFY(!qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(w->FGrid->item(1, column)->text(), kept);
        QCOMPARE(w->FGrid->currentRow(), 1);
        QCOMPARE(w->FGrid->currentColumn(), column);

        // The correction goes in as usual afterwards.
        w->FGrid->item(1, column)->setText(QStringLiteral("12"));
        QTRY_COMPARE(w->FGrid->item(1, column)->text(), QStringLiteral("12"));
        QCOMPARE(column == 3 ? w->fields().at(1).dspName : QString::number(w->fields().at(1).length),
                 QStringLiteral("12"));
    }

    // A view written elsewhere with a lower-case extension is listed once
    // and opens; "参照..." with that name replaces that very file, whole.
    void viewsInAnyCaseAreOpenedAndReplaced()
    {
        // Writes an external view over 売上 with 番号 and 品名. The first `ticked` fields get FldFlag
        // -1, so the two files below differ in their field flags.
        const auto writeView = [](const QString &path, int ticked) {
            ClsTbls view;
            view.AddTbl(QStringLiteral("売上"),
                        {{QStringLiteral("番号"), 3, 10, {}}, {QStringLiteral("品名"), 202, 255, {}}});
            for (int i = 0; i < ticked; ++i)
                view.tables[0].Fields[i].FldFlag = -1;
            QString error;
            QVERIFY2(WriteExternalView(path, view, QStringLiteral("SQLITE"), &error), qPrintable(error));
        };
        // The lower-case .azv file sits in the definition folder and opens under option 2 with no
        // message and two fields.
        const QString lower = QDir(defFolder()).filePath(QStringLiteral("小文字ビュー.azv"));
        writeView(lower, 2);
        auto w = wizard();
        w->chooseOption(2);
        QVERIFY(w->selectSource(SourceKind::ExternalView, QStringLiteral("小文字ビュー")));
        {
            MessageCapture messages;
            w->CmdNextClick();
            QCOMPARE(texts(messages.messages), QStringList());
        }
        QCOMPARE(w->step(), 1);
        QCOMPARE(w->fields().size(), 2);
        w->CmdBackClick();

        // The imported copy has an upper-case extension and lives outside the definition folder.
        // After the import only the lower-case name is listed. Its select list equals the imported
        // file's, so the existing file was replaced rather than a second one added.
        const QString outside = m_home.filePath(QStringLiteral("取込元/小文字ビュー.AZV"));
        QVERIFY(QDir().mkpath(QFileInfo(outside).absolutePath()));
        writeView(outside, 1);
        // Armed before the click, since the click opens the file dialog modally.
        onModal<QFileDialog>([outside](QFileDialog *d) {
            d->selectFile(outside);
            static_cast<QDialog *>(d)->accept();
        });
        w->CmdViewImport->click();
        QCOMPARE(QDir(defFolder()).entryList({QStringLiteral("小文字ビュー.*")}, QDir::Files),
                 QStringList{QStringLiteral("小文字ビュー.azv")});
        QCOMPARE(ReadExternalViewFile(lower).selectList, ReadExternalViewFile(outside).selectList);
        QFile::remove(lower);
    }

    // "保存..." over a report whose file ends in ".azd": the overwrite
    // question (a real box), and that file written, not a second one.
    void savingOverALowerCaseFileAsksAndReplacesIt()
    {
        // The saved definition has one column, so the report window can open it.
        ClsDatAnz def;
        def.Title = QStringLiteral("小文字定義");
        def.TableName = QStringLiteral("売上");
        addFieldColumn(def, QStringLiteral("売上"), QStringLiteral("番号"), QStringLiteral("INTEGER"),
                       QStringLiteral("番号"));
        const QString path = QDir(defFolder()).filePath(QStringLiteral("小文字定義.azd"));
        QVERIFY(def.Save(path));
        frmRpt *w = openReportWindow(path);
        // Every real box answered OK: the question, then the saved message.
        QStringList asked;
        // No MessageCapture in this slot, so real boxes appear. This timer keeps clicking OK on
        // every message box for as long as press() runs, which covers both the overwrite question
        // and the saved notice.
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, [&asked] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                asked << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start();
        onModal<FrmSave>([](FrmSave *d) {
            d->TxtSetumei->setPlainText(QStringLiteral("新しい説明"));
            d->CmdOK->click();
        });
        // Runs the save command: the FrmSave handler sets a new description and accepts, and the
        // answer timer takes care of the boxes that follow.
        w->Tbar->press(QStringLiteral("SAVE"));
        answer.stop();
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first(), QStringLiteral("レイアウトは、既に存在しています。 上書きしますか？"));
        // Only the lower-case file exists afterwards. Reloading it shows the new description, so
        // that file was the one written.
        QCOMPARE(QDir(defFolder()).entryList({QStringLiteral("小文字定義.*")}, QDir::Files),
                 QStringList{QStringLiteral("小文字定義.azd")});
        ClsDatAnz back;
        back.FileName = path;
        QVERIFY(back.Load());
        QCOMPARE(back.Description, QStringLiteral("新しい説明"));
        QFile::remove(path);
    }

    // "ヘルプ" opens the built-in guide, usable while the wizard is modal.
    void helpOpensTheBuiltInGuide()
    {
        auto w = wizard();
        w->CmdHelp->click();
        // The help window is a child of the wizard. It becomes visible only after events run,
        // hence QTRY.
        HelpWindow *help = w->findChild<HelpWindow *>();
        QVERIFY(help);
        QTRY_VERIFY(help->isVisible());
        QVERIFY(!help->headings().isEmpty());
        help->close();
    }

    void finishChecksTheTitleAndWritesAWorkFile()
    {
        auto w = wizard();
        QVERIFY(w->selectSource(QStringLiteral("TABLE"), QStringLiteral("売上")));
        w->CmdNextClick();
        // Row 2 is 品名. Leaving it unticked keeps it out of SqlCmd checked below.
        w->FGrid->item(2, 0)->setCheckState(Qt::Unchecked);
        w->CmdNextClick();
        QCOMPARE(w->step(), 2);
        QVERIFY(w->CmdNext->isHidden());
        QVERIFY(!w->CmdFinish->isHidden());

        MessageCapture messages;
        // setText bypasses the typing filter, so the bad character reaches the finish check. A
        // blank title gives the second message. While refused, poUnLoadMode stays 0 and the wizard
        // does not close.
        w->TxtTitle->setText(QStringLiteral("売上/支店")); // pasted past the typing filter
        w->CmdFinishClick();
        w->TxtTitle->setText(QStringLiteral("   "));
        w->CmdFinishClick();
        QCOMPARE(messages.messages.size(), 2);
        QVERIFY(
            messages.messages.at(0).text.startsWith(QStringLiteral("タイトル名に次の文字は使えません。")));
        QCOMPARE(messages.messages.at(1).text, QStringLiteral("タイトル名を入力してください。"));
        QCOMPARE(w->poUnLoadMode, 0);

        // A work file of another window stays.
        QFile other(m_home.filePath(QStringLiteral("@WDAT120000.AZD")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        w->TxtTitle->setText(QStringLiteral("売上一覧"));
        w->CmdFinishClick();
        // Finishing sets poUnLoadMode to 1 and puts a new @WDAT work file in the home folder. The
        // saved SqlCmd lists the four ticked columns in grid order, and the REAL column is stored
        // as DOUBLE.
        QCOMPARE(w->poUnLoadMode, 1);
        QVERIFY(QFileInfo(w->poFileName).fileName().startsWith(QStringLiteral("@WDAT")));
        QCOMPARE(QFileInfo(w->poFileName).absolutePath(), QFileInfo(m_home.path()).absoluteFilePath());
        QVERIFY(other.exists());
        ClsDatAnz def;
        def.FileName = w->poFileName;
        QVERIFY(def.Load());
        QCOMPARE(def.Title, QStringLiteral("売上一覧"));
        QCOMPARE(def.SqlCmd, QStringLiteral("[売上].[番号],[売上].[得意先],[売上].[売上日],[売上].[金額]"));
        QCOMPARE(def.ColInfo(QStringLiteral("売上.金額"))->FldType, QStringLiteral("DOUBLE"));
        QFile::remove(w->poFileName);
        other.remove();
    }

    // Mode 1 saves straight to a named .AZW file in the definition folder instead of a work file.
    // A 3-byte file already sits there.
    void lookupModeAsksBeforeReplacingItsFile()
    {
        auto w = wizard(1);
        QCOMPARE(w->windowTitle(), QStringLiteral("検索ウィンドウの作成ウィザード"));
        QVERIFY(w->selectSource(QStringLiteral("TABLE"), QStringLiteral("得意先")));
        w->CmdNextClick();
        w->CmdNextClick();
        w->TxtTitle->setText(QStringLiteral("得意先検索"));
        const QString target = QDir(defFolder()).filePath(QStringLiteral("得意先検索.AZW"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        {
            // The capture answers Cancel. The question's default button is Cancel, and the old
            // file keeps its 3 bytes with poUnLoadMode still 0.
            MessageCapture cancel(QMessageBox::Cancel);
            w->CmdFinishClick();
            QCOMPARE(cancel.messages.size(), 1);
            QCOMPARE(cancel.messages.at(0).defaultButton, QMessageBox::Cancel);
        }
        QCOMPARE(w->poUnLoadMode, 0);
        QCOMPARE(QFileInfo(target).size(), 3);
        // Answered OK, the file is replaced by a definition with 得意先's two columns, and poFileName
        // is that target path.
        MessageCapture ok(QMessageBox::Ok);
        w->CmdFinishClick();
        QCOMPARE(w->poFileName, target);
        ClsDatAnz def;
        def.FileName = target;
        QVERIFY(def.Load());
        QCOMPARE(def.ColCount(), 2);
        QFile::remove(target);
    }

    void publicLayoutIsATemplate()
    {
        // A public .AZR layout with two columns over 売上. It is listed under the LOCALVIEW2 kind
        // and serves as the starting grid.
        ClsDatAnz layout;
        layout.Title = QStringLiteral("雛形");
        layout.SqlCmd = QStringLiteral("売上.[番号],売上.[品名]");
        layout.TableName = QStringLiteral("売上");
        for (const char *f : {"番号", "品名"}) {
            ClsDatAnzCol c;
            c.TblName = QStringLiteral("売上");
            c.SrcName = QString::fromUtf8(f);
            c.DspName = c.SrcName;
            c.Position = layout.ColCount() + 1;
            c.Visible = 1;
            c.Width = 1100;
            layout.AddColInfo(c);
        }
        const QString path = QDir(defFolder()).filePath(QStringLiteral("雛形.AZR"));
        QVERIFY(layout.Save(path));
        auto w = wizard();
        QVERIFY(w->selectSource(QStringLiteral("LOCALVIEW2"), QStringLiteral("雛形")));
        w->CmdNextClick();
        // For this source the grid hides column 1. 品名 takes its length, 10, from the layout rather
        // than from the 255-wide column.
        QVERIFY(w->FGrid->isColumnHidden(1));
        QCOMPARE(w->fields().at(1).length, 10);
        // 品名 moves to the front, so the saved definition gives it Position 1. The table name is
        // carried over from the layout.
        w->moveField(1, 0);
        w->CmdNextClick();
        w->TxtTitle->setText(QStringLiteral("雛形から"));
        w->CmdFinishClick();
        ClsDatAnz def;
        def.FileName = w->poFileName;
        QVERIFY(def.Load());
        QCOMPARE(def.Title, QStringLiteral("雛形から"));
        QCOMPARE(def.ColInfo(QStringLiteral("売上.品名"))->Position, 1);
        QCOMPARE(def.TableName, QStringLiteral("売上"));
        QFile::remove(path);
        QFile::remove(w->poFileName);
    }

    void saveDialogProposesAndChecks()
    {
        ClsDatAnz def;
        def.Title = QStringLiteral("売上一覧");
        def.FileName = m_home.filePath(QStringLiteral("@WDATabc.AZD"));
        {
            // For a definition whose file is a @WDAT work file, the dialog proposes the definition
            // folder and kind index 0. Kind index 2 is the public layout file (*.AZR).
            FrmSave d(def, defFolder());
            QCOMPARE(d.windowTitle(), QStringLiteral("レイアウトの保存"));
            QCOMPARE(QDir::fromNativeSeparators(d.TxtFolder->text()), defFolder());
            QCOMPARE(d.CmbKind->currentIndex(), 0);
            QCOMPARE(d.CmbKind->itemText(2), QStringLiteral("公開レイアウトファイル(*.AZR)"));
        }
        const QString own = QDir(m_home.path()).filePath(QStringLiteral("layouts"));
        QDir().mkpath(own);
        // For a file that already sits in some folder with an .azr extension, the dialog proposes
        // that folder and kind 2.
        def.FileName = QDir(own).filePath(QStringLiteral("x.azr"));
        FrmSave d(def, defFolder());
        QCOMPARE(QDir::fromNativeSeparators(d.TxtFolder->text()), own);
        QCOMPARE(d.CmbKind->currentIndex(), 2);

        // Four refused inputs in turn: a blank title, a title containing '.', an empty folder, and
        // a folder that does not exist. Each gives one warning. The dialog stays open and def's
        // title is unchanged.
        MessageCapture messages;
        d.TxtTitle->setText(QStringLiteral("  "));
        d.CmdOKClick();
        d.TxtTitle->setText(QStringLiteral("a.b"));
        d.CmdOKClick();
        d.TxtTitle->setText(QStringLiteral("売上一覧"));
        d.TxtFolder->setText(QStringLiteral(""));
        d.CmdOKClick();
        d.TxtFolder->setText(own + QStringLiteral("/gone"));
        d.CmdOKClick();
        QCOMPARE(messages.messages.size(), 4);
        QCOMPARE(messages.messages.at(0).text, QStringLiteral("タイトル名を入力してください。"));
        QVERIFY(
            messages.messages.at(1).text.startsWith(QStringLiteral("タイトル名に次の文字は使えません。")));
        QCOMPARE(messages.messages.at(2).text, QStringLiteral("保存場所を入力してください。"));
        QCOMPARE(messages.messages.at(3).text, QStringLiteral("指定したの保存場所は、見つかりません。"));
        for (const MessageRequest &m : messages.messages)
            QCOMPARE(m.icon, QMessageBox::Warning);
        QCOMPARE(d.poUnLoadMode, 0);
        QCOMPARE(def.Title, QStringLiteral("売上一覧"));

        // An existing file: the question, Cancel as default; Cancel keeps the dialog.
        QFile existing(QDir(own).filePath(QStringLiteral("売上一覧.AZR")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        d.TxtFolder->setText(own);
        d.TxtSetumei->setPlainText(QStringLiteral("月別の説明"));
        messages.messages.clear();
        messages.answer = QMessageBox::Cancel;
        d.CmdOKClick();
        QCOMPARE(texts(messages.messages),
                 QStringList{QStringLiteral("レイアウトは、既に存在しています。 上書きしますか？")});
        QCOMPARE(messages.messages.at(0).defaultButton, QMessageBox::Cancel);
        QCOMPARE(d.poUnLoadMode, 0);
        // Answering OK accepts. def's file name becomes the existing path and its description
        // takes the dialog's text.
        messages.answer = QMessageBox::Ok;
        d.CmdOKClick();
        QCOMPARE(d.poUnLoadMode, 1);
        QCOMPARE(def.FileName, existing.fileName());
        QCOMPARE(def.Description, QStringLiteral("月別の説明"));
    }

    void menuPermissionsFollowTheSettingsAtOnce()
    {
        MessageCapture messages;
        frmRpt *w = openWindow();
        QMenu *file = w->Tbar->menu(QStringLiteral("FILE"));
        QAction *create = w->findChild<QAction *>(QStringLiteral("MnuFileNew"));
        QAction *save = w->findChild<QAction *>(QStringLiteral("MnuFileSave"));
        QVERIFY(create && save);
        // Each case gives the create and save permissions as "1"/"0" and whether the session is
        // logged in.
        struct Case {
            const char *crt;
            const char *sav;
            bool connected;
        } cases[] = {{"1", "1", true}, {"0", "1", true}, {"1", "0", true}, {"1", "1", false}};
        for (const Case &c : cases) {
            m_app->settings.PmsRptCrt = *c.crt == '1';
            m_app->settings.PmsRptSav = *c.sav == '1';
            if (!c.connected)
                m_session->DBLogOff();
            // Emitting aboutToShow makes the menu refresh its actions without opening it. Create
            // needs both a connection and the create permission. Save follows its permission
            // whether or not a connection is up.
            emit file->aboutToShow();
            QCOMPARE(create->isEnabled(), c.connected && *c.crt == '1');
            QCOMPARE(save->isEnabled(), *c.sav == '1');
            if (!c.connected)
                connectSqlite();
        }

        // The report menu's button follows the permission.
        m_app->settings.PmsRptCrt = false;
        {
            frmMnu menu(*m_app, *m_session);
            menu.piFolder = defFolder();
            menu.setFolderPicker([](const QString &, const QString &, bool) { return QString(); });
            menu.piNewReportAvailable = true;
            menu.show();
            QTest::qWait(10);
            QVERIFY(!menu.action(QStringLiteral("TbarNew"))->isEnabled());
        }
        m_app->settings.PmsRptCrt = true;
        frmMnu menu(*m_app, *m_session);
        menu.piFolder = defFolder();
        menu.setFolderPicker([](const QString &, const QString &, bool) { return QString(); });
        menu.piNewReportAvailable = true;
        menu.show();
        QTest::qWait(10);
        QVERIFY(menu.action(QStringLiteral("TbarNew"))->isEnabled());
    }

    void droppedWorkbookOpensTheWizardOnItsSheets()
    {
        const QString book = m_home.filePath(QStringLiteral("売上帳.xlsx"));
        // Writes a one-sheet workbook named 売上 with a header row and one data row. The file is
        // finished before it is dropped on the report window.
        lxw_workbook *wb = workbook_new(book.toLocal8Bit().constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, "売上");
        worksheet_write_string(ws, 0, 0, "品名", nullptr);
        worksheet_write_string(ws, 0, 1, "数量", nullptr);
        worksheet_write_string(ws, 1, 0, "りんご", nullptr);
        worksheet_write_number(ws, 1, 1, 3, nullptr);
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);

        MessageCapture messages;
        frmRpt *w = openWindow();
        QStringList listed;
        bool onlyTables = false;
        // The dropped workbook opens the wizard with its sheet as the only listed table, 売上$.
        // Every other source kind and the view frame are disabled. The handler finishes straight
        // through with the defaults.
        onModal<FrmTables>([&](FrmTables *d) {
            for (int r = 0; r < d->LstTables->rowCount(); ++r)
                if (!d->LstTables->isRowHidden(r))
                    listed << d->LstTables->item(r, 1)->text();
            onlyTables = !d->OptKind[1]->isEnabled() && !d->OptKind[2]->isEnabled() &&
                         !d->OptKind[3]->isEnabled() && !d->FraView->isEnabled();
            d->selectSource(QStringLiteral("TABLE"), QStringLiteral("売上$"));
            d->CmdNextClick();
            d->CmdNextClick();
            d->CmdFinishClick();
        });
        w->DataCommands->dropFiles({book});
        // The drop leaves the session connected with no messages. The main title is the sheet
        // name, and the report has the sheet's two columns. connectSqlite then brings back the
        // SQLite data.
        QVERIFY(m_session->DbConnected());
        QCOMPARE(texts(messages.messages), QStringList());
        QCOMPARE(listed, QStringList{QStringLiteral("売上$")});
        QVERIFY(onlyTables);
        QCOMPARE(m_main->windowTitle(), QStringLiteral("売上")); // the sheet name without "$"
        QCOMPARE(w->definition().ColCount(), 2);
        QCOMPARE(texts(messages.messages), QStringList());
        connectSqlite();
    }

    void saveFailureRestoresTheWindow()
    {
        MessageCapture messages;
        frmRpt *w = openWindow();
        // The wizard runs through to a 得意先一覧 report, which becomes a @WDAT work file in the
        // window.
        onModal<FrmTables>([](FrmTables *d) {
            d->selectSource(QStringLiteral("TABLE"), QStringLiteral("得意先"));
            d->CmdNextClick();
            d->CmdNextClick();
            d->TxtTitle->setText(QStringLiteral("得意先一覧"));
            d->CmdFinishClick();
        });
        w->findChild<QAction *>(QStringLiteral("MnuFileNew"))->trigger();
        const QString work = w->definition().FileName;
        QVERIFY(QFileInfo(work).fileName().startsWith(QStringLiteral("@WDAT")));
        // A folder of the file's name: the dialog asks to replace it, the save fails.
        const QString blocked = m_home.filePath(QStringLiteral("blocked"));
        // A folder already named 得意先一覧.AZD makes the dialog ask about replacing it, and then the
        // write fails.
        QVERIFY(QDir().mkpath(blocked + QStringLiteral("/得意先一覧.AZD")));
        onModal<FrmSave>([blocked](FrmSave *d) {
            d->TxtFolder->setText(blocked);
            d->TxtSetumei->setPlainText(QStringLiteral("新しい説明"));
            d->CmdOKClick();
        });
        messages.messages.clear();
        w->Tbar->press(QStringLiteral("SAVE"));
        // The first message is the overwrite question and the second the failure, with a Critical
        // icon. The window keeps the work file's name and the empty description, and the work file
        // is still on disk.
        QCOMPARE(messages.messages.size(), 2); // the question, then the failure
        messages.messages.removeFirst();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).icon, QMessageBox::Critical);
        QCOMPARE(w->definition().FileName, work);
        QCOMPARE(w->definition().Description, QString());
        QVERIFY(QFileInfo::exists(work));
    }

    // Pictures for looking at by eye (scripts/newreport-screenshots.sh runs this
    // under Xvfb): written only when ORVALIS_SHOT_DIR names a folder.
    void screenshots()
    {
        // Skipped unless the variable is set, so normal runs write no files.
        const QString shots = qEnvironmentVariable("ORVALIS_SHOT_DIR");
        if (shots.isEmpty())
            QSKIP("ORVALIS_SHOT_DIR is not set");
        const QString demo = m_home.filePath(QStringLiteral("ShotDemo"));
        QString error;
        QVERIFY2(MakeDemoDatabase(demo, &error), qPrintable(error));
        DbConnection c(QStringLiteral("Provider=SQLite;Data Source=") + demo +
                       QStringLiteral("/OrvalisDemo.db"));
        QVERIFY(c.open());
        // Raises and activates the widget, waits 300 ms for it to paint, then saves a grab of it
        // under the shots folder.
        auto save = [&](QWidget *w, const char *name) {
            w->raise();
            w->activateWindow();
            QTest::qWait(300);
            QVERIFY(w->grab().save(QDir(shots).filePath(QString::fromUtf8(name))));
        };
        MessageCapture messages;
        // The wizard is built on the demo database connection, not the test session.
        FrmTables wizard(c, defFolder(), m_home.path(), 137.0, 0);
        wizard.resize(900, 520);
        wizard.show();
        QTest::qWait(50);
        QVERIFY(wizard.selectSource(QStringLiteral("TABLE"), QStringLiteral("得意先")));
        save(&wizard, "newreport-step1.png");
        wizard.CmdNextClick();
        wizard.FGrid->item(2, 0)->setCheckState(Qt::Unchecked);
        wizard.FGrid->item(4, 0)->setCheckState(Qt::Unchecked);
        wizard.commitCell(1, 3, QStringLiteral("得意先"));
        save(&wizard, "newreport-step2.png");
        wizard.CmdNextClick();
        wizard.TxtTitle->setText(QStringLiteral("得意先一覧"));
        wizard.TxtSetumei->setPlainText(QStringLiteral("得意先の連絡先と担当者"));
        save(&wizard, "newreport-step3.png");

        // pickTables returns an empty list, so no table picker opens. The tables, links and ticks
        // are then set directly.
        FrmTblLinks links(wizard, QString(), c.kind(), defFolder());
        links.pickTables = [](QList<ClsTblListItem> &) { return QStringList(); };
        links.resize(900, 560);
        links.show();
        links.addTables({QStringLiteral("売上伝票"), QStringLiteral("得意先"), QStringLiteral("支店")});
        links.linkFields(QStringLiteral("売上伝票"), QStringLiteral("得意先コード"), QStringLiteral("得意先"),
                         QStringLiteral("得意先コード"));
        links.linkFields(QStringLiteral("売上伝票"), QStringLiteral("支店コード"), QStringLiteral("支店"),
                         QStringLiteral("支店コード"));
        links.setLinkKind(0, 1);
        for (const char *f : {"伝票番号", "売上日"})
            links.setFieldTicked(QStringLiteral("売上伝票"), QString::fromUtf8(f), true);
        links.setFieldTicked(QStringLiteral("得意先"), QStringLiteral("得意先名"), true);
        links.setFieldTicked(QStringLiteral("支店"), QStringLiteral("支店名"), true);
        // Spread out as a user would drag them, so every line shows.
        links.box(QStringLiteral("得意先"))->move(260, 20);
        links.box(QStringLiteral("支店"))->move(260, 200);
        links.update();
        save(&links, "join-designer.png");
        links.hide();

        ClsDatAnz def;
        def.Title = QStringLiteral("得意先一覧");
        def.Description = QStringLiteral("得意先の連絡先と担当者");
        def.FileName = m_home.filePath(QStringLiteral("@WDATshot.AZD"));
        // A @WDAT work-file name makes the dialog show its proposed folder and kind.
        FrmSave dialog(def, defFolder());
        dialog.show();
        save(&dialog, "save-layout.png");
    }

    void endToEnd_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("prepare");
        // The server rows get an empty connection when their server is not available, so endToEnd
        // skips them.
        QTest::newRow("SQLite") << QStringLiteral("Provider=SQLite;Data Source=") + m_db << QString();
        const test::ServerInfo pg = test::postgresServer();
        QTest::newRow("PostgreSQL")
            << (pg.available()
                    ? QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=postgres;"
                                     "User ID=%3;Password=%4")
                          .arg(pg.host)
                          .arg(pg.port)
                          .arg(pg.user, pg.password)
                    : QString())
            << QString();
        const test::ServerInfo my = test::mariadbServer();
        // The three-argument arg fills %1 to %3 and the next call fills %4. %5, the database, is
        // left for each use below: 結合試験 for the test connection, mysql for the preparing one.
        const QString base =
            QStringLiteral("Provider=MSDASQL.1;User ID=%1;Password=%2;Driver={MySQL ODBC 3.51 "
                           "Driver};Server=%3;Port=%4;Database=%5;Uid=%1;Pwd=%2")
                .arg(my.user, my.password, my.host)
                .arg(my.port);
        QTest::newRow("MariaDB") << (my.available() ? base.arg(QStringLiteral("結合試験")) : QString())
                                 << (my.available() ? base.arg(QStringLiteral("mysql")) : QString());
    }

    // Wizard → run → save → listed by the report menu → orvalis-cli run
    // prints the rows of the hand-written query.
    void endToEnd()
    {
        QFETCH(QString, connection);
        QFETCH(QString, prepare);
        if (connection.isEmpty())
            QSKIP("test server not running (ORVALIS_TEST_PG_* / ORVALIS_TEST_MY_* unset)");
        // For MariaDB, the test database is first created through a connection to the mysql
        // database.
        if (!prepare.isEmpty()) {
            DbConnection p(prepare);
            QVERIFY2(p.open(), qPrintable(p.lastError().description));
            QSqlQuery q(p.database());
            QVERIFY(q.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS 結合試験 CHARACTER SET utf8mb4")));
        }
        {
            DbConnection c(connection);
            QVERIFY2(c.open(), qPrintable(c.lastError().description));
            QSqlQuery q(c.database());
            // Drops and recreates the three-row table on every run, so each data row starts from
            // the same data.
            for (const char *sql :
                 {"DROP TABLE IF EXISTS 通し売上",
                  "CREATE TABLE 通し売上 (番号 INTEGER, 品名 VARCHAR(20), 数量 INTEGER)",
                  "INSERT INTO 通し売上 VALUES (1, 'りんご', 3), (2, 'みかん', 12), (3, 'ぶどう', 7)"})
                QVERIFY2(q.exec(QString::fromUtf8(sql)), qPrintable(q.lastError().text()));
        }
        m_session->replaceConnection(connection);
        QVERIFY(m_session->DBLogIn(false));
        // The data tag in the title gives each database its own saved file, so one row's file
        // never overwrites another's.
        const QString title = QStringLiteral("通し売上_") + QString::fromUtf8(QTest::currentDataTag());

        MessageCapture messages;
        frmRpt *w = openWindow();
        // In the grid, row 2 is 数量, renamed to 個数, and 品名 moves first. Output columns are
        // therefore 品名, 番号 and the renamed count.
        onModal<FrmTables>([title](FrmTables *d) {
            QVERIFY(d->selectSource(QStringLiteral("TABLE"), QStringLiteral("通し売上")));
            d->CmdNextClick();
            d->commitCell(2, 3, QStringLiteral("個数"));
            d->moveField(1, 0);
            d->CmdNextClick();
            d->TxtTitle->setText(title);
            d->CmdFinishClick();
        });
        w->findChild<QAction *>(QStringLiteral("MnuFileNew"))->trigger();
        QCOMPARE(m_main->windowTitle(), title);
        QVERIFY(QFileInfo(w->definition().FileName).fileName().startsWith(QStringLiteral("@WDAT")));
        QVERIFY(w->Tbar->allowed(QStringLiteral("SAVE")));

        w->CmdShow->click();
        QStringList shown;
        // Starts at row 1 and column 1 so the header row and the first column are skipped. Each
        // row is tab-joined to match queryRows.
        for (int r = 1; r < w->grid().Rows(); ++r) {
            QStringList cells;
            for (int c = 1; c < w->grid().Cols(); ++c)
                cells << w->grid().TextMatrix(r, c);
            shown << cells.join(QLatin1Char('\t'));
        }
        DbConnection c(connection);
        QVERIFY(c.open());
        // The query lists the columns in the wizard's order. Both lists are sorted before
        // comparing, since neither side fixes the row order.
        const QStringList expected = queryRows(c, QStringLiteral("SELECT 品名, 番号, 数量 FROM 通し売上"));
        QCOMPARE(expected.size(), 3);
        QStringList sortedShown = shown;
        sortedShown.sort();
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        QCOMPARE(sortedShown, sortedExpected);

        const QString work = w->definition().FileName;
        QCOMPARE(texts(messages.messages), QStringList());
        // The dialog is accepted as proposed. It saves title.AZD in the definition folder, renames
        // the window's definition to it, shows one saved message and deletes the work file.
        onModal<FrmSave>([](FrmSave *d) { d->CmdOKClick(); });
        w->Tbar->press(QStringLiteral("SAVE"));
        QCOMPARE(texts(messages.messages), QStringList{title + QStringLiteral(" 保存しました。")});
        const QString saved = QDir(defFolder()).filePath(title + QStringLiteral(".AZD"));
        QCOMPARE(w->definition().FileName, saved);
        QVERIFY(QFileInfo::exists(saved));
        QVERIFY(!QFileInfo::exists(work));

        // A menu window on the definition folder must list the saved report.
        frmMnu menu(*m_app, *m_session);
        menu.piFolder = defFolder();
        menu.setFolderPicker([](const QString &, const QString &, bool) { return QString(); });
        menu.show();
        QTest::qWait(10);
        QVERIFY(!menu.list()->findItems(title, Qt::MatchContains | Qt::MatchRecursive).isEmpty());
        menu.close();

        // The command-line runner prints a header of display names and then one tab-joined line
        // per row. Sorted, those rows must equal the query's. The 60-second wait covers slow
        // servers.
        QProcess cli;
        cli.start(test::binDir() + QStringLiteral("/orvalis-cli"),
                  {QStringLiteral("run"), saved, QStringLiteral("--db"), connection});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        QStringList lines =
            QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("品名\t番号\t個数"));
        lines.removeFirst();
        lines.sort();
        QCOMPARE(lines, sortedExpected);
        connectSqlite();
    }
};

QTEST_MAIN(TestDesignWizard)
#include "test_design_wizard.moc"
