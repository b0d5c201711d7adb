#pragma once

#include "analysis/AnalysisValues.h"

#include <QObject>

#include <functional>

namespace orvalis
{

// Runs an analysis table build on a worker thread while the windows stay
// painted: the pointer shows the hourglass and the event loop runs without
// user input until the build ends, so nothing the user does can change or
// free the report grid the build reads. progress() arrives on the window's
// thread.
//
// A window calls run() from its own thread and stop() before it goes away
// (its destructor, or when it is closed because the report replaces its
// rows): stop() ends the worker before it returns, so the grid is no longer
// read. After a stop, run() returns false without touching the runner, which
// may be gone by then.
class AnalysisBuildRunner : public QObject
{
    Q_OBJECT
public:
    explicit AnalysisBuildRunner(QObject *parent = nullptr);
    ~AnalysisBuildRunner() override;

    // Runs work on a worker thread and waits for it; false when work gave
    // false or the build was stopped. Not re-entered: false at once while a
    // build runs.
    bool run(const std::function<bool(const BuildControl &)> &work);
    // Stops a running build and waits for its worker to end; nothing when
    // none runs.
    void stop();
    bool running() const { return m_active != nullptr; }

signals:
    void progress(int percent);

private:
    struct Active;
    Active *m_active = nullptr;
    quint64 m_generation = 0;
};

} // namespace orvalis
