// The report window's run: starting a run behind the progress dialog,
// paging, clearing and the counters.
#include "report/ReportRun.h"
#include "report/ui/GridView.h"
#include "report/ui/RptGrid.h"
#include "report/ui/RptPageBar.h"
#include "report/ui/RptSettingsTab.h"
#include "report/ui/RptToolBar.h"
#include "report/ui/UJkn.h"
#include "report/ui/frmRpt.h"

#include "db/DbSession.h"
#include "definition/ClsDatAnz.h"
#include "query/ReportSql.h"
#include "shell/ui/MDIMain.h"
#include "shell/ui/MessageSink.h"
#include "shell/ui/StatusPanels.h"
#include "shell/ui/frmRunning.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>

#include <climits>
#include <optional>

namespace orvalis
{

namespace
{
// Holds the hourglass and the status text for the length of an operation.
class BusyScope
{
public:
    // The wait cursor is pushed here and popped in the destructor, so each BusyScope pairs one set
    // with one restore; panels is dereferenced at once and must not be null.
    BusyScope(StatusPanels *panels, const QString &text) : m_panels(panels)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_panels->setMessage(text);
    }
    ~BusyScope()
    {
        // The status text is emptied, not restored, so any message set during the scope is cleared
        // with it.
        m_panels->setMessage({});
        QApplication::restoreOverrideCursor();
    }

private:
    StatusPanels *m_panels;
};
} // namespace

RunEnd frmRpt::runEnd() const
{
    return m_run->runEnd();
}

// The toolbar's COPY entry stands for all five result buttons.
bool frmRpt::resultButtonsAllowed() const
{
    return Tbar->allowed(QStringLiteral("COPY"));
}

void frmRpt::ShowCounts()
{
    // Before any run there are no counts from the run, so the texts are built from the
    // definition's mode and rows per page, with the other counts 0.
    const ReportCounts counts =
        m_run->runEnd() != RunEnd::NotRun
            ? m_run->counts()
            : ShowCountsTexts(reportModeOf(m_def->Mode), 0, m_def->RecsPerPage, 0, 0, RunEnd::NotRun);
    PageBar->LblCount->setText(counts.countLabel);
    PageBar->LblPage->setText(counts.pageLabel);
    // Only previous and next take captions from the counts; first and last keep theirs and only
    // follow the enabled flags.
    PageBar->CmdPage[0]->setText(counts.prevCaption);
    PageBar->CmdPage[1]->setText(counts.nextCaption);
    PageBar->CmdPage[0]->setEnabled(counts.prevEnabled);
    PageBar->CmdPage[1]->setEnabled(counts.nextEnabled);
    PageBar->CmdPage[2]->setEnabled(counts.firstEnabled);
    PageBar->CmdPage[3]->setEnabled(counts.lastEnabled);
}

void frmRpt::showRunError(const DbError &error)
{
    const RunErrorText text = RunErrorMessage(error);
    // The error text decides the icon: a warning, or else a critical message.
    showMessage(this, text.warning ? QMessageBox::Warning : QMessageBox::Critical, caption(), text.message);
}

// The common end of a run, a page move and a column change: re-enables the grid and condition
// grid, and allows the result buttons only when the grid has more than its first row, so
// setRows(1) leaves them off.
void frmRpt::afterFill()
{
    FGrid->restoreRowHeights();
    FGrid->relayout();
    FGrid->setEnabled(true);
    CondPanel->setGridEnabled(true);
    setResultButtonsAllowed(m_grid.Rows() > 1);
    ShowCounts();
}

