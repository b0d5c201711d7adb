// The main window, the options dialog and the progress box, offscreen.
#include "shell/AppObjects.h"
#include "shell/MdlIniOpr.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/ShellDialogs.h"
#include "shell/ui/StatusPanels.h"
#include "shell/ui/frmOptions.h"
#include "shell/ui/frmRunning.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace orvalis;

// Each slot runs against the temporary folder exported as ORVALIS_HOME in initTestCase, and the
// Orvalis.ini the checks read back lives there, so later slots see values that earlier slots
// wrote.
class ShellWindowsTest : public QObject
{
    Q_OBJECT

private:
    // QTemporaryDir removes the folder and its files when the test object is destroyed.
    QTemporaryDir m_home;
    // Gives the raw file content, so a cancelled dialog can be proven to have written nothing,
    // byte for byte; an ini not yet created reads as an empty array.
    QByteArray iniBytes() const
    {
        QFile f(m_home.filePath(QStringLiteral("Orvalis.ini")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QString ini(const char *section, const char *key) const
    {
        return ReadIniValue(QLatin1String(section), QLatin1String(key), QStringLiteral("<none>"),
                            m_home.filePath(QStringLiteral("Orvalis.ini")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set here, before the later slots create any AppObjects or settings object.
        qputenv("ORVALIS_HOME", m_home.path().toUtf8());
    }

    void mainWindowShowsCaptionAndDisconnectedPanel()
    {
        AppObjects app;
        app.settings.Load(false);
        MDIMain window(app);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Orvalis"));
        // No connection has been made yet, so the status panel shows the disconnected text and
        // picture name.
        QCOMPARE(window.statusPanels()->dbInfoText(), QStringLiteral("接続なし"));
        QCOMPARE(window.statusPanels()->dbInfoPicture(), QStringLiteral("DISCDSC"));
        QVERIFY(window.findChild<QWidget *>(QStringLiteral("MSG")));
        QVERIFY(window.findChild<QWidget *>(QStringLiteral("DBINFO")));
    }

    // Two closes: a window at a set geometry stores its placement and removes the @WDAT work files
    // in the home folder, and a maximized window then stores -1 in each of the four placement
    // keys.
    void closingStoresPlacementAndDeletesWorkFiles()
    {
        AppObjects app;
        app.settings.Load(false);
        // Empty files are enough, since only their existence is checked after the window closes.
        for (const char *name : {"@WDAT1.azd", "@WDATx.azw"}) {
            QFile f(m_home.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        {
            MDIMain window(app);
            window.setGeometry(96, 48, 960, 480);
            window.show();
            // Waits until the window is actually on screen, so close runs on a shown window.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.close();
            // The expected numbers come from the window's own twips conversion, so the test does
            // not fix a pixels-per-twip ratio.
            const QRectF twips = window.placementInTwips();
            QCOMPARE(ini("ACT", "WINDOWW"), QString::number(qRound64(twips.width())));
            QCOMPARE(ini("ACT", "WINDOWX"), QString::number(qRound64(twips.x())));
        }
        // Checked after the scope ends, so the window's destructor has also run.
        QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("@WDAT1.azd"))));
        QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("@WDATx.azw"))));
        {
            MDIMain window(app);
            window.showMaximized();
            window.close();
        }
        for (const char *key : {"WINDOWX", "WINDOWY", "WINDOWW", "WINDOWH"})
            QCOMPARE(ini("ACT", key), QStringLiteral("-1"));
    }

    // Apply starts disabled, and a check box click turns it on; Cancel must then leave the ini
    // bytes and the settings object as they were.
    void optionsCancelWritesNothing()
    {
        ClsAnzini settings;
        settings.Load(false);
        const QByteArray before = iniBytes();
        frmOptions dialog(settings);
        dialog.show();
        QVERIFY(!dialog.CmdApply->isEnabled());
        QVERIFY(dialog.ChkDbCnAuto->isChecked());
        // Only options the program acts on are offered.
        QStringList ticks;
        for (const QCheckBox *box : dialog.findChildren<QCheckBox *>())
            ticks << box->text();
        QCOMPARE(ticks, (QStringList{QStringLiteral("起動時にデータベースへ自動接続する"),
                                     QStringLiteral("新規レポートの作成を許可する"),
                                     QStringLiteral("レポートのレイアウト保存を許可する"),
                                     QStringLiteral("データベースの接続先変更および切断を許可する")}));
        dialog.ChkPmsDbsChg->click();
        QVERIFY(dialog.CmdApply->isEnabled());
        dialog.CmdCancel->click();
        QCOMPARE(iniBytes(), before);
        QVERIFY(settings.PmsDbsChg);
    }

    // Apply saves the settings, keeps the dialog open and disables itself until the next change;
    // OK saves and closes.
    void optionsApplyWritesStaysOpenAndDisablesItself()
    {
        ClsAnzini settings;
        settings.Load(false);
        // MENUAUTO is later read back as 0, which shows that Apply also writes back values the
        // dialog does not show.
        settings.MenuAuto = false; // a flag no box offers
        frmOptions dialog(settings);
        // The folder dialog is replaced by a function that answers only for the output-folder
        // title; for any other title it returns an empty string, which the dialog takes as cancel.
        dialog.setFolderPicker([](const QString &title, const QString &) {
            return title.contains(QStringLiteral("出力フォルダ")) ? QStringLiteral("/srv/out") : QString();
        });
        dialog.show();
        dialog.ChkPmsDbsChg->click();
        dialog.CmdDatPath->click();
        QCOMPARE(dialog.LblDatFilePath->text(), QStringLiteral("/srv/out"));
        dialog.CmdApply->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.CmdApply->isEnabled());
        QCOMPARE(ini("PMS", "DBSCHG"), QStringLiteral("0"));
        QCOMPARE(ini("MAIN", "DATFILEPATH"), QStringLiteral("/srv/out"));
        QCOMPARE(ini("ACT", "MENUAUTO"), QStringLiteral("0")); // written back as it was
        QVERIFY(!settings.PmsDbsChg);
        dialog.CmdDefPath->click(); // the picker cancels: nothing changes
        QVERIFY(!dialog.CmdApply->isEnabled());
        dialog.ChkPmsDbsChg->click();
        QVERIFY(dialog.CmdApply->isEnabled());
        // OK, after a fresh change, saves that change (DBSCHG back to 1) and hides the dialog.
        dialog.CmdOK->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(ini("PMS", "DBSCHG"), QStringLiteral("1"));
    }

