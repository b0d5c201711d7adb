#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

#if defined(__SANITIZE_THREAD__)
#define ORVALIS_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVALIS_THREAD_SANITIZER 1
#endif
#endif

#ifdef ORVALIS_THREAD_SANITIZER
#include <mutex>
#endif

namespace orvalis
{

#ifdef ORVALIS_THREAD_SANITIZER
inline std::mutex queuedCallMutex;
#endif

// Runs f on the thread of target, through target's event queue, after what
// was queued before. Everything f captures is handed over with it.
//
// Qt's event queue orders the two threads with its own futex-based mutex,
// which ThreadSanitizer cannot see when Qt itself is not built with it. Under
// ThreadSanitizer the post is therefore made inside a mutex it does see, and
// the call passes through that mutex before it reads its captures: a real
// race in our code stays visible instead of drowning among reports about
// every queued call.
template <typename F> void postQueued(QObject *target, F &&f)
{
#ifdef ORVALIS_THREAD_SANITIZER
    std::lock_guard posting(queuedCallMutex);
    QMetaObject::invokeMethod(
        target,
        [f = std::forward<F>(f)]() mutable {
            {
                std::lock_guard posted(queuedCallMutex);
            }
            f();
        },
        Qt::QueuedConnection);
#else
    QMetaObject::invokeMethod(target, std::forward<F>(f), Qt::QueuedConnection);
#endif
}

// deleteLater, posted the same way: the owner's thread releasing a query
// posts to its own queue while the query's thread may still be posting
// there, and only the mutex above shows ThreadSanitizer that order.
inline void deleteLaterQueued(QObject *object)
{
#ifdef ORVALIS_THREAD_SANITIZER
    std::lock_guard posting(queuedCallMutex);
#endif
    object->deleteLater();
}

} // namespace orvalis
