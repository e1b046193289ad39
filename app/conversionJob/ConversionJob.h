#pragma once

#include <memory>

#include <QObject>
#include <QSize>
#include <QString>

#include "LensCircleSearch.h"

class FolderLock;
class VideoSimple360Generator;

// One conversion of a recording into an equirectangular 360 MP4:
//
// 1. the lens circle of the recording's first frame (its LensCircleSearch);
// 2. the panorama job (its VideoSimple360Generator) with the accepted circle, or without one
//    (-1, -1, -1) when the search found none;
// 3. the job's progress relayed, then its result: finished() or failed().
//
// Who handles a cancel: the job's thread (V360DispatchThread) turns one that comes before its
// result into -10002 and leaves no output; the generator only relays, its result included.
// This object handles the rest: a cancel that comes after the thread's result (the file, saved
// for nobody, goes) and quitting (deleted before its report, the job cancels and joins its
// threads, and a file saved without a report goes). So after cancel() nothing is reported,
// ended() follows once nothing of the job runs any more, and the target exists after the job
// only when finished() gave it. Main thread; made, started and owned by a ConversionQueue.
class ConversionJob : public QObject {
    Q_OBJECT

  public:
    ConversionJob(QString source, QString target, QSize size);
    ~ConversionJob() override;

    void start();
    void cancel();

  signals:
    // totalProgress in [0, 1], rising.
    void progressUpdated(float totalProgress, float curMediaProgress, int curMediaIdx,
                         int totalMedias);
    void finished(QString filePath);
    void failed(int result);
    // Once, when the job has reported or, cancelled, has wound down.
    void ended();

  private:
    // Cancelling: cancelled while searching or converting; reports nothing from then on.
    enum class Phase { Waiting, Searching, Converting, Cancelling, Ended };

    void convert(int result, int centerX, int centerY, int radius);
    void generated(const QString& filePath);
    void generationFailed(int result);
    void end();

    const QString source;
    const QString target;
    const QSize size;
    Phase phase = Phase::Waiting;
    LensCircleSearch search;
    // Shared, on the target's folder while the job may write the target: a sweep of leftovers
    // leaves the target alone meanwhile (ConversionQueue).
    std::unique_ptr<FolderLock> targetFolder;
    std::unique_ptr<VideoSimple360Generator> generator;  // from the search's end on
};
