#pragma once
// Work that would freeze the windows (a sync over the network) runs in a thread of its own
// while the caller waits in an event loop that keeps every window answering; the work's
// result, or its error, comes back to the caller as if it had run in place.
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <exception>
#include <functional>
#include <optional>

template <class Result> Result RunInBackground(const std::function<Result()>& work)
{
    std::optional<Result> result;
    std::exception_ptr error;
    QEventLoop loop;
    QThread* thread = QThread::create([&] {
        try {
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
    });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    if (!thread->isFinished())
        loop.exec();
    thread->wait();  // also when the loop ended because the program is closing
    delete thread;
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

// Calls show in the thread of receiver (the windows'), from any thread.
template <class Show> void InWindowThread(QObject* receiver, Show show)
{
    QMetaObject::invokeMethod(receiver, std::move(show), Qt::QueuedConnection);
}
