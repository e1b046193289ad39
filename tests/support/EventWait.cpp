/*
 * Polls `done` against a millisecond deadline, either running the Qt event loop between polls or
 * only sleeping; `settle` and `timed` reuse the same elapsed timer.
 */
#include "EventWait.h"

#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace EventWait {

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        // Each round handles events for at most 5 ms, then sleeps 2 ms so that other threads can
        // run.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A final check after the deadline still counts a condition met during the last sleep.
    return done();
}

bool waitWithoutEvents(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

void settle(int ms) {
    waitFor([] { return false; }, ms);
}

long long timed(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.elapsed();
}

}  // namespace EventWait
