// The report window's row commands over a real SQLite report, offscreen:
// ticks by click and by the "選択..." menu, both copy modes and the cell
// copy (text and picture) through the clipboard, the save dialog's kinds
// and messages, reading report data files from the menu and by dropping
// them, and the text-export code page in the options dialog.
#include "ReportWindowFixture.h"
#include "db/DbSession.h"
#include "definition/ClsDatAnz.h"
#include "definition/DefBuilder.h"
#include "report/GridTable.h"
#include "report/ui/GridModel.h"
#include "report/ui/GridView.h"
#include "report/ui/RptDataCommands.h"
#include "report/ui/RptDataDialogs.h"
#include "report/ui/RptGrid.h"
#include "report/ui/RptPageBar.h"
#include "report/ui/RptToolBar.h"
#include "report/ui/frmRpt.h"
#include "shell/AppObjects.h"
#include "shell/MdlIniOpr.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/frmOptions.h"

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <tuple>

using namespace orvalis;

namespace
{

const QString T = QStringLiteral("T");

QImage testPicture()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    image.setPixel(1, 1, qRgb(250, 0, 0));
    return image;
}

// ID, NAME, AMT (currency shown "#,##0"), PIC (picture); rows 1..4.
ClsDatAnz exportDefinition()
{
    ClsDatAnz def;
    def.Title = QStringLiteral("出力/テスト");
    def.TableName = T;
    def.Mode = 2;
    def.MaxRecs = 0;
    addFieldColumn(def, T, QStringLiteral("ID"), QStringLiteral("INTEGER"), QStringLiteral("番号"));
    addFieldColumn(def, T, QStringLiteral("NAME"), QStringLiteral("STRING"), QStringLiteral("名前"));
    addFieldColumn(def, T, QStringLiteral("AMT"), QStringLiteral("CURRENCY"), QStringLiteral("金額"))
        ->FormatString = QStringLiteral("#,##0");
    addFieldColumn(def, T, QStringLiteral("PIC"), QStringLiteral("BIN"), QStringLiteral("写真"));
    return def;
}

// Looks up a menu's action by object name. It returns null when no child of the menu has that
// name.
QAction *action(QMenu *menu, const char *name)
{
    return menu->findChild<QAction *>(QLatin1String(name));
}

// Returns an empty array when the file cannot be opened, so a missing output file fails the later
// startsWith and contains checks.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each slot drives the one application started in initTestCase. cleanup closes every report window
// between slots, so each slot opens and runs its own report.
class ExportCommandsTest : public QObject, protected test::ReportWindowFixture
{
    Q_OBJECT

private:
    // Connection string of the test database. It is kept so droppedWorkbookConnectsToIt can
    // restore it after the session has been pointed at a workbook.
    QString m_connection;

    // The report run in analysis mode, rows in the grid (or in search mode,
    // perPage rows a page).
    frmRpt *openAndRun(int perPage = 0)
    {
        // Mode 2 runs in analysis mode with all rows in one grid. Mode 1 with RecsPerPage switches
        // to search mode, which shows one page at a time.
        ClsDatAnz def = exportDefinition();
        if (perPage > 0) {
            def.Mode = 1;
            def.RecsPerPage = perPage;
        }
        const QString path = m_home.filePath(QStringLiteral("export.azd"));
        // Uses qWarning rather than QVERIFY because the QtTest check macros return from the
        // enclosing function, which only compiles in a function returning void.
        if (!def.Save(path))
            qWarning("definition not saved");
        frmRpt *w = openReportWindow(path);
        // Swallows any message the run would show. A nonempty list means the run reported a
        // problem.
        MessageCapture messages;
        w->CmdShow->click();
        // Rows() counts the header row as well: 4 data rows give 5, and a first page of 3 gives 4.
        if (w->grid().Rows() != (perPage > 0 ? perPage + 1 : 5) || !messages.messages.isEmpty())
            qWarning("the report did not run");
        return w;
    }

