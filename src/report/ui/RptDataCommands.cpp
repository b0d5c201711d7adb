/*
 * Carries out the report window's commands on its grid rows: selection, copy and cell menus opened
 * from toolbar keys, clipboard copies of rows or of one cell, saving the grid or the whole query
 * to a file, and reading report data files. An event filter on the viewports of both the main and
 * the frozen view turns left clicks in column 0 into tick toggles, right clicks on data cells into
 * the cell menu, and dropped local files into loads. m_loaded records the files read and is
 * cleared when a run or a clear replaces the rows. m_fileTotal carries the row count from one load
 * to the next.
 */
#include "report/ui/RptDataCommands.h"
#include "definition/FieldVocabulary.h"

#include "db/DbSession.h"
#include "definition/ClsDatAnz.h"
#include "report/ExportFile.h"
#include "report/ExportKinds.h"
#include "report/Exporter.h"
#include "report/GridTable.h"
#include "report/ReportCounts.h"
#include "report/ReportFill.h"
#include "report/ReportRun.h"
#include "report/RowTicks.h"
#include "report/ui/ExportRunner.h"
#include "report/ui/GridModel.h"
#include "report/ui/GridView.h"
#include "report/ui/RptDataDialogs.h"
#include "report/ui/RptGrid.h"
#include "report/ui/RptPageBar.h"
#include "report/ui/RptToolBar.h"
#include "report/ui/frmRpt.h"
#include "shell/ClsAnzini.h"
#include "shell/ui/MessageSink.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

