#include "RavlixPlayer.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include <QFutureWatcher>
#include <QMetaObject>
#include <QMutexLocker>
#include <QtConcurrent>

#include "FFMpegUtil.h"
#include "LogSystem.h"
#include "VideoFormat.h"

namespace {

const char* const kTag = "RavlixPlayer";
// The longest duration and the latest position taken from the playback layer.
const qint64 kMaxDurationMs = qint64(FFMpegUtil::kMaxDurationSeconds) * 1000;

}  // namespace

RavlixPlayer* RavlixPlayer::current = nullptr;

RavlixPlayer* RavlixPlayer::newPlayer(QObject* parent) {
    current = new RavlixPlayer(parent);
    return current;
}

RavlixPlayer* RavlixPlayer::currentPlayer() { return current; }

void RavlixPlayer::deletePlayer(RavlixPlayer* player) {
    if (player == current) current = nullptr;
    delete player;
}

RavlixPlayer::RavlixPlayer(QObject* parent)
    : QtAV::VideoOutput(parent),
      avPlayer(new QtAV::AVPlayer(this)),
      frameExtractor(new QtAV::VideoFrameExtractor) {
    QtAV::registerMetaTypes();
    qRegisterMetaType<SharedGyroInfo>("SharedGyroInfo");

    forcePreferredPixelFormat(true);
    avPlayer->setRenderer(this);
    avPlayer->setNotifyInterval(100);
    avPlayer->masterClock()->setClockType(QtAV::AVClock::VideoClock);
    avPlayer->setMediaEndAction(QtAV::MediaEndAction_KeepDisplay);
    avPlayer->setRepeat(-1);
    avPlayer->setStartPosition(0);
    avPlayer->audio()->setVolume(1.0);

    // Queued: each result carries the request it answers.
    connect(frameExtractor, &QtAV::VideoFrameExtractor::frameExtracted, this,
            &RavlixPlayer::extractedFrame);
    connect(frameExtractor, &QtAV::VideoFrameExtractor::error, this, &RavlixPlayer::extractedError);
    connect(avPlayer, &QtAV::AVPlayer::loaded, this, &RavlixPlayer::playerLoaded);
    connect(avPlayer, &QtAV::AVPlayer::error, this, &RavlixPlayer::playerFailed);
}

RavlixPlayer::~RavlixPlayer() {
    stopReadingRecords();
    // The player calls back into this renderer until its threads are joined.
    avPlayer->stop();
    avPlayer->setRenderer(nullptr);
    delete avPlayer;
    delete frameExtractor;
}

void RavlixPlayer::open(QString path) {
    firstFrame = true;
    // Joins the old session first, so that a frame it hands over meanwhile carries the old stamp.
    avPlayer->stop();
    avPlayer->setStartPosition(0);
    quint64 generation;
    {
        QMutexLocker lock(&mutex);
        // None until this file's are read; the earlier file's live on in whatever holds them.
        gyroInfoList = GyroInfoList();
        lastGyroIndex = -1;
        generation = ++openGeneration;
    }
    openRequest = std::numeric_limits<quint64>::max();
    announced = false;
    loading = true;
    recordsPending = true;

    filePath = path;
    avPlayer->setFile(path);
    avPlayer->loadInBackground();
    readRecords(generation);
}

void RavlixPlayer::readRecords(quint64 generation) {
    // Only the latest open's read goes on: an earlier one would hold its memory and the pool.
    stopReadingRecords();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    recordsStop = stop;
    auto* reading = new QFutureWatcher<GyroInfoList>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading, generation] {
        reading->deleteLater();
        recordsRead(generation, reading->result());
    });
    reading->setFuture(
        QtConcurrent::run([path = filePath, stop = std::shared_ptr<const std::atomic<bool>>(stop)] {
            return GyroInfoList::read(path, stop);
        }));
}

void RavlixPlayer::stopReadingRecords() {
    if (recordsStop) *recordsStop = true;
    recordsStop.reset();
}

void RavlixPlayer::recordsRead(quint64 generation, GyroInfoList records) {
    {
        QMutexLocker lock(&mutex);
        if (generation != openGeneration) return;  // a later open replaced this one
        std::swap(gyroInfoList, records);
        lastGyroIndex = -1;
    }
    recordsStop.reset();
    recordsPending = false;
    announceWhenReady();
}

void RavlixPlayer::playerLoaded() {
    if (!std::exchange(loading, false)) return;
    announceWhenReady();
}

void RavlixPlayer::playerFailed(const QString& message) {
    LogSystem::w(kTag, "Playing \"%s\": %s", qUtf8Printable(filePath), qUtf8Printable(message));
    // A file that does not load gives no first frame either, which reports the failure.
    if (std::exchange(loading, false)) {
        announceWhenReady();
        return;
    }
    // A file that fails once it plays (cut short or damaged since) cannot be shown either.
    if (announced) emit sigOpenFailed(-1);
}

