// Connections and settings offscreen: nothing the user stored is lost or
// shown, failures are said, and option changes reach open windows at once.
#include "TestEnvironment.h"
#include "db/AutoConnectRule.h"
#include "db/DbSession.h"
#include "db/DefaultConnection.h"
#include "db/MdlAngou.h"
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
#include "shell/ui/ShellDialogs.h"
#include "shell/ui/StatusPanels.h"
#include "shell/ui/frmOptions.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvalis;

namespace
{
const QString kSecret = QStringLiteral("Zx9-geheim");

// Returns the file's whole contents, or an empty array when it cannot be opened, so a missing file
// and an empty file compare equal in the byte checks.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's contents with the given bytes. A failed open is recorded as a test failure
// and returns from this helper only, so the calling test keeps running and fails again on its own
// later checks.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every text a window shows: captions, labels, buttons, fields that are not
// masked, lists, tool tips.
QStringList shownTexts(QWidget *root)
{
    // Starts with the root's own caption and tool tip, then adds the tool tip, status tip and
    // title of each descendant before its kind-specific text.
    QStringList t{root->windowTitle(), root->toolTip()};
    for (QWidget *w : root->findChildren<QWidget *>()) {
        t << w->toolTip() << w->statusTip() << w->windowTitle();
        // The else-if chain takes one text source per widget. A QLineEdit whose echo mode is not
        // Normal, such as a password field, adds nothing. An editable combo box's line edit is a
        // child widget of its own, so its edit text comes in through the QLineEdit branch.
        if (auto *l = qobject_cast<QLabel *>(w))
            t << l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            t << b->text();
        else if (auto *e = qobject_cast<QLineEdit *>(w); e && e->echoMode() == QLineEdit::Normal)
            t << e->text();
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            t << p->toPlainText();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                t << c->itemText(i);
        else if (auto *list = qobject_cast<QListWidget *>(w))
            for (int i = 0; i < list->count(); ++i)
                t << list->item(i)->text() << list->item(i)->toolTip();
    }
    // The list may hold many empty strings; callers only join it and search the result.
    return t;
}
} // namespace

// Qt Test runs the private slots in declaration order and calls init() before each one, so every
// test starts with no connections file, no settings file and an empty message list.
class ConnectionSafetyTest : public QObject
{
    Q_OBJECT

private:
    // The folder ORVALIS_HOME points at for the whole run; it is removed with the test object.
    QTemporaryDir m_home;
    // Every message the code under test asked to show, in order, filled by the handler set in
    // init().
    QList<MessageRequest> m_messages;

