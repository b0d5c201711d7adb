/*
 * Runs work on a QThread while the caller first waits up to 100 ms under a wait cursor. After that
 * it waits inside a modal frmRunning box that reads the shared WriteProgress every 100 ms.
 * writeExportFileInBackground points the request at a WriteProgress on its own stack and collects
 * the outcome from the worker by reference.
 */
#include "report/ui/ExportRunner.h"

#include "shell/ui/frmRunning.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

#include <climits>
#include <memory>

namespace orvalis
{

void runBehindProgressBox(QWidget *owner, const QString &message, WriteProgress &progress,
                          const std::function<void()> &work)
{
    // The thread object lives until the final wait has returned, so it is never destroyed while
    // the work still runs.
    std::unique_ptr<QThread> worker(QThread::create(work));

    worker->start();
    // Small work ends before a box could be read: none is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool quick = worker->wait(QDeadlineTimer(100));
    QApplication::restoreOverrideCursor();
    if (!quick) {
        frmRunning dialog(owner);
        dialog.setMessage(message);
        QProgressBar *bar = dialog.progressBar();
        // A range of 0..0 shows a busy bar until the work reports a total.
        bar->setRange(0, 0);
        bar->show();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
            const qint64 total = progress.total();
            if (total <= 0)
                return;
            // QProgressBar takes int, so totals above INT_MAX are clamped, and done is clamped to
            // the same maximum.
            const int max = int(std::min<qint64>(total, INT_MAX));
            if (bar->maximum() != max)
                bar->setRange(0, max);
            bar->setValue(int(std::min<qint64>(progress.done(), max)));
        });
        tick.start(100);
        QObject::connect(&dialog, &frmRunning::cancelRequested, &dialog, [&] { progress.cancel(); });
        // Queued from the worker: delivered inside exec(), once the box shows.
        QObject::connect(worker.get(), &QThread::finished, &dialog, [&] {
            if (dialog.isVisible())
                dialog.accept();
        });
        // This skips the box when the work ended while the box was being set up.
        if (!worker->isFinished())
            dialog.exec();
    }
    // After "中止" the work stops at its next piece.
    worker->wait();
}

ExportOutcome writeExportFileInBackground(QWidget *owner, ExportRequest request)
{
    // The stack WriteProgress and outcome stay valid for the worker because runBehindProgressBox
    // returns only after the worker has ended.
    WriteProgress progress;
    request.progress = &progress;
    ExportOutcome outcome;
    runBehindProgressBox(owner, QObject::tr("ファイルへ保存中...  しばらくお待ちください。"), progress,
                         [&] { outcome = writeExportFile(request); });
    return outcome;
}

} // namespace orvalis
