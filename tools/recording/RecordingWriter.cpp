/*
 * Produces test recordings in the camera's QuickTime layout. runEncoder starts the ffmpeg tool
 * with the arguments from clipArguments and the filter graph from filterGraph, and byte-level
 * helpers then edit the finished file in memory. addTripData and padMovie read the whole file, use
 * findMoov to require that "moov" is the last top-level box, and rewrite that box's 32-bit size
 * after growing it, so media data ahead of it keeps its offsets. encodeClip and writeRecording
 * work through a PartFile, whose "<path>.part" becomes the target only after every step succeeds;
 * otherwise its destructor deletes it.
 */
#include "RecordingWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include "RecordingBoxes.h"
#include "RecordingFiles.h"

namespace recording {

namespace {

// Stores the message only when the caller passed an error string, and always returns false, so a
// caller can write `return fail(...)`.
bool fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

// A file written under a name of its own beside its target ("<target>.part") and renamed onto
// the target once complete; removed when dropped before that, so a failed or interrupted
// write leaves nothing behind.
class PartFile {
  public:
    explicit PartFile(const std::string& target) : target(target), part(target + ".part") {}
    ~PartFile() {
        // Only an unplaced part is deleted: after a successful rename the part name no longer
        // exists, and a failed rename leaves placed false, so the leftover is removed here too.
        if (!placed) std::remove(part.c_str());
    }
    const std::string& path() const { return part; }
    bool place(std::string* error) {
        // Called once, after the tool and any edits have finished writing the part file.
        placed = std::rename(part.c_str(), target.c_str()) == 0;
        return placed || fail(error, "cannot rename " + part + " to " + target);
    }

