/*
 * Turns a job's progress into whole percents in units. Sections add frames and preparation steps,
 * and setTotal fixes the total. The dispatch, preparation and step calls then move the value.
 * report() turns it into a percent only when that percent is higher than the last one given.
 */
#include "V360JobProgress.h"

// The preparation weight is scaled down as the output grows; for height 1440 the factor is 6065280
// / 2073600 = 2.925.
V360JobProgress::V360JobProgress(int height)
    : prepareFactor(6065280.0 / (static_cast<double>(height) * height)) {}

void V360JobProgress::addSection(int sectionFrames, int sectionPrepareSteps) {
    frames += sectionFrames;
    prepareSteps += sectionPrepareSteps;
}

void V360JobProgress::setTotal(bool muted, bool withMusic) {
    // Integer division first: 10 steps over 900 frames gives 900 / 900 = 1 unit times the factor,
    // while 5 steps over 900 gives 0.
    if (frames > 0) prepareWeight = (prepareSteps * 90 / frames) * prepareFactor;
    const double base = muted ? (withMusic ? 93 : 91) : (withMusic ? 96 : 94);
    totalUnits = base + prepareWeight;
    value = 0;
    prepareStepsDone = prepareStepsCurrent = 0;
}

int V360JobProgress::dispatched(int framesDispatched) {
    if (totalUnits <= 0) return -1;
    double x = frames > 0 ? static_cast<double>(framesDispatched) / frames * 90 : 0;
    if (prepareSteps > 0)
        x += static_cast<double>(prepareStepsCurrent) * prepareWeight / prepareSteps;
    // A computed 0 keeps the earlier value.
    if (x != 0) value = x;
    return report();
}

int V360JobProgress::sectionPrepared(int steps, int framesDispatched) {
    prepareStepsDone += steps;
    prepareStepsCurrent = prepareStepsDone;
    return dispatched(framesDispatched);
}

int V360JobProgress::preparing(int steps, int framesDispatched) {
    prepareStepsCurrent = prepareStepsDone + steps;
    return dispatched(framesDispatched);
}

int V360JobProgress::stepDone() {
    value += 1;
    return report();
}

int V360JobProgress::framesDone() {
    value = 90;
    return report();
}

int V360JobProgress::report() {
    if (totalUnits <= 0) return -1;
    // Rounded to the nearest percent: 45 of 96.5 units is 46.6, which gives 47.
    const int percent = static_cast<int>(value * 100 / totalUnits + 0.5);
    // Reports only rise, so a value that falls back or stays put reports nothing.
    if (percent <= highestPercent) return -1;
    highestPercent = percent;
    return percent;
}
