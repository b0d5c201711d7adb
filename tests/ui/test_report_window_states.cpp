// The report window explains its states: disabled entries say why, a
// changed definition (sort, totals, columns, conditions, saved analysis
// settings) is not dropped without a question, and at 800x600 every
// button stays inside the window. Offscreen, against a small SQLite file.
#include "ReportWindowFixture.h"
#include "analysis/ui/AnzChooser.h"
#include "analysis/ui/FrmAnzC.h"
#include "analysis/ui/RptAnalysisCommands.h"
#include "db/DbSession.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "design/ui/FrmCols.h"
#include "design/ui/FrmSels.h"
#include "report/ui/RptSettingsTab.h"
#include "report/ui/RptToolBar.h"
#include "report/ui/UKei.h"
#include "report/ui/frmRpt.h"
#include "shell/AppObjects.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"

#include <QAbstractButton>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace orvalis;

namespace
{

// Builds a two-column definition over table T, matching the SQLite table made in initTestCase: GRP
// as a string column shown as 区分 and AMT as an integer column shown as 金額. Later tests find these
// columns by those display names or by the source name AMT.
ClsDatAnz definition(const QString &title)
{
    ClsDatAnz def;
    def.Title = title;
    def.TableName = QStringLiteral("T");
    def.Mode = 2;
    def.RecsPerPage = 20;
    addFieldColumn(def, QStringLiteral("T"), QStringLiteral("GRP"), QStringLiteral("STRING"),
                   QStringLiteral("区分"));
    addFieldColumn(def, QStringLiteral("T"), QStringLiteral("AMT"), QStringLiteral("INTEGER"),
                   QStringLiteral("金額"));
    return def;
}

// Visible buttons under `root` that are cut off by an ancestor, unless that
// ancestor is a scroll area's viewport (the user can scroll to them).
QStringList clippedButtons(QWidget *root)
{
    QStringList out;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        // Hidden and zero-size buttons are skipped, so buttons on tabs that are not currently
        // shown are never reported; the 800x600 test therefore shows each tab in turn.
        if (!b->isVisibleTo(root) || b->size().isEmpty())
            continue;
        // r is the button's full rectangle in root coordinates; visible starts equal to it and
        // shrinks as ancestors cut it.
        QRect r(b->mapTo(root, QPoint(0, 0)), b->size());
        bool scrolls = false;
        QRect visible = r;
        // Walks from the button's parent up to, but not including, root, intersecting visible with
        // each ancestor's rectangle. A widget whose parent is a QScrollArea is that area's
        // viewport, so anything below it can be scrolled to and is not reported. Example: a 100x30
        // button at x=750 in an 800-wide root ends at 850, so visible is only 50 wide, differs
        // from r and is reported.
        for (QWidget *p = b->parentWidget(); p && p != root; p = p->parentWidget()) {
            if (qobject_cast<QScrollArea *>(p->parentWidget()))
                scrolls = true;
            visible &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
        }
        visible &= root->rect();
        // The report entry is objectName/text, so an unnamed button still shows its label in the
        // failure message.
        if (!scrolls && visible != r)
            out << b->objectName() + QLatin1Char('/') + b->text();
    }
    return out;
}

// Answers the next real message box with `answer` and keeps its text; a
// timer looks for it while a modal loop runs.
class BoxAnswerer
{
public:
    // Polls every 20 ms. Timers still fire inside a modal dialog's nested event loop, so the
    // lambda runs while close() or SwitchReport() is blocked on the box.
    explicit BoxAnswerer(QMessageBox::StandardButton answer)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopping before clicking means at most one box is answered per BoxAnswerer; the
            // tests rely on this when they expect texts.size() to be 1. The timer dies with the
            // object, so each answerer is kept in its own block.
            m_timer.stop();
            texts << box->text();
            box->button(answer)->click();
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Runs fn on the first modal dialog of type T that opens.
template <typename T> void onModal(std::function<void(T *)> fn)
{
    // The timer has no parent and deletes itself once a matching dialog is found. It must be
    // started before the call that opens the dialog, because that call only returns after the
    // dialog closes.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        // qobject_cast to T ignores other modal widgets, such as message boxes. fn runs inside the
        // dialog's own modal loop, so its clicks end the dialog and let the caller's click return.
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            // deleteLater is used rather than delete because this code runs inside the timer's own
            // timeout signal.
            timer->deleteLater();
            fn(d);
        }
    });
    timer->start();
}

} // namespace

