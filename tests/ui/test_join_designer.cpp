// The join designer over a real SQLite file, offscreen: three tables added
// through the table picker, fields ticked and linked (type refusal, one
// link per target field), the join kind from the link grid, the save
// checks, the view saved, reopened, edited and saved again, a table that
// vanished, closing with unsaved changes, and the wizard listing the view
// and building a report on it.
#include "TestEnvironment.h"
#include "db/DbConnection.h"
#include "definition/ClsDatAnz.h"
#include "design/ui/FrmTableSlt.h"
#include "design/ui/FrmTables.h"
#include "design/ui/FrmTblLinks.h"
#include "design/ui/UTbl.h"
#include "shell/MdlIniOpr.h"
#include "shell/ui/MessageSink.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvalis;

// Drives FrmTables (the wizard) and FrmTblLinks (the designer) against a SQLite database that
// initTestCase builds once under a temporary home, which ORVALIS_HOME points at. Every test makes
// a fresh wizard through wizard(), and designers are opened over that wizard through designer(),
// which gives them a picker that returns nothing so that no dialog waits for input. Views are
// written as .AZV files in m_defFolder, checked with ReadIniValue on the QRY section, and reopened
// by handing their path to a new designer. MessageCapture records the message boxes the code
// raises and supplies the answer each test sets. The connection and the definition folder are
// shared by all tests, so a view saved in one test stays in the folder for the rest of the run.
class TestJoinDesigner : public QObject
{
    Q_OBJECT

private:
    // Temporary home holding the database file and the Def folder; it is removed together with the
    // test object.
    QTemporaryDir m_home;
    // Opened once in initTestCase and shared by every wizard and designer the tests create.
    std::unique_ptr<DbConnection> m_db;
    QString m_defFolder;

    // The short qWait lets pending events run after show(), before the test starts acting on the
    // window.
    std::unique_ptr<FrmTables> wizard()
    {
        auto w = std::make_unique<FrmTables>(*m_db, m_defFolder, m_home.path(), 100.0, 0);
        w->show();
        QTest::qWait(10);
        return w;
    }

    // A designer whose table picker answers with names once.
    std::unique_ptr<FrmTblLinks> designer(FrmTables &w, const QString &path = {})
    {
        auto d = std::make_unique<FrmTblLinks>(w, path, m_db->kind(), m_defFolder);
        // An empty list ends the picking at once; aNewViewAsksForTablesAtOnce shows that the
        // designer asks again and again until it gets an empty list.
        d->pickTables = [](QList<ClsTblListItem> &) { return QStringList(); };
        d->show();
        QTest::qWait(10);
        return d;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("ORVALIS_HOME", m_home.path().toUtf8());
        m_defFolder = m_home.filePath(QStringLiteral("Def"));
        QDir().mkpath(m_defFolder);
        // The QFile is a temporary, so it closes at the end of the statement and leaves a
        // zero-length file for the connection string to name.
        QFile(m_home.filePath(QStringLiteral("d.db"))).open(QIODevice::WriteOnly); // an empty database
        m_db = std::make_unique<DbConnection>(QStringLiteral("Provider=SQLite;Data Source=") +
                                              m_home.filePath(QStringLiteral("d.db")));
        QVERIFY(m_db->open());
        QSqlQuery q(m_db->database());
        // 売上 joins 得意先 on 得意先 and 得意先 joins 支店 on 支店. 仮 and the view 売上表 complete the list of four
        // tables and one view. 番号 (INTEGER) against 得意先 (VARCHAR) is the pair used to test type
        // refusal, and customer C2's branch B9 has no row in 支店.
        for (const char *sql :
             {"CREATE TABLE 売上 (番号 INTEGER, 得意先 VARCHAR(6), 金額 INTEGER)",
              "CREATE TABLE 得意先 (得意先 VARCHAR(6), 名前 VARCHAR(20), 支店 VARCHAR(4))",
              "CREATE TABLE 支店 (支店 VARCHAR(4), 支店名 VARCHAR(20))", "CREATE TABLE 仮 (番号 INTEGER)",
              "INSERT INTO 支店 VALUES ('B1', '東京')",
              "INSERT INTO 得意先 VALUES ('C1', '山田商事', 'B1'), ('C2', '川上物産', 'B9')",
              "INSERT INTO 売上 VALUES (1, 'C1', 100), (2, 'C2', 200)",
              "CREATE VIEW 売上表 AS SELECT * FROM 売上"})
            QVERIFY(q.exec(QString::fromUtf8(sql)));
    }