void RavlixPlayer::announceWhenReady() {
    if (loading || recordsPending) return;
    announced = true;
    frameExtractor->setSource(filePath);
    frameExtractor->setPosition(0);
    frameExtractor->extract();
    openRequest = frameExtractor->lastRequest();
    emit sigVideoChanged();
}

void RavlixPlayer::play() {
    if (avPlayer->state() == QtAV::AVPlayer::PausedState)
        avPlayer->pause(false);
    else if (avPlayer->state() == QtAV::AVPlayer::StoppedState)
        avPlayer->play();
}

void RavlixPlayer::pause() {
    // A play() still waiting for the file to load counts as playing.
    if (avPlayer->state() == QtAV::AVPlayer::PlayingState || avPlayer->isLoading())
        avPlayer->pause(true);
}

void RavlixPlayer::stop() {
    avPlayer->stop();
    avPlayer->setStartPosition(0);
}

void RavlixPlayer::seek(long ms) {
    avPlayer->seek(ms);
    if (ms != avPlayer->startPosition()) avPlayer->setStartPosition(ms);
    if (avPlayer->state() == QtAV::AVPlayer::StoppedState) extract(ms);
}

void RavlixPlayer::extract(qint64 ms) {
    frameExtractor->setPosition(ms);
    frameExtractor->extract();
}

void RavlixPlayer::setVolume(double volume) { avPlayer->audio()->setVolume(volume); }

double RavlixPlayer::getVolume() { return avPlayer->audio()->volume(); }

long RavlixPlayer::getDurtion() {
    // Bounded: the panels keep milliseconds in an int.
    return long(std::clamp<qint64>(avPlayer->duration(), 0, kMaxDurationMs));
}

long RavlixPlayer::getCurrentPosition() {
    return long(std::clamp<qint64>(avPlayer->position(), 0, kMaxDurationMs));
}

QString RavlixPlayer::getFilePath() { return filePath; }

GyroInfoList RavlixPlayer::getAllGyroInfo() {
    QMutexLocker lock(&mutex);
    return gyroInfoList;
}

bool RavlixPlayer::receiveFrame(const QtAV::VideoFrame& frame) {
    emit sigFrameUpdated(frame);
    double t = frame.timestamp();
    if (t >= 0) {
        // Moved, so that the main thread alone holds the record from here on.
        QMetaObject::invokeMethod(
            this, [this, report = takeReport(t)] { deliver(report); }, Qt::QueuedConnection);
    }
    return QtAV::VideoOutput::receiveFrame(frame);
}

RavlixPlayer::Report RavlixPlayer::takeReport(double t) {
    Report report;
    // Bounded like the duration: time stamps from a file may be absurdly large.
    const double seconds = std::min(t, FFMpegUtil::kMaxDurationSeconds);
    report.ms = long(1000 * seconds);
    int n = int(seconds);
    QMutexLocker lock(&mutex);
    report.generation = openGeneration;
    if (n != lastGyroIndex && n >= 0 && n < gyroInfoList.size()) {
        lastGyroIndex = n;
        report.index = n;
        report.info = gyroInfoList.at(n);
    }
    return report;
}

void RavlixPlayer::deliver(const Report& report) {
    {
        QMutexLocker lock(&mutex);
        if (report.generation != openGeneration) return;
    }
    emit sigCurrentPositionUpdated(report.ms);
    if (report.index >= 0) emit sigGyroInfoUpdated(report.index, report.info);
}

bool RavlixPlayer::extractionIsCurrent(quint64 request) const { return request >= openRequest; }

void RavlixPlayer::extractedFrame(QtAV::VideoFrame frame, quint64 request) {
    if (!extractionIsCurrent(request)) return;
    // Converted here once; the panels take the packed frame as it is. A converter of its own: a
    // kept one would hold a frame's buffer in its pool.
    const QtAV::VideoFrame bgra =
        QtAV::VideoFrameConverter().convert(frame, QtAV::VideoFormat::Format_BGRA32);
    if (std::exchange(firstFrame, false) && (bgra.width() == 0 || bgra.height() == 0)) {
        LogSystem::e(kTag, "Can not open \"%s\": its first frame is empty",
                     qUtf8Printable(filePath));
        emit sigFrameExtracted(bgra);
        emit sigOpenFailed(-1);
        return;
    }
    emit sigFrameExtracted(bgra);
    deliver(takeReport(frame.timestamp()));
}

void RavlixPlayer::extractedError(QString errorMessage, quint64 request) {
    if (!extractionIsCurrent(request)) return;
    if (!firstFrame) {
        // Logged only: the open has been reported already (its first frame or its failure), and
        // a still frame after a seek that cannot be had leaves the picture as it is.
        LogSystem::w(kTag, "No still frame of \"%s\": %s", qUtf8Printable(filePath),
                     qUtf8Printable(errorMessage));
        return;
    }
    LogSystem::e(kTag, "Can not open \"%s\": %s", qUtf8Printable(filePath),
                 qUtf8Printable(errorMessage));
    firstFrame = false;
    emit sigOpenFailed(-1);
}