namespace orvalis
{

namespace
{
// The hourglass while a command works; restored however it ends.
class BusyCursor
{
public:
    // Override cursors stack, so each BusyCursor pushes exactly one cursor and its destructor pops
    // exactly one.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so that one push is never popped twice.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

QAction *addItem(QMenu *menu, const QString &text, const char *name)
{
    QAction *a = menu->addAction(text);
    // The object name is what findChild looks actions up by, as buildMenus does for the file
    // menu's load item.
    a->setObjectName(QLatin1String(name));
    return a;
}

// The report title as a file name: no folder separators.
QString titleAsFileName(QString title)
{
    // For example, "A/B\C" becomes "A_B_C".
    title.replace(QLatin1Char('/'), QLatin1Char('_'));
    title.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return title;
}
} // namespace

// The window is the QObject parent, so this object is deleted with it. settings and session are
// held by reference and must outlive it.
RptDataCommands::RptDataCommands(frmRpt &window, ClsAnzini &settings, DbSession &session)
    : QObject(&window), m_window(window), m_settings(settings), m_session(session)
{
    setObjectName(QStringLiteral("RptDataCommands"));
    buildMenus();
    GridView *view = m_window.FGrid->view();
    // The frozen view lies over the left edge and shows column 0, so clicks there reach its
    // viewport and not the main one. Both viewports are filtered for that reason, and both must
    // accept drops or no drag events arrive.
    for (QAbstractItemView *v :
         {static_cast<QAbstractItemView *>(view), static_cast<QAbstractItemView *>(view->frozenView())}) {
        v->viewport()->installEventFilter(this);
        v->viewport()->setAcceptDrops(true);
    }
}

void RptDataCommands::buildMenus()
{
    RptToolBar *bar = m_window.Tbar;
    m_selectMenu = new QMenu(bar);
    m_selectMenu->setObjectName(QStringLiteral("MnuSELECT"));
    GridTable &grid = m_window.grid();
    // The lambdas keep a reference to the window's grid. Using this as the context object drops
    // the connections when this object is deleted.
    connect(addItem(m_selectMenu, tr("全ての行を選択する"), "MnuSelAll"), &QAction::triggered, this,
            [&grid] { tickAllRows(grid); });
    connect(addItem(m_selectMenu, tr("全ての行の選択解除"), "MnuSelClear"), &QAction::triggered, this,
            [&grid] { clearAllTicks(grid); });
    m_selectMenu->addSeparator();
    connect(addItem(m_selectMenu, tr("選択行のみ表示する"), "MnuSelShowTicked"), &QAction::triggered, this,
            [&grid] { showTickedRowsOnly(grid); });
    connect(addItem(m_selectMenu, tr("全ての行を表示する"), "MnuSelShowAll"), &QAction::triggered, this,
            [&grid] { showAllRows(grid); });
    // The toolbar key runs the handler, which opens the menu under its button.
    bar->setHandler(QStringLiteral("SELECT"),
                    [this] { popupAtButton(m_selectMenu, QStringLiteral("SELECT")); });

    m_copyMenu = new QMenu(bar);
    m_copyMenu->setObjectName(QStringLiteral("MnuCOPY"));
    connect(addItem(m_copyMenu, tr("全ての行をコピーする"), "MnuCopyAll"), &QAction::triggered, this,
            [this] { copyRows(false); });
    connect(addItem(m_copyMenu, tr("選択行のみコピーする"), "MnuCopyTicked"), &QAction::triggered, this,
            [this] { copyRows(true); });
    bar->setHandler(QStringLiteral("COPY"), [this] { popupAtButton(m_copyMenu, QStringLiteral("COPY")); });

    bar->setHandler(QStringLiteral("DSTFILE"), [this] { saveToFile(); });

    // The cell menu is parented to the grid widget. Its single action copies the cell remembered
    // at the last right click.
    m_cellMenu = new QMenu(m_window.FGrid);
    m_cellMenu->setObjectName(QStringLiteral("表セル右クリック"));
    m_cellMenu->setTitle(tr("表セル右クリック"));
    connect(addItem(m_cellMenu, tr("コピー"), "MnuCellCopy"), &QAction::triggered, this,
            [this] { copyCell(m_cellRow, m_cellCol); });

    // A run or clearing replaces the rows: the files no longer show.
    for (QPushButton *b : {m_window.CmdShow, m_window.CmdClrAll})
        connect(b, &QPushButton::clicked, this, [this] { m_loaded.clear(); });

    // Both lookups may fail. Without the file menu or its load item, files can still be read by
    // dropping them. The item is enabled only once it is connected.
    if (QMenu *file = bar->menu(QStringLiteral("FILE"))) {
        if (auto *load = file->findChild<QAction *>(QStringLiteral("MnuFileLoadData"))) {
            connect(load, &QAction::triggered, this, &RptDataCommands::loadDataFilesFromMenu);
            load->setEnabled(true);
        }
    }
}

void RptDataCommands::popupAtButton(QMenu *menu, const QString &key)
{
    QToolButton *b = m_window.Tbar->button(key);
    // The menu opens below the button's bottom-left corner. When no button exists for the key, it
    // opens at the mouse.
    menu->popup(b ? b->mapToGlobal(QPoint(0, b->height())) : QCursor::pos());
}

// ------------------------------------------------------------------ copy

void RptDataCommands::copyRows(bool tickedOnly)
{
    {
        // The inner scope restores the cursor before the message box opens.
        BusyCursor busy;
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(gridCopyText(m_window.grid(), tickedOnly));
    }
    showMessage(&m_window, QMessageBox::Information, m_window.caption(),
                tr("クリップボードへ表内容をコピーしました。") + QLatin1Char('\n') +
                    tr("他のアプリケーションへ貼り付けすることができます。"));
}

void RptDataCommands::copyCell(int row, int col)
{
    const GridTable &grid = m_window.grid();
    // Row 0 and column 0 are headers. Indices out of range, including the initial -1, -1, return
    // without touching the clipboard.
    if (row < 1 || row >= grid.Rows() || col < 1 || col >= grid.Cols())
        return;
    // colData maps the grid column to the definition's column. ColInfo may return nothing, and
    // then the cell is treated as text.
    const auto column = m_window.definition().ColInfo(static_cast<int>(grid.colData(col)));
    const bool bin = column && fieldTypeOf(column->FldType) == FieldType::Bin;
    const QImage picture = bin ? grid.cellPicture(row, col) : QImage();
    // A binary column whose cell has no picture falls back to the cell's text.
    if (!picture.isNull())
        QGuiApplication::clipboard()->setImage(picture);
    else
        QGuiApplication::clipboard()->setText(grid.TextMatrix(row, col));
}

// ------------------------------------------------------------------ save

void RptDataCommands::saveToFile()
{
    // Search mode shows one page: the file gets every row of the query or
    // that page, as the user says, never the page without saying so.
    bool allRows = false;
    ReportRun &run = m_window.run();
    // The question names the count: a count still running is waited for.
    if (run.mode() == ReportMode::Search && run.countState() == CountState::Counting) {
        BusyCursor busy;
        run.waitForDone();
    }
    // In search mode the grid holds one page: ask whether every row is meant.
    QString shownPage;
    // When the grid holds rows read from files, it is not a page of the query, so no question is
    // asked and the grid is written.
    if (run.mode() == ReportMode::Search && !m_loaded.hasFileData()) {
        // When counting failed but a next page exists, only the page number can be named.
        // Otherwise the question is asked only when there is more than one page; with a single
        // page, allRows stays false and the grid is written.
        if (run.countState() == CountState::Failed && run.counts().nextEnabled)
            shownPage = tr("表示中のページは %1 ページ目です（全件数は数えられませんでした）。")
                            .arg(run.currentPage());
        else if (run.pageCount() > 1)
            shownPage = tr("表示中のページは全 %1 件のうち %2 ページ目です。")
                            .arg(QLocale(QLocale::English).toString(run.totalCount()))
                            .arg(run.currentPage());
    }
    if (!shownPage.isEmpty()) {
        const auto answer =
            showMessage(&m_window, QMessageBox::Question, m_window.caption(),
                        shownPage + QLatin1Char('\n') + tr("検索結果の全ての行をファイルへ保存しますか？") +
                            QStringLiteral("\n\n") + tr("[はい] 全ての行　[いいえ] 表示中のページのみ"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel)
            return;
        // No means only the page shown, which is the grid, is written.
        allRows = answer == QMessageBox::Yes;
    }
    const ExportFileChoice choice =
        chooseExportFileToWrite(&m_window, tr("ファイルへ保存"), m_settings.DatFilePath,
                                titleAsFileName(m_window.definition().Title), availableExportFilters());
    // A cancelled dialog or an empty path ends the command without any message.
    if (!choice.ok || choice.path.isEmpty())
        return;
    if (!allRows) {
        writeChosenFile(choice);
        return;
    }
    // Every row of the query, read again and streamed to the file.
    ClsDatAnz &def = m_window.definition();
    ExportRequest request;
    request.kind = choice.kind;
    request.path = choice.path;
    request.title = def.Title;
    request.encoding = textEncodingFromSetting(m_settings.TxtOutCode);
    request.tooltipBack = QToolTip::palette().color(QPalette::ToolTipBase).rgb();
    ExportOutcome outcome;
    {
        BusyCursor busy;
        // A PDF is laid out from all the rows read and written with the
        // progress box, as the grid's own export is; the other kinds take
        // the rows batch by batch as they are read.
        outcome = exportQueryRows(m_session.connection(), def, request, 0, [this](const ExportRequest &r) {
            QApplication::restoreOverrideCursor();
            const ExportOutcome written = writeExportFileInBackground(&m_window, r);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return written;
        });
    }
    // Cancelling is reported as information, not as a warning.
    showMessage(&m_window, outcome.ok || outcome.cancelled ? QMessageBox::Information : QMessageBox::Warning,
                m_window.caption(), outcome.message(choice.path));
}

void RptDataCommands::writeChosenFile(const ExportFileChoice &choice)
{
    writeGridFile(choice, m_window.grid(), m_window.definition());
}

void RptDataCommands::writeGridFile(const ExportFileChoice &choice, const GridTable &grid, ClsDatAnz &def)
{
    // An export kind of None writes nothing and shows no message.
    if (choice.kind == ExportKind::None)
        return;
    ExportRequest request;
    request.kind = choice.kind;
    request.path = choice.path;
    request.grid = &grid;
    request.def = &def;
    request.title = def.Title;
    // The list of data files read goes into the file along with the grid.
    request.loadedFiles = m_loaded.printList();
    request.encoding = textEncodingFromSetting(m_settings.TxtOutCode);
    request.tooltipBack = QToolTip::palette().color(QPalette::ToolTipBase).rgb();
    const ExportOutcome outcome = writeExportFileInBackground(&m_window, request);
    // A refusal for too many rows replaces the usual outcome message. The offer defaults to
    // Cancel.
    if (outcome.tooManyRows) {
        // Never a cut workbook: the refusal offers the whole table as CSV,
        // through the save dialog again (it asks before overwriting).
        const QString offer = outcome.error + QLatin1Char('\n') + tr("ＣＳＶファイルへ保存しますか？");
        if (showMessage(&m_window, QMessageBox::Warning, m_window.caption(), offer,
                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
            return;
        // Only the filters of the fallback kind are offered the second time, so the user can only
        // pick that kind.
        QList<ExportFilter> fallback;
        for (const ExportFilter &f : exportFilters())
            if (f.kind == kFallbackExportKind)
                fallback.append(f);
        // The second dialog starts at the path fallbackExportPath derives from the first choice.
        const QFileInfo info(fallbackExportPath(choice.path));
        const ExportFileChoice again = chooseExportFileToWrite(
            &m_window, tr("ファイルへ保存"), info.absolutePath(), info.fileName(), fallback);
        if (again.ok && !again.path.isEmpty())
            writeGridFile(again, grid, def);
        return;
    }
    showMessage(&m_window, outcome.ok || outcome.cancelled ? QMessageBox::Information : QMessageBox::Warning,
                m_window.caption(), outcome.message(choice.path));
}

// ------------------------------------------------------------------ data files

void RptDataCommands::loadDataFilesFromMenu()
{
    const QStringList paths = chooseDataFiles(
        &m_window, tr("レポートデータファイルからデータの読込み(複数選択可)"), m_settings.DatFilePath);
    if (!paths.isEmpty())
        loadDataFiles(paths);
}

void RptDataCommands::loadDataFiles(const QStringList &paths)
{
    // An empty list returns before any question is asked.
    if (paths.isEmpty())
        return;
    GridTable &grid = m_window.grid();
    bool replace = false;
    // Append or replace is asked only when the grid already has data rows. An empty grid is
    // appended to without a question.
    if (hasDataRows(grid)) {
        const LoadMode mode = chooseLoadMode(&m_window);
        if (mode == LoadMode::Cancel)
            return;
        replace = mode == LoadMode::Replace;
    }
    // The count the window shows now: rows read from files, or the rows the
    // last run found (beyond the page in search mode).
    qint64 before = 0;
    // before is the count the new rows add to. Replacing starts from 0. After earlier file loads
    // it is m_fileTotal, so loads accumulate: a run that found 250 rows, then a file of 40, then
    // one of 10 gives 290 and then 300.
    if (replace)
        before = 0;
    else if (m_loaded.hasFileData())
        before = m_fileTotal;
    else if (m_window.dataLoaded() && m_window.run().countState() == CountState::Counting) {
        BusyCursor busy;
        m_window.run().waitForDone(); // the count shown next adds to it
        before = m_window.run().totalCount();
    } else if (m_window.dataLoaded())
        before = m_window.run().totalCount();
    else
        for (int r = 1; r < grid.Rows(); ++r)
            before += !grid.isTotalRow(r);

    BusyCursor busy;
    // Drawing is off while rows are read and sorted. It is switched back on before the row heights
    // are restored.
    grid.setRedraw(false);
    const DataFileReadResult read = readReportDataFiles(grid, paths, replace, m_loaded);
    // The reader's own result decides whether the count restarts. For example, before = 250 and 40
    // rows read gives 290, or 40 if the rows were replaced.
    const qint64 total = (read.replaced ? 0 : before) + read.rowsAdded;
    m_fileTotal = total;

    const ClsDatAnz &def = m_window.definition();
    const ReportMode mode = reportModeOf(def.Mode);
    TotalColors colors;
    colors.level1Back = QToolTip::palette().color(QPalette::ToolTipBase).rgb();
    // Sorting and totals are applied again over the merged rows, with the level-1 total colour
    // taken from the tooltip palette.
    ApplySortAndTotals(grid, def, mode, colors);

    // The page bar's labels and its four buttons are refilled from the counts for the new total.
    const ReportCounts counts = ShowCountsTexts(mode, total, def.RecsPerPage, 1, 1);
    RptPageBar *bar = m_window.PageBar;
    bar->LblCount->setText(counts.countLabel);
    bar->LblPage->setText(counts.pageLabel);
    bar->CmdPage[0]->setText(counts.prevCaption);
    bar->CmdPage[1]->setText(counts.nextCaption);
    bar->CmdPage[0]->setEnabled(counts.prevEnabled);
    bar->CmdPage[1]->setEnabled(counts.nextEnabled);
    bar->CmdPage[2]->setEnabled(counts.firstEnabled);
    bar->CmdPage[3]->setEnabled(counts.lastEnabled);
    m_window.setSplitterPos(m_window.splitterMin());
    grid.setRedraw(true);
    m_window.FGrid->restoreRowHeights();
    m_window.FGrid->setEnabled(true);
    const bool rows = hasDataRows(grid);
    // The row commands are allowed only when data rows remain. Otherwise the toolbar is given
    // noRowsReason.
    for (const char *key : {"PRN1", "DSTFILE", "SELECT", "COPY", "GRAPH"})
        m_window.Tbar->setAllowed(QLatin1String(key), rows, RptToolBar::noRowsReason());
    emit dataFilesLoaded(total);
}

void RptDataCommands::dropFiles(const QStringList &paths)
{
    // A workbook in the drop takes precedence: any data files dropped with it are not read.
    const DroppedFiles dropped = classifyDroppedFiles(paths);
    if (!dropped.workbook.isEmpty()) {
        // workbookConnected is emitted only when the connection succeeds.
        if (m_session.WorkbookConnection(dropped.workbook))
            emit workbookConnected(dropped.workbook);
        return;
    }
    loadDataFiles(dropped.dataFiles);
}

QStringList RptDataCommands::localFiles(const QMimeData *data)
{
    QStringList paths;
    // Missing mime data or a drag without URLs gives an empty list, so the drag is not accepted.
    if (!data || !data->hasUrls())
        return paths;
    // Non-local URLs are skipped.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

// ------------------------------------------------------------------ mouse and drops

QAbstractItemView *RptDataCommands::viewOf(QObject *viewport) const
{
    GridView *view = m_window.FGrid->view();
    // Any other watched object maps to null and is passed on unchanged.
    if (viewport == view->viewport())
        return view;
    if (viewport == view->frozenView()->viewport())
        return view->frozenView();
    return nullptr;
}

bool RptDataCommands::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *view = viewOf(watched);
    if (!view)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Shift clicks are left to the view, for its own selection handling.
        if (me->modifiers() & Qt::ShiftModifier)
            break;
        // The position is in the watched viewport's coordinates. gridRow and gridCol then map the
        // view's model index to grid coordinates.
        const QModelIndex index = view->indexAt(me->position().toPoint());
        const GridModel *model = m_window.FGrid->model();
        if (!index.isValid())
            break;
        const int row = model->gridRow(index.row());
        const int col = model->gridCol(index.column());
        // Clicks on the header row (row 0) are left to the view.
        if (row < 1)
            break;
        if (me->button() == Qt::LeftButton && col == 0) {
            // The tick toggles on the press; release and double click must
            // not toggle it again through the view's own check handling.
            if (event->type() == QEvent::MouseButtonPress)
                toggleRowTick(m_window.grid(), row);
            return true;
        }
        // Only the press of a right click opens the menu. The cell is remembered because copyCell
        // runs later, when an action is triggered.
        if (me->button() == Qt::RightButton && col >= 1 && event->type() == QEvent::MouseButtonPress) {
            m_window.FGrid->view()->selectCell(row, col);
            m_cellRow = row;
            m_cellCol = col;
            m_cellMenu->popup(me->globalPosition().toPoint());
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *de = static_cast<QDropEvent *>(event);
        // Both DragEnter and DragMove must be accepted, or the drop is never delivered.
        if (!localFiles(de->mimeData()).isEmpty()) {
            de->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        const QStringList paths = localFiles(de->mimeData());
        if (!paths.isEmpty()) {
            // The drop is accepted before loading, since loading can open dialogs.
            de->acceptProposedAction();
            dropFiles(paths);
            return true;
        }
        break;
    }
    default:
        break;
    }
    // Events that were not consumed above fall through to the base filter.
    return QObject::eventFilter(watched, event);
}

} // namespace orvalis
