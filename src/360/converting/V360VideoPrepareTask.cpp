/*
 * Prepares one section's filtered rotation data on its own thread, then marks the section
 * prepared; the finished signal schedules the task's deletion.
 */
#include "V360VideoPrepareTask.h"

#include "V360VideoSectionBuilder.h"
#include "VideoRotationFeeder.h"

V360VideoPrepareTask::V360VideoPrepareTask(V360VideoSectionBuilder* section,
                                           VideoRotationFeeder* feeder, int firstFrame,
                                           int frameCount)
    : section(section), feeder(feeder), firstFrame(firstFrame), frameCount(frameCount) {
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void V360VideoPrepareTask::run() {
    feeder->prepareFilteredRotationData(firstFrame, frameCount);
    // Called only after the feeder is done, so the owner is never told a section is prepared
    // before its rotation data exists.
    section->prepared();
}