    void tablePickerTicksTablesOrViews()
    {
        auto w = wizard();
        QList<ClsTblListItem> list = w->tableList();
        // Tagging the first entry beforehand lets the next check prove that opening the picker
        // clears every Tag.
        list[0].Tag = QStringLiteral("1");
        FrmTableSlt picker(QStringLiteral("テーブルの追加"), list);
        QCOMPARE(list.at(0).Tag, QString()); // cleared on opening
        int shown = 0;
        for (int r = 0; r < picker.LstTables->rowCount(); ++r)
            shown += picker.LstTables->isRowHidden(r) ? 0 : 1;
        // Four visible rows, one for each table created; the view is the last entry of the list
        // and only appears once OptView is checked.
        QCOMPARE(shown, 4);
        picker.OptView->setChecked(true);
        QVERIFY(!picker.LstTables->isRowHidden(int(list.size()) - 1));
        // tick returns true when the name is in the list. CmdOKClick then sets pRtnSts and marks
        // the ticked entries with Tag "1" in the test's own list, which is read afterwards.
        QVERIFY(picker.tick(QStringLiteral("支店")));
        picker.CmdOKClick();
        QVERIFY(picker.pRtnSts);
        QStringList tagged;
        for (const ClsTblListItem &i : list)
            if (i.Tag == QLatin1String("1"))
                tagged << i.TblName;
        QCOMPARE(tagged, QStringList{QStringLiteral("支店")});
    }

    // The offscreen screen is 800x600: the designer opens inside it.
    void opensWithinASmallScreen()
    {
        auto w = wizard();
        auto d = designer(*w);
        // The 1024 guard makes the test fail, rather than pass without checking anything, when the
        // screen is large.
        const QSize free = d->screen()->availableGeometry().size();
        QVERIFY2(free.width() <= 1024, "the test needs a small screen");
        QVERIFY(d->frameGeometry().width() <= free.width());
        QVERIFY(d->frameGeometry().height() <= free.height());
    }

    // Two conditions joining one table share its one join kind: choosing it
    // on one sets the other; "該当分：全て" is the kind that keeps all rows
    // of the target, saved as RIGHT and shown as such when read back.
    void linksToOneTableShareTheirKind()
    {
        auto w = wizard();
        auto d = designer(*w);
        // addTables places the boxes directly, without going through the table picker.
        d->addTables({QStringLiteral("得意先"), QStringLiteral("支店")});
        // Both links target 支店, so the two grid rows describe joins to the same table and share
        // one kind.
        QVERIFY(d->linkFields(QStringLiteral("得意先"), QStringLiteral("支店"), QStringLiteral("支店"),
                              QStringLiteral("支店")));
        QVERIFY(d->linkFields(QStringLiteral("得意先"), QStringLiteral("名前"), QStringLiteral("支店"),
                              QStringLiteral("支店名")));
        QCOMPARE(d->FGridLinks->rowCount(), 2);
        const auto kindText = [&](int row) {
            return qobject_cast<QComboBox *>(d->FGridLinks->cellWidget(row, 3))->currentText();
        };
        // Kind index 0 maps to Houkou "INNER" and index 2 to "RIGHT". Setting either row also
        // updates the other row's combo and its link.
        qobject_cast<QComboBox *>(d->FGridLinks->cellWidget(0, 3))->setCurrentIndex(0);
        QCOMPARE(d->pTbls().links.at(1).Houkou, QStringLiteral("INNER"));
        QCOMPARE(kindText(1), QStringLiteral("両方に存在"));
        qobject_cast<QComboBox *>(d->FGridLinks->cellWidget(1, 3))->setCurrentIndex(2);
        QCOMPARE(kindText(0), QStringLiteral("該当分：全て"));
        QCOMPARE(d->pTbls().links.at(0).Houkou, QStringLiteral("RIGHT"));

        // A save with no ticked field is refused (shown in the next test), so one field is ticked
        // first.
        d->setFieldTicked(QStringLiteral("支店"), QStringLiteral("支店名"), true);
        const QString path = QDir(m_defFolder).filePath(QStringLiteral("右結合"));
        // saveTo takes the path without its extension; the file it writes is read back with ".AZV"
        // appended.
        QVERIFY(d->saveTo(path));
        d.reset();
        auto again = designer(*w, path + QStringLiteral(".AZV"));
        QCOMPARE(again->pTbls().links.size(), 2);
        // Both rows show the kind after reloading, so the shared kind survives a round trip
        // through the file.
        QCOMPARE(qobject_cast<QComboBox *>(again->FGridLinks->cellWidget(0, 3))->currentText(),
                 QStringLiteral("該当分：全て"));
        QCOMPARE(qobject_cast<QComboBox *>(again->FGridLinks->cellWidget(1, 3))->currentText(),
                 QStringLiteral("該当分：全て"));
    }