void frmRpt::CmdShowClick()
{
    focusSink();
    // Emitted before the connection check, so windows reading the rows close even when no run
    // starts.
    emit dataReplacing();
    if (!m_session.DbConnected()) {
        showMessage(this, QMessageBox::Warning, caption(), tr("データベースへ接続してください。"));
        return;
    }
    // The typed values go into the definition first, so both checks below see what is on screen.
    CondPanel->StoreValues();
    if (const int missing = MissingRequiredCondition(*m_def)) {
        showMessage(this, QMessageBox::Warning, caption(), RequiredConditionMessage(*m_def, missing));
        // m_loading is true only while the tab is switched here, telling that change apart from
        // one made by the user.
        m_loading = true;
        TabMain->setCurrentIndex(TabConditions);
        m_loading = false;
        CondPanel->setFocus();
        return;
    }
    // A value the statement would drop or read as 0 stops the run.
    if (const CondValueProblem problem = UnusableCondValue(*m_def); problem) {
        showMessage(this, QMessageBox::Warning, caption(), problem.message);
        m_loading = true;
        TabMain->setCurrentIndex(TabConditions);
        m_loading = false;
        CondPanel->setFocus();
        return;
    }
    // Held in an optional so it can end before the read-limit notice, which then shows with the
    // normal cursor.
    std::optional<BusyScope> busy(std::in_place, m_main.statusPanels(), tr("処理中..."));
    // The run settings go into the definition before the run, which reads them from there.
    m_def->MaxRecs = Settings->maxRecs();
    m_def->RecsPerPage = Settings->recsPerPage();
    m_def->Mode = static_cast<qint16>(Settings->mode());
    setResultButtonsAllowed(false);
    m_dataLoaded = false;
    FGrid->setEnabled(false);
    CondPanel->setGridEnabled(false);

    frmRunning dialog(&m_main);
    bool done = false;
    bool failed = false;
    DbError error;
    // Each lambda below captures locals by reference; all links are disconnected before this
    // method returns, so none outlives dialog, done or error.
    QList<QMetaObject::Connection> links;
    links << connect(m_run.get(), &ReportRun::firstRowsReady, this, [&](qint64, int) {
        // After a cancel has closed the dialog, late first rows change nothing on screen.
        if (!dialog.isVisible() && dialog.CancelFlg())
            return;
        dialog.setMessage(tr("表を作成中...  しばらくお待ちください。"));
        // A 0..0 range shows a busy bar until progress reports a total.
        dialog.progressBar()->setRange(0, 0);
        dialog.progressBar()->show();
        m_loading = true;
        TabMain->setCurrentIndex(TabConditions);
        m_loading = false;
        setSplitterPos(kSplitterMin);
        m_dataLoaded = true;
    });
    links << connect(m_run.get(), &ReportRun::progress, this, [&](qint64 row, qint64 total) {
        QProgressBar *bar = dialog.progressBar();
        // The total is clamped to int for the bar: 3,000,000,000 gives INT_MAX; a total of 0 or
        // less keeps the busy range and sets no value.
        const int max = total > 0 ? static_cast<int>(std::min<qint64>(total, INT_MAX)) : 0;
        if (bar->maximum() != max)
            bar->setRange(0, max);
        if (max > 0)
            bar->setValue(static_cast<int>(std::min<qint64>(row, max)));
    });
    links << connect(m_run.get(), &ReportRun::finished, this, [&](bool) {
        // done lets a run that ends inside start() skip the dialog entirely.
        done = true;
        if (dialog.isVisible())
            dialog.accept();
    });
    links << connect(m_run.get(), &ReportRun::failed, this, [&](const DbError &e) {
        done = true;
        failed = true;
        error = e;
        if (dialog.isVisible())
            dialog.accept();
    });
    links << connect(&dialog, &frmRunning::cancelRequested, this, [this] { m_run->cancel(); });

    if (!m_run->start(m_session.connection(), *m_def, m_grid)) {
        failed = true;
        done = true;
        error = m_run->lastError();
    }
    if (!done)
        dialog.exec();
    // A cancel closes the dialog at once; the run ends when the worker has
    // stopped, keeping the rows written so far.
    if (!done)
        m_run->waitForPage();
    for (const QMetaObject::Connection &link : links)
        disconnect(link);

    // A cancelled run keeps its rows without a message; any other failure leaves only the first
    // row.
    if (failed && !error.isCancelled()) {
        m_grid.setRows(1);
        showRunError(error);
    }
    // Runs on success, failure and cancel alike, undoing the disabling above.
    afterFill();
    busy.reset(); // the notice is no longer part of the work
    // The read-limit notice is given only for a run that did not fail.
    if (!failed && m_run->runEnd() == RunEnd::Capped)
        showMessage(this, QMessageBox::Information, caption(), ReadLimitMessage(m_run->readLimit()));
    if (m_grid.Rows() > 1)
        FGrid->view()->setFocus();
}

void frmRpt::CmdPageClick(int index)
{
    focusSink();
    // After clearing, the run is closed: every page button is disabled until a new run.
    if (!m_run->isOpen()) {
        showMessage(this, QMessageBox::NoIcon, caption(),
                    tr("データ接続していません。") + QLatin1Char('\n') +
                        tr("[検索開始ボタン]を押し、再読込みする必要があります。"));
        for (QPushButton *b : PageBar->CmdPage)
            b->setEnabled(false);
        return;
    }
    BusyScope busy(m_main.statusPanels(), tr("データ検索中..."));
    bool failed = false;
    DbError error;
    // Only failures are caught here; the link is removed before error goes out of scope.
    const auto link = connect(m_run.get(), &ReportRun::failed, this, [&](const DbError &e) {
        failed = true;
        error = e;
    });
    // Columns moved, sorting or formula conditions changed since the run:
    // the page is filled (and ordered) by the definition as it is now.
    m_run->followDefinition(*m_def);
    // index is cast straight to PageMove, so the button order must match that enum; waitForPage
    // runs only when a move began.
    if (m_run->movePage(static_cast<ReportRun::PageMove>(index)))
        m_run->waitForPage();
    disconnect(link);
    if (failed && !error.isCancelled())
        showRunError(error);
    afterFill();
}

void frmRpt::CmdClrAllClick()
{
    emit dataReplacing();
    // The run is closed before the rows are reset, then replaced by a new ReportRun.
    m_run->close();
    m_grid.setRows(1);
    FGrid->relayout();
    setResultButtonsAllowed(false);
    // The condition pane keeps the height the user gave it.
    ResetPanels();
    m_run = std::make_unique<ReportRun>();
    // The new run has none of the old run's settings or connections, so configureRun must follow
    // each replacement.
    configureRun();
    m_dataLoaded = false;
    ShowCounts();
    focusSink();
}

// Called for each new ReportRun: sets its total colours and links its count to the labels.
void frmRpt::configureRun()
{
    TotalColors colors;
    const QColor tip = QToolTip::palette().color(QPalette::ToolTipBase);
    // Only the first total level's background is set, taken from the tooltip palette.
    colors.level1Back = tip.rgb();
    m_run->setTotalColors(colors);
    // Page 1 is on screen before the rows are counted; the labels follow
    // the count when it comes.
    connect(m_run.get(), &ReportRun::countReady, this, [this] {
        ShowCounts();
        const DbError &error = m_run->countError();
        // A count failure is shown only when its state is Failed and the error is real and not a
        // cancel.
        if (m_run->countState() == CountState::Failed && error.isError() && !error.isCancelled())
            showRunError(error);
    });
}

void frmRpt::reformat()
{
    // The rows already read are formatted again from the definition without a new query, then the
    // row heights are restored.
    m_run->reformat(*m_def);
    FGrid->restoreRowHeights();
    FGrid->relayout();
}

} // namespace orvalis