// All slots share one application and database connection started in initTestCase. cleanup closes
// every report window and sets the three permissions back to true, so a test that withdraws them
// does not leak into the next.
class ReportWindowStatesTest : public QObject, protected test::ReportWindowFixture
{
    Q_OBJECT

private:
    // Writes a fresh definition named name.azd into the test home and returns its path even if
    // saving failed. The failure is only logged, so it shows up in the later opening step.
    QString save(const QString &title, const QString &name)
    {
        ClsDatAnz def = definition(title);
        const QString path = m_home.filePath(name + QStringLiteral(".azd"));
        if (const DefSaveResult saved = def.Save(path); !saved)
            qWarning() << saved.message;
        return path;
    }

    frmRpt *open(const QString &title, const QString &name)
    {
        frmRpt *w = openReportWindow(save(title, name));
        return w;
    }

    // Looks the entry up by object name within the FILE menu; a missing name gives null.
    static QAction *fileEntry(frmRpt *w, const char *name)
    {
        return w->Tbar->menu(QStringLiteral("FILE"))->findChild<QAction *>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(useHome());
        const QString db = m_home.filePath(QStringLiteral("data.db"));
        {
            test::SqliteFill fill(db);
            QVERIFY(fill.ok());
            QSqlQuery q(fill.db());
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (GRP TEXT, AMT INTEGER)")));
            // Two rows give the search something to show, which is what enables the result buttons
            // in disabledEntriesSayWhy.
            QVERIFY(q.exec(QStringLiteral("INSERT INTO T VALUES ('A', 1), ('B', 2)")));
        }
        QVERIFY(startApplication(QStringLiteral("Provider=SQLite;Data Source=") + db));
    }

    void cleanupTestCase() { stopApplication(); }

    void cleanup()
    {
        m_main->mdiArea()->closeAllSubWindows();
        m_app->settings.PmsDbsChg = true;
        m_app->settings.PmsRptCrt = true;
        m_app->settings.PmsRptSav = true;
    }

    void disabledEntriesSayWhy()
    {
        frmRpt *w = open(QStringLiteral("状態"), QStringLiteral("states"));
        QToolButton *print = w->Tbar->button(QStringLiteral("PRN1"));
        // A freshly opened window has no rows yet, so print starts disabled and names that reason.
        QVERIFY(!print->isEnabled());
        QCOMPARE(print->toolTip(), RptToolBar::noRowsReason());
        QVERIFY(w->Tbar->menu(QStringLiteral("FILE"))->toolTipsVisible());

        // Rows make the result buttons work, and their tooltip no longer blames.
        MessageCapture messages;
        w->CmdShow->click();
        QVERIFY(print->isEnabled());
        QVERIFY(print->toolTip().isEmpty());
        // "クリア" takes the rows away again.
        w->CmdClrAll->click();
        QVERIFY(!print->isEnabled());
        QCOMPARE(print->toolTip(), RptToolBar::noRowsReason());

        // No permission to change the connection, create or save; not connected.
        m_app->settings.PmsDbsChg = false;
        m_app->settings.PmsRptCrt = false;
        m_app->settings.PmsRptSav = false;
        // The test emits aboutToShow itself after each settings change, then reads the entries'
        // enabled states and tooltips without ever opening the menu.
        emit w->Tbar->menu(QStringLiteral("FILE"))->aboutToShow();
        for (const char *name : {"MnuFileConnect", "MnuFileDisconnect", "MnuFileNew", "MnuFileSave"}) {
            QVERIFY2(!fileEntry(w, name)->isEnabled(), name);
            QVERIFY2(fileEntry(w, name)->toolTip().contains(QStringLiteral("許可されていません")), name);
        }
        // The SAVE toolbar button follows PmsRptSav as well and uses the window's own
        // no-permission text rather than the menu's.
        QToolButton *saveButton = w->Tbar->button(QStringLiteral("SAVE"));
        QVERIFY(!saveButton->isEnabled());
        QCOMPARE(saveButton->toolTip(), frmRpt::noSavePermission());
        m_app->settings.PmsDbsChg = true;
        m_app->settings.PmsRptCrt = true;
        m_app->settings.PmsRptSav = true;
        emit w->Tbar->menu(QStringLiteral("FILE"))->aboutToShow();
        QVERIFY(saveButton->isEnabled());
        QVERIFY(fileEntry(w, "MnuFileConnect")->isEnabled());
        QVERIFY(!fileEntry(w, "MnuFileConnect")->toolTip().contains(QStringLiteral("許可されていません")));
        QVERIFY(fileEntry(w, "MnuFileDisconnect")->isEnabled());
        // After logging off, Disconnect and New are disabled for a different reason, so their
        // tooltip is the not-connected text. The login that follows restores the shared connection
        // for later tests.
        m_session->DBLogOff();
        QVERIFY(!m_session->DbConnected());
        emit w->Tbar->menu(QStringLiteral("FILE"))->aboutToShow();
        QVERIFY(!fileEntry(w, "MnuFileDisconnect")->isEnabled());
        for (const char *name : {"MnuFileDisconnect", "MnuFileNew"}) {
            QVERIFY2(!fileEntry(w, name)->isEnabled(), name);
            QCOMPARE(fileEntry(w, name)->toolTip(), QStringLiteral("データベースに接続していません。"));
        }
        QVERIFY(m_session->DBLogIn(false));

        // No report: the search button and "保存" say what is missing.
        w->SwitchReport(save(QString(), QStringLiteral("untitled")));
        // After switching to a definition saved with an empty title, the search, print and save
        // buttons all give noReportReason.
        QVERIFY(!w->CmdShow->isEnabled());
        QCOMPARE(w->CmdShow->toolTip(), RptToolBar::noReportReason());
        QCOMPARE(print->toolTip(), RptToolBar::noReportReason());
        QCOMPARE(w->Tbar->button(QStringLiteral("SAVE"))->toolTip(), RptToolBar::noReportReason());
    }