    // A left click on the tick column of a grid row (shown in the frozen
    // part of the view).
    static void clickTick(frmRpt *w, int gridRow)
    {
        GridView *view = w->FGrid->view();
        QTableView *frozen = view->frozenView();
        const GridModel *model = w->FGrid->model();
        // The tick column is column 0 of the frozen view. modelRow maps the grid row to the model
        // row that view shows.
        const QRect rect = frozen->visualRect(model->index(model->modelRow(gridRow), 0));
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Counts only the rows the model exposes, so it drops when the select menu filters to ticked
    // rows.
    static int shownRows(frmRpt *w) { return w->FGrid->model()->rowCount(); }

private slots:
    void initTestCase()
    {
        QVERIFY(useHome());
        const QString db = m_home.filePath(QStringLiteral("data.db"));
        {
            test::SqliteFill fill(db);
            QVERIFY(fill.ok());
            QSqlQuery q(fill.db());
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (ID INTEGER, NAME TEXT, AMT REAL, PIC BLOB)")));
            // Row 1 stores the test picture as PNG bytes in the BLOB column.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(testPicture().save(&buffer, "PNG"));
            // The first name carries double quotes and the second a fullwidth tilde, so the
            // exports have to double quotes and convert the text to the output code page.
            const char16_t *names[] = {u"髙橋 \"一郎\"", u"佐藤～", u"鈴木", u"田中"};
            const double amounts[] = {1234.5, 0, 99.25, 1000000};
            for (int i = 0; i < 4; ++i) {
                QVERIFY(q.prepare(QStringLiteral("INSERT INTO T VALUES (?, ?, ?, ?)")));
                q.addBindValue(i + 1);
                q.addBindValue(QString::fromUtf16(names[i]));
                q.addBindValue(amounts[i]);
                // Rows 2 to 4 bind a null byte-array value, so their PIC cells are SQL NULL. The
                // grid shows such a cell as a single blank.
                q.addBindValue(i == 0 ? QVariant(png) : QVariant(QMetaType(QMetaType::QByteArray)));
                QVERIFY(q.exec());
            }
        }

        m_connection = QStringLiteral("Provider=SQLite;Data Source=") + db;
        QVERIFY(startApplication(m_connection));
    }

    void cleanupTestCase() { stopApplication(); }

    // The chooser lambdas capture the locals of a slot by reference. Clearing them keeps a later
    // slot from calling into the stack of a finished one.
    void cleanup()
    {
        m_main->mdiArea()->closeAllSubWindows();
        setExportFileChooser({});
        setDataFilesChooser({});
        setLoadModeChooser({});
    }

    void ticksAndSelectMenu()
    {
        frmRpt *w = openAndRun();
        RptDataCommands *c = w->DataCommands;
        QVERIFY(w->Tbar->button(QStringLiteral("SELECT"))->isEnabled());
        GridTable &grid = w->grid();

        // Rows 2 and 4 get ticked; rows 1 and 3 must stay clear.
        clickTick(w, 2);
        clickTick(w, 4);
        QVERIFY(grid.rowTicked(2) && grid.rowTicked(4));
        QVERIFY(!grid.rowTicked(1) && !grid.rowTicked(3));
        clickTick(w, 4); // once per click, not twice
        QVERIFY(!grid.rowTicked(4));

        // Only row 2 is still ticked, so showing ticked rows leaves one.
        action(c->selectMenu(), "MnuSelShowTicked")->trigger();
        QCOMPARE(shownRows(w), 1);
        action(c->selectMenu(), "MnuSelShowAll")->trigger();
        QCOMPARE(shownRows(w), 4);
        // Ticks every row after the filter has been lifted again.
        action(c->selectMenu(), "MnuSelAll")->trigger();
        for (int r = 1; r <= 4; ++r)
            QVERIFY(grid.rowTicked(r));
        action(c->selectMenu(), "MnuSelClear")->trigger();
        for (int r = 1; r <= 4; ++r)
            QVERIFY(!grid.rowTicked(r));
    }

    void copyModesAndCellCopy()
    {
        frmRpt *w = openAndRun();
        RptDataCommands *c = w->DataCommands;
        QClipboard *clipboard = QGuiApplication::clipboard();
        MessageCapture messages;

        action(c->copyMenu(), "MnuCopyAll")->trigger();
        // Every copied line ends in a tab after its last column. Row 1's picture cell reads "(BIN
        // n bytes)", and the empty picture cells copy as their single blank.
        const QString all = QStringLiteral("番号\t名前\t金額\t写真\t\n"
                                           "1\t髙橋 \"一郎\"\t1,235\t(BIN %1 bytes)\t\n"
                                           "2\t佐藤～\t0\t \t\n"
                                           "3\t鈴木\t99\t \t\n"
                                           "4\t田中\t1,000,000\t \t\n")
                                .arg(w->grid().TextMatrix(1, 4).section(QLatin1Char(' '), 1, 1));
        QCOMPARE(clipboard->text(), all);
        // Copying the whole table shows one information message, titled with the window caption.
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).icon, QMessageBox::Information);
        QCOMPARE(messages.messages.at(0).title, w->caption());
        QCOMPARE(messages.messages.at(0).text,
                 QStringLiteral("クリップボードへ表内容をコピーしました。\n他のアプリケーションへ貼り付けする"
                                "ことができます。"));