    void enterMovesFocusToTheNextField()
    {
        QWidget form;
        auto *first = new QLineEdit(&form);
        auto *second = new QLineEdit(&form);
        auto *layout = new QVBoxLayout(&form);
        layout->addWidget(first);
        layout->addWidget(second);
        // After PressKey on the first field, Return moves focus to the next field and leaves the
        // typed text unchanged.
        PressKey(first);
        form.show();
        // Offscreen, a widget reports focus only in the active window, so hasFocus needs this
        // call.
        QApplication::setActiveWindow(&form);
        first->setFocus();
        first->setText(QStringLiteral("x"));
        QTest::keyClick(first, Qt::Key_Return);
        QVERIFY(second->hasFocus());
        QCOMPARE(first->text(), QStringLiteral("x"));
    }

    // Cancel sets the flag, hides the box and emits cancelRequested exactly once; the progress bar
    // starts hidden.
    void progressBoxCancelSetsFlag()
    {
        frmRunning box;
        QVERIFY(!box.CancelFlg());
        QCOMPARE(box.message(), QStringLiteral("データ読込中... 　しばらくお待ちください。"));
        QSignalSpy cancelled(&box, &frmRunning::cancelRequested);
        box.show();
        QVERIFY(box.IsShowing());
        QVERIFY(box.progressBar()->isHidden());
        box.findChild<QPushButton *>(QStringLiteral("CmdCancel"))->click();
        QVERIFY(box.CancelFlg());
        QVERIFY(!box.IsShowing());
        QCOMPARE(cancelled.count(), 1);
    }
};

QTEST_MAIN(ShellWindowsTest)
#include "test_shell_windows.moc"