    void threeTablesSavedReopenedAndEdited()
    {
        auto w = wizard();
        auto d = designer(*w);
        // A designer opened without a file path has this window title.
        QCOMPARE(d->windowTitle(), QStringLiteral("外部ビュー"));
        d->addTables({QStringLiteral("売上"), QStringLiteral("得意先"), QStringLiteral("支店")});
        QVERIFY(d->box(QStringLiteral("支店")));
        // The default layout: boxes side by side in one row.
        QVERIFY(d->box(QStringLiteral("得意先"))->x() > d->box(QStringLiteral("売上"))->geometry().right());
        QCOMPARE(d->box(QStringLiteral("得意先"))->y(), d->box(QStringLiteral("売上"))->y());

        MessageCapture messages;
        // Saving with tables but no links is refused, and the refusal is shown as a message.
        d->CmdSaveClick();
        QCOMPARE(messages.messages.last().text, QStringLiteral("テーブルを結合してください。"));
        // The fields are INTEGER and VARCHAR(6): the link is refused, the message names both
        // fields, and no link is recorded.
        QVERIFY(!d->linkFields(QStringLiteral("売上"), QStringLiteral("番号"), QStringLiteral("得意先"),
                               QStringLiteral("得意先")));
        QCOMPARE(messages.messages.last().text,
                 QStringLiteral("番号 と 得意先\nﾌｨｰﾙﾄﾞﾀｲﾌﾟが同じ場合のみ結合可能です。"));
        QVERIFY(d->pTbls().links.isEmpty());

        // The 得意先–支店 link is made first, so grid row 1 holds 売上.得意先 → 得意先.得意先.
        QVERIFY(d->linkFields(QStringLiteral("得意先"), QStringLiteral("支店"), QStringLiteral("支店"),
                              QStringLiteral("支店")));
        QVERIFY(d->linkFields(QStringLiteral("売上"), QStringLiteral("得意先"), QStringLiteral("得意先"),
                              QStringLiteral("得意先")));
        QCOMPARE(d->FGridLinks->rowCount(), 2);
        QCOMPARE(d->FGridLinks->item(1, 1)->text(), QStringLiteral("売上.得意先"));
        QCOMPARE(d->FGridLinks->item(1, 2)->text(), QStringLiteral("得意先.得意先"));
        auto *kind = qobject_cast<QComboBox *>(d->FGridLinks->cellWidget(1, 3));
        QVERIFY(kind);
        // A new link starts as 全て：該当分. The 得意先–支店 link is left at this default and appears in the
        // saved text as LEFT OUTER JOIN.
        QCOMPARE(kind->currentText(), QStringLiteral("全て：該当分"));
        kind->setCurrentIndex(0); // 両方に存在
        QCOMPARE(d->pTbls().links.at(1).Houkou, QStringLiteral("INNER"));

        const QString path = QDir(m_defFolder).filePath(QStringLiteral("売上得意先"));
        // With links in place but no ticked field, the save is still refused.
        QVERIFY(!d->saveTo(path));
        QCOMPARE(messages.messages.last().text, QStringLiteral("１個以上のﾌｨｰﾙﾄﾞを選択してください。"));
        d->setFieldTicked(QStringLiteral("売上"), QStringLiteral("番号"), true);
        d->setFieldTicked(QStringLiteral("売上"), QStringLiteral("金額"), true);
        d->setFieldTicked(QStringLiteral("得意先"), QStringLiteral("名前"), true);
        d->setFieldTicked(QStringLiteral("支店"), QStringLiteral("支店名"), true);
        // With used-only on, row 0 of 得意先's box is hidden even though that box's field 得意先 takes
        // part in a link. Turning it off again before saving keeps this check apart from the save.
        d->setUsedOnly(true);
        QVERIFY(d->box(QStringLiteral("得意先"))->List->isRowHidden(0));
        d->setUsedOnly(false);
        QVERIFY(d->saveTo(path));
        // pRtnFileName holds only the file name with its extension, not the folder.
        QCOMPARE(d->pRtnFileName, QStringLiteral("売上得意先.AZV"));
        QVERIFY(!d->modified());
        const QString file = path + QStringLiteral(".AZV");
        // The join text starts from 売上 even though the 得意先–支店 link was made first. It chains INNER
        // (the kind set above) and then LEFT OUTER (the default).
        QCOMPARE(ReadIniValue(QStringLiteral("QRY"), QStringLiteral("TABLE"), {}, file, 0),
                 QStringLiteral(
                     "[売上] INNER JOIN [得意先] ON [売上].[得意先] = [得意先].[得意先] LEFT OUTER JOIN "
                     "[支店] ON [得意先].[支店] = [支店].[支店]"));
        d.reset();

        // Reopened: boxes, ticks, links and kinds come back; then edited.
        auto again = designer(*w, file);
        // After reloading, link 0 is the INNER 売上–得意先 link, which was link 1 before. The links
        // come back in the order of the saved join text, not the order they were made in.
        QCOMPARE(again->pTbls().tables.size(), 3);
        QCOMPARE(again->pTbls().links.size(), 2);
        QCOMPARE(again->pTbls().links.at(0).Houkou, QStringLiteral("INNER"));
        QCOMPARE(qobject_cast<QComboBox *>(again->FGridLinks->cellWidget(0, 3))->currentIndex(), 0);
        QCOMPARE(again->box(QStringLiteral("支店"))->List->item(1, 0)->checkState(), Qt::Checked);
        // Changing a kind marks the designer modified, which is what makes reject() ask before
        // closing.
        again->setLinkKind(1, 1);
        QVERIFY(again->modified());
        {
            // Answering Cancel keeps the designer open; the question itself has Cancel as its
            // default button.
            MessageCapture keep(QMessageBox::Cancel);
            again->reject();
            QCOMPARE(keep.messages.size(), 1);
            QCOMPARE(keep.messages.at(0).defaultButton, QMessageBox::Cancel);
        }
        QVERIFY(again->isVisible());
        QVERIFY(again->saveTo(file));
        QVERIFY(ReadIniValue(QStringLiteral("QRY"), QStringLiteral("TABLE"), {}, file, 0)
                    .contains(QStringLiteral("INNER JOIN [支店]")));
        // Removing 支店 also removes the link that touches it, leaving one link and two tables.
        again->clearTable(QStringLiteral("支店"));
        QCOMPARE(again->pTbls().links.size(), 1);
        QCOMPARE(again->pTbls().tables.size(), 2);
        QVERIFY(!again->box(QStringLiteral("支店")));

        // The wizard lists the view and builds a report on its fields.
        w->relistFiles();
        QVERIFY(w->selectSource(QStringLiteral("LOCALVIEW"), QStringLiteral("売上得意先")));
        w->CmdNextClick();
        // The four ticked fields appear in box order: 売上.番号, 売上.金額, 得意先.名前, 支店.支店名, so index 2 is
        // 得意先.名前.
        QCOMPARE(w->fields().size(), 4);
        QCOMPARE(w->fields().at(2).table, QStringLiteral("得意先"));
        QCOMPARE(w->fields().at(2).field, QStringLiteral("名前"));
        w->CmdNextClick();
        // Finish writes the report definition named by poFileName. Its TableName must equal the
        // view's join text, and its SqlCmd must be the ticked columns.
        w->CmdFinishClick();
        ClsDatAnz def;
        def.FileName = w->poFileName;
        QVERIFY(def.Load());
        QCOMPARE(def.TableName, ReadIniValue(QStringLiteral("QRY"), QStringLiteral("TABLE"), {}, file, 0));
        QCOMPARE(def.SqlCmd, QStringLiteral("[売上].[番号],[売上].[金額],[得意先].[名前],[支店].[支店名]"));
    }