    // Fixed names inside the home folder that the tests write, read back and compare byte for
    // byte.
    QString cnnFile() const { return m_home.filePath(QStringLiteral("CnnStg.ini")); }
    QString iniFile() const { return m_home.filePath(QStringLiteral("Orvalis.ini")); }
    // Message bodies only, without their icons, so they can be searched together with window
    // texts.
    QStringList texts() const
    {
        QStringList t;
        for (const MessageRequest &m : m_messages)
            t << m.text;
        return t;
    }
    // Looks a control up by object name and aborts the whole run with qFatal when it is absent, so
    // a renamed control stops the tests with its name instead of a null-pointer crash.
    template <typename T> static T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QLatin1String(name));
        if (!c)
            qFatal("missing control %s", name);
        return c;
    }
    // Creates an SQLite file holding one table and returns its path for a connection string. The
    // inner block destroys the QSqlDatabase handle before removeDatabase, which Qt needs in order
    // to drop the "mk" connection without warning that it is still in use.
    static QString sqliteFile(const QString &path)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mk"));
            db.setDatabaseName(path);
            db.open();
            QSqlQuery(db).exec(QStringLiteral("create table t(a integer)"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("mk"));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before any AppObjects is built, so settings and connections are read from and
        // written to the temporary folder.
        qputenv("ORVALIS_HOME", m_home.path().toUtf8());
    }
    void init()
    {
        // Removing both files, and any folder that sits at the connections path, resets all stored
        // state between tests.
        QFile::remove(cnnFile());
        QFile::remove(iniFile());
        QDir(cnnFile()).removeRecursively();
        m_messages.clear();
        // Answers every message with Ok without showing it; a test that needs another answer
        // installs its own handler or uses a capture.
        setMessageHandler([this](const MessageRequest &r) {
            m_messages.append(r);
            return QMessageBox::Ok;
        });
    }

    // ---- secrets stay secret --------------------------------------------

    // Every kind page is filled with a password and taken to the finish
    // page: no page, summary, message or list shows it.
    void noPageOfTheWizardShowsThePassword()
    {
        // Each window under test gets a fresh AppObjects, with settings loaded and the default
        // connection resolved before the window is built, in the same order in every test.
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        // Pairs each kind's radio button with the page cmdNext must reach. The page number is also
        // the suffix of that page's control names, so, as the Oracle block below shows, Oracle's
        // fields are TxtSvr3, TxtUsr3 and TxtPwd3.
        const struct {
            const char *option;
            int page;
        } kinds[] = {{"OptKind_SQLSERVER", frmCnnDB::PgSqlServer},
                     {"OptKind_ACCESS", frmCnnDB::PgAccess},
                     {"OptKind_ORACLE", frmCnnDB::PgOracle},
                     {"OptKind_MYSQL", frmCnnDB::PgMySql},
                     {"OptKind_POSTGRES", frmCnnDB::PgPostgres}};
        for (const auto &k : kinds) {
            child<QRadioButton>(w, k.option)->setChecked(true);
            w.cmdNext();
            QCOMPARE(w.currentPage(), k.page);
            const QString n = QString::number(k.page);
            // Not every page has a server or file field, so these are looked up without aborting;
            // the user and password fields must exist on every page.
            for (const char *name : {"TxtSvr", "TxtFile"})
                if (auto *e = w.findChild<QLineEdit *>(QLatin1String(name) + n))
                    e->setText(QStringLiteral("srv"));
            child<QLineEdit>(w, qPrintable(QStringLiteral("TxtUsr") + n))->setText(QStringLiteral("u"));
            child<QLineEdit>(w, qPrintable(QStringLiteral("TxtPwd") + n))->setText(kSecret);
            // Only pages that have a database combo box get a database name.
            if (auto *db = w.findChild<QComboBox *>(QStringLiteral("CmbDb") + n))
                db->setEditText(QStringLiteral("sales"));
            w.cmdNext();
            QCOMPARE(w.currentPage(), int(frmCnnDB::PgFinish));
            // Joins the finish page's texts with every message raised so far. m_messages is not
            // cleared between kinds, so a message from an earlier kind is searched again on each
            // later one.
            const QString all = (shownTexts(&w) + texts()).join(QLatin1Char('\n'));
            // On failure the joined text is printed, which shows where the password turned up.
            QVERIFY2(!all.contains(kSecret), qPrintable(all));
            // Two steps back lead from the finish page past the kind's page to the kind choice,
            // ready for the next kind.
            w.cmdBack();
            w.cmdBack();
        }
        // A saved entry in the list shows its name only.
        child<QRadioButton>(w, "OptKind_ORACLE")->setChecked(true);
        w.cmdNext();
        child<QLineEdit>(w, "TxtSvr3")->setText(QStringLiteral("orcl"));
        child<QLineEdit>(w, "TxtUsr3")->setText(QStringLiteral("u"));
        child<QLineEdit>(w, "TxtPwd3")->setText(kSecret);
        w.cmdNext();
        // Finishing with saving on and a non-ASCII name stores the Oracle entry in the connections
        // file.
        child<QCheckBox>(w, "ChkSave")->setChecked(true);
        child<QLineEdit>(w, "TxtName")->setText(QStringLiteral("名前"));
        w.cmdFinish();
        // poCmdOK is true only when finishing succeeded, here including the save.
        QVERIFY(w.poCmdOK);
        // A fresh AppObjects and a second window read the stored list back from the file, so the
        // check covers the saved entry and not the first window's memory.
        AppObjects again;
        again.settings.Load(false);
        loadDefaultConnection(again.settings, nullptr);
        frmCnnDB second(again, nullptr);
        second.show();
        QVERIFY(!shownTexts(&second).join(QLatin1Char('\n')).contains(kSecret));
    }

    void otherKindFinishPageAndDialogMaskThePassword()
    {
        // An "others" connection string with a password; the hook below returns it in place of the
        // data-link dialog.
        const QString text = QStringLiteral("Driver={PostgreSQL Unicode};Server=h;Uid=u;Pwd=") + kSecret;
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        // With the hook set, cmdNext on the others kind goes straight to the finish page, using
        // the hook's string as the connection.
        w.setDataLinkHook([&](QWidget *, const QString &) { return std::optional<QString>(text); });
        child<QRadioButton>(w, "OptKind_OTHERS")->setChecked(true);
        w.cmdNext();
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgFinish));
        // Only the value after Pwd= is replaced by four asterisks; every other key stays readable.
        QCOMPARE(w.summaryText(), QStringLiteral("Driver={PostgreSQL Unicode};Server=h;Uid=u;Pwd=****"));
        QVERIFY(!shownTexts(&w).join(QLatin1Char('\n')).contains(kSecret));
        w.cmdFinish();
        // Masking affects display only, so the finished connection string keeps the real password.
        QCOMPARE(w.poCnnStr, text); // the string itself keeps its password

        // Editing it again: the dialog masks, an untouched mask keeps it.
        DataLinkDialog d(nullptr, text);
        // The dialog shows the masked form while text() still returns the real string.
        QVERIFY(!shownTexts(&d).join(QLatin1Char('\n')).contains(kSecret));
        QCOMPARE(d.text(), text);
        // The shown text is edited with its mask left as it was; setText maps the untouched mask
        // back to the stored password, so text() differs from the original only in the server.
        d.setText(d.shownText().replace(QStringLiteral("Server=h"), QStringLiteral("Server=k")));
        QCOMPARE(d.text(), QString(text).replace(QStringLiteral("Server=h"), QStringLiteral("Server=k")));
    }

    // ---- connecting ---------------------------------------------------------

    void mySqlPageHasAPortThatEditingKeeps()
    {
        // A stored MYSQL entry whose string carries Port=3307. It is written as entry 1 of the
        // store and appears at index 0 of the window's list.
        const QString saved =
            QStringLiteral("Provider=MSDASQL.1;User ID=u;Persist Security Info=False;"
                           "Driver={MariaDB Unicode};Server=db;Port=3307;Database=d;Uid=u;");
        {
            clsCnnStg store(m_home.path());
            store.CnnLstSet(1, QStringLiteral("MYSQL"), QStringLiteral("My"), saved);
            QVERIFY(store.SaveIni());
        }
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        // Opening the entry goes straight to the MySQL page with its fields filled from the stored
        // string, the port included.
        w.editEntry(0);
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgMySql));
        QLineEdit *port = child<QLineEdit>(w, "TxtPort4");
        QCOMPARE(port->text(), QStringLiteral("3307"));
        // Next and Finish without touching a field: the rebuilt string must still carry the port,
        // both in poCnnStr and in the file.
        w.cmdNext();
        w.cmdFinish();
        QVERIFY(w.poCnnStr.contains(QLatin1String(";Port=3307;")));
        clsCnnStg reread(m_home.path());
        // A new store reads the file back and is expected to report 1 with the single entry
        // written above.
        QCOMPARE(reread.LoadIni(), 1);
        QVERIFY(reread.CnnStr(1).contains(QLatin1String(";Port=3307;")));
    }

    // Pictures of the MySQL page and the masked finish page, for looking at
    // by eye: written only when ORVALIS_SHOT_DIR names a folder.
    void shotsOfThePortFieldAndTheMaskedSummary()
    {
        const QString folder = qEnvironmentVariable("ORVALIS_SHOT_DIR");
        // Without the variable the test is skipped rather than failed, so normal runs need no
        // writable folder.
        if (folder.isEmpty())
            QSKIP("ORVALIS_SHOT_DIR not set");
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        child<QRadioButton>(w, "OptKind_MYSQL")->setChecked(true);
        w.cmdNext();
        child<QLineEdit>(w, "TxtSvr4")->setText(QStringLiteral("db.example"));
        child<QLineEdit>(w, "TxtPort4")->setText(QStringLiteral("3307"));
        child<QLineEdit>(w, "TxtPwd4")->setText(kSecret);
        // grab() renders the window offscreen; the check fails when the image cannot be saved into
        // the folder.
        QVERIFY(w.grab().save(folder + QStringLiteral("/wizard-mysql-port.png")));
        // Back to the kind choice before picking the others kind for the second picture.
        w.cmdBack();
        // The lambda captures nothing: kSecret is a namespace-scope constant and is reachable
        // without a capture.
        w.setDataLinkHook([](QWidget *, const QString &) {
            return std::optional<QString>(QStringLiteral("Driver={PostgreSQL Unicode};Server=h;Uid=u;Pwd=") +
                                          kSecret);
        });
        child<QRadioButton>(w, "OptKind_OTHERS")->setChecked(true);
        w.cmdNext();
        QVERIFY(w.grab().save(folder + QStringLiteral("/wizard-other-masked.png")));
    }

    // ---- failures are said, stored data stays --------------------------------

    void wizardSaveAndDeleteFailuresAreShown()
    {
        // The connections file is there but not UTF-8: it is named, left as
        // it is, and neither a save nor a delete pretends.
        writeBytes(cnnFile(), "[CnnSettings]\nCnnNam01=\xff\xfe\n");
        // Kept to prove at the end that opening the window and the failed save left the file byte
        // for byte as written.
        const QByteArray before = bytesOf(cnnFile());
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        frmCnnDB w(app, nullptr);
        w.show();
        // QTRY_COMPARE lets the event loop run, so a notice posted after the window is shown is
        // counted too; it must name the file with native separators.
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().text.contains(QDir::toNativeSeparators(cnnFile())));
        m_messages.clear();
        child<QRadioButton>(w, "OptKind_CSV")->setChecked(true);
        w.cmdNext();
        child<QLineEdit>(w, "TxtFolder7")->setText(QStringLiteral("/data"));
        w.cmdNext();
        child<QCheckBox>(w, "ChkSave")->setChecked(true);
        child<QLineEdit>(w, "TxtName")->setText(QStringLiteral("csv"));
        // Finishing with saving on must fail visibly: one critical message, not OK, and the window
        // stays on the finish page.
        w.cmdFinish();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().icon, QMessageBox::Critical);
        QVERIFY(!w.poCmdOK);
        QCOMPARE(w.currentPage(), int(frmCnnDB::PgFinish));
        // The list shows only what is really stored, so the unsaved entry does not appear.
        QCOMPARE(child<QListWidget>(w, "LstSaved")->count(), 0); // what is really stored
        QCOMPARE(bytesOf(cnnFile()), before);
        // Without saving, the connection is used.
        child<QCheckBox>(w, "ChkSave")->setChecked(false);
        w.cmdFinish();
        QVERIFY(w.poCmdOK);
    }

    void keyringNoticeComesOnceAndOtherEntriesKeepTheirPasswords()
    {
        // Entry 1's password is a reference into a keyring, not the password itself; the windows
        // here run without a keyring.
        const QString withRef = QStringLiteral(
            "Provider=PostgreSQL;Data Source=db1;User ID=u;Password={orvalis-keyring:CnnStg-a#0}");
        // Both entries are written straight into the file in the scrambled form the store keeps:
        // the keyring entry and a CSV entry with no password.
        QVERIFY(WriteIniSection(QStringLiteral("CnnSettings"),
                                {{QStringLiteral("CnnNam01"), QStringLiteral("鍵")},
                                 {QStringLiteral("CnnStr01"), ScrambleText(AngouMode::Scramble, withRef)},
                                 {QStringLiteral("CnnKnd01"), QStringLiteral("POSTGRES")},
                                 {QStringLiteral("CnnNam02"), QStringLiteral("平")},
                                 {QStringLiteral("CnnStr02"),
                                  ScrambleText(AngouMode::Scramble, QStringLiteral("Data Source=/b"))},
                                 {QStringLiteral("CnnKnd02"), QStringLiteral("CSV")}},
                                cnnFile()));
        // The raw stored value of entry 1, read before any window opens and read the same way at
        // the end, so the two compare directly.
        const QString raw =
            ReadIniValue(QStringLiteral("CnnSettings"), QStringLiteral("CnnStr01"), {}, cnnFile(), 0);
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        // Two openings with the same AppObjects: the first must show one keyring notice, the
        // second none.
        for (int opening = 0; opening < 2; ++opening) {
            m_messages.clear();
            frmCnnDB w(app, nullptr); // no keyring
            w.show();
            if (opening == 0) {
                QTRY_COMPARE(m_messages.size(), 1);
                QVERIFY(m_messages.first().text.contains(QStringLiteral("キーリング")));
                // Making it the default would store it without its password.
                m_messages.clear();
                // Making the keyring entry the default must be refused with one message and leave
                // DEFCNNSTRINGS absent or empty, since storing it would drop its password.
                w.makeEntryDefault(0);
                QCOMPARE(m_messages.size(), 1);
                QVERIFY(!QFile::exists(iniFile()) ||
                        ReadIniValue(QStringLiteral("CNN"), QStringLiteral("DEFCNNSTRINGS"), {}, iniFile())
                            .isEmpty());
                // Deleting the CSV entry at list index 1 leaves only the keyring entry in the
                // list.
                w.deleteEntry(1);
                QCOMPARE(child<QListWidget>(w, "LstSaved")->count(), 1);
            } else {
                // The short wait gives any late notice time to arrive before the list is checked
                // to be empty.
                QTest::qWait(50);
                QVERIFY(m_messages.isEmpty()); // told once per run
            }
        }
        // The keyring entry's stored value is unchanged after both openings, the refused default
        // and the delete.
        QCOMPARE(ReadIniValue(QStringLiteral("CnnSettings"), QStringLiteral("CnnStr01"), {}, cnnFile(), 0),
                 raw);
        QCOMPARE(ReadIniValue(QStringLiteral("CnnSettings"), QStringLiteral("CnnNam02"),
                              QStringLiteral("<none>"), cnnFile()),
                 QStringLiteral("<none>"));
    }

    void optionsApplyFailureIsShownAndChangesNothing()
    {
        // A settings file with one invalid byte; Load records a file problem instead of failing.
        writeBytes(iniFile(), "[PMS]\nRPTCRT=0\nX=\xff\n");
        const QByteArray before = bytesOf(iniFile());
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        QVERIFY(!app.settings.fileProblem().isEmpty());
        frmOptions dialog(app.settings);
        dialog.show();
        // One click makes the dialog dirty and enables Apply.
        dialog.ChkPmsDbsChg->click();
        QVERIFY(dialog.CmdApply->isEnabled());
        // Apply must fail with exactly one critical message naming the file, keep Apply enabled
        // for another try and leave app.settings.PmsDbsChg true.
        dialog.CmdApply->click();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().icon, QMessageBox::Critical);
        QVERIFY(m_messages.first().text.contains(QDir::toNativeSeparators(iniFile())));
        QVERIFY(dialog.CmdApply->isEnabled());
        QVERIFY(app.settings.PmsDbsChg);
        // OK applies the same way, gets the same failure, and the dialog stays visible.
        dialog.CmdOK->click(); // fails the same way and stays open
        QVERIFY(dialog.isVisible());
        // Neither attempt wrote the file.
        QCOMPARE(bytesOf(iniFile()), before);
    }

    void optionChangesReachOpenWindowsAtOnce()
    {
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        MDIMain main(app);
        DbSession session;
        // The session asks the settings for permission on each check, so a changed setting takes
        // effect without a restart.
        session.setChangePermission([&app] { return app.settings.PmsDbsChg; });
        frmMnu menu(app, session);
        menu.piFolder = m_home.path();
        // The folder and the new-report flag are set so that TbarNew starts enabled.
        menu.piNewReportAvailable = true;
        menu.show();
        // Before the change: the status panel is clickable and both toolbar actions are enabled.
        QVERIFY(main.statusPanels()->dbInfoClickable());
        QVERIFY(menu.action(QStringLiteral("TbarConnect"))->isEnabled());
        QVERIFY(menu.action(QStringLiteral("TbarNew"))->isEnabled());
        QList<bool> allowNew;
        // The stub records the allow flag it was called with and returns no folder, so no dialog
        // opens.
        menu.setFolderPicker([&](const QString &, const QString &, bool allow) {
            allowNew << allow;
            return QString();
        });

        frmOptions dialog(app.settings);
        // Both permission check boxes are toggled and applied; the apply must raise no message.
        dialog.ChkPmsDbsChg->click();
        dialog.ChkPmsRptCrt->click();
        dialog.CmdApply->click();
        QVERIFY(m_messages.isEmpty());
        // Apply disables itself once the changes are stored.
        QVERIFY(!dialog.CmdApply->isEnabled());
        // Every open window follows at once: the status panel, the session and both toolbar
        // actions.
        QVERIFY(!main.statusPanels()->dbInfoClickable());
        QVERIFY(!session.changePermitted());
        QVERIFY(!menu.action(QStringLiteral("TbarConnect"))->isEnabled());
        QVERIFY(!menu.action(QStringLiteral("TbarNew"))->isEnabled());
        // CmdChange calls the folder picker exactly once, with new folders not allowed.
        child<QPushButton>(menu, "CmdChange")->click();
        QCOMPARE(allowNew, QList<bool>{false});
    }

    void folderChooserOffersNewFoldersOnlyWhenAllowed()
    {
        // Each pass arms a zero-delay timer before the modal call; the timer fires inside the
        // dialog's own event loop, reads its ReadOnly option and rejects it.
        for (const bool allow : {true, false}) {
            bool readOnly = !allow;
            QTimer::singleShot(0, [&] {
                // Relies on BrowseForFolder showing a QFileDialog widget as the active modal
                // window.
                auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(d);
                readOnly = d->testOption(QFileDialog::ReadOnly);
                d->reject();
            });
            // A rejected dialog yields an empty path.
            QCOMPARE(BrowseForFolder(nullptr, QStringLiteral("t"), m_home.path(), allow), QString());
            // ReadOnly is set exactly when new folders are not allowed.
            QCOMPARE(readOnly, !allow);
        }
    }

    // ---- start-up ---------------------------------------------------------

    void unreadableDefaultIsReportedThenTheWizard_data()
    {
        // Two settings files whose default connection cannot be read: one with a refused value,
        // one where an invalid byte makes the whole file unreadable.
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("damaged default") << QByteArray("[CNN]\nDEFCNNSTRINGS=$damaged\n");
        QTest::newRow("settings file not UTF-8") << QByteArray("[CNN]\nDEFCNNSTRINGS=#x\xff\n");
    }
    void unreadableDefaultIsReportedThenTheWizard()
    {
        QFETCH(QByteArray, file);
        writeBytes(iniFile(), file);
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        // The default is copied into app.dbAcc before the demo check that reads it there.
        app.dbAcc.DefCnnStrings = app.settings.DefCnnStrings;
        // A default that cannot be read must not count as the demo default.
        QVERIFY(!DemoIsTheDefault(app.settings, app.dbAcc.DefCnnStrings));
        MDIMain main(app);
        DbSession session;
        MainWindowDbStatus status(&main, &session);
        QStringList events;
        // The open callback records only "open"; the wizard stub records "wizard" and returns no
        // string.
        AutoConnect flow(main, session, [&](const QString &, bool) { events << QStringLiteral("open"); });
        flow.setWizard([&]() -> std::optional<QString> {
            events << QStringLiteral("wizard");
            return std::nullopt;
        });
        // Replaces init()'s handler for this test and keeps only the first line of each message.
        setMessageHandler([&](const MessageRequest &r) {
            events << QStringLiteral("message:") + r.text.section(QLatin1Char('\n'), 0, 0);
            return QMessageBox::Ok;
        });
        flow.run();
        // Exactly three events in this order: one message naming the settings file, then the
        // wizard, then open.
        QCOMPARE(events.size(), 3);
        QVERIFY(events.at(0).startsWith(QLatin1String("message:")));
        QVERIFY(events.at(0).contains(QDir::toNativeSeparators(iniFile())));
        QCOMPARE(events.mid(1), (QStringList{QStringLiteral("wizard"), QStringLiteral("open")}));
        // Nothing is connected, so in particular the demo database was not opened in place of the
        // default.
        QVERIFY(!session.DbConnected());             // not the demo database
        // When loading recorded a file problem, a later save of the form position must fail and
        // the file keep the bytes written above.
        if (!app.settings.fileProblem().isEmpty()) { // and the file stays as it is
            QVERIFY(!app.settings.SaveFormPos(1, 2, 3, 4));
            QCOMPARE(bytesOf(iniFile()), file);
        }
    }

    void statusBarShowsNoPasswordAfterConnecting()
    {
        // A real SQLite file, so the login below succeeds; the password is added as its own key of
        // the connection string.
        const QString file = sqliteFile(m_home.filePath(QStringLiteral("pw.db")));
        AppObjects app;
        app.settings.Load(false);
        loadDefaultConnection(app.settings, nullptr);
        MDIMain main(app);
        DbSession session;
        MainWindowDbStatus status(&main, &session);
        session.replaceConnection(QStringLiteral("Provider=SQLite;Data Source=") + file +
                                  QStringLiteral(";Password=") + kSecret);
        QVERIFY(session.DBLogIn(false));
        // Gathers every widget text plus the panel's info text, tool tip and message, which are
        // read separately from the panel.
        const QString all = (shownTexts(&main) + QStringList{main.statusPanels()->dbInfoText(),
                                                             main.statusPanels()->dbInfoToolTip(),
                                                             main.statusPanels()->message()})
                                .join(QLatin1Char('\n'));
        QVERIFY2(!all.contains(kSecret), qPrintable(all));
    }
};

// QTEST_MAIN builds the QApplication and runs every private slot.
QTEST_MAIN(ConnectionSafetyTest)
#include "test_connection_safety.moc"
