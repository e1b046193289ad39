/*
 * Runs one conversion job from the GUI side. The constructor allocates the helper and starts the
 * dispatch thread, and the thread's three signals reach the private slots through queued
 * connections, so the slots run on this object's thread. Callers add section builders and then
 * close the job. The slots relay progress until a cancel, then relay the result and delete the
 * object when auto-delete is set. Destruction cancels the thread, ends it and waits for it before
 * the helper is released.
 */
#include "VideoSimple360Generator.h"

#include "ConversionRates.h"
#include "V360DispatchThread.h"
#include "V360PanoramaVideoSectionBuilder.h"
#include "Video360GeneratorHelper.h"

VideoSimple360Generator::VideoSimple360Generator(QString outputPath, int width, int height,
                                                 int bitRate, QString overlayImagePath,
                                                 double videoVolume, long long commentTime,
                                                 long long commentValue, int commentFlag,
                                                 QString tempDir)
    : outputPath(outputPath),
      width(width),
      height(height),
      bitRate(bitRate),
      commentFlag(commentFlag),
      helper(Video360GeneratorHelper::alloc(width, height, overlayImagePath)),
      thread(new V360DispatchThread(outputPath, width, height, bitRate, videoVolume, commentTime,
                                    commentValue, commentFlag, tempDir)) {
    // Queued delivery means a slot runs only once control is back in this object's event loop,
    // never inside the thread's emit. That is also why a slot may delete this.
    connect(thread, SIGNAL(videoGenerationProgressUpdate(float, float, int, int)), this,
            SLOT(videoGenerationProgressUpdate(float, float, int, int)), Qt::QueuedConnection);
    connect(thread, SIGNAL(videoGenerated()), this, SLOT(videoGenerated()), Qt::QueuedConnection);
    connect(thread, SIGNAL(videoGenerationFailed(int)), this, SLOT(videoGenFailed(int)),
            Qt::QueuedConnection);
    // Started last, so all three connections exist before the thread can emit anything.
    thread->start(QThread::InheritPriority);
}

VideoSimple360Generator::~VideoSimple360Generator() {
    // Cancel first so the current step stops. wait then blocks until the thread has finished, so
    // the delete never frees a running thread.
    thread->cancelVideoGeneration();
    thread->exit(0);
    thread->wait();
    delete thread;
    // After the thread: its dewarp tasks draw the helper's texts.
    Video360GeneratorHelper::release(helper);
}

VideoSimple360Generator* VideoSimple360Generator::genPanoramaVideo(
    QString srcPath, QString outputPath, int width, int height, float centerX, float centerY,
    float radius, double startTime, double endTime) {
    // No overlay, the recordings' sound at full volume, a commentTime of -1 (not above 0, so no
    // comment entry) and the default temporary folder.
    auto* generator = new VideoSimple360Generator(outputPath, width, height, kConvertedBitRate,
                                                  QString(), 1.0, -1, -1, -1, QString());
    auto* builder = new V360PanoramaVideoSectionBuilder(width, height, srcPath, startTime, endTime,
                                                        centerX, centerY, radius);
    // The relayed signals come only after control returns to the event loop, so the caller can
    // still connect them after this returns.
    generator->setShouldAutoDelete(true);
    generator->addV360SectionBuilder(builder);
    generator->closeVideoGeneration();
    return generator;
}

void VideoSimple360Generator::addV360SectionBuilder(V360SectionBuilder* builder) {
    thread->addV360SectionBuilder(builder);
}

void VideoSimple360Generator::closeVideoGeneration() {
    closed = true;
    thread->closeVideoGeneration();
}

// Before closeVideoGeneration, only the flag is set. That silences progress, but the thread is
// told only once the job is closed.
int VideoSimple360Generator::cancelGeneration() {
    cancelled = true;
    if (closed) thread->cancelVideoGeneration();
    return 0;
}

void VideoSimple360Generator::setShouldAutoDelete(bool value) { autoDelete = value; }

void VideoSimple360Generator::videoGenerationProgressUpdate(float totalProgress,
                                                            float curMediaProgress, int curMediaIdx,
                                                            int totalMedias) {
    if (!cancelled)
        emit videoGenProgressUpdate(totalProgress, curMediaProgress, curMediaIdx, totalMedias);
}

// Also after a cancel: one that came after the thread's result did not stop it.
void VideoSimple360Generator::videoGenerated() {
    emit videoGenerationFinished(outputPath);
    // Must stay last: no member may be touched after the delete.
    if (autoDelete) delete this;
}

void VideoSimple360Generator::videoGenFailed(int result) {
    emit videoGenerationFailed(result);
    if (autoDelete) delete this;
}
