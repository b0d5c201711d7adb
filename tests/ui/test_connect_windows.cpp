// The connection wizard, the automatic connection at start and the report
// menu, offscreen; message boxes are answered by the test.
#include "TestEnvironment.h"
#include "db/DbSession.h"
#include "db/DefaultConnection.h"
#include "db/clsCnnStg.h"
#include "db/ui/AutoConnect.h"
#include "db/ui/DataLinkDialog.h"
#include "db/ui/MainWindowDbStatus.h"
#include "db/ui/frmCnnDB.h"
#include "menu/ui/frmMnu.h"
#include "shell/AppObjects.h"
#include "shell/MdlIniOpr.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/StatusPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace orvalis;

namespace
{
const QString kMySql =
    QStringLiteral("Provider=MSDASQL.1;User ID=scott;Persist Security Info=True;Password=tiger;"
                   "Driver={MariaDB Unicode};Server=db.example;Database=sales;Uid=scott;Pwd=tiger");
const QString kExcelNoHeader = QStringLiteral(
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/book.xls;Extended Properties=\"Excel 8.0;Hdr=No;\"");
} // namespace

// Qt Test fixture whose private slots run as test cases in declaration order, with init() run
// before each one. Every test builds its windows from a fresh AppObjects, and all message boxes go
// through a recorder that answers them from m_answer, so no dialog ever waits for a user.
class ConnectWindowsTest : public QObject
{
    Q_OBJECT

private:
    // Directory used as ORVALIS_HOME for the whole run. resetHome deletes its two ini files before
    // every test, so no test sees connections or settings saved by an earlier one, while SQLite
    // files created here stay until the directory is destroyed.
    QTemporaryDir m_home;
    // Every message box request captured since the last resetHome, in the order it was raised;
    // texts() and the icon, title and button checks read from it.
    QList<MessageRequest> m_messages;
    // Answer the recorder returns: true gives Ok, false gives Cancel. Tests switch it to take one
    // branch of a confirmation, and resetHome sets it back to Ok.
    bool m_answer = true;

    // Deleting both ini files makes the next settings load and LoadIni start from nothing saved.
    // Clearing the messages means each test counts only its own boxes.
    void resetHome()
    {
        QFile::remove(m_home.filePath(QStringLiteral("CnnStg.ini")));
        QFile::remove(m_home.filePath(QStringLiteral("Orvalis.ini")));
        m_messages.clear();
        m_answer = true;
    }
    // Keeps only the text of each recorded message, in order. Comparing it against a one-element
    // list therefore also proves that no other box was shown.
    QStringList texts() const
    {
        QStringList t;
        for (const MessageRequest &m : m_messages)
            t << m.text;
        return t;
    }
    // Writes the entries numbered from 1 in list order, passing each triple to CnnLstSet as kind,
    // name and connection string. A failing QVERIFY here returns only from this helper but still
    // marks the calling test as failed.
    void save(const QList<std::array<QString, 3>> &entries)
    {
        clsCnnStg store(m_home.path());
        // Pre-increment makes the first entry index 1. The three entries A, B and C in the delete
        // test become 1, 2 and 3, which is what CnnNam02 and CnnNam03 are checked against.
        int i = 0;
        for (const auto &e : entries)
            store.CnnLstSet(++i, e[0], e[1], e[2]);
        QVERIFY(store.SaveIni());
    }
    // Routes every message request to this lambda, which stores the request and returns Ok or
    // Cancel without showing a window. automaticConnection swaps in its own handler and calls this
    // again afterwards to restore recording.
    void installRecorder()
    {
        setMessageHandler([this](const MessageRequest &r) {
            m_messages.append(r);
            return m_answer ? QMessageBox::Ok : QMessageBox::Cancel;
        });
    }
    // Looks a control up by object name and aborts the run with its name if it is absent. A
    // renamed control then shows up clearly instead of as a null dereference further on.
    template <typename T> static T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("missing control %s", name);
        return c;
    }
    // Creates a real SQLite file with one table at path and returns that path, so connection tests
    // have a database they can actually open. The return values of open and exec are not checked.
    static QString makeSqliteFile(const QString &path)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mk"));
            db.setDatabaseName(path);
            db.open();
            QSqlQuery(db).exec(QStringLiteral("create table t(a integer)"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("mk"));
        return path;
    }

