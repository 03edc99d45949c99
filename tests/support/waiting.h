#pragma once
// Waiting for what a test needs (a window, a pixel, a file, a process state) instead of for a
// time: every wait checks its condition and gives up only after a generous limit.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTest>

namespace testsupport {

// How long a test waits for what it needs before it fails: generous, so that a machine kept busy
// by other work fails nothing.
constexpr int kWaitMs = 30000;

// Checks the condition every pollMs, the application handling its events in between, until it
// holds or timeoutMs have passed; whether it held.
template <class Condition> bool WaitFor(Condition condition, int timeoutMs = kWaitMs, int pollMs = 100)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QTest::qWait(pollMs);
    }
    return condition();
}

// Handles the events already queued (layouts, repaints, deletions asked for) and returns at
// once: for a check or a shot of what the windows have already been told, where there is
// nothing to wait for.
inline void HandleQueuedEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Waits for the process to end, the application handling its events meanwhile; one that does
// not end in time is killed. Whether it ended by itself.
inline bool WaitForEnd(QProcess& process, int timeoutMs = kWaitMs)
{
    if (WaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs, 10))
        return true;
    process.kill();
    process.waitForFinished(5000);
    return false;
}

}  // namespace testsupport
