#pragma once

#include <QFile>
#include <QString>

// Carries the EXIF block of a source photo into a JPEG written from it, with the pixel
// dimensions the new picture has. Log tag "P360Util".
class JpegExifCopy {
  public:
    // Writes `jpeg`'s SOI, then an APP1 segment with the EXIF of the file at srcPath (its
    // pixel dimensions set to width x height; its thumbnail dropped when the block would not
    // fit one segment otherwise; left out when it has none or it still does not fit), then the
    // rest of `jpeg`, from its current position, to `out`. False on a read or write failure.
    static bool copy(QFile& jpeg, QFile& out, const QString& srcPath, int width, int height);
};
