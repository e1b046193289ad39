/*
 * Builds one video section of a converted 360 video. prepare opens the SectionVideoSource, takes a
 * rotation feeder (its own or the master section's) and may prefilter the rotation data. Each
 * output frame then goes prepareSrcFrame, dewarp, releaseSrcFrame, and
 * releaseAllDecodeDewarpResource frees the decoder and, if this section owns it, the feeder. The
 * preparation state is atomic because V360VideoPrepareTask sets it through prepared() on another
 * thread. takeSound copies what it needs into a closure that writes the sound file later.
 */
#include "V360VideoSectionBuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ColorFilter.h"
#include "FFMpegAudioExtractor.h"
#include "FFMpegMuxBasedAudioConcatenater.h"
#include "FFMpegUtil.h"
#include "LogSystem.h"
#include "ResultCode.h"
#include "V360DispatchThread.h"
#include "Video360GeneratorHelper.h"
#include "VideoRotationFeeder.h"

namespace {

const char* const kTag = "V360VSB";
// Matches when bit 0 or bit 7 is set; the default flags of 128 match this mask and kDeleteFeeder,
// so a section owns and deletes its feeder unless told otherwise.
const int kOwnFeeder = 0x01 | 0x80;
const int kDeleteFeeder = 0x02 | 0x80;

int extractSound(const QString& path, const QString& outPath, double start, double length,
                 double volume) {
    // Always asks for standard stereo output at 44100 Hz and for the voice-band filter.
    return FFMpegAudioExtractor::extract(path.toUtf8().constData(), outPath.toUtf8().constData(),
                                         start, length, volume, true, true);
}

// Appends white noise for the missing seconds; on a failure the short sound stays.
int patchWithWhiteNoise(const V360SectionBuilder::NoiseFiles& noise, const QString& outPath,
                        double have, double length, double volume) {
    // The directory and anything left in it are removed when it goes out of scope.
    QTemporaryDir dir;
    if (!dir.isValid()) return ResultCode::kSetupFailed;
    const QString shortAudio = QString("%1/shortAudio.m4a").arg(dir.path());
    const QString patch = QString("%1/patchWNPath.m4a").arg(dir.path());
    // The short sound is kept aside so it can be put back if patching fails.
    if (!QFile::copy(outPath, shortAudio)) return ResultCode::kIoError;
    // The noise covers only the gap: a length of 10 s and 9.2 s of sound give 0.8 s of noise.
    int result = V360SectionBuilder::makeWhiteNoise(noise, patch, length - have, volume);
    if (result == 0) {
        QFile::remove(outPath);
        FFMpegMuxBasedAudioConcatenater concat(outPath.toUtf8().constData(),
                                               shortAudio.toUtf8().constData());
        result = concat.getInitError();
        if (result == 0) result = concat.append(patch.toUtf8().constData());
        // Closed even after a failed append, but its code counts only when everything before it
        // succeeded.
        const int closed = concat.close();
        if (result == 0) result = closed;
    }
    if (result != 0) {
        // QFile::copy does not overwrite, so the partial output is removed first.
        QFile::remove(outPath);
        QFile::copy(shortAudio, outPath);
    }
    QFile::remove(shortAudio);
    QFile::remove(patch);
    return result;
}

// Rounds to the nearest frame for non-negative times: 74.6 frames give 75, 74.4 give 74.
int frameAt(double seconds) { return static_cast<int>(seconds * SectionVideoSource::kRate + 0.5); }

}  // namespace

V360VideoSectionBuilder::V360VideoSectionBuilder(int width, int height, QString srcPath,
                                                 QString eyePath, double filterStart,
                                                 double rotationOffset, double startTime,
                                                 double endTime, QString leadInImagePath,
                                                 QString leadOutImagePath, V360Transitor* first,
                                                 V360Transitor* second, QString altSoundPath,
                                                 double filter1, double filter2, double filter3)
    : V360SectionBuilder(width, height, std::move(leadInImagePath), std::move(leadOutImagePath),
                         first, second),
      source(std::move(srcPath), startTime, endTime),
      eyePath(std::move(eyePath)),
      filterStart(filterStart),
      rotationOffset(rotationOffset),
      altSoundPath(std::move(altSoundPath)),
      colorFilter(ColorFilter::newUnlessNegative(filter1, filter2, filter3)) {}

V360VideoSectionBuilder::~V360VideoSectionBuilder() {
    // Frees the decoder frames and, with flag 0x02 or 0x80, the feeder.
    V360VideoSectionBuilder::releaseAllDecodeDewarpResource();
}

void V360VideoSectionBuilder::setSubVideoFlags(int flags) { subVideoFlags = flags; }

void V360VideoSectionBuilder::setSubVideoFiles(List<QString>& files) { subVideoFiles = files; }

void V360VideoSectionBuilder::setEyeEndTime(double seconds) { eyeEndTime = seconds; }

void V360VideoSectionBuilder::setMasterBuilder(V360VideoSectionBuilder* section) {
    master = section;
}

void V360VideoSectionBuilder::prepared() {
    state = Prepared;
    if (owner) emit owner->eBuilderPrepared();
}

void V360VideoSectionBuilder::onProgress(double fraction) {
    // Rounds to whole steps: 40 steps at a fraction of 0.33 give 13.2 + 0.5, so 13.
    if (owner)
        emit owner->eUpdateCurrentIASteps(static_cast<int>(preparationSteps * fraction + 0.5));
}

