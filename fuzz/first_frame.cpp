// The first-frame reader that the lens-circle search and the encoder probe run: the input as a
// file whose first frame is read as a picture, whole and at half size.
#include <QString>

extern "C" {
#include <libavutil/log.h>
}

#include "FirstFrameReader.h"
#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    const std::string path = FuzzFile::write(data, size);
    if (path.empty()) return 0;
    int result = 0;
    FirstFrameReader::read(QString::fromStdString(path), &result);
    FirstFrameReader::halfSize(QString::fromStdString(path));
    return 0;
}