private slots:
    // Runs once before any test. It fails the run if the temporary directory could not be made,
    // points ORVALIS_HOME at it so settings and saved connections land there, and installs the
    // recorder.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("ORVALIS_HOME", m_home.path().toUtf8());
        installRecorder();
    }
    void init() { resetHome(); }

    // ---- the wizard ----------------------------------------------------

    void pageZeroWithoutChoiceAsksForOne()
    {
        // With nothing saved and no kind ticked, the start page has Back and Connect disabled and
        // Test hidden. Pressing Next without a choice shows a prompt with no icon, and the wizard
        // stays on step 1/3.
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgStart));
        QVERIFY(!child<QPushButton>(w, "CmdBack")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "CmdConnect")->isEnabled()); // nothing saved
        QVERIFY(!child<QPushButton>(w, "CmdTest")->isVisible());
        w.cmdNext();
        QCOMPARE(texts(), QStringList{QStringLiteral("接続するデータベースを選択してください。")});
        QCOMPARE(m_messages.first().icon, QMessageBox::NoIcon);
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgStart));
        QCOMPARE(child<QLabel>(w, "LblStep")->text(), QStringLiteral("1/3"));
    }

    // findChildren lists the radio buttons in the order the widget tree holds them. Comparing the
    // captions therefore fixes the order the options are built in, PostgreSQL right after MySQL,
    // and each caption's leading space.
    void kindOptionsInScreenOrderWithPostgresAfterMySql()
    {
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        QStringList captions;
        for (QRadioButton *b : w.findChildren<QRadioButton *>())
            captions << b->text();
        QCOMPARE(captions,
                 (QStringList{QStringLiteral(" SQLサーバー"), QStringLiteral(" アクセスファイル"),
                              QStringLiteral(" オラクル"), QStringLiteral(" MySQL"),
                              QStringLiteral(" PostgreSQL"), QStringLiteral(" エクセルファイル"),
                              QStringLiteral(" テキストファイル(CSV)"), QStringLiteral(" その他")}));
    }

    // Two entries, Sales and Other, are saved first. Finishing a CSV connection under the name
    // SALES must replace entry 1 instead of adding a third, so the name match ignores case and the
    // new spelling is kept.
    void finishingWithANameEqualButForCaseReplacesTheEntry()
    {
        save({{{QStringLiteral("CSV"), QStringLiteral("Sales"), QStringLiteral("Data Source=/old")}},
              {{QStringLiteral("CSV"), QStringLiteral("Other"), QStringLiteral("Data Source=/other")}}});
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        QCOMPARE(child<QListWidget>(w, "LstSaved")->count(), 2);
        child<QRadioButton>(w, "OptKind_CSV")->setChecked(true);
        w.cmdNext();
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgCsv));
        // The header box starts ticked, which is why the expected string carries Hdr=Yes.
        QVERIFY(child<QCheckBox>(w, "ChkHeader7")->isChecked()); // ticked by default
        // Trailing spaces are typed on purpose: both the summary and the built string show the
        // folder trimmed.
        child<QLineEdit>(w, "TxtFolder7")->setText(QStringLiteral("/data/csv   "));
        w.cmdNext();
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgFinish));
        QCOMPARE(w.summaryText(), QStringLiteral("フォルダ名  :/data/csv"));
        QCOMPARE(w.headerText(), QStringLiteral("CSV"));
        // The name field stays disabled until ChkSave is ticked.
        QVERIFY(!child<QLineEdit>(w, "TxtName")->isEnabled());
        child<QCheckBox>(w, "ChkSave")->setChecked(true);
        // Finishing with save ticked and an empty name only shows the prompt to enter a name; the
        // second Finish, after SALES is typed, goes through.
        w.cmdFinish();
        QCOMPARE(texts(), QStringList{QStringLiteral("接続名を入力してください。")});
        child<QLineEdit>(w, "TxtName")->setText(QStringLiteral("SALES"));
        w.cmdFinish();
        QVERIFY(w.poCmdOK);
        const QString expected =
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/csv;Extended "
                           "Properties=\"text;Hdr=Yes;FMT=Delimited\"");
        QCOMPARE(w.poCnnStr, expected);
        clsCnnStg store(m_home.path());
        // LoadIni returns the entry count. It stays 2 and entry 2 keeps Other, which shows the
        // replacement happened in place.
        QCOMPARE(store.LoadIni(), 2);
        QCOMPARE(store.CnnNam(1), QStringLiteral("SALES"));
        QCOMPARE(store.CnnStr(1), expected);
        QCOMPARE(store.CnnNam(2), QStringLiteral("Other"));
    }

    void finishingWithoutANameConnectsWithoutSaving()
    {
        // Finishing with no file on the Access page warns and stays on the page. A name typed
        // while ChkSave is unticked connects without saving, so CnnStg.ini, deleted by resetHome,
        // is never created.
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        child<QRadioButton>(w, "OptKind_ACCESS")->setChecked(true);
        w.cmdNext();
        w.cmdNext(); // no file
        QCOMPARE(texts(), QStringList{QStringLiteral("接続するファイル名は、必ず設定してください。")});
        QCOMPARE(m_messages.first().icon, QMessageBox::Warning);
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgAccess));
        child<QLineEdit>(w, "TxtFile2")->setText(QStringLiteral("/data/a.db"));
        w.cmdNext();
        child<QLineEdit>(w, "TxtName")->setText(QStringLiteral("typed but box not ticked"));
        w.cmdFinish();
        QVERIFY(w.poCmdOK);
        // The empty User ID and Password parts still appear in the built string.
        QCOMPARE(
            w.poCnnStr,
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=;Data Source=/data/a.db;Password="));
        QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("CnnStg.ini"))));
    }

    void withoutKeyringThePasswordInFileNoticeComesOnce()
    {
        // Two full rounds run in one test, each with a fresh AppObjects and window. The password
        // notice appears only in round 0, so whatever records that it was shown must outlive both
        // objects.
        for (int run = 0; run < 2; ++run) {
            AppObjects app;
            app.settings.Load(false);
            loadDefaultConnection(app.settings, nullptr);
            frmCnnDB w(app, nullptr); // no keyring
            w.show();
            child<QRadioButton>(w, "OptKind_MYSQL")->setChecked(true);
            w.cmdNext();
            // The MySQL page fills in a default user and driver on entry.
            QCOMPARE(child<QLineEdit>(w, "TxtUsr4")->text(), QStringLiteral("root")); // the defaults
            QCOMPARE(child<QLineEdit>(w, "TxtDrv4")->text(), QStringLiteral("MySQL ODBC 3.51 Driver"));
            child<QLineEdit>(w, "TxtSvr4")->setText(QStringLiteral("db"));
            child<QLineEdit>(w, "TxtPwd4")->setText(QStringLiteral("pw"));
            child<QComboBox>(w, "CmbDb4")->setEditText(QStringLiteral("sales"));
            // Clearing here means only the messages raised from this Next onwards are counted, so
            // the check is limited to finishing and saving.
            m_messages.clear();
            w.cmdNext();
            child<QCheckBox>(w, "ChkSave")->setChecked(true);
            child<QLineEdit>(w, "TxtName")->setText(QStringLiteral("run%1").arg(run));
            w.cmdFinish();
            QVERIFY(w.poCmdOK);
            // The password is written into the connection string in plain text as its last part.
            QVERIFY(w.poCnnStr.endsWith(QLatin1String("Pwd=pw")));
            if (run == 0) {
                QCOMPARE(m_messages.size(), 1);
                QCOMPARE(m_messages.first().icon, QMessageBox::Information);
                QVERIFY(m_messages.first().text.contains(QStringLiteral("パスワード")));
            } else {
                QVERIFY(m_messages.isEmpty());
            }
        }
    }

    void automaticConnectionBoxStoresTheDefault()
    {
        // DbCnAuto starts false. Ticking ChkAuto and finishing must set it, and must make the new
        // string the default both in memory and on disk: a fresh ClsAnzini loaded and read through
        // loadDefaultConnection sees the same string and flag.
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        app.settings.DbCnAuto = false;
        frmCnnDB w(app, nullptr);
        w.show();
        child<QRadioButton>(w, "OptKind_EXCEL")->setChecked(true);
        w.cmdNext();
        child<QLineEdit>(w, "TxtFile6")->setText(QStringLiteral("/data/b.xls"));
        w.cmdNext();
        child<QCheckBox>(w, "ChkAuto")->setChecked(true);
        w.cmdFinish();
        QVERIFY(app.settings.DbCnAuto);
        QCOMPARE(app.dbAcc.DefCnnStrings, w.poCnnStr);
        ClsAnzini reread;
        reread.Load(true);
        loadDefaultConnection(reread, nullptr);
        QCOMPARE(reread.DefCnnStrings, w.poCnnStr);
        QVERIFY(reread.DbCnAuto);
    }

    void editingSavedConnectionsFillsTheirFields()
    {
        // The default is set to the MySQL string in lower case, so marking an entry as the default
        // must compare without case. Each list item carries its two-digit key in UserRole and YES
        // or NO in UserRole + 3 for whether it is the default.
        save({{{QStringLiteral("MYSQL"), QStringLiteral("My"), kMySql}},
              {{QStringLiteral("EXCEL"), QStringLiteral("Book"), kExcelNoHeader}}});
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        app.settings.DefCnnStrings = kMySql.toLower(); // the default, compared without case
        frmCnnDB w(app, nullptr);
        w.show();
        auto *list = child<QListWidget>(w, "LstSaved");
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("K01"));
        QCOMPARE(list->item(0)->data(Qt::UserRole + 3).toString(), QStringLiteral("YES"));
        QCOMPARE(list->item(1)->data(Qt::UserRole + 3).toString(), QStringLiteral("NO"));
        // editEntry takes a zero-based row and splits the saved string back into the page's
        // fields. The braces around the driver name are dropped, ChkAuto follows the default flag,
        // and ChkSave and the name are restored.
        w.editEntry(0);
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgMySql));
        QCOMPARE(child<QLineEdit>(w, "TxtSvr4")->text(), QStringLiteral("db.example"));
        QCOMPARE(child<QComboBox>(w, "CmbDb4")->currentText(), QStringLiteral("sales"));
        QCOMPARE(child<QLineEdit>(w, "TxtUsr4")->text(), QStringLiteral("scott"));
        QCOMPARE(child<QLineEdit>(w, "TxtPwd4")->text(), QStringLiteral("tiger"));
        QCOMPARE(child<QLineEdit>(w, "TxtDrv4")->text(), QStringLiteral("MariaDB Unicode"));
        QVERIFY(child<QCheckBox>(w, "ChkAuto")->isChecked());
        QVERIFY(child<QCheckBox>(w, "ChkSave")->isChecked());
        QCOMPARE(child<QLineEdit>(w, "TxtName")->text(), QStringLiteral("My"));
        // Back returns to the start page, so the second entry can be opened for editing the same
        // way.
        w.cmdBack();
        w.editEntry(1);
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgExcel));
        QCOMPARE(child<QLineEdit>(w, "TxtFile6")->text(), QStringLiteral("/data/book.xls"));
        // Hdr=No in the saved Excel string leaves the header box unticked.
        QVERIFY(!child<QCheckBox>(w, "ChkHeader6")->isChecked());
        QVERIFY(!child<QCheckBox>(w, "ChkAuto")->isChecked());
    }

    void postgresEntryKeepsItsPortThroughEditing()
    {
        // Data Source holds host and port joined by a colon. Editing splits it into db1 and 5433,
        // the summary joins them back, and finishing under the same name must give back exactly
        // the original string.
        const QString text = QStringLiteral(
            "Provider=PostgreSQL;Data Source=db1:5433;Initial Catalog=sales;User ID=u;Password=p");
        save({{{QStringLiteral("POSTGRES"), QStringLiteral("PG"), text}}});
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        w.editEntry(0);
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgPostgres));
        QCOMPARE(child<QLineEdit>(w, "TxtSvr5")->text(), QStringLiteral("db1"));
        QCOMPARE(child<QLineEdit>(w, "TxtPort5")->text(), QStringLiteral("5433"));
        // Enter moves on to the next control.
        w.activateWindow();
        // Focus and key events only reach the window once it is active, even on the offscreen
        // platform, so the test waits for that before pressing Return.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        child<QLineEdit>(w, "TxtSvr5")->setFocus();
        // Return in the server field moves focus to the next control, here the browse button,
        // instead of confirming the wizard.
        QTest::keyClick(child<QLineEdit>(w, "TxtSvr5"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "CmdBrowse5"));
        w.cmdNext();
        QCOMPARE(w.summaryText(), QStringLiteral("サーバー名  :db1:5433\nデータベース:sales"));
        w.cmdFinish();
        QCOMPARE(w.poCnnStr, text);
        clsCnnStg store(m_home.path());
        QCOMPARE(store.LoadIni(), 1); // the same name: replaced, not added
        QCOMPARE(store.CnnStr(1), text);
    }

    void requiredFieldsPerPage_data()
    {
        // page is the value currentPage must show after Next, and also the suffix of the page's
        // control names; message is the only prompt expected, with an empty message meaning the
        // page is accepted.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("message");
        const QString needServer = QStringLiteral("サーバー名は、必ず設定してください。");
        const QString needUser = QStringLiteral("ログオンユーザー名は、必ず設定してください。");
        const QString needDb = QStringLiteral("接続するデータベースは、必ず設定してください。");
        QTest::newRow("oracle empty server") << "ORACLE" << 3 << ""
                                             << "scott"
                                             << "" << needServer;
        QTest::newRow("oracle empty user") << "ORACLE" << 3 << "orcl"
                                           << ""
                                           << "" << needUser;
        // Oracle completes with an empty database, so that kind does not require one.
        QTest::newRow("oracle complete") << "ORACLE" << 3 << "orcl"
                                         << "scott"
                                         << ""
                                         << "";
        // SQL Server accepts an empty server; the next row, which also has no server, fails only
        // on the empty database.
        QTest::newRow("sqlserver empty server") << "SQLSERVER" << 1 << ""
                                                << "sa"
                                                << "master"
                                                << "";
        QTest::newRow("sqlserver empty db") << "SQLSERVER" << 1 << ""
                                            << "sa"
                                            << "" << needDb;
        QTest::newRow("postgres empty user") << "POSTGRES" << 5 << "h"
                                             << ""
                                             << "d" << needUser;
        QTest::newRow("postgres empty db") << "POSTGRES" << 5 << "h"
                                           << "u"
                                           << "" << needDb;
        QTest::newRow("mysql empty db") << "MYSQL" << 4 << "h"
                                        << "root"
                                        << "" << needDb;
    }
    // After Next, the Test button is visible and the step reads 2/3. Fields are found by name plus
    // the page number, for example page 3 gives TxtSvr3 and TxtUsr3. On acceptance the finish page
    // shows Finish and disables Next; otherwise exactly one message appears and the page stays.
    void requiredFieldsPerPage()
    {
        QFETCH(QString, kind);
        QFETCH(int, page);
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, database);
        QFETCH(QString, message);
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        w.findChild<QRadioButton *>(QStringLiteral("OptKind_") + kind)->setChecked(true);
        w.cmdNext();
        QCOMPARE(w.currentPage(), page);
        QVERIFY(child<QPushButton>(w, "CmdTest")->isVisible());
        QCOMPARE(child<QLabel>(w, "LblStep")->text(), QStringLiteral("2/3"));
        const QString n = QString::number(page);
        w.findChild<QLineEdit *>(QStringLiteral("TxtSvr") + n)->setText(server);
        w.findChild<QLineEdit *>(QStringLiteral("TxtUsr") + n)->setText(user);
        // The database combo is filled only when the page has one.
        if (auto *db = w.findChild<QComboBox *>(QStringLiteral("CmbDb") + n))
            db->setEditText(database);
        w.cmdNext();
        if (message.isEmpty()) {
            QVERIFY(m_messages.isEmpty());
            QCOMPARE(w.currentPage(), int(frmCnnDB::PgFinish));
            QVERIFY(child<QPushButton>(w, "CmdFinish")->isVisible());
            QVERIFY(!child<QPushButton>(w, "CmdNext")->isEnabled());
        } else {
            QCOMPARE(texts(), QStringList{message});
            QCOMPARE(w.currentPage(), page);
        }
    }

    void tabsOfOtherPagesCannotBeClicked()
    {
        // At start, every tab except 0 is disabled. After Next to Oracle, tab 0 is disabled and
        // the Oracle tab enabled, so pages change only through the buttons; PgOracle doubles as a
        // tab index.
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("TabPages"));
        for (int i = 1; i < tabs->count(); ++i)
            QVERIFY(!tabs->isTabEnabled(i));
        child<QRadioButton>(w, "OptKind_ORACLE")->setChecked(true);
        w.cmdNext();
        QVERIFY(!tabs->isTabEnabled(0));
        QVERIFY(tabs->isTabEnabled(frmCnnDB::PgOracle));
    }

    void deletingTheSecondOfThreeRenumbersTheThird()
    {
        save({{{QStringLiteral("CSV"), QStringLiteral("A"), QStringLiteral("Data Source=/a")}},
              {{QStringLiteral("CSV"), QStringLiteral("B"), QStringLiteral("Data Source=/b")}},
              {{QStringLiteral("CSV"), QStringLiteral("C"), QStringLiteral("Data Source=/c")}}});
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        // Row 1 is B. The ini file is renumbered: C moves from CnnNam03 to CnnNam02, and CnnNam03
        // is gone, so ReadIniValue returns the "-" default. The list's second item takes key K02.
        w.deleteEntry(1);
        QCOMPARE(child<QListWidget>(w, "LstSaved")->count(), 2);
        const QString ini = m_home.filePath(QStringLiteral("CnnStg.ini"));
        QCOMPARE(ReadIniValue(QStringLiteral("CnnSettings"), QStringLiteral("CnnNam02"), {}, ini),
                 QStringLiteral("C"));
        QCOMPARE(
            ReadIniValue(QStringLiteral("CnnSettings"), QStringLiteral("CnnNam03"), QStringLiteral("-"), ini),
            QStringLiteral("-"));
        QCOMPARE(child<QListWidget>(w, "LstSaved")->item(1)->data(Qt::UserRole).toString(),
                 QStringLiteral("K02"));
    }

    void savedListConnectsWithTheSelectedEntry()
    {
        save({{{QStringLiteral("CSV"), QStringLiteral("A"), QStringLiteral("Data Source=/a")}}});
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        auto *list = child<QListWidget>(w, "LstSaved");
        // Connect with no list row selected only prompts to choose a saved setting.
        w.cmdConnect();
        QCOMPARE(texts(), QStringList{QStringLiteral("保存した接続設定を選択してください。")});
        // Choosing an option clears the list's selection and the reverse.
        list->setCurrentRow(0);
        // Ticking a kind clears the list selection, and selecting a row unticks the kind, so only
        // one source for the connection is active at a time.
        child<QRadioButton>(w, "OptKind_CSV")->setChecked(true);
        QVERIFY(list->selectedItems().isEmpty());
        list->setCurrentRow(0);
        QVERIFY(!child<QRadioButton>(w, "OptKind_CSV")->isChecked());
        w.cmdConnect();
        QVERIFY(w.poCmdOK);
        // Connecting from the list returns the saved string unchanged.
        QCOMPARE(w.poCnnStr, QStringLiteral("Data Source=/a"));
    }

    void otherKindUsesTheDataLinkDialog()
    {
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        // The hook captures answer by reference, so setting it later changes what the next Next
        // receives. nullopt is treated as a cancel.
        std::optional<QString> answer;
        w.setDataLinkHook([&](QWidget *, const QString &) { return answer; });
        child<QRadioButton>(w, "OptKind_OTHERS")->setChecked(true);
        w.cmdNext();
        // With the hook returning nullopt, the wizard stays on the start page.
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgStart)); // cancelled
        answer = QStringLiteral("Provider=SQLite;Data Source=/x.db");
        w.cmdNext();
        // A returned string skips straight to the finish page, with the string itself as the
        // summary. Back from there returns to the start page.
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgFinish));
        QCOMPARE(w.headerText(), QStringLiteral("その他 (ODBC接続などを詳細に設定)"));
        QCOMPARE(w.summaryText(), *answer);
        w.cmdBack();
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgStart));
    }

    void connectionTestReallyConnects()
    {
        // The file is a real SQLite database, and the test expects the Access page's connection
        // test to open it successfully.
        const QString file = makeSqliteFile(m_home.filePath(QStringLiteral("real.sqlite")));
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        child<QRadioButton>(w, "OptKind_ACCESS")->setChecked(true);
        w.cmdNext();
        child<QLineEdit>(w, "TxtFile2")->setText(file);
        w.cmdTest();
        QCOMPARE(texts(), QStringList{QStringLiteral("正常に接続できました。")});
        QCOMPARE(m_messages.last().icon, QMessageBox::Information);
        // A path inside a folder that does not exist must fail.
        child<QLineEdit>(w, "TxtFile2")->setText(m_home.filePath(QStringLiteral("missing/none.mdb")));
        w.cmdTest();
        // A count of 2 proves the successful test raised exactly one message.
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(m_messages.last().icon, QMessageBox::Warning);
        // Our sentence first, then the database's own words.
        const QStringList lines = m_messages.last().text.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("接続できませんでした。データベースからの説明:"));
        // The second line must hold the database's own non-blank error text.
        QVERIFY(lines.size() > 1 && !lines.at(1).trimmed().isEmpty());
    }

    void databaseListsComeFromTheServer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("page");
        QTest::newRow("postgres") << "POSTGRES" << 5;
        QTest::newRow("mysql") << "MYSQL" << 4;
    }
    void databaseListsComeFromTheServer()
    {
        QFETCH(QString, kind);
        QFETCH(int, page);
        // Server details come from the test environment; an empty host skips the case instead of
        // failing it.
        const test::ServerInfo s =
            kind == QLatin1String("POSTGRES") ? test::postgresServer() : test::mariadbServer();
        if (s.host.isEmpty())
            QSKIP("test server not running (ORVALIS_TEST_* unset)");
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        w.findChild<QRadioButton *>(QStringLiteral("OptKind_") + kind)->setChecked(true);
        w.cmdNext();
        const QString n = QString::number(page);
        // PostgreSQL has its own port field, while MySQL takes host:port in the server field.
        if (kind == QLatin1String("POSTGRES")) {
            w.findChild<QLineEdit *>(QStringLiteral("TxtSvr") + n)->setText(s.host);
            w.findChild<QLineEdit *>(QStringLiteral("TxtPort") + n)->setText(QString::number(s.port));
        } else {
            w.findChild<QLineEdit *>(QStringLiteral("TxtSvr") + n)
                ->setText(s.host + QLatin1Char(':') + QString::number(s.port));
        }
        w.findChild<QLineEdit *>(QStringLiteral("TxtUsr") + n)->setText(s.user);
        w.findChild<QLineEdit *>(QStringLiteral("TxtPwd") + n)->setText(s.password);
        auto *db = w.findChild<QComboBox *>(QStringLiteral("CmbDb") + n);
        db->setEditText(QStringLiteral("typed"));
        // Giving the combo focus is what starts loading the list. QTRY_VERIFY runs the event loop
        // until items arrive or its timeout expires.
        db->setFocus();
        QTRY_VERIFY(db->count() > 0);
        // No message may appear while the list loads; on failure the recorded texts are printed
        // joined by '|'.
        QVERIFY2(m_messages.isEmpty(), qPrintable(texts().join(QLatin1Char('|'))));
        QStringList names;
        for (int i = 0; i < db->count(); ++i)
            names << db->itemText(i);
        QVERIFY2(names.contains(kind == QLatin1String("POSTGRES") ? QStringLiteral("postgres")
                                                                  : QStringLiteral("information_schema")),
                 qPrintable(names.join(QLatin1Char(','))));
        // Filling the list must not overwrite text the user has already typed.
        QCOMPARE(db->currentText(), QStringLiteral("typed")); // the typed text stays
        db->setEditText(names.first());
        w.cmdTest();
        QCOMPARE(texts(), QStringList{QStringLiteral("正常に接続できました。")});
    }

    void dataLinkTemplatesFillTheString()
    {
        // The driver list must not be empty, and some label with the (&D) mnemonic must have the
        // list as its buddy, so Alt+D moves focus there.
        DataLinkDialog d(nullptr, QStringLiteral("x"));
        QVERIFY(d.driverList()->count() > 0);
        // Alt+D reaches the list its label names.
        bool labelled = false;
        for (QLabel *l : d.findChildren<QLabel *>())
            labelled =
                labelled || (l->text().contains(QStringLiteral("(&D)")) && l->buddy() == d.driverList());
        QVERIFY(labelled);
        // -1 means not found; if several rows mention QSQLITE, the last one wins.
        int sqlite = -1;
        for (int i = 0; i < d.driverList()->count(); ++i)
            if (d.driverList()->item(i)->text().contains(QLatin1String("QSQLITE")))
                sqlite = i;
        QVERIFY(sqlite >= 0);
        // The template stops at an empty Data Source, which the test then completes with a real
        // file before running the connection test.
        d.applyTemplate(sqlite);
        QCOMPARE(d.text(), QStringLiteral("Provider=SQLite;Data Source="));
        d.setText(QStringLiteral("Provider=SQLite;Data Source=") +
                  makeSqliteFile(m_home.filePath(QStringLiteral("link.db"))));
        d.testConnection();
        QCOMPARE(texts(), QStringList{QStringLiteral("正常に接続できました。")});
    }

    // ---- automatic connection at start ---------------------------------

    void automaticConnection_data()
    {
        // opened is the report name and the menu flag joined by '|', as the open callback reports
        // them. For example, "REPORT|1" means the RptFileName report opened with the menu, and
        // "|0" means no name and no menu.
        QTest::addColumn<bool>("autoConnect");
        QTest::addColumn<bool>("goodDefault");
        QTest::addColumn<bool>("wizardShown");
        QTest::addColumn<bool>("connectFailedShown");
        QTest::addColumn<QString>("opened");
        QTest::newRow("working default") << true << true << false << false << "REPORT|1";
        QTest::newRow("automatic off shows the wizard") << false << true << true << false << "|0";
        QTest::newRow("failing default: message, then the wizard") << true << false << true << true << "|0";
    }
    // The default string points either at a real SQLite file or into a folder that does not exist.
    // The callbacks and the temporary message handler all append to events, so the comparison
    // checks their order: an optional failure message, then an optional wizard, then exactly one
    // open.
    void automaticConnection()
    {
        QFETCH(bool, autoConnect);
        QFETCH(bool, goodDefault);
        QFETCH(bool, wizardShown);
        QFETCH(bool, connectFailedShown);
        QFETCH(QString, opened);
        const QString file = goodDefault ? makeSqliteFile(m_home.filePath(QStringLiteral("start.db")))
                                         : m_home.filePath(QStringLiteral("gone/start.db"));
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        app.settings.DbCnAuto = autoConnect;
        app.dbAcc.DefCnnStrings = QStringLiteral("Provider=SQLite;Data Source=") + file;
        app.appPro.RptFileName = QStringLiteral("REPORT");
        MDIMain main(app);
        DbSession session;
        MainWindowDbStatus status(&main, &session);
        QStringList events;
        AutoConnect flow(main, session, [&](const QString &name, bool menu) {
            events << QStringLiteral("open:") + name + QLatin1Char('|') +
                          (menu ? QLatin1Char('1') : QLatin1Char('0'));
        });
        // The wizard stands in for a user closing it, so a wizard run always leaves the session
        // unconnected.
        flow.setWizard([&]() -> std::optional<QString> {
            events << QStringLiteral("wizard");
            return std::nullopt; // the user closes the wizard
        });
        // Only the first line of each message is recorded, so the database's own error text does
        // not enter the comparison.
        setMessageHandler([&](const MessageRequest &r) {
            events << QStringLiteral("message:") + r.text.section(QLatin1Char('\n'), 0, 0);
            return QMessageBox::Ok;
        });
        flow.run();
        // Restores the fixture's recorder for later tests, since this handler captured locals of
        // this test.
        installRecorder();
        QStringList expected;
        if (connectFailedShown)
            expected << QStringLiteral("message:データベースの接続に失敗しました。");
        if (wizardShown)
            expected << QStringLiteral("wizard");
        expected << QStringLiteral("open:") + opened;
        QCOMPARE(events, expected);
        QCOMPARE(session.DbConnected(), !wizardShown);
        // The status panel shows the file name after a connection and the "no connection" text
        // after a wizard run.
        QCOMPARE(main.statusPanels()->dbInfoText(),
                 wizardShown ? QStringLiteral("接続なし") : QStringLiteral("start.db"));
        if (connectFailedShown) // in memory only
            QVERIFY(!app.settings.DbCnAuto);
    }

    void wizardChoiceConnectsAndOpensWithTheMenu()
    {
        // The default is the file provider with an empty Data Source, so the flow asks the wizard
        // once. The chosen SQLite string then connects, the report opens with no name and the
        // menu, and the tool tip shows the full file path.
        const QString file = makeSqliteFile(m_home.filePath(QStringLiteral("chosen.db")));
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        app.dbAcc.DefCnnStrings = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
        MDIMain main(app);
        DbSession session;
        MainWindowDbStatus status(&main, &session);
        QString opened;
        AutoConnect flow(main, session,
                         [&](const QString &name, bool menu) { opened = name + (menu ? "|1" : "|0"); });
        int asked = 0;
        flow.setWizard([&]() -> std::optional<QString> {
            ++asked; // a file string without its data source always asks
            return QStringLiteral("Provider=SQLite;Data Source=") + file;
        });
        flow.run();
        QCOMPARE(asked, 1);
        QCOMPARE(opened, QStringLiteral("|1"));
        QVERIFY(session.DbConnected());
        QCOMPARE(main.statusPanels()->dbInfoToolTip(), file);
    }

    void dbInfoClickRunsTheInteractiveConnection()
    {
        // Emitting the panel's signal directly, with no mouse event, starts the interactive
        // connection. It asks the wizard once, and once changes are no longer permitted it does
        // not ask again.
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        MDIMain main(app);
        DbSession session;
        installConnectionFlow(main, session, {});
        connectDbInfoClick(main, session);
        int asked = 0;
        session.setConnectionWizard([&]() -> std::optional<QString> {
            ++asked;
            return std::nullopt;
        });
        emit main.statusPanels()->dbInfoClicked();
        QCOMPARE(asked, 1);
        session.setChangePermitted(false);
        emit main.statusPanels()->dbInfoClicked();
        QCOMPARE(asked, 1);
    }

    // ---- the report menu ------------------------------------------------

    void emptyFolderOpensTheFolderChooser()
    {
        // With the folder cleared, showing the menu asks for a folder: it uses its own title and
        // allows a new folder to be made. QTRY_COMPARE waits because the request may come after
        // show() returns.
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        DbSession session;
        frmMnu menu(app, session);
        QStringList asked;
        menu.setFolderPicker([&](const QString &title, const QString &, bool allowNew) {
            asked << title + (allowNew ? "|new" : "|nonew");
            // An empty string stands for cancel: the folder, the list and the title stay as they
            // were.
            return QString(); // cancelled: nothing changes
        });
        menu.piFolder.clear();
        menu.show();
        QTRY_COMPARE(asked, QStringList{QStringLiteral("場所を選択して下さい。|new")});
        QCOMPARE(menu.folderText(), QString());
        QCOMPARE(menu.list()->topLevelItemCount(), 0);
        QCOMPARE(menu.windowTitle(), QStringLiteral("Orvalisメニュー"));
    }

    void treeListsReportsAndFoldersAndChoosesOne()
    {
        const QString root = test::freshFolder(QStringLiteral("menu-tree"));
        QDir(root).mkpath(QStringLiteral("2001/deep"));
        QDir(root).mkpath(QStringLiteral("empty"));
        // Each file is created empty by opening it for writing, and closed when the QFile leaves
        // scope at the end of the iteration. The extensions differ only in case, and notes.txt
        // must not be listed.
        for (const char *f : {"SALES.AZD", "notes.txt", "2001/June.azd", "2001/deep/x.Azd"}) {
            QFile file(root + QLatin1Char('/') + QLatin1String(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        // Report creation is not permitted here, so New is expected to be disabled.
        app.settings.PmsRptCrt = false;
        DbSession session;
        frmMnu menu(app, session);
        menu.piFolder = root;
        menu.show();
        QTreeWidget *list = menu.list();
        // The folder is shown with native separators and a trailing slash. poSltFile, checked
        // later, keeps '/' separators.
        QCOMPARE(menu.folderText(), QDir::toNativeSeparators(root + QLatin1Char('/')));
        QCOMPARE(list->topLevelItemCount(), 3);
        // Reports are listed without their extension and with a leading space. At each level files
        // come before folders: SALES before 2001, June before deep.
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral(" SALES"));
        QTreeWidgetItem *folder = list->topLevelItem(1);
        QCOMPARE(folder->text(0), QStringLiteral(" 2001"));
        // Folders are coloured with the palette's Highlight colour and start collapsed; an empty
        // folder still gets a node.
        QCOMPARE(folder->foreground(0).color(), menu.palette().color(QPalette::Highlight));
        QCOMPARE(folder->childCount(), 2);
        QCOMPARE(folder->child(0)->text(0), QStringLiteral(" June"));
        QCOMPARE(folder->child(1)->child(0)->text(0), QStringLiteral(" x"));
        QCOMPARE(list->topLevelItem(2)->text(0), QStringLiteral(" empty")); // an empty node
        QVERIFY(!folder->isExpanded());
        QVERIFY(!menu.action(QStringLiteral("TbarNew"))->isEnabled()); // not permitted
        QVERIFY(menu.action(QStringLiteral("TbarConnect"))->isEnabled());
        QVERIFY(!menu.action(QStringLiteral("TbarDisconnect"))->isEnabled());

        // Activating a folder only toggles it open and sets no mode.
        menu.activateItem(folder); // a folder toggles
        QVERIFY(folder->isExpanded());
        QCOMPARE(menu.poMode, QString());
        list->setCurrentItem(folder->child(0));
        // Return on a report selects it, setting poMode to SLT and poSltFile to its full path.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(menu.poMode, QStringLiteral("SLT"));
        QCOMPARE(menu.poSltFile, root + QStringLiteral("/2001/June.azd"));
    }

    void twoThousandFilesListNineHundredNinetyNine()
    {
        // The names are zero-padded to four digits, for example i = 7 gives R0007.azd, and they
        // run from R0000 to R1999.
        const QString root = test::freshFolder(QStringLiteral("menu-many"));
        for (int i = 0; i < 2000; ++i) {
            QFile f(root + QStringLiteral("/R%1.azd").arg(i, 4, 10, QLatin1Char('0')));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        DbSession session;
        frmMnu menu(app, session);
        menu.piFolder = root;
        menu.show();
        // The listing stops at 999 items and shows one information message, titled with the menu's
        // caption, saying there are 1000 or more entries and the search is stopped.
        QCOMPARE(menu.list()->topLevelItemCount(), 999);
        QCOMPARE(texts(), QStringList{QStringLiteral(
                              "1000件以上のファイルまたはフォルダがあります。検索を中断します。")});
        QCOMPARE(m_messages.first().icon, QMessageBox::Information);
        QCOMPARE(m_messages.first().title, QStringLiteral("Orvalisメニュー"));
    }

    void toolbarRulesAndMessages()
    {
        // piFolder is unset before this point, and creating reports is left at the value the fresh
        // settings give, which the test expects to permit New.
        const QString file = makeSqliteFile(m_home.filePath(QStringLiteral("menu.db")));
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        DbSession session;
        frmMnu menu(app, session);
        menu.piFolder = test::freshFolder(QStringLiteral("menu-toolbar"));
        menu.show();
        // Creating is permitted; without a connection the button tells the user to connect.
        QVERIFY(menu.action(QStringLiteral("TbarNew"))->isEnabled());
        // Without a connection, New only asks the user to connect, and the menu stays open.
        menu.cmdNewReport();
        QCOMPARE(texts(), QStringList{QStringLiteral("データベースへ接続してください。")});
        QVERIFY(menu.isVisible()); // the menu stays open
        menu.cmdDisconnect();
        QCOMPARE(texts().last(), QStringLiteral("データベースに接続していません。"));

        session.replaceConnection(QStringLiteral("Provider=SQLite;Data Source=") + file);
        // DBLogIn opens the connection that replaceConnection set, so the Disconnect confirmation
        // has something to name.
        QVERIFY(session.DBLogIn(false));
        m_answer = false; // Cancel keeps the connection
        menu.cmdDisconnect();
        // The question names the driver in parentheses and the file name, and offers Ok and Cancel
        // with Cancel as the default.
        QCOMPARE(texts().last(), QStringLiteral("データベース:(SQLITE) menu.db の接続を解除しますか？"));
        QCOMPARE(m_messages.last().buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(m_messages.last().defaultButton, QMessageBox::Cancel);
        QCOMPARE(m_messages.last().icon, QMessageBox::Question);
        QVERIFY(session.DbConnected());
        m_answer = true;
        menu.cmdDisconnect();
        QVERIFY(!session.DbConnected());
        QVERIFY(menu.action(QStringLiteral("TbarConnect"))->isEnabled());

        // Demo follows the answer: Cancel leaves poMode empty, while Ok sets it to DEMO.
        m_answer = false;
        menu.cmdDemo();
        QCOMPARE(menu.poMode, QString());
        m_answer = true;
        menu.cmdDemo();
        QCOMPARE(menu.poMode, QStringLiteral("DEMO"));
    }
};

// QTEST_MAIN creates the application object and runs every private slot. The moc include is
// required because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ConnectWindowsTest)
#include "test_connect_windows.moc"
