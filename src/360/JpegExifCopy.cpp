/*
 * Rebuilds a JPEG with the EXIF block of another file inserted right after its SOI marker.
 * exifSegmentOf loads the source EXIF through libexif, patches two dimension tags and serialises
 * it. If the block is too large for one segment, it retries without the embedded thumbnail. copy
 * then writes the SOI, the APP1 header and block, and streams the remaining JPEG bytes unchanged.
 */
#include "JpegExifCopy.h"

#include <cstdlib>

#include <libexif/exif-data.h>

#include "ExifUtf8.h"
#include "LogSystem.h"

namespace {

const char* const kTag = "P360Util";
constexpr unsigned kMaxSegmentData = 65533;  // a JPEG segment length counts itself (2 bytes)

// Writes `value` into the first entry with `tag` in IFD 0 to 4, keeping the entry's format.
void setDimension(ExifData* data, ExifTag tag, int value) {
    const ExifByteOrder order = exif_data_get_byte_order(data);
    for (int ifd = EXIF_IFD_0; ifd <= EXIF_IFD_INTEROPERABILITY; ++ifd) {
        ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
        // Only the first IFD holding the tag is changed. A LONG entry gets 32 bits and any other
        // format gets 16 bits; an entry too short for either is left as is but still ends the
        // search.
        if (!entry || !entry->data) continue;
        if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4)
            exif_set_long(entry->data, order, static_cast<ExifLong>(value));
        else if (entry->size >= 2)
            exif_set_short(entry->data, order, static_cast<ExifShort>(value));
        return;
    }
}

// Owns the buffer from exif_data_save_data and frees it at scope end, so every return path in copy
// releases it.
struct SavedExif {
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    ~SavedExif() { std::free(bytes); }
};

// The source EXIF with the new pixel dimensions, as APP1 segment data; the embedded thumbnail
// is dropped when the block would not fit one segment. False without a block that fits.
bool exifSegmentOf(const QString& srcPath, int width, int height, SavedExif* saved) {
    ExifData* data = exif_data_new_from_file_utf8(srcPath.toUtf8().constData());
    if (!data) {
        LogSystem::w(kTag, "No EXIF data available for original fisheye image - %s!",
                     srcPath.toUtf8().constData());
        return false;
    }
    // The first tag receives the width and the second the height.
    setDimension(data, static_cast<ExifTag>(0xA002), width);
    setDimension(data, static_cast<ExifTag>(0xA003), height);
    exif_data_save_data(data, &saved->bytes, &saved->size);
    if (saved->size > kMaxSegmentData && data->data) {
        LogSystem::w(kTag, "EXIF data of %s too large, its thumbnail is dropped.",
                     srcPath.toUtf8().constData());
        // Freeing data->data and zeroing its size removes the thumbnail before the second save;
        // the first buffer is freed beforehand because the save allocates a new one.
        std::free(data->data);
        data->data = nullptr;
        data->size = 0;
        std::free(saved->bytes);
        saved->bytes = nullptr;
        exif_data_save_data(data, &saved->bytes, &saved->size);
    }
    exif_data_unref(data);
    if (saved->bytes && saved->size > 0 && saved->size <= kMaxSegmentData) return true;
    LogSystem::w(kTag, "EXIF data of %s does not fit a JPEG segment, it is left out.",
                 srcPath.toUtf8().constData());
    return false;
}

}  // namespace

bool JpegExifCopy::copy(QFile& jpeg, QFile& out, const QString& srcPath, int width, int height) {
    const QByteArray soi = jpeg.read(2);
    if (soi.size() != 2 || out.write(soi) != 2) return false;
    SavedExif exif;
    if (exifSegmentOf(srcPath, width, height, &exif)) {
        // The length field counts itself: a 1000-byte block gives 1002, written high byte first as
        // 0x03 0xEA after the 0xFF 0xE1 marker. At most 65533 + 2 still fits in 16 bits.
        const unsigned length = exif.size + 2;
        const char head[4] = {char(0xFF), char(0xE1), char(length >> 8), char(length & 0xFF)};
        if (out.write(head, 4) != 4) return false;
        if (out.write(reinterpret_cast<const char*>(exif.bytes), exif.size) != exif.size)
            return false;
    }
    while (!jpeg.atEnd()) {
        const QByteArray block = jpeg.read(4096);
        // An empty read before the end means a read failure, so it ends the copy with false
        // instead of looping forever.
        if (block.isEmpty() || out.write(block) != block.size()) return false;
    }
    return out.flush();
}
