// The spherical box writer's box walks: the whole input as a file to copy with the box, and as
// a "trak" payload to the video handler search.
#include <climits>
#include <cstdio>

#include <QString>

#include "FuzzFile.h"
#include "SpatialMetaData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size <= INT_MAX) SpatialMetaData::findVide(data, static_cast<int>(size));
    const std::string path = FuzzFile::write(data, size);
    if (path.empty()) return 0;
    const std::string out = path + ".out.mp4";
    SpatialMetaData::addMetaDataToVideo(QString::fromStdString(path), QString::fromStdString(out));
    std::remove(out.c_str());
    return 0;
}
