// The photo's EXIF path: the input as the source photo whose EXIF block is loaded, given new
// pixel dimensions and written into a fixed small JPEG.
#include <cstdio>

#include <QFile>
#include <QString>

#include "FuzzFile.h"
#include "JpegExifCopy.h"

namespace {

// SOI and EOI: the copy needs no more of the picture it carries the block into.
const char kPicture[] = "\xff\xd8\xff\xd9";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzFile::write(data, size);
    if (path.empty()) return 0;
    const QString source = QString::fromStdString(path);
    QFile picture(source + ".in.jpg"), out(source + ".out.jpg");
    if (!picture.open(QIODevice::ReadWrite | QIODevice::Truncate) ||
        picture.write(kPicture, 4) != 4 || !picture.seek(0) ||
        !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    JpegExifCopy::copy(picture, out, source, 2160, 1080);
    picture.remove();
    out.remove();
    return 0;
}
