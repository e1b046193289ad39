/*
 * Turns camera photos into equirectangular 360 JPEGs and thumbnails. Each entry loads a picture
 * under a side limit and, for fisheye input, builds a 3x3 rotation from the photo's .eye attitude
 * file. It then hands the pixels to the dewarp or thumbnail code. dewarp360Photo writes its result
 * through two temporary files, the plain JPEG and then the JPEG with copied EXIF, before the XMP
 * step writes dstPath.
 */
#include "Photo360Util.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "Dewarp360.h"
#include "Jpeg360Xmp.h"
#include "JpegExifCopy.h"
#include "LogSystem.h"
#include "QtFileUtil.h"
#include "ResultCode.h"
#include "Text360Info.h"
#include "VideoRotationFeeder.h"
#include "View360Thumbnail.h"

namespace {

const char* const kTag = "P360Util";

QImage loadPicture(const QString& path) { return loadPictureWithinLimit(path, kTag); }

// The .eye file is looked up next to the photo first, then in its AppView subfolder; an empty
// string means neither exists.
QString attitudeFileOf(const QString& photoPath) {
    const QFileInfo info(photoPath);
    const QString name = info.completeBaseName() + ".eye";
    for (const QString& candidate :
         {info.dir().filePath(name), info.dir().filePath("AppView/" + name)}) {
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    return QString();
}

void fillRotationData(QString photoPath, double rot[3][3], bool logErrors) {
    const QByteArray eye = attitudeFileOf(photoPath).toUtf8();
    std::unique_ptr<VideoRotationFeeder> feeder(
        VideoRotationFeeder::newVRFeeder(eye.constData(), logErrors));
    // Filtered data is prepared before the rotation at index 0 is read into rot; the photo uses
    // only that one.
    feeder->prepareFilteredRotationData(0, -1);
    feeder->fillRotationData(0, rot);
}

void drawPhoto(const QImage& src, QImage* dst, const double rot[3][3], const QString& pattern,
               List<Text360Info*>& texts) {
    const QImage patch = pattern.isEmpty() ? QImage() : loadPicture(pattern);
    // The lens circle is centred on the picture with 14/15 of half the shorter side: a 3000 x 2000
    // fisheye gives 1000 * 14 / 15, about 933 pixels.
    const double radius = std::min(src.width(), src.height()) / 2.0 * 14 / 15;
    const double cx = src.width() / 2.0, cy = src.height() / 2.0;
    // A pattern path that is empty or fails to load falls back to the overload taking the word
    // 0xFF000000; a loaded pattern is passed as its pixels instead.
    if (patch.isNull())
        dewarp(src.constBits(), dst->bits(), src.width(), src.height(), cx, cy, radius, &rot[0][0],
               dst->width(), dst->height(), static_cast<int>(0xFF000000u));
    else
        dewarp(src.constBits(), dst->bits(), src.width(), src.height(), cx, cy, radius, &rot[0][0],
               dst->width(), dst->height(), patch.constBits(), patch.width(), patch.height());
    // Texts are drawn after the dewarp, so they sit on top of the mapped picture.
    for (Text360Info* text : texts) text->fillTextImage(dst->bits(), dst->width(), dst->height());
}

}  // namespace

int Photo360Util::getThumbnailFromSrcPhoto(QString path, int width, int height, int viewAngle,
                                           QImage* out) {
    if (!View360Thumbnail::isValidRequest(width, height, viewAngle))
        return View360Thumbnail::kBadRequest;
    const QImage picture = loadPicture(path);
    if (picture.isNull()) return -1;
    double rot[3][3];
    fillRotationData(path, rot, false);
    *out = View360Thumbnail::fromFisheye(picture.constBits(), picture.width(), picture.height(),
                                         rot, width, height, viewAngle);
    return 0;
}

int Photo360Util::getThumbnailFrom360Photo(QString path, int width, int height, int viewAngle,
                                           QImage* out) {
    if (!View360Thumbnail::isValidRequest(width, height, viewAngle))
        return View360Thumbnail::kBadRequest;
    const QImage picture = loadPicture(path);
    if (picture.isNull()) return -1;
    *out = View360Thumbnail::fromEquirect(picture.constBits(), picture.width(), picture.height(),
                                          width, height, viewAngle);
    return 0;
}

int Photo360Util::dewarp360Photo(QString dstPath, int width, int height, QString srcPath,
                                 QString patternPath, List<Text360Info*> texts, bool useAttitude) {
    const QImage src = loadPicture(srcPath);
    // The source is loaded before the size is checked, so an unreadable source reports kIoError
    // even with a bad size.
    if (src.isNull()) return ResultCode::kIoError;
    if (!View360Thumbnail::isValidRequest(width, height, 360)) return View360Thumbnail::kBadRequest;
    double rot[3][3];
    // With attitude, load errors of the .eye data are logged, unlike for thumbnails; without it,
    // the standard rotation is used.
    if (useAttitude)
        fillRotationData(srcPath, rot, true);
    else
        VideoRotationFeeder::fillStandardRData(rot);
    QImage dst = View360Thumbnail::newBlackImage(width, height);
    if (dst.isNull()) return View360Thumbnail::kBadRequest;
    drawPhoto(src, &dst, rot, patternPath, texts);

    QTemporaryFile plain, withExif;
    // plain is rewound after the save because copy reads the JPEG from its current position; the
    // chain stops at the first failing step.
    if (!plain.open() || !dst.save(&plain, "JPG", 90) || !plain.seek(0) || !withExif.open() ||
        !JpegExifCopy::copy(plain, withExif, srcPath, width, height))
        return ResultCode::kCannotOpen;
    // Closing flushes withExif so the XMP step, which reopens it by name, sees the whole file;
    // both temporaries are removed when they go out of scope.
    withExif.close();
    const int appended = simpleAppend360Metadata2JpgFile(withExif.fileName().toUtf8().constData(),
                                                         dstPath.toUtf8().constData());
    if (appended < 0) {
        LogSystem::e(kTag, "Cannot append 360 XMP data!");
        return appended;
    }
    return 0;
}
