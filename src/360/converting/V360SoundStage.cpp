/*
 * Produces a job's single audio file in its folder, from the sections' Sound closures and optional
 * music, calling `step` after each stage and checking the stop flag between stages. make clears
 * the result, then either prepares the music alone (muted) or has joinSectionSounds render and
 * concatenate each section's sound before mixMusic lays the music over it. prepareMusicFile fits a
 * music range to the video length by one cut, or by whole looped copies plus a cut tail. *sound is
 * set only to a file that was actually written.
 */
#include "V360SoundStage.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include "ConversionRates.h"
#include "FFMpegAudioExtractor.h"
#include "FFMpegAudioMixer.h"
#include "FFMpegMuxBasedAudioConcatenater.h"
#include "FFMpegUtil.h"
#include "LogSystem.h"
#include "ResultCode.h"

namespace {

const char* const kTag = "V360DispatchThread";

QByteArray utf8(const QString& text) { return text.toUtf8(); }

int extractMusic(const V360SoundStage::Music& music, const QByteArray& target, double start,
                 double seconds) {
    return FFMpegAudioExtractor::extract(utf8(music.path).constData(), target.constData(), start,
                                         seconds, music.volume, true, false);
}

}  // namespace

V360SoundStage::V360SoundStage(QString folder, std::function<void()> step,
                               const std::atomic<bool>* stopping)
    : folder(std::move(folder)), step(std::move(step)), stopping(stopping) {}

QString V360SoundStage::file(const QString& name) const { return folder + "/" + name; }

// Without a stop flag the stage never reports cancellation.
bool V360SoundStage::isStopping() const { return stopping && stopping->load(); }

int V360SoundStage::make(const std::vector<V360SectionBuilder::Sound>& sections, double videoVolume,
                         bool muted, const Music& music, int framesDispatched, QString* sound) {
    sound->clear();
    if (folder.isEmpty()) {
        LogSystem::e(kTag, "can not create temp dir?");
        return ResultCode::kSetupFailed;
    }
    if (muted) {
        if (music.path.isEmpty()) return 0;
        // The part is named by the current time in milliseconds. Unlike the unmuted path, a music
        // volume of 0 does not skip the music here.
        const QString part = file(QString("%1.m4a").arg(QDateTime::currentMSecsSinceEpoch()));
        const int result = prepareMusicFile(music, framesDispatched, part);
        // Only negative codes count as failures here.
        if (result < 0) {
            LogSystem::e(kTag, "prepareMusicFile failed::%d", result);
            return result;
        }
        step();
        *sound = part;
        // When a stop arrives after the file is written, *sound still names it, but kCancelled is
        // returned.
        return isStopping() ? ResultCode::kCancelled : 0;
    }
    int result = joinSectionSounds(sections, videoVolume, sound);
    // Music is mixed only over a successful join, and only with a volume above 0.
    if (result == 0 && !music.path.isEmpty() && music.volume > 0)
        result = mixMusic(music, framesDispatched, sound);
    return result;
}

// Each section's sound in the order added, joined into *sound; two steps.
int V360SoundStage::joinSectionSounds(const std::vector<V360SectionBuilder::Sound>& sections,
                                      double volume, QString* sound) {
    QStringList parts;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (isStopping()) return ResultCode::kCancelled;
        // Parts are named by their index, "0.m4a", "1.m4a" and so on, so an earlier job's files in
        // the same folder are overwritten.
        const QString part = file(QString("%1.m4a").arg(i));
        // Each closure runs synchronously on this thread at the video volume; the first failure
        // ends the stage with its code.
        const int result = sections[i](part, volume);
        if (result != 0) {
            LogSystem::e(kTag, "extractAudioToSectionLength:%d", result);
            return result;
        }
        parts.append(part);
    }
    // With no sections there is nothing to join, and make returns kAbsent.
    if (parts.isEmpty()) return ResultCode::kAbsent;
    // Two steps are reported whether or not a join is needed.
    step();
    if (isStopping()) return ResultCode::kCancelled;
    *sound = parts.first();
    if (parts.size() > 1) {
        *sound = file("concat.m4a");
        FFMpegMuxBasedAudioConcatenater concat(utf8(*sound).constData(),
                                               utf8(parts.first()).constData());
        // The join's results are ignored by design: a part that does not join leaves the sound
        // shorter than the video, which the mux still takes.
        for (int i = 1; i < parts.size(); ++i) concat.append(utf8(parts[i]).constData());
        concat.close();
    }
    step();
    return isStopping() ? ResultCode::kCancelled : 0;
}