    void aNewViewAsksForTablesAtOnce()
    {
        auto w = wizard();
        // Built directly instead of through designer() so that its own picker is set before show()
        // triggers the first request.
        FrmTblLinks d(*w, QString(), m_db->kind(), m_defFolder);
        int asked = 0;
        d.pickTables = [&asked](QList<ClsTblListItem> &) {
            // One batch with the same table twice, then "閉じる".
            return ++asked == 1 ? QStringList{QStringLiteral("支店"), QStringLiteral("支店")} : QStringList();
        };
        d.show();
        // The picker is called from the event loop after show(), so the count reaches 2 only while
        // QTRY waits.
        QTRY_COMPARE(asked, 2);
        QCOMPARE(d.pTbls().tables.size(), 2);
        // The second copy of 支店 is renamed 支店_2 and keeps 支店 as its source table.
        QCOMPARE(d.pTbls().tables.at(1).TblName, QStringLiteral("支店_2"));
        QCOMPARE(d.pTbls().tables.at(1).TblSrcName, QStringLiteral("支店"));
        QVERIFY(d.box(QStringLiteral("支店_2")));
        // Ok answers the discard question, so reject() closes the unsaved view.
        MessageCapture discard(QMessageBox::Ok);
        d.reject();
    }

    void aTableThatVanishedIsReportedAndTheRestKept()
    {
        auto w = wizard();
        const QString file = QDir(m_defFolder).filePath(QStringLiteral("消えた.AZV"));
        // A hand-written view whose second table, 無い表, does not exist in the database.
        QVERIFY(WriteIniValue(QStringLiteral("QRY"), QStringLiteral("SQLCMD"),
                              QStringLiteral("売上.[番号] AS [番号],無い表.[x] AS [x]"), file));
        QVERIFY(WriteIniValue(QStringLiteral("QRY"), QStringLiteral("TABLE"),
                              QStringLiteral("売上 LEFT OUTER JOIN 無い表 ON 売上.[番号] = 無い表.[x] "),
                              file));
        MessageCapture messages;
        auto d = designer(*w, file);
        // Opening the view reports the missing table once, keeps 売上 with its 番号 ticked, and drops
        // the link to the missing table.
        QCOMPARE(messages.messages.size(), 1);
        QVERIFY(messages.messages.at(0).text.contains(QStringLiteral("無い表")));
        QCOMPARE(d->pTbls().tables.size(), 1);
        QVERIFY(d->pTbls().links.isEmpty());
        QCOMPARE(d->box(QStringLiteral("売上"))->List->item(0, 0)->checkState(), Qt::Checked);
    }

