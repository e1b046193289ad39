/*
 * Turns one fisheye photo into a section of identical frames. prepare checks the photo's declared
 * size, then loads and squares it. It levels it with the first attitude rotation, filters its
 * colour and dewarps it once into `frame`. Every frame then copies that picture and adds the lead
 * transitions. The stored picture stays until releaseAllDecodeDewarpResource clears it.
 */
#include "V360PhotoSectionBuilder.h"

#include <QImage>
#include <QImageReader>

#include <cstring>

#include "ColorFilter.h"
#include "ConversionRates.h"
#include "LogSystem.h"
#include "QtFileUtil.h"
#include "ResultCode.h"
#include "Video360GeneratorHelper.h"
#include "VideoRotationFeeder.h"

namespace {

const char* const kTag = "V360PSB";
// Sides above this are refused before decoding: a header alone could ask for gigabytes.

// The feeder's first rotation; the feeder is not needed afterwards.
void firstRotation(const QString& eyePath, double rotation[3][3]) {
    // Only the first rotation is read, so the feeder is dropped when this function returns.
    std::unique_ptr<VideoRotationFeeder> feeder(
        VideoRotationFeeder::newVRFeeder(eyePath.toUtf8().constData(), true));
    feeder->prepareFilteredRotationData(0, -1);
    feeder->fillRotationData(0, rotation);
}

}  // namespace

V360PhotoSectionBuilder::V360PhotoSectionBuilder(int width, int height, QString photoPath,
                                                 QString eyePath, double duration,
                                                 QString leadInImagePath, QString leadOutImagePath,
                                                 V360Transitor* first, V360Transitor* second,
                                                 double filter1, double filter2, double filter3)
    : V360SectionBuilder(width, height, std::move(leadInImagePath), std::move(leadOutImagePath),
                         first, second),
      photoPath(std::move(photoPath)),
      eyePath(std::move(eyePath)),
      duration(duration),
      frames(this->duration > 0 ? static_cast<int>(this->duration * kSectionFrameRate) : 0),
      colorFilter(ColorFilter::newUnlessNegative(filter1, filter2, filter3)) {}

V360PhotoSectionBuilder::~V360PhotoSectionBuilder() = default;

int V360PhotoSectionBuilder::totalFrames() { return frames; }

int V360PhotoSectionBuilder::prepare() {
    V360SectionBuilder::prepare();
    // Only the header is read here, so an oversized picture is refused before any pixels are
    // decoded.
    const QSize declared = QImageReader(photoPath).size();
    if (declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide) {
        LogSystem::e(kTag, "photo too large: %dx%d", declared.width(), declared.height());
        return ResultCode::kBadArgument;
    }
    // A file that fails to load gives a null image, and converting it stays null, so one check
    // covers both.
    QImage photo = QImage(photoPath).convertToFormat(QImage::Format_ARGB32);
    if (photo.isNull()) {
        LogSystem::e(kTag, "Can not load image from file path: %s", photoPath.toUtf8().constData());
        return ResultCode::kAbsent;
    }
    if (photo.width() != photo.height() || !helper) {
        LogSystem::e(kTag, "not a square fisheye photo or no helper: %dx%d", photo.width(),
                     photo.height());
        return ResultCode::kBadArgument;
    }
    // The photo is already square here, so ignoring the aspect ratio changes only its scale.
    if (photo.width() != kPhotoSide)
        photo =
            photo.scaled(kPhotoSide, kPhotoSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The whole buffer is zeroed first, so pixels the dewarp does not write stay black.
    frame.assign(static_cast<size_t>(width) * height * 4, 0);
    double rotation[3][3];
    firstRotation(eyePath, rotation);
    // The filter runs on the scaled photo, before the dewarp reads it.
    if (colorFilter) colorFilter->applyBGR(photo.bits(), kPhotoSide, kPhotoSide);
    // The fixed centre of 1500 and radius of 1437.5 fit the 3000-pixel side.
    helper->dewarpFrame(photo.bits(), frame.data(), rotation, kPhotoSide, kPhotoSide, centerX,
                        centerY, radius);
    return 0;
}

void* V360PhotoSectionBuilder::prepareSrcFrame(int frameIndex) {
    // Null before prepare or past the last frame.
    return frameIndex < frames && !frame.empty() ? frame.data() : nullptr;
}

int V360PhotoSectionBuilder::dewarp(int frameIndex, void* src, void* dst) {
    // Each frame gets a copy, so the transitions drawn on it never change the stored picture.
    std::memcpy(dst, src, static_cast<size_t>(width) * height * 4);
    composeLeadTransitions(frameIndex, frames, dst);
    return 0;
}

// The source is the builder's own picture, so there is nothing to hand back per frame.
void V360PhotoSectionBuilder::releaseSrcFrame(void*) {}

void V360PhotoSectionBuilder::releaseAllDecodeDewarpResource() {
    V360SectionBuilder::releaseAllDecodeDewarpResource();
    frame.clear();
    // clear alone keeps the capacity; shrink_to_fit gives the memory back.
    frame.shrink_to_fit();
}
