/*
 * Reads version-2 eye files into time-ordered samples. canParse opens the file only to check its
 * first u16. parse then opens it again, reads the whole header with readHeader and derives a
 * sample period from the rate fraction. It then walks pieces, each a tick, a byte total and whole
 * quaternion records, adding one sample per record at evenly spaced times. Parsing ends at the end
 * of the data, a short record, a quaternion whose squared length is outside 0.9..1.1, or maxCount,
 * and the samples read so far are kept.
 */
#include "QuaternionsParserUqoEye.h"

#include <memory>

#include "ByteUtil.h"
#include "EyeRecord.h"
#include "LogSystem.h"
#include "OsalInputFile.h"
#include "ResultCode.h"
#include "RotationGeometry.h"

// Parse: 1. the header, 2. the sample period and the first sample's time, 3. the pieces of
// records until the data ends or a record is not a unit quaternion.
namespace {

const char* const kTag = "QPUqoEye";

struct EyeHeader {
    unsigned int flags = 0;
    unsigned int numerator = 0;
    unsigned int denominator = 0;
    int offset = 0;  // ms, present with flags bit 1
};

// parse maps HeaderShort to 0 with no samples and HeaderBad to kNotEyeV2.
enum HeaderResult { HeaderOk, HeaderShort, HeaderBad };

HeaderResult failHeader(const char* message, HeaderResult result) {
    LogSystem::i(kTag, "%s", message);
    return result;
}

// The file is read from its start, so the version is read again here just to advance past it.
HeaderResult readHeader(std::unique_ptr<OsalInputFile>& f, EyeHeader* h) {
    unsigned int version, extra;
    int startTick;
    if (ByteUtil::readUInt16(f, &version) != 0) return HeaderBad;
    if (ByteUtil::readUInt16(f, &h->flags) != 0) return failHeader("Read failed 1", HeaderShort);
    if (ByteUtil::readUInt16(f, &h->numerator) != 0)
        return failHeader("Read failed 2", HeaderShort);
    if (ByteUtil::readUInt16(f, &h->denominator) != 0)
        return failHeader("Read failed 3", HeaderShort);
    if (ByteUtil::readInt32(f, &startTick) != 0) return failHeader("Read failed 4", HeaderShort);
    // Four u16 fields and one int32 make 12 bytes; flags 2 gives 14 and 2 padding bytes.
    int size = 12;
    if (h->flags & 1) {
        // A missing optional field is HeaderBad, unlike a missing mandatory field, which is
        // HeaderShort.
        if (ByteUtil::readUInt16(f, &extra) != 0) return failHeader("Read failed 5", HeaderBad);
        size += 2;
    }
    if (h->flags & 2) {
        if (ByteUtil::readInt16(f, &h->offset) != 0) return failHeader("Read failed 6", HeaderBad);
        size += 2;
    }
    char padding[4];
    const unsigned long pad = (4 - size % 4) % 4;
    if (pad > 0 && f->read(padding, pad) != pad) return HeaderShort;
    return HeaderOk;
}

}  // namespace

bool QuaternionsParserUqoEye::canParse(const char* path) {
    if (path == nullptr) return false;
    std::unique_ptr<OsalInputFile> file(new OsalInputFile(path));
    if (file->open() != 0) return false;
    unsigned int version;
    if (ByteUtil::readUInt16(file, &version) != 0) {
        LogSystem::i(kTag, "Can not read version!");
        return false;
    }
    if (version != 2) LogSystem::i(kTag, "version not correct:%d", static_cast<int>(version));
    return version == 2;
}

bool QuaternionsParserUqoEye::canParseFile(const char* path) { return canParse(path); }

int QuaternionsParserUqoEye::parse(const char* path, int maxCount) {
    // Cleared before any check, so every failing return leaves no samples.
    samples.deleteAllObjsAndReset();
    if (!canParse(path)) return ResultCode::kNotEyeV2;
    std::unique_ptr<OsalInputFile> file(new OsalInputFile(path));
    if (file->open() != 0) return ResultCode::kCannotOpen;
    EyeHeader h;
    const HeaderResult header = readHeader(file, &h);
    if (header != HeaderOk) return header == HeaderShort ? 0 : ResultCode::kNotEyeV2;
    if (h.numerator == 0 || h.denominator == 0) {
        LogSystem::i(kTag, "Zero sample rate %u/%u", h.numerator, h.denominator);
        return ResultCode::kNotEyeV2;
    }
    // The period is cut to whole ms: 100/1 gives 10, 30/1 gives 33.33 and so 33, and the lost
    // fraction accumulates over the samples.
    const long long period =
        static_cast<long long>(1000 / (static_cast<double>(h.numerator) / h.denominator));
    const unsigned long recordSize = (h.flags & 1) ? 24 : 16;
    // With an offset of 40, the first sample lies at -40 ms.
    long long time = -h.offset;
    int tick, total;
    // A negative byte total ends the data.
    while (ByteUtil::readInt32(file, &tick) == 0 && ByteUtil::readInt32(file, &total) == 0 &&
           total >= 0) {
        for (int i = 0; i < total / static_cast<int>(recordSize); ++i) {
            unsigned char r[24];
            // A partial record ends the parse, keeping earlier samples.
            if (file->read(r, recordSize) != recordSize) return 0;
            double qd[4];
            eyeRecordQuaternion(r, qd);
            float q[4];
            quaternionCopy(qd, q);
            const double sum = double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] +
                               double(q[3]) * q[3];
            // Written as a negated range so that a NaN sum is rejected too.
            if (!(sum > 0.9 && sum < 1.1)) {
                LogSystem::e(kTag, "receive un-correct quaternions data, sum:%f, q:%f,%f,%f,%f",
                             sum, q[0], q[1], q[2], q[3]);
                return 0;
            }
            addSample(time, q);
            time += period;
            // maxCount below 1 means no limit.
            if (maxCount >= 1 && samples.size() >= static_cast<size_t>(maxCount)) return 0;
        }
    }
    return 0;
}