        // No ticks: empty text, and still the message.
        action(c->copyMenu(), "MnuCopyTicked")->trigger();
        QCOMPARE(clipboard->text(), QString());
        QCOMPARE(messages.messages.size(), 2);

        clickTick(w, 3);
        // With column 1 hidden, ID drops out of the copy. The ticked copy has no header line,
        // which leaves only row 3.
        w->grid().setColHidden(1, true);
        action(c->copyMenu(), "MnuCopyTicked")->trigger();
        QCOMPARE(clipboard->text(), QStringLiteral("鈴木\t99\t \t\n"));
        w->grid().setColHidden(1, false);

        // The right button on a cell: its text; on a picture cell, the picture.
        GridView *view = w->FGrid->view();
        const GridModel *model = w->FGrid->model();
        // Right-clicks a cell in the scrolling view and checks that the cell menu opened on that
        // cell. It then copies through the menu and closes it, so the next click starts fresh.
        auto rightClick = [&](int row, int col) {
            const QRect rect = view->visualRect(model->index(model->modelRow(row), model->modelCol(col)));
            QTest::mouseClick(view->viewport(), Qt::RightButton, {}, rect.center());
            QVERIFY(c->cellMenu()->isVisible());
            QCOMPARE(view->currentGridCell(), std::make_pair(row, col));
            action(c->cellMenu(), "MnuCellCopy")->trigger();
            c->cellMenu()->close();
        };
        rightClick(2, 2);
        QCOMPARE(clipboard->text(), QStringLiteral("佐藤～"));
        rightClick(1, 4);
        QVERIFY(clipboard->mimeData()->hasImage());
        // The clipboard may return the image in another format, so it is converted before being
        // compared with the source picture.
        QCOMPARE(clipboard->image().convertToFormat(QImage::Format_RGB32), testPicture());
        QCOMPARE(messages.messages.size(), 3); // the cell copy shows none
    }

    void saveDialogKindsAndMessages()
    {
        frmRpt *w = openAndRun();
        RptDataCommands *c = w->DataCommands;
        QString seenTitle, seenFolder, seenName;
        QList<ExportFilter> seenFilters;
        QString target;
        ExportKind kind = ExportKind::None;
        // Records what the save dialog would show and answers with target and kind. An empty
        // target means the dialog was cancelled.
        setExportFileChooser([&](const QString &title, const QString &folder, const QString &name,
                                 const QList<ExportFilter> &filters) {
            seenTitle = title;
            seenFolder = folder;
            seenName = name;
            seenFilters = filters;
            return ExportFileChoice{!target.isEmpty(), target, kind};
        });
        MessageCapture messages;

        // Cancelled: nothing written, no message.
        w->Tbar->press(QStringLiteral("DSTFILE"));
        QCOMPARE(seenTitle, QStringLiteral("ファイルへ保存"));
        QCOMPARE(seenFolder, m_app->settings.DatFilePath);
        // The slash of the title "出力/テスト" becomes an underscore in the proposed file name.
        QCOMPARE(seenName, QStringLiteral("出力_テスト"));
        QStringList offered;
        for (const ExportFilter &f : seenFilters)
            offered << f.description + QLatin1Char('|') + f.pattern;
        QCOMPARE(offered, (QStringList{QStringLiteral("エクセルファイル(*.xlsx)|*.xlsx"),
                                       QStringLiteral("テキスト(タブ区切り)|*.txt"),
                                       QStringLiteral("ＣＳＶ(カンマ区切り)|*.csv"),
                                       QStringLiteral("レポートデータファイル(*.orvd)|*.orvd"),
                                       QStringLiteral("ＰＤＦファイル(*.pdf)|*.pdf")}));
        QVERIFY(messages.messages.isEmpty());

        // CSV in the code page of the setting.
        target = m_home.filePath(QStringLiteral("out.csv"));
        kind = ExportKind::Csv;
        // Saves again through the chooser set above, this time returning a CSV target.
        c->saveToFile();
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages.at(0).icon, QMessageBox::Information);
        QCOMPARE(messages.messages.at(0).text, target + QStringLiteral("へ保存しました。"));
        const QByteArray csv = fileBytes(target);
        // These are raw bytes in the setting's code page, which is Shift-JIS at this point. The
        // name is quoted with its inner quotes doubled, and AMT is the stored 1234.5 rather than
        // the shown 1,235.
        QVERIFY(
            csv.contains(QByteArray("\r\n1,\"\xFB\xFC\x8B\xB4 \"\"\x88\xEA\x98\x59\"\"\",1234.5,\"(BIN ")));
        // The grid's one blank of an empty cell is written empty.
        QVERIFY(csv.endsWith(QByteArray("\r\n4,\"\x93\x63\x92\x86\",1000000,\"\"\r\n")));

        // UTF-8 output starts with a byte-order mark. The setting is put back right after, so
        // later checks and the options slot find Shift-JIS again.
        m_app->settings.TxtOutCode = QStringLiteral("UTF-8");
        target = m_home.filePath(QStringLiteral("out.txt"));
        kind = ExportKind::Txt;
        c->saveToFile();
        m_app->settings.TxtOutCode = QStringLiteral("Shift-JIS");
        const QByteArray txt = fileBytes(target);
        // Text lines end in CRLF with no trailing tab, unlike the clipboard copy.
        QVERIFY(txt.startsWith(QByteArray("\xEF\xBB\xBF") +
                               QStringLiteral("番号\t名前\t金額\t写真\r\n").toUtf8()));
        // Row 2's empty picture cell is written empty here too.
        QVERIFY(txt.contains(QStringLiteral("\r\n2\t佐藤～\t0\t\r\n").toUtf8()));

        // A report data file reads back whole.
        target = m_home.filePath(QStringLiteral("out.orvd"));
        kind = ExportKind::Orvd;
        c->saveToFile();
        QCOMPARE(messages.messages.last().text, target + QStringLiteral("へ保存しました。"));
        // A GridTable not tied to any report reads the file back. Its 5 rows are the header and
        // the 4 data rows.
        GridTable back;
        QVERIFY(back.LoadGrid(target));
        QCOMPARE(back.Rows(), 5);
        QCOMPARE(back.TextMatrix(2, 2), QStringLiteral("佐藤～"));

        // The workbook and PDF kinds go to the sheet writer.
        for (const auto &[name, kindOf, magic] :
             {std::tuple{"out.xlsx", ExportKind::Xlsx, QByteArray("PK\x03\x04")},
              std::tuple{"out.pdf", ExportKind::Pdf, QByteArray("%PDF")}}) {
            target = m_home.filePath(QLatin1String(name));
            kind = kindOf;
            c->saveToFile();
            QCOMPARE(messages.messages.last().icon, QMessageBox::Information);
            QCOMPARE(messages.messages.last().text, target + QStringLiteral("へ保存しました。"));
            // "PK\x03\x04" opens the zip container an xlsx is stored in, and "%PDF" opens a PDF.
            QVERIFY(fileBytes(target).startsWith(magic));
        }

        // Failure: the warning with the cause; the grid is unchanged.
        target = m_home.filePath(QStringLiteral("missing/folder/out.csv"));
        kind = ExportKind::Csv;
        c->saveToFile();
        const MessageRequest failed = messages.messages.last();
        QCOMPARE(failed.icon, QMessageBox::Warning);
        QVERIFY(failed.text.startsWith(
            QStringLiteral("以下の原因でファイルへ保存することができませんでした。\n\n")));
        // The text is longer than the fixed lead-in, so a cause follows it.
        QVERIFY(failed.text.size() > 40);
        QCOMPARE(w->grid().Rows(), 5);
    }

    // Search mode shows a page: the export asks whether the file gets every
    // row of the query or the page shown, and writes what was chosen.
    void searchModeExportOffersAllRowsOrThePage()
    {
        frmRpt *w = openAndRun(3); // 4 rows: pages of 3 and 1
        QCOMPARE(w->grid().Rows(), 4);
        const QString target = m_home.filePath(QStringLiteral("search.csv"));
        setExportFileChooser(
            [&](const QString &, const QString &, const QString &, const QList<ExportFilter> &) {
                return ExportFileChoice{true, target, ExportKind::Csv};
            });
        // Yes writes every row of the query, so 5 lines: the header plus 4. No writes the shown
        // page, so 4 lines: the header plus 3. Cancel writes nothing after the question.
        for (const auto &[answer, lines] : {std::pair{QMessageBox::Yes, 5}, std::pair{QMessageBox::No, 4},
                                            std::pair{QMessageBox::Cancel, -1}}) {
            // The file is removed first, so the Cancel round cannot pass on a file left over from
            // the round before.
            QFile::remove(target);
            // Answers the question box with this round's button.
            MessageCapture messages(answer);
            w->DataCommands->saveToFile();
            QCOMPARE(messages.messages.at(0).icon, QMessageBox::Question);
            QVERIFY(messages.messages.at(0).text.contains(QStringLiteral("全 4 件のうち 1 ページ目")));
            if (lines < 0) {
                QCOMPARE(messages.messages.size(), 1);
                QVERIFY(!QFileInfo::exists(target));
                continue;
            }
            QCOMPARE(messages.messages.last().text, target + QStringLiteral("へ保存しました。"));
            QCOMPARE(fileBytes(target).count("\r\n"), lines);
        }
        setExportFileChooser({});
        // Choosing all rows for the file does not change the page the window shows.
        QCOMPARE(w->grid().Rows(), 4); // the window still shows its page
    }

    void workbookBeyondASheetOffersCsv()
    {
        frmRpt *w = openAndRun();
        GridTable &grid = w->grid();
        // 1048577 rows are the header plus 1048576 data rows. A sheet's 1048576 rows hold the
        // header plus 1048575 data rows.
        grid.setRows(1048575 + 2); // one data row more than a sheet holds
        QList<QList<ExportFilter>> offered;
        QStringList names;
        // On the first call the user picks big.xlsx as a workbook. On the second call, after the
        // warning, the test accepts the proposed folder and name as a CSV file.
        setExportFileChooser([&](const QString &, const QString &folder, const QString &name,
                                 const QList<ExportFilter> &filters) {
            offered << filters;
            names << folder + QLatin1Char('/') + name;
            const bool first = offered.size() == 1;
            return ExportFileChoice{true, first ? m_home.filePath(QStringLiteral("big.xlsx")) : names.last(),
                                    first ? ExportKind::Xlsx : ExportKind::Csv};
        });
        QList<MessageRequest> seen;
        // Answering Ok to the size warning, whose default button is Cancel, lets the export go on
        // to CSV.
        setMessageHandler([&](const MessageRequest &request) {
            seen << request;
            return QMessageBox::Ok;
        });
        w->DataCommands->saveToFile();
        setMessageHandler({});
        QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("big.xlsx"))));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).icon, QMessageBox::Warning);
        QVERIFY(seen.at(0).text.endsWith(QStringLiteral("ＣＳＶファイルへ保存しますか？")));
        QCOMPARE(seen.at(0).defaultButton, QMessageBox::Cancel);
        QCOMPARE(offered.size(), 2);
        // The second dialog offers only the CSV kind.
        QCOMPARE(offered.at(1).size(), 1);
        QCOMPARE(offered.at(1).at(0).kind, ExportKind::Csv);
        QCOMPARE(QFileInfo(names.at(1)).fileName(), QStringLiteral("big.csv"));
        QCOMPARE(seen.at(1).text, names.at(1) + QStringLiteral("へ保存しました。"));
        QFile csv(names.at(1));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        int lines = 0;
        while (!csv.atEnd()) {
            csv.readLine();
            ++lines;
        }
        QCOMPARE(lines, 1 + 1048576); // the header and every data row
    }

    void readingReportDataFiles()
    {
        frmRpt *w = openAndRun();
        RptDataCommands *c = w->DataCommands;
        const QString file = m_home.filePath(QStringLiteral("rows.orvd"));
        // The file holds the run's 4 data rows.
        QVERIFY(w->grid().save(file));

        QStringList chosen{file};
        QString seenTitle, seenFolder;
        setDataFilesChooser([&](const QString &title, const QString &folder) {
            seenTitle = title;
            seenFolder = folder;
            return chosen;
        });
        // mode sets the load-mode answer, and asked counts how often the load mode is asked for.
        LoadMode mode = LoadMode::Append;
        int asked = 0;
        setLoadModeChooser([&] {
            ++asked;
            return mode;
        });

        QMenu *fileMenu = w->Tbar->menu(QStringLiteral("FILE"));
        QAction *load = fileMenu->findChild<QAction *>(QStringLiteral("MnuFileLoadData"));
        QVERIFY(load && load->isEnabled());
        QCOMPARE(load->text(), QStringLiteral("レポートデータファイルを読み込む(&F)..."));
        load->trigger();
        QCOMPARE(seenTitle, QStringLiteral("レポートデータファイルからデータの読込み(複数選択可)"));
        QCOMPARE(seenFolder, m_app->settings.DatFilePath);
        QCOMPARE(asked, 1);
        // Append keeps the 4 run rows and adds the file's 4, so the grid has the header plus 8.
        QCOMPARE(w->grid().Rows(), 9);
        QCOMPARE(w->PageBar->LblCount->text(), QStringLiteral("該当件数: 8"));
        QCOMPARE(c->loadedFilesLabel(), QStringLiteral("rows.orvd"));

        // Cancel leaves the grid unchanged.
        mode = LoadMode::Cancel;
        load->trigger();
        QCOMPARE(w->grid().Rows(), 9);

        // Replace drops the grid's rows for the file's 4, leaving the header plus 4.
        mode = LoadMode::Replace;
        load->trigger();
        QCOMPARE(w->grid().Rows(), 5);
        QCOMPARE(w->PageBar->LblCount->text(), QStringLiteral("該当件数: 4"));

        // Dropped: the report data files among them are read, others ignored.
        mode = LoadMode::Append;
        // notes.txt is not a report data file and is skipped. Only rows.orvd is read, appended to
        // the 4 rows left by the replace.
        auto *data = new QMimeData;
        data->setUrls(
            {QUrl::fromLocalFile(m_home.filePath(QStringLiteral("notes.txt"))), QUrl::fromLocalFile(file)});
        QWidget *viewport = w->FGrid->view()->viewport();
        const QPoint at = viewport->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        // Qt drag and drop events do not take ownership of their mime data, so it is deleted here
        // after both events.
        delete data;
        QCOMPARE(w->grid().Rows(), 9);
        // The label lists each loaded file, so rows.orvd appears once for the replace and once for
        // this drop.
        QCOMPARE(c->loadedFilesLabel(), QStringLiteral("rows.orvd, rows.orvd"));
        QCOMPARE(w->PageBar->LblCount->text(), QStringLiteral("該当件数: 8"));

        // A run replaces the rows and forgets the files.
        MessageCapture messages;
        // The run shows its messages to the capture above, not to a real box.
        w->CmdShow->click();
        QCOMPARE(c->loadedFilesLabel(), QString());
        QCOMPARE(w->grid().Rows(), 5);
    }

    void loadModeDialog()
    {
        // A fresh dialog is built each round, because OK closes it.
        for (const bool replace : {false, true}) {
            frmLoadMode dialog;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("表データファイルの読込"));
            // Option 0, append, is chosen when the dialog opens.
            QVERIFY(dialog.OptLoadMode[0]->isChecked());
            if (replace)
                dialog.OptLoadMode[1]->click();
            dialog.findChild<QPushButton *>(QStringLiteral("CmdOK"))->click();
            QCOMPARE(dialog.poMode(), replace ? LoadMode::Replace : LoadMode::Append);
        }
        // Cancel answers LoadMode::Cancel whatever option is chosen.
        frmLoadMode dialog;
        dialog.findChild<QPushButton *>(QStringLiteral("CmdCancel"))->click();
        QCOMPARE(dialog.poMode(), LoadMode::Cancel);
    }

    void droppedWorkbookConnectsToIt()
    {
        frmRpt *w = openAndRun();
        const QString book = m_home.filePath(QStringLiteral("book.xlsx"));
        QFile f(book);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
        f.close();
        QSignalSpy connected(w->DataCommands, &RptDataCommands::workbookConnected);
        MessageCapture messages;
        // dropFiles takes the path list directly, without the drag events.
        w->DataCommands->dropFiles({book});
        // The old connection is closed and the workbook tried; this one fails.
        QVERIFY(!m_session->DbConnected());
        // The session's connection string now names the workbook even though the connection
        // failed, so the original connection has to be restored.
        QVERIFY(m_session->connection().connectionString().contains(book));
        QCOMPARE(connected.count(), 0);
        // Puts back the test database, so the application is left connected for the slots that
        // follow.
        m_session->replaceConnection(m_connection);
        QVERIFY(m_session->DBLogIn(false));
    }

    void optionsChooseTheTextCodePage()
    {
        ClsAnzini &settings = m_app->settings;
        const QString ini = settings.iniFile();
        {
            frmOptions dialog(settings);
            QCOMPARE(dialog.CmbTxtOutCode->currentText(), QStringLiteral("Shift-JIS"));
            // setCurrentIndex does not emit activated, which Qt sends only for a user's choice.
            // The test emits it so the dialog registers the change and enables Apply.
            dialog.CmbTxtOutCode->setCurrentIndex(1);
            emit dialog.CmbTxtOutCode->activated(1);
            QVERIFY(dialog.CmdApply->isEnabled());
            // OK stores the choice. The dialog's scope ends here, before the settings and the ini
            // file are checked.
            dialog.CmdOK->click();
        }
        QCOMPARE(settings.TxtOutCode, QStringLiteral("UTF-8"));
        QCOMPARE(ReadIniValue(QStringLiteral("ACT"), QStringLiteral("TXTOUTCODE"), QString(), ini),
                 QStringLiteral("UTF-8"));
        // A new settings object loaded from the ini file holds the stored value, and a dialog
        // built on it preselects that value.
        ClsAnzini again;
        again.Load(true);
        QCOMPARE(again.TxtOutCode, QStringLiteral("UTF-8"));
        frmOptions dialog(again);
        QCOMPARE(dialog.CmbTxtOutCode->currentText(), QStringLiteral("UTF-8"));
        // Puts Shift-JIS back and saves it, so the ini file is left with the value the other
        // checks start from.
        settings.TxtOutCode = QStringLiteral("Shift-JIS");
        settings.SaveOptions();
    }
};

QTEST_MAIN(ExportCommandsTest)
#include "test_export_commands.moc"
