#include "ConversionJob.h"

#include <QFile>
#include <QFileInfo>

#include "FolderLock.h"
#include "VideoSimple360Generator.h"

ConversionJob::ConversionJob(QString source, QString target, QSize size)
    : source(std::move(source)), target(std::move(target)), size(size) {
    connect(&search, &LensCircleSearch::finished, this, &ConversionJob::convert);
}

ConversionJob::~ConversionJob() {
    const bool unreported = generator && phase != Phase::Ended;
    // Cancels and joins the job's threads; the search's task is joined with the search.
    generator.reset();
    // Going before its report (the program quits), the job may have saved its file all the same.
    if (unreported) QFile::remove(target);
}

void ConversionJob::start() {
    if (phase != Phase::Waiting) return;
    phase = Phase::Searching;
    search.start({source});
}

void ConversionJob::cancel() {
    if (phase == Phase::Waiting) return end();
    if (phase != Phase::Searching && phase != Phase::Converting) return;
    // Searching: the search's end ends the job.
    if (generator) generator->cancelGeneration();
    phase = Phase::Cancelling;
}

void ConversionJob::convert(int result, int centerX, int centerY, int radius) {
    if (phase == Phase::Cancelling) return end();
    if (result != 0) centerX = centerY = radius = -1;
    phase = Phase::Converting;
    // Waits at most for a sweep's single removal.
    targetFolder.reset(
        new FolderLock(QFileInfo(target).absolutePath(), FolderLock::Mode::kShared, true));
    generator.reset(VideoSimple360Generator::genPanoramaVideo(
        source, target, size.width(), size.height(), centerX, centerY, radius, -1, -1));
    // Owned here: the generator is deleted when the job is, not by its own last report.
    generator->setShouldAutoDelete(false);
    // The generator relays no progress after a cancel.
    connect(generator.get(), &VideoSimple360Generator::videoGenProgressUpdate, this,
            &ConversionJob::progressUpdated);
    connect(generator.get(), &VideoSimple360Generator::videoGenerationFinished, this,
            &ConversionJob::generated);
    connect(generator.get(), &VideoSimple360Generator::videoGenerationFailed, this,
            &ConversionJob::generationFailed);
}

// A cancel after the job's thread told its result: the file is nobody's.
void ConversionJob::generated(const QString& filePath) {
    if (phase == Phase::Cancelling)
        QFile::remove(filePath);
    else
        emit finished(filePath);
    end();
}

void ConversionJob::generationFailed(int result) {
    if (phase != Phase::Cancelling) emit failed(result);
    end();
}

void ConversionJob::end() {
    phase = Phase::Ended;
    targetFolder.reset();
    emit ended();
}