// Callback trampoline: `section` is the builder passed as user data.
void V360VideoSectionBuilder::_onProgress(void* section, double fraction) {
    static_cast<V360VideoSectionBuilder*>(section)->onProgress(fraction);
}

int V360VideoSectionBuilder::totalFrames() { return source.totalFrames(); }

int V360VideoSectionBuilder::prepare() {
    // Repeated calls succeed without reopening anything; Preparing means a prepare task is still
    // running.
    if (state == Prepared) return 0;
    if (state == Preparing) return ResultCode::kPrepareAsync;
    V360SectionBuilder::prepare();
    int result = source.open(decodeSide, decodeSide);
    // Only negative decoder results stop preparation.
    if (result < 0) return result;
    result = takeFeeder();
    if (result != 0) return result;
    if (subVideoFlags & kOwnFeeder) {
        if (source.path().contains("TL")) {
            // Time-lapse recordings: a fixed stretch of rotation data, no seek.
            feeder->prepareFilteredRotationData(30, 2);
            return 0;
        }
        const int first = frameAt(filterStart);
        // A count of -1 means up to the end. For example, filterStart 2 s and eyeEndTime 12 s give
        // frameAt(12) - frameAt(2) frames.
        const int count = eyeEndTime > 0 ? frameAt(eyeEndTime) - first : -1;
        feeder->prepareFilteredRotationData(first, count);
    }
    // Puts the decoder at the range start for the first prepareSrcFrame.
    result = source.seekToStart();
    if (result < 0) return result;
    state = Prepared;
    return 0;
}

// The section's own feeder (flag 0x01 or 0x80), else the prepared master's: -4 without one.
int V360VideoSectionBuilder::takeFeeder() {
    if (subVideoFlags & kOwnFeeder) {
        // Created once and kept across repeated prepares.
        if (!feeder) feeder = VideoRotationFeeder::newVRFeeder(eyePath.toUtf8().constData(), true);
        return 0;
    }
    // A borrowing section takes whatever feeder the master holds at this moment, so the master
    // must have prepared first.
    feeder = master ? master->feeder : nullptr;
    if (feeder) return 0;
    LogSystem::e(kTag, "no master feeder for %s", source.path().toUtf8().constData());
    return ResultCode::kBadArgument;
}

// The frame index is ignored: frames come out in decode order, and errors are recorded in failure.
void* V360VideoSectionBuilder::prepareSrcFrame(int) { return source.next(&failure); }

int V360VideoSectionBuilder::dewarp(int frameIndex, void* src, void* dst) {
    double rotation[3][3];
    feeder->fillRotationData(
        static_cast<int>(rotationOffset * SectionVideoSource::kRate + frameIndex + 0.5), rotation);
    // A source frame shown for several output frames is handed to several dewarps, maybe at
    // once: the filters work on a copy of it.
    std::vector<uint8_t> copy;
    // The source is copied only when a filter would change it, at 2016 x 2016 x 4 = 16,257,024
    // bytes per copy.
    if (colorFilter || (helper && helper->filtersSource())) {
        const auto* pixels = static_cast<const uint8_t*>(src);
        copy.assign(pixels, pixels + static_cast<size_t>(kSourceSide) * kSourceSide * 4);
        src = copy.data();
    }
    if (colorFilter) colorFilter->applyBGR(src, kSourceSide, kSourceSide);
    std::memset(dst, 0, static_cast<size_t>(width) * height * 4);
    if (helper)
        helper->dewarpFrame(src, dst, rotation, kSourceSide, kSourceSide, centerX, centerY, radius);
    // Lead-in and lead-out transitions are drawn over the finished dewarp.
    composeLeadTransitions(frameIndex, source.totalFrames(), dst);
    return 0;
}

void V360VideoSectionBuilder::releaseSrcFrame(void* src) { source.release(src); }

void V360VideoSectionBuilder::releaseAllDecodeDewarpResource() {
    V360SectionBuilder::releaseAllDecodeDewarpResource();
    source.releaseAll();
    // Only an owning section deletes the feeder; borrowing sections leave the master's in place.
    if (subVideoFlags & kDeleteFeeder) {
        delete feeder;
        feeder = nullptr;
    }
}

V360SectionBuilder::Sound V360VideoSectionBuilder::takeSound() {
    const QString path = source.path();
    const QString alternative = altSoundPath;
    const double start = source.startTime();
    // The sound length follows the frames actually read, not the requested range.
    const double length = source.framesRead() / SectionVideoSource::kRate;
    const NoiseFiles noise = noiseFiles();
    // Values are captured by copy, so the closure still works after the builder's resources are
    // released.
    return [=](const QString& outPath, double volume) {
        int result = extractSound(path, outPath, start, length, volume);
        // Fallback order: the recording, then the alternative file, then noise alone.
        if (result != 0 && !alternative.isEmpty())
            result = extractSound(alternative, outPath, start, length, volume);
        if (result != 0) return makeWhiteNoise(noise, outPath, length, volume);
        const double have = FFMpegUtil::getAudioLength(outPath);
        // A 1 ms tolerance: a sound of 9.98 s for 10 s is patched with 0.02 s of noise.
        if (length - have > 0.001) {
            const int patched = patchWithWhiteNoise(noise, outPath, have, length, volume);
            if (patched != 0) LogSystem::w(kTag, "sound stays short, patch failed: %d", patched);
        }
        // Still reports success when the patch failed, and the short sound is kept.
        return 0;
    };
}
