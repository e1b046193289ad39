/*
 * Builds the frames' lead-in and lead-out blends and the white-noise sound shared by every section
 * kind. prepare loads both lead images into QImage members, and raw pixel pointers into them stay
 * valid until releaseAllDecodeDewarpResource clears images and pointers together.
 * composeLeadTransitions blends those pixels into the first and last 15 frames through the
 * borrowed transitors. takeSound packs the owner's noise paths and the section length into a
 * closure, so makeWhiteNoise can later run on another thread without touching the section.
 */
#include "V360SectionBuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include "ConversionRates.h"
#include "EmbeddedResource.h"
#include "FFMpegAudioExtractor.h"
#include "FFMpegMuxBasedAudioConcatenater.h"
#include "FFMpegUtil.h"
#include "LogSystem.h"
#include "ResultCode.h"
#include "V360DispatchThread.h"
#include "V360Transitor.h"
#include "Video360GeneratorHelper.h"

// Resources are compiled into this static library: referenced here so the linker keeps them.
static void initWhiteNoiseResource() { RV_INIT_RESOURCE_ONCE(libDesktop); }

namespace {

const char* const kTag = "V360SB";
const char* const kWhiteNoise = ":/libDesktop/whiteNoise.mp3";

// The third argument, the start, is -1 on every call here; only the length and the volume vary.
int extractNoise(const QString& copy, const QString& target, double seconds, double volume) {
    return FFMpegAudioExtractor::extract(copy.toUtf8().constData(), target.toUtf8().constData(), -1,
                                         seconds, volume, true, false);
}

// A file copied out of a Qt resource keeps the resource's read-only permissions, so owner read and
// write are granted to let the copy be replaced or removed later.
bool copyResource(const QString& target) {
    if (!QFile::copy(kWhiteNoise, target)) return false;
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// Whole copies of the volume-ready noise, then a cut tail, joined into outPath.
int appendWhiteNoise(const V360SectionBuilder::NoiseFiles& noise, const QString& outPath,
                     double noiseLength, double seconds, double volume) {
    const QString& copy = noise.copy;
    const QString& ready = noise.volumeReady;
    // Only existence is checked, so the whole copies keep the volume of the call that first
    // created this file, while the tail below is always cut at this call's volume.
    if (!QFile::exists(ready)) {
        int result = extractNoise(copy, ready, -1, volume);
        if (result < 0) return result;
    }
    const QByteArray readyPath = ready.toUtf8();
    // The concatenator opens with one whole copy already in place, which is why `remaining` starts
    // one noise length short. Example: 25 s of 10 s noise gives 15 remaining, one more copy leaves
    // 5, and a 5 s tail is cut.
    FFMpegMuxBasedAudioConcatenater concat(outPath.toUtf8().constData(), readyPath.constData());
    int result = concat.getInitError();
    double remaining = seconds - noiseLength;
    while (result == 0 && noiseLength <= remaining) {
        result = concat.append(readyPath.constData());
        remaining -= noiseLength;
    }
    // Tails of a millisecond or less are skipped.
    if (result == 0 && remaining > 0.001) {
        QTemporaryDir dir;
        const QString tail = QString("%1/wnTail.m4a").arg(dir.path());
        result =
            dir.isValid() ? extractNoise(copy, tail, remaining, volume) : ResultCode::kSetupFailed;
        if (result == 0) result = concat.append(tail.toUtf8().constData());
        QFile::remove(tail);
    }
    // Close runs even after a failure so the concatenator releases its output; its own code counts
    // only when nothing failed before it.
    int closed = concat.close();
    if (result == 0) result = closed;
    // No partial file is left at outPath on failure.
    if (result != 0) QFile::remove(outPath);
    return result;
}

}  // namespace

V360SectionBuilder::V360SectionBuilder(int width, int height, QString firstImagePath,
                                       QString secondImagePath, V360Transitor* first,
                                       V360Transitor* second)
    : width(width),
      height(height),
      firstImagePath(std::move(firstImagePath)),
      secondImagePath(std::move(secondImagePath)),
      firstTransitor(first),
      secondTransitor(second),
      helper(Video360GeneratorHelper::getHelper()) {}

V360SectionBuilder::~V360SectionBuilder() = default;

int V360SectionBuilder::totalIASteps() { return 0; }

VideoColour V360SectionBuilder::sourceColour() { return VideoColour::bt709(); }

bool V360SectionBuilder::rendersPlanar() { return false; }

// An image that is missing or does not load leaves its pixels null, and prepare still returns 0,
// so the transitors can receive null sources.
int V360SectionBuilder::prepare() {
    loadImage(firstImagePath, &firstImage, &firstImagePixels);
    loadImage(secondImagePath, &secondImage, &secondImagePixels);
    return 0;
}

// The picture at `path` as ARGB32 of the output size; false when it does not load.
bool V360SectionBuilder::loadImage(const QString& path, QImage* image,
                                   const unsigned char** pixels) {
    *image = QImage();
    *pixels = nullptr;
    if (path.isEmpty()) return false;
    QImage loaded(path);
    if (loaded.isNull()) return false;
    // Converting before scaling makes both branches end with an ARGB32 image.
    loaded = loaded.convertToFormat(QImage::Format_ARGB32);
    if (loaded.width() != width || loaded.height() != height)
        loaded = loaded.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    *image = loaded;
    *pixels = image->constBits();
    return true;
}

void V360SectionBuilder::releaseAllDecodeDewarpResource() {
    firstImage = QImage();
    secondImage = QImage();
    firstImagePixels = nullptr;
    secondImagePixels = nullptr;
}

void V360SectionBuilder::composeLeadTransitions(int frameIndex, int frames, void* dst) {
    // The transitors take non-const sources, but they are only handed these pixels to read from.
    auto* leadIn = const_cast<unsigned char*>(firstImagePixels);
    auto* leadOut = const_cast<unsigned char*>(secondImagePixels);
    // Example for 100 frames: frame 7 gives 7/15*0.5+0.5 ≈ 0.733 on the first transitor; frame 90
    // gives (90-100+15)/15*0.5 ≈ 0.167 on the second. With 20 frames, frames 5 to 14 satisfy both
    // tests and take the first branch.
    if (frameIndex <= 14 && firstTransitor)
        firstTransitor->composeTransitionFrame(frameIndex / 15.0 * 0.5 + 0.5, leadIn, dst, dst);
    else if (secondTransitor && frames - frameIndex <= 15)
        secondTransitor->composeTransitionFrame((frameIndex - frames + 15) / 15.0 * 0.5, dst,
                                                leadOut, dst);
}

V360SectionBuilder::Sound V360SectionBuilder::takeSound() {
    const NoiseFiles noise = noiseFiles();
    // totalFrames() is read at this moment, so the frame count must be final when the sound is
    // taken.
    const double seconds = static_cast<double>(totalFrames()) / kSectionFrameRate;
    // The closure captures only the copied paths and the length, never `this`.
    return [noise, seconds](const QString& outPath, double volume) {
        return makeWhiteNoise(noise, outPath, seconds, volume);
    };
}

int V360SectionBuilder::extractAudioToSectionLength(QString outPath, double volume) {
    return takeSound()(outPath, volume);
}

V360SectionBuilder::NoiseFiles V360SectionBuilder::noiseFiles() const {
    // Without an owner the paths are empty, and makeWhiteNoise then returns kSetupFailed.
    if (!owner) return {};
    return {owner->whiteNoisePath(), owner->volumeReadyWhiteNoisePath()};
}

std::shared_ptr<const std::atomic<bool>> V360SectionBuilder::stopFlag() const {
    return owner ? owner->stopFlag() : nullptr;
}

QString V360SectionBuilder::jobFolder() const { return owner ? owner->jobFolderPath() : QString(); }

int V360SectionBuilder::generateWhiteNoise(QString outPath, double seconds, double volume) {
    return makeWhiteNoise(noiseFiles(), outPath, seconds, volume);
}

int V360SectionBuilder::makeWhiteNoise(const NoiseFiles& noise, const QString& outPath,
                                       double seconds, double volume) {
    // The resource is registered before its path is probed, so the existence check can see it.
    initWhiteNoiseResource();
    if (!QFile::exists(kWhiteNoise)) {
        LogSystem::e(kTag, "Can not find whiteNoise.mp3, please add libDesktop.qrc!");
        return ResultCode::kSetupFailed;
    }
    if (noise.copy.isEmpty()) return ResultCode::kSetupFailed;
    // The copy is made once per path and reused by every later call.
    if (!QFile::exists(noise.copy) && !copyResource(noise.copy)) {
        LogSystem::e(kTag, "Copy white noise file failed!");
        return ResultCode::kSetupFailed;
    }
    const double noiseLength = FFMpegUtil::getAudioLength(noise.copy);
    if (noiseLength <= 0) {
        LogSystem::e(kTag, "white noise has no length?");
        return ResultCode::kMediaError;
    }
    // The length is checked only after the copy and the probe, so even a rejected request leaves
    // the copy in place.
    if (seconds <= 0) return ResultCode::kBadArgument;
    // Shorter than one copy: a single cut goes straight to outPath and the volume-ready file is
    // not used.
    if (seconds < noiseLength) return extractNoise(noise.copy, outPath, seconds, volume);
    return appendWhiteNoise(noise, outPath, noiseLength, seconds, volume);
}