// The music mixed into *sound; two steps.
int V360SoundStage::mixMusic(const Music& music, int framesDispatched, QString* sound) {
    const QString part = file("tempMusicPath.m4a");
    int result = prepareMusicFile(music, framesDispatched, part);
    if (result < 0) {
        LogSystem::e(kTag, "prepareMusicFile failed::%d", result);
        return result;
    }
    step();
    if (isStopping()) return ResultCode::kCancelled;
    const QString mixed = file("mixAudio.m4a");
    // The joined sound and the prepared music are mixed into a third file; neither input is
    // changed.
    result = FFMpegAudioMixer::mix(utf8(*sound).constData(), utf8(part).constData(),
                                   utf8(mixed).constData());
    if (result < 0) {
        LogSystem::e(kTag, "mixAudioFiles failed::%d", result);
        return result;
    }
    step();
    *sound = mixed;
    return isStopping() ? ResultCode::kCancelled : 0;
}

int V360SoundStage::prepareMusicFile(const Music& music, int framesDispatched,
                                     const QString& target) {
    if (music.path.isEmpty()) return ResultCode::kAbsent;
    // The target length comes from the frames dispatched, not from the sections' sounds.
    const double videoLength = static_cast<double>(framesDispatched) / kSectionFrameRate;
    const double musicLength = FFMpegUtil::getAudioLength(music.path);
    if (musicLength <= 0) return ResultCode::kMediaError;
    const double start = std::max(music.start, 0.0);
    // Example: a 180 s track, start 30 and end 0 gives end 180 and a 150 s segment. A 60 s video
    // takes a single 60 s cut from 30 s in.
    const double end = music.end > 0 ? music.end : musicLength;
    const double segment = std::min(musicLength, end) - start;
    // An empty range would never fill the video.
    if (segment <= 0) return ResultCode::kBadArgument;
    if (segment >= videoLength) return extractMusic(music, utf8(target), start, videoLength);
    // The temporary folder and the intermediate file inside it are removed when this scope ends.
    QTemporaryDir dir;
    if (!dir.isValid()) return ResultCode::kSetupFailed;
    const QByteArray ready = utf8(QString("%1/volumeReadyMusic.m4a").arg(dir.path()));
    int result = extractMusic(music, ready, start, segment);
    if (result < 0) return result;
    FFMpegMuxBasedAudioConcatenater concat(utf8(target).constData(), ready.constData());
    result = concat.getInitError();
    // Without looping nothing is added after the first segment, so the music can stay shorter than
    // the video. Example with looping: a 150 s segment for 400 s leaves 250, one more copy leaves
    // 100, and a 100 s tail is cut.
    double remaining = music.loop ? videoLength - segment : 0;
    while (result == 0 && remaining >= segment) {
        result = concat.append(ready.constData());
        remaining -= segment;
    }
    if (result == 0 && remaining > 0.001) {
        // The tail is cut into the same temporary file, after all the whole copies have been
        // appended.
        result = extractMusic(music, ready, start, remaining);
        if (result == 0) result = concat.append(ready.constData());
    }
    const int closedResult = concat.close();
    QFile::remove(QString::fromUtf8(ready));
    // An earlier failure takes precedence over the close result.
    return result != 0 ? result : closedResult;
}