  private:
    const std::string target;
    const std::string part;
    bool placed = false;
};

uint32_t readBe32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // Reads big-endian; the uint8_t cast stops a negative char from sign-extending into the higher
    // bytes. The caller must guarantee four bytes at `at`.
    for (size_t i = 0; i < 4; ++i) value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

// The offset of the top-level "moov" box, or npos when it is missing.
size_t findMoov(const std::string& file) {
    // Walks the top-level boxes by their size fields. A box with size 0 (runs to end of file),
    // size below 8, or a 64-bit size that the file is too short to hold ends the walk with npos,
    // which also prevents an endless loop.
    size_t pos = 0;
    while (pos + 8 <= file.size()) {
        uint64_t size = readBe32(file, pos);
        if (file.compare(pos + 4, 4, "moov") == 0) return pos;
        // A size of 1 means the real size is the 64-bit field after the type.
        if (size == 1 && pos + 16 <= file.size())
            size = uint64_t(readBe32(file, pos + 8)) << 32 | readBe32(file, pos + 12);
        if (size < 8) return std::string::npos;
        pos += size;
    }
    return std::string::npos;
}

// The RGB picture to BT.709 video-range 4:2:0, the matrix the output is tagged with.
const char* const kToVideo = "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p";

QString filterGraph(const ClipOptions& o) {
    // A plain-colour clip skips the lens pattern but goes through the same RGB-to-video
    // conversion, so both kinds are tagged alike.
    if (!o.solidColor.empty())
        return QString("color=%1:s=%2x%3:r=%4,format=gbrp,%5[v]")
            .arg(QString::fromStdString(o.solidColor))
            .arg(o.width)
            .arg(o.height)
            .arg(o.fps)
            .arg(kToVideo);
    // Example with the defaults, 320x320 and no lens fields set: radius 136, centre (160, 160), so
    // the 272-pixel fisheye square is placed at (24, 24).
    const int radius = lensRadiusOf(o);
    const int x = o.lensX >= 0 ? o.lensX : o.width / 2;
    const int y = o.lensY >= 0 ? o.lensY : o.height / 2;
    // Equirectangular test pattern -> the 210-degree field over a square as wide as the circle,
    // masked to the circle and placed with its centre on the lens centre, all in RGB.
    return QString(
               "[0:v]format=gbrp,v360=input=e:output=fisheye:h_fov=210:v_fov=210:w=%1:h=%1[f];"
               "nullsrc=s=%1x%1:d=1,format=gray,"
               "geq=lum='if(lte(hypot(X-W/2+0.5,Y-H/2+0.5),W/2),255,0)',"
               "loop=loop=-1:size=1[m];[f][m]alphamerge[a];"
               "color=black:s=%2x%3:r=%4[bg];[bg][a]overlay=x=%5:y=%6:shortest=1:format=rgb,"
               "%7[v]")
        .arg(2 * radius)
        .arg(o.width)
        .arg(o.height)
        .arg(o.fps)
        .arg(x - radius)
        .arg(y - radius)
        .arg(kToVideo);
}

QStringList clipArguments(const std::string& path, const ClipOptions& o) {
    // testsrc2 is twice as wide as it is high, which is the 2:1 shape the equirectangular input of
    // v360 expects.
    QStringList args = {
        "-hide_banner",
        "-loglevel",
        "error",
        "-nostdin",
        "-y",
        "-f",
        "lavfi",
        "-i",
        QString("testsrc2=size=%1x%2:rate=%3").arg(2 * o.width).arg(o.width).arg(o.fps)};
    // The tone is a second input, so in the mapping below it is input 1.
    if (o.audio)
        args << "-f"
             << "lavfi"
             << "-i"
             << "sine=frequency=440:sample_rate=48000";
    args << "-filter_complex" << filterGraph(o) << "-map"
         << "[v]";
    if (o.audio)
        args << "-map"
             << "1:a"
             << "-c:a"
             << "aac"
             << "-b:a"
             << "64k";
    // -f mov names the container explicitly, because ffmpeg cannot infer a format from the ".part"
    // extension. -g equal to fps puts a keyframe every second.
    args << "-t" << QString::number(o.seconds) << "-colorspace"
         << "bt709"
         << "-color_primaries"
         << "bt709"
         << "-color_trc"
         << "bt709"
         << "-color_range"
         << "tv"
         << "-c:v"
         << "libx264"
         << "-preset"
         << "ultrafast"
         << "-g" << QString::number(o.fps) << "-f"
         << "mov" << QString::fromStdString(path);
    return args;
}

// Runs the ffmpeg tool for the clip until it ends, however long the clip takes: the work
// grows with the seconds and the size asked for, and the machine's load is unknown.
bool runEncoder(const std::string& path, const ClipOptions& options, std::string* error) {
    QProcess tool;
    // Merging the channels lets readAll return the tool's error text together with anything else
    // it printed.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QString::fromStdString(ffmpegTool()), clipArguments(path, options));
    if (!tool.waitForStarted()) return fail(error, "cannot start " + ffmpegTool());
    // No timeout is set: the call waits until the tool exits.
    tool.waitForFinished(-1);
    // A crash and a non-zero exit code are both reported as failures.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return fail(error, "ffmpeg failed: " + tool.readAll().toStdString());
    return true;
}

}  // namespace

int lensCircleRadius(int width, int height) {
    // Example for 320x320: side 320, halfWidth 160, smallest 2*(50+1)=102, largest min(2*68,
    // 160)=136, camera lround(150.4)=150, so the result is max(102, min(136, 150)) = 136.
    const int side = std::min(width, height);
    const int halfWidth = width / 2;
    const int smallest = 2 * (std::max(0, halfWidth / 2 - 30) + 1);
    const int largest = std::min(2 * (halfWidth / 2 - 11 - 1), side / 2);
    const int camera = int(std::lround(0.47 * side));
    // Below kMinSide the camera value is returned without clamping.
    if (side < kMinSide) return camera;
    return std::max(smallest, std::min(largest, camera));
}

int lensRadiusOf(const ClipOptions& options) {
    return options.lensRadius >= 0 ? options.lensRadius
                                   : lensCircleRadius(options.width, options.height);
}

std::string ffmpegTool() {
    // applicationDirPath needs an application object, so without one only the PATH name is used.
    if (QCoreApplication::instance()) {
        QFileInfo beside(QCoreApplication::applicationDirPath() + "/ffmpeg");
        if (beside.isExecutable()) return beside.absoluteFilePath().toStdString();
    }
    return "ffmpeg";
}

bool encodeClip(const std::string& path, const ClipOptions& options, std::string* error) {
    // If encoding fails, the part file is deleted when `part` goes out of scope and `path` is
    // never touched.
    PartFile part(path);
    return runEncoder(part.path(), options, error) && part.place(error);
}

bool addTripData(const std::string& path, const std::vector<TripRecord>& records, int blockSize,
                 std::string* error) {
    // Each block must be at least 64 bytes; smaller values are rejected before the file is read.
    if (blockSize < 64) return fail(error, "block size below 64");
    std::string file;
    if (!readFile(path, &file, error)) return false;
    size_t moov = findMoov(file);
    // moov + its size equal to the file length proves moov is the last box, so bytes appended at
    // the end fall inside it.
    if (moov == std::string::npos || moov + readBe32(file, moov) != file.size())
        return fail(error, "the last top-level box of " + path + " is not moov");
    // All blocks must end below 2^31, because their offsets are stored as 32-bit values in the
    // index.
    uint64_t end = moov + uint64_t(blockSize) * records.size();
    if (end > 0x7fffffffu) return fail(error, "blocks would lie beyond 2 GiB");
    std::string blocks;
    std::vector<uint32_t> offsets;
    for (const TripRecord& record : records) {
        // Each offset is where its block starts in the rewritten file: the old moov position plus
        // the blocks written before it. With blockSize 4096 and moov at 1000, the offsets are
        // 1000, 5096, 9192 and so on.
        offsets.push_back(uint32_t(moov + blocks.size()));
        blocks += gpsBlockBox(record, blockSize);
    }
    std::string index = gpsIndexBox(offsets, uint32_t(blockSize));
    std::string movie = file.substr(moov);
    // moov grows by the index appended at its end, so its size field becomes the old box size plus
    // the index size.
    movie.replace(0, 4, be32(uint32_t(movie.size() + index.size())));
    return writeFile(path, file.substr(0, moov) + blocks + movie + index, error);
}

bool padMovie(const std::string& path, uint32_t count, std::string* error) {
    std::string file;
    if (!readFile(path, &file, error)) return false;
    const size_t moov = findMoov(file);
    if (moov == std::string::npos || moov + readBe32(file, moov) != file.size())
        return fail(error, "the last top-level box of " + path + " is not moov");
    // The new moov size is the old size plus 16 bytes per pad box; it must fit in the 32-bit size
    // field.
    const uint64_t grown = file.size() - moov + uint64_t(count) * 16;
    if (grown > 0xffffffffu) return fail(error, "moov would exceed 4 GiB");
    // Each pad box holds eight zero bytes.
    const std::string pad = box("pad ", std::string(8, '\0'));
    std::string padding;
    padding.reserve(size_t(count) * pad.size());
    for (uint32_t i = 0; i < count; ++i) padding += pad;
    std::string movie = file.substr(moov);
    movie.replace(0, 4, be32(uint32_t(grown)));
    // Offset 8 is just after moov's own size and type, so the pads become its first children.
    movie.insert(8, padding);
    return writeFile(path, file.substr(0, moov) + movie, error);
}

bool writeRecording(const std::string& path, const ClipOptions& options, std::string* error) {
    PartFile part(path);
    // Trip data is added to the part file before the rename, so `path` only ever appears with its
    // trip data in place.
    return runEncoder(part.path(), options, error) &&
           addTripData(part.path(), makeTrip(options.seconds), 4096, error) && part.place(error);
}

}  // namespace recording