    void aButtonWithoutItsWindowSaysSo()
    {
        // A toolbar built on its own has no handlers: SAVE starts disabled with
        // notAvailableReason. Setting any handler, even an empty lambda, enables it and clears the
        // tooltip.
        RptToolBar bar;
        QToolButton *save = bar.button(QStringLiteral("SAVE"));
        QVERIFY(!save->isEnabled());
        QCOMPARE(save->toolTip(), RptToolBar::notAvailableReason());
        bar.setHandler(QStringLiteral("SAVE"), [] {});
        QVERIFY(save->isEnabled());
        QVERIFY(save->toolTip().isEmpty());
    }

    void everyButtonFitsAt800x600()
    {
        m_main->resize(800, 600);
        QTest::qWait(20);
        // The check allows the window to end up smaller than asked but never larger.
        QVERIFY(m_main->width() <= 800 && m_main->height() <= 600);
        frmRpt *w = open(QStringLiteral("小さな画面"), QStringLiteral("small"));
        for (int tab = 0; tab < w->TabMain->count(); ++tab) {
            w->TabMain->setCurrentIndex(tab);
            QTest::qWait(10);
            // The whole main window is the root, so a button cut off by the MDI subwindow edge
            // counts as clipped too.
            const QStringList clipped = clippedButtons(m_main.get());
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1String(", "))));
        }
        // The settings pane lives in SettingsScroll, so clippedButtons never reports its buttons;
        // the field-list button is checked separately below.
        auto *scroll = w->findChild<QScrollArea *>(QStringLiteral("SettingsScroll"));
        QVERIFY(scroll);
        QPushButton *fields = w->Settings->CmdGridFld;
        w->TabMain->setCurrentIndex(frmRpt::TabSettings);
        QTest::qWait(10);
        // True only when the button's whole rectangle lies inside the viewport at the current
        // scroll position.
        const auto inView = [&] {
            return scroll->viewport()->rect().contains(
                QRect(fields->mapTo(scroll->viewport(), QPoint(0, 0)), fields->size()));
        };
        // At the lowest pane the list button shows without scrolling.
        w->setSplitterPos(w->splitterMin());
        QTest::qWait(10);
        // Scroll value 0 together with inView means the button is visible without scrolling, not
        // merely reachable by scrolling.
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        QVERIFY(inView());
        // Restores a larger size for later tests; this only runs if every check above passed,
        // since a failing QVERIFY returns early.
        m_main->resize(1024, 720);
    }

    void fileMenuLettersAreUnique()
    {
        frmRpt *w = open(QStringLiteral("文字"), QStringLiteral("letters"));
        for (const QString &key : {QStringLiteral("FILE"), QStringLiteral("TOOL")}) {
            QStringList seen;
            for (QAction *a : w->Tbar->menu(key)->actions()) {
                // The character after the first & is the entry's mnemonic. Entries without & are
                // skipped, and letters are upper-cased before comparing, so &Save and &search
                // would clash on S.
                const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
                if (amp < 0)
                    continue;
                const QString letter = a->text().mid(amp + 1, 1).toUpper();
                QVERIFY2(!seen.contains(letter), qPrintable(key + QLatin1Char(' ') + a->text()));
                seen << letter;
            }
        }
    }

    // Column settings, condition settings and a saved cross-table setting
    // are changes of the definition too: closing the program and opening
    // another report ask (real boxes answered by a timer) before they go.
    void everyChangeAsksBeforeItIsLost_data()
    {
        // Each row gives the kind of change to make and the sentence the question must start with.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("columns") << int(frmRpt::ColumnsChanged)
                                 << QStringLiteral("表項目の一覧設定が変更されています。");
        QTest::newRow("conditions") << int(frmRpt::ConditionsChanged)
                                    << QStringLiteral("検索条件の設定が変更されています。");
        QTest::newRow("cross table") << int(frmRpt::AnalysisSettingsChanged)
                                     << QStringLiteral(
                                            "クロス集計またはランキングの設定が変更されています。");
    }
    void everyChangeAsksBeforeItIsLost()
    {
        QFETCH(int, kind);
        QFETCH(QString, said);
        // Only the first report is opened; the second is just saved, so it serves as the target of
        // the switches below.
        frmRpt *w = open(QStringLiteral("一番目"), QStringLiteral("first"));
        const QString second = save(QStringLiteral("二番目"), QStringLiteral("second"));
        switch (kind) {
        case frmRpt::ColumnsChanged:
            // The callback is registered before the click because the click runs FrmCols modally.
            // The name in grid row 0 is then expected as ColInfo(1)'s display name.
            onModal<FrmCols>([](FrmCols *d) {
                d->FGrid->item(0, FrmCols::ColName)->setText(QStringLiteral("分類"));
                d->CmdOK->click();
            });
            w->Settings->CmdGridFld->click();
            QCOMPARE(w->definition().ColInfo(1)->DspName, QStringLiteral("分類"));
            break;
        case frmRpt::ConditionsChanged:
            onModal<FrmSels>([](FrmSels *d) {
                // Choosing column 2, adding it and confirming should leave exactly one condition
                // in the definition.
                d->chooseColumn(2);
                d->CmdAddClick();
                d->CmdOKClick();
            });
            QVERIFY(w->openConditionSettings());
            QCOMPARE(w->definition().SelCount(), qint16(1));
            break;
        default: {
            // The cross-table window is not modal here: the test picks grouping and value by
            // display name and sets askName, so the save takes the name 区分別 without a prompt.
            FrmAnzC *cross = w->findChild<RptAnalysisCommands *>()->openCross();
            QTest::qWait(10);
            cross->CmbGrp[0]->setCurrentIndex(cross->CmbGrp[0]->findText(QStringLiteral("区分")));
            cross->CmbVal->setCurrentIndex(cross->CmbVal->findText(QStringLiteral("金額")));
            cross->askName = [](QWidget *, const QString &) -> std::optional<QString> {
                return QStringLiteral("区分別");
            };
            cross->CmdSave->click();
            // Saving the cross-table setting adds it to the report definition, which is what makes
            // it count as a change.
            QCOMPARE(w->definition().CrsCount(), qint16(1));
            cross->close();
            break;
        }
        }

        {
            // Closing the program: キャンセル keeps it running with the report.
            BoxAnswerer cancel(QMessageBox::Cancel);
            // Answering Cancel makes close() return false. Exactly one question is asked: it
            // starts with the change sentence and ends with the closing question. The main window
            // and its single report window stay.
            QVERIFY(!m_main->close());
            QCOMPARE(cancel.texts.size(), 1);
            QVERIFY2(cancel.texts.at(0).startsWith(said), qPrintable(cancel.texts.at(0)));
            QVERIFY(cancel.texts.at(0).endsWith(QStringLiteral("終了する前に、レイアウトを保存しますか？")));
            QVERIFY(m_main->isVisible());
            QCOMPARE(m_main->mdiArea()->subWindowList().size(), 1);
        }
        {
            BoxAnswerer cancel(QMessageBox::Cancel);
            // Cancel on a switch keeps the first report, so the window title is unchanged.
            w->SwitchReport(second);
            QCOMPARE(cancel.texts.size(), 1);
            QVERIFY(cancel.texts.at(0).startsWith(said));
            QVERIFY(cancel.texts.at(0).endsWith(
                QStringLiteral("別のレポートを開く前に、レイアウトを保存しますか？")));
            QCOMPARE(m_main->windowTitle(), QStringLiteral("一番目"));
        }
        {
            BoxAnswerer discard(QMessageBox::Discard);
            // Discard lets the switch go through, and the newly loaded report starts with zero
            // definition changes.
            w->SwitchReport(second);
            QCOMPARE(discard.texts.size(), 1);
            QCOMPARE(m_main->windowTitle(), QStringLiteral("二番目"));
            QCOMPARE(w->definitionChanges(), 0);
        }
    }

    void switchingAsksWhenSortOrTotalsChanged_data()
    {
        using B = QMessageBox;
        QTest::addColumn<bool>("maySave");
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("buttons"); // 0: not asked
        QTest::addColumn<bool>("switched");
        // Buttons are compared as the OR of StandardButton flags. When saving is not allowed, the
        // question only offers Ok or Cancel, since there is nothing to save to.
        const int offerSave = int(B::Save | B::Discard | B::Cancel);
        const int onlyLose = int(B::Ok | B::Cancel);
        QTest::newRow("unchanged") << true << false << int(B::Cancel) << 0 << true;
        QTest::newRow("changed, cancelled") << true << true << int(B::Cancel) << offerSave << false;
        QTest::newRow("changed, discarded") << true << true << int(B::Discard) << offerSave << true;
        QTest::newRow("no saving allowed, cancelled") << false << true << int(B::Cancel) << onlyLose << false;
        QTest::newRow("no saving allowed, let go") << false << true << int(B::Ok) << onlyLose << true;
    }

    void switchingAsksWhenSortOrTotalsChanged()
    {
        QFETCH(bool, maySave);
        QFETCH(bool, change);
        QFETCH(int, answer);
        QFETCH(int, buttons);
        QFETCH(bool, switched);
        const bool asked = buttons != 0;
        // The permission is set before the window opens; cleanup resets it afterwards.
        m_app->settings.PmsRptSav = maySave;
        frmRpt *w = open(QStringLiteral("一番目"), QStringLiteral("first"));
        const QString second = save(QStringLiteral("二番目"), QStringLiteral("second"));
        if (change) {
            // The user picks a total for the numeric column.
            QTableWidget *table = w->TotalsPanel->table();
            int row = -1;
            // The row is found by source name rather than by position.
            for (int r = 0; r < table->rowCount(); ++r)
                if (table->item(r, UKei::ColSrcName)->text() == QLatin1String("AMT"))
                    row = r;
            QVERIFY(row >= 0);
            // Setting UserRole to 1 on the method cell is enough for the window to copy the choice
            // into the definition at once, as ToTalFlg on T.AMT shows.
            table->item(row, UKei::ColMethod)->setData(Qt::UserRole, 1);
            QCOMPARE(w->definition().ColInfo(QStringLiteral("T.AMT"))->ToTalFlg, qint16(1));
        }
        // Records each message request with its text, buttons and default, and answers it with the
        // row's answer.
        MessageCapture messages(static_cast<QMessageBox::StandardButton>(answer));
        w->SwitchReport(second);
        QCOMPARE(messages.messages.size(), asked ? 1 : 0);
        if (asked) {
            const MessageRequest &m = messages.messages.first();
            QVERIFY(m.text.startsWith(QStringLiteral("並び替えまたは集計項目が変更されています。")));
            QCOMPARE(int(m.buttons), buttons);
            // In both the save and no-save forms the default button must be Cancel.
            QCOMPARE(m.defaultButton, QMessageBox::Cancel);
        }
        QCOMPARE(m_main->windowTitle(), switched ? QStringLiteral("二番目") : QStringLiteral("一番目"));
        if (switched) {
            // The fresh report starts unchanged: the next switch does not ask.
            w->SwitchReport(second);
            QCOMPARE(messages.messages.size(), asked ? 1 : 0);
        }
    }
};

QTEST_MAIN(ReportWindowStatesTest)
#include "test_report_window_states.moc"
