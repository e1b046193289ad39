// Writes the seed inputs of the fuzz targets into FOLDER/corpus/<target>/.
//
//   fuzz_make_seeds FUZZ_FOLDER
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QDir>
#include <QString>

#include "RecordingBoxes.h"
#include "RecordingFiles.h"
#include "RecordingWriter.h"

namespace {

using namespace recording;

// Creates the target's corpus folder, parents included, and returns its path whether or not mkpath
// succeeded; a failed mkpath shows up later as a failed put.
std::string folderOf(const std::string& root, const std::string& target) {
    std::string folder = root + "/corpus/" + target;
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

// Prints writeFile's error message on failure, so every seeder can just chain put calls with &&
// and stop at the first failure.
bool put(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::string error;
    if (writeFile(folder + "/" + name, bytes, &error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

// ftyp, two block boxes, then "moov" with the index box as its last child. With
// `statedSeconds`, "mvhd" states that duration and the index count is from 2^31.
std::string tripFile(bool largeMoov, uint32_t statedSeconds = 0) {
    // The second record is altered so that the two records are not identical.
    std::vector<TripRecord> trip = makeTrip(2);
    trip[1].chars[1] = 'S';
    trip[1].chars[2] = 'W';
    std::string head = box("ftyp", std::string("qt  \0\0\0\0qt  ", 12));
    std::vector<uint32_t> offsets;
    for (const TripRecord& record : trip) {
        // Each offset is taken before its block box is appended, so it is that box's start
        // position in the file, counting the ftyp box in front.
        offsets.push_back(uint32_t(head.size()));
        head += gpsBlockBox(record, 96);
    }
    // In the stated form, the 12 zero bytes put the time scale of 1 and then the duration at the
    // standard version-0 "mvhd" offsets, so the duration field reads directly as seconds.
    const std::string mvhd = statedSeconds == 0 ? std::string(20, '\0')
                                                : std::string(12, '\0') + be32(1) +
                                                      be32(statedSeconds) + std::string(80, '\0');
    const std::string index = statedSeconds == 0
                                  ? gpsIndexBox(offsets, 96)
                                  : gpsIndexBox(offsets, 96, int32_t(0x80000002u), "gps ");
    // The "free" box sits between "mvhd" and the index, so the index stays the last child of
    // "moov".
    std::string children = box("mvhd", mvhd) + box("free", "Ravlix") + index;
    return head + (largeMoov ? largeBox("moov", children) : box("moov", children));
}

template <typename T>
std::string bytesOf(T value) {
    // The value's bytes are copied in host byte order, so these seeds are laid out for the machine
    // that reads them.
    std::string out(sizeof value, '\0');
    std::memcpy(&out[0], &value, sizeof value);
    return out;
}

// whence, offset, length, then (kind, argument) operations.
std::string windowOps(uint8_t whence, int64_t offset, int32_t length,
                      const std::vector<std::pair<uint8_t, int64_t>>& ops) {
    // The layout is 1 whence byte, an 8-byte offset and a 4-byte length, then 9 bytes per
    // operation (1 kind byte and an 8-byte argument). For example, start.bin is 1 + 12 + 3 × 9 =
    // 40 bytes.
    std::string out(1, char(whence));
    out += bytesOf(offset) + bytesOf(length);
    for (const auto& op : ops) out += std::string(1, char(op.first)) + bytesOf(op.second);
    return out;
}

// Needs the clip path that writeDecoderSeeds filled in, which is why main runs that seeder first.
bool writeTripSeeds(const std::string& root, const std::string& clip) {
    std::string folder = folderOf(root, "trip_records");
    std::string recorded;
    return put(folder, "records.mov", tripFile(false)) &&
           put(folder, "records_large_moov.mov", tripFile(true)) &&
           put(folder, "records_stated_duration.mov", tripFile(false, 2)) &&
           readFile(clip, &recorded) && put(folder, "recording.mov", recorded);
}

bool writeDecoderSeeds(const std::string& root, std::string* clip) {
    std::string folder = folderOf(root, "decoder");
    ClipOptions options;
    options.width = options.height = 32;
    options.seconds = 1;
    options.fps = 10;
    std::string error;
    *clip = folder + "/clip_audio.mov";
    bool ok = encodeClip(*clip, options, &error) && addTripData(*clip, makeTrip(1), 64, &error);
    // The second clip reuses the same size, length and frame rate, with the audio dropped and a
    // solid picture.
    options.audio = false;
    options.solidColor = "blue";
    ok = ok && encodeClip(folder + "/clip_plain.mov", options, &error);
    // A single message covers whichever of the three steps failed first, since the && chain skips
    // the rest.
    if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
    return ok;
}

bool writeJsonSeeds(const std::string& root) {
    std::string folder = folderOf(root, "json");
    return put(folder, "object.json",
               "{\"name\": \"a\\u00e9\\n\", \"n\": -1.5e3, \"list\": [1, true, null, "
               "{\"x\": false}], \"empty\": {}}") &&
           put(folder, "array.json", "[1, [2, [3]], \"x\", 0.25]") &&
           put(folder, "broken.json", "{\"a\": [1,], \"b\": tru}");
}

bool writeWindowSeeds(const std::string& root) {
    std::string folder = folderOf(root, "partial_file");
    return put(folder, "start.bin", windowOps(0, 100, 200, {{1, 50}, {0, 10}, {3, 300}})) &&
           put(folder, "end.bin", windowOps(2, -64, 64, {{4, -8}, {1, 16}, {2, 5}, {1, 100}})) &&
           put(folder, "bad_seek.bin", windowOps(0, 0, 4096, {{0, -1}, {6, 1}, {2, 1}, {1, 7}}));
}

// ftyp, mdat, then "moov" with one "trak" whose handler (under `nesting` "mdia" boxes) is
// `handler`; with `largeFree`, a 64-bit-size "free" box before "moov".
std::string spatialFile(const std::string& handler, int nesting, bool largeFree) {
    // The handler type sits 8 bytes into the "hdlr" payload, after 8 zero bytes, followed by 12
    // more zero bytes.
    std::string media = box("hdlr", std::string(8, '\0') + handler + std::string(12, '\0'));
    // Each pass wraps the previous result, so nesting 40 puts the handler under 40 "mdia" boxes.
    for (int i = 0; i < nesting; ++i) media = box("mdia", media);
    const std::string trak = box("trak", box("tkhd", std::string(84, '\0')) + media);
    const std::string moov = box("moov", box("mvhd", std::string(100, '\0')) + trak);
    const std::string head =
        box("ftyp", std::string("isom\0\0\2\0isom", 12)) + box("mdat", "frames");
    return head + (largeFree ? largeBox("free", "12345678") : std::string()) + moov;
}

bool writeSpatialSeeds(const std::string& root, const std::string& clip) {
    std::string folder = folderOf(root, "spatial_metadata");
    std::string recorded;
    return put(folder, "video.mp4", spatialFile("vide", 1, false)) &&
           put(folder, "sound_only.mp4", spatialFile("soun", 1, false)) &&
           put(folder, "nested_media.mp4", spatialFile("vide", 40, true)) &&
           readFile(clip, &recorded) && put(folder, "recording.mov", recorded);
}

// Little-endian, matching the "II" byte order of the TIFF header below.
std::string le16(uint16_t value) { return std::string{char(value & 0xff), char(value >> 8)}; }

std::string le32(uint32_t value) {
    return le16(uint16_t(value & 0xffff)) + le16(uint16_t(value >> 16));
}

// One little-endian IFD entry: tag, format, count, value (or offset).
std::string ifdEntry(uint16_t tag, uint16_t format, uint32_t count, uint32_t value) {
    return le16(tag) + le16(format) + le32(count) + le32(value);
}

// A JPEG whose APP1 segment holds an EXIF block: IFD 0 points to the EXIF IFD with the pixel
// dimensions (one LONG, one SHORT); with `thumbnailBytes`, IFD 1 carries a thumbnail of that
// many bytes.
std::string exifPhoto(uint32_t thumbnailBytes) {
    const uint16_t kLong = 4, kShort = 3;
    // Offsets from the TIFF header: IFD 0 at 8 (one entry), the EXIF IFD at 26 (two entries),
    // IFD 1 at 56 (two entries), the thumbnail at 86.
    std::string tiff = std::string("II*\0", 4) + le32(8);
    // IFD 0 holds one entry pointing at the EXIF IFD (offset 26). Its next-IFD link is 56 when a
    // thumbnail follows and 0 otherwise, which ends the chain.
    tiff += le16(1) + ifdEntry(0x8769, kLong, 1, 26) + le32(thumbnailBytes > 0 ? 56 : 0);
    tiff +=
        le16(2) + ifdEntry(0xA002, kLong, 1, 2016) + ifdEntry(0xA003, kShort, 1, 2016) + le32(0);
    if (thumbnailBytes > 0) {
        tiff += le16(2) + ifdEntry(0x0201, kLong, 1, 86) +
                ifdEntry(0x0202, kLong, 1, thumbnailBytes) + le32(0);
        // The thumbnail is exactly thumbnailBytes long: 2 start bytes, thumbnailBytes − 4 filler
        // bytes and 2 end bytes.
        tiff += "\xff\xd8" + std::string(thumbnailBytes - 4, 'T') + "\xff\xd9";
    }
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes. For 65400 thumbnail bytes the TIFF part is 86 +
    // 65400 = 65486 bytes, the payload 65492 and the length 65494, which still fits in 16 bits.
    const uint16_t length = uint16_t(payload.size() + 2);
    return "\xff\xd8\xff\xe1" + std::string{char(length >> 8), char(length & 0xff)} + payload +
           "\xff\xd9";
}

bool writeExifSeeds(const std::string& root) {
    std::string folder = folderOf(root, "photo_exif");
    return put(folder, "dimensions.jpg", exifPhoto(0)) &&
           put(folder, "thumbnail.jpg", exifPhoto(64)) &&
           put(folder, "large_thumbnail.jpg", exifPhoto(65400));
}

bool writeFirstFrameSeeds(const std::string& root, const std::string& clip) {
    std::string recorded;
    return readFile(clip, &recorded) &&
           put(folderOf(root, "first_frame"), "recording.mov", recorded);
}

}  // namespace

// The seeders run in order and stop at the first failure. The decoder seeds come first because
// three later seeders copy their clip. The program exits with 2 on bad usage and 1 on any failure.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds FUZZ_FOLDER\n");
        return 2;
    }
    std::string root = argv[1];
    std::string clip;
    bool ok = writeDecoderSeeds(root, &clip) && writeTripSeeds(root, clip) &&
              writeJsonSeeds(root) && writeWindowSeeds(root) && writeSpatialSeeds(root, clip) &&
              writeExifSeeds(root) && writeFirstFrameSeeds(root, clip);
    return ok ? 0 : 1;
}
