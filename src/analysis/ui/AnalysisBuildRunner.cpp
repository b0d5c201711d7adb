#include "analysis/ui/AnalysisBuildRunner.h"

#include <QApplication>
#include <QEventLoop>

#include <thread>

namespace orvalis
{

struct AnalysisBuildRunner::Active {
    std::atomic<bool> cancel{false};
    QEventLoop loop;
    std::thread worker;
    bool result = false;
    bool stopped = false;
};

AnalysisBuildRunner::AnalysisBuildRunner(QObject *parent) : QObject(parent)
{
}

AnalysisBuildRunner::~AnalysisBuildRunner()
{
    stop();
}

bool AnalysisBuildRunner::run(const std::function<bool(const BuildControl &)> &work)
{
    if (m_active)
        return false;
    Active active;
    BuildControl control;
    control.cancel = &active.cancel;
    control.progress = [this](int percent) {
        // Queued to the runner: dropped by Qt if the runner is gone first.
        QMetaObject::invokeMethod(
            this, [this, percent] { emit progress(percent); }, Qt::QueuedConnection);
    };
    m_active = &active;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const quint64 generation = ++m_generation;
    active.worker = std::thread([this, &active, &control, &work, generation] {
        active.result = work(control);
        // Ends this build's wait only: after a stop the wait is over and
        // another build may be running.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (m_active && m_generation == generation)
                    m_active->loop.quit();
            },
            Qt::QueuedConnection);
    });
    active.loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    if (active.stopped)
        return false; // the runner may be gone: stop() joined the worker
    active.worker.join();
    m_active = nullptr;
    return active.result;
}

void AnalysisBuildRunner::stop()
{
    if (!m_active)
        return;
    Active &active = *m_active;
    m_active = nullptr;
    active.cancel = true;
    if (active.worker.joinable())
        active.worker.join();
    active.stopped = true;
    active.loop.quit();
}

} // namespace orvalis
