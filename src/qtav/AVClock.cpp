/*
 * The clock keeps a base time and a timer restarted whenever the time is set or resumed; every
 * method holds the mutex.
 */
#include "AVClock.h"

#include <QMutexLocker>

namespace QtAV {

AVClock::AVClock(QObject* parent) : QObject(parent) {}

void AVClock::setClockType(ClockType clockType) {
    QMutexLocker locker(&lock);
    type = clockType;
}

AVClock::ClockType AVClock::clockType() const {
    QMutexLocker locker(&lock);
    return type;
}

double AVClock::value() const {
    QMutexLocker locker(&lock);
    // Running with base 2.0 and 1.5 s elapsed, this gives 3.5.
    return paused ? base : base + running.nsecsElapsed() / 1e9;
}

void AVClock::updateValue(double seconds) {
    QMutexLocker locker(&lock);
    base = seconds;
    running.start();
}

void AVClock::pause(bool p) {
    QMutexLocker locker(&lock);
    if (p == paused) return;
    // Folding the elapsed time into base freezes the value; resuming restarts the timer so paused
    // time is not counted.
    if (p)
        base += running.nsecsElapsed() / 1e9;
    else
        running.start();
    paused = p;
}

bool AVClock::isPaused() const {
    QMutexLocker locker(&lock);
    return paused;
}

void AVClock::reset() {
    QMutexLocker locker(&lock);
    base = 0;
    paused = true;
}

}  // namespace QtAV