    void viewsAreRenamedAndDeletedFromTheList()
    {
        // Two views whose TABLE is 売上, so that renaming 甲 can collide with 乙.
        for (const char *name : {"甲", "乙"})
            QVERIFY(
                WriteIniValue(QStringLiteral("QRY"), QStringLiteral("TABLE"), QStringLiteral("売上"),
                              QDir(m_defFolder).filePath(QString::fromUtf8(name) + QStringLiteral(".AZV"))));
        auto w = wizard();
        QVERIFY(w->selectSource(QStringLiteral("LOCALVIEW"), QStringLiteral("甲")));
        const int row = w->LstTables->currentRow();
        MessageCapture messages(QMessageBox::Cancel);
        // Renaming to an existing view name and renaming to a name containing a path are both
        // refused, each with one message.
        QVERIFY(!w->renameViewTo(row, QStringLiteral("乙")));
        QVERIFY(!w->renameViewTo(row, QStringLiteral("../外")));
        QCOMPARE(messages.messages.size(), 2);
        QCOMPARE(
            messages.messages.at(0).text,
            QStringLiteral(
                "同名の外部ビューが存在します。\n名前を変えるかまたは、同名ファイルを削除してください。"));
        QCOMPARE(messages.messages.at(0).title, QStringLiteral("名前の変更"));

        // Typed into the cell's editor, as the menu opens it.
        w->renameView(row);
        auto *editor = qobject_cast<QLineEdit *>(w->LstTables->viewport()->focusWidget());
        if (!editor)
            editor = w->LstTables->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("丙"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The rename commits through events, so QTRY waits until the cell and the file name both
        // change.
        QTRY_COMPARE(w->LstTables->item(row, 1)->text(), QStringLiteral("丙"));
        QVERIFY(QFileInfo::exists(QDir(m_defFolder).filePath(QStringLiteral("丙.AZV"))));
        QVERIFY(!QFileInfo::exists(QDir(m_defFolder).filePath(QStringLiteral("甲.AZV"))));

        messages.messages.clear();
        w->deleteView(row); // Cancel keeps it
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).text, QStringLiteral("外部ビュー: 丙 を削除しますか？"));
        QCOMPARE(messages.messages.at(0).defaultButton, QMessageBox::Cancel);
        QVERIFY(QFileInfo::exists(QDir(m_defFolder).filePath(QStringLiteral("丙.AZV"))));
        // With Ok as the answer the file is deleted, and the view can no longer be selected.
        messages.answer = QMessageBox::Ok;
        w->deleteView(row);
        QVERIFY(!QFileInfo::exists(QDir(m_defFolder).filePath(QStringLiteral("丙.AZV"))));
        QVERIFY(!w->selectSource(QStringLiteral("LOCALVIEW"), QStringLiteral("丙")));
        // Removing 乙 leaves the definition folder without the two views this test added.
        QFile::remove(QDir(m_defFolder).filePath(QStringLiteral("乙.AZV")));
    }

    void editWithoutAChosenViewIsRefused()
    {
        auto w = wizard();
        // With that option chosen but no view selected, the edit button is refused with a message.
        w->chooseOption(2);
        MessageCapture messages;
        w->CmdViewEdit->click();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).text, QStringLiteral("編集する外部ビューを選択してください。"));
    }
};

QTEST_MAIN(TestJoinDesigner)
#include "test_join_designer.moc"
