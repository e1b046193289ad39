/*
 * Picks the rotation feeder for a media or eye file and holds the process-wide switches that
 * feeders share. newVRFeeder tries the lens-camera parser first and treats paths not ending in
 * ".eye" as media with attached eye data. For ".eye" files it reads a 16-bit version to choose the
 * version-1 or version-2 reader; empty paths and the failures it checks yield a no-data feeder.
 * The chosen feeder then passes through an optional external factory. The switches are separate
 * atomics, each read and written independently.
 */
#include "VideoRotationFeeder.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "ArrayBasedV2RotationFeeder.h"
#include "ByteUtil.h"
#include "ExtVideoRotationFeederFactory.h"
#include "LogSystem.h"
#include "MathConstants.h"
#include "NoEyeRotationFeeder.h"
#include "OsalInputFile.h"
#include "RotationGeometry.h"
#include "UQOLensQParser.h"
#include "UQOLensRotationFeeder.h"
#include "V1RotationFeeder.h"

namespace {

std::atomic<ExtVideoRotationFeederFactory*> extFactory{nullptr};
std::atomic<bool> movingAveragingFront{true};
std::atomic<bool> usingEye{true};
std::atomic<bool> byEngineeringOffset{false};
std::atomic<int> engineeringOffsetMs{0};

// The feeder for the file's attitude data; never null.
VideoRotationFeeder* newInternalFeeder(const char* path, bool logErrors) {
    if (path == nullptr || *path == '\0') return new NoEyeRotationFeeder(1);
    // This check comes before the extension test, so a file the lens parser accepts goes to
    // UQOLensRotationFeeder whatever its name.
    if (UQOLensQParser::canParse(path)) return new UQOLensRotationFeeder(path);
    const size_t n = std::strlen(path);
    if (n < 4 || std::strcmp(path + n - 4, ".eye") != 0)
        return new ArrayBasedV2RotationFeeder(path, logErrors);
    // The unique_ptr deletes the file object on every return below.
    std::unique_ptr<OsalInputFile> file(new OsalInputFile(path));
    if (file->open() != 0) return new NoEyeRotationFeeder(30);
    unsigned int version;
    if (ByteUtil::readUInt16(file, &version) != 0) {
        if (logErrors) LogSystem::e("VideoRF", "Very short eye file: %s.", path);
        return new NoEyeRotationFeeder(1);
    }
    // Closed before a reader is built, since each reader is given the path rather than this file
    // object.
    file->close();
    if (version == 2) return new ArrayBasedV2RotationFeeder(path, logErrors);
    if (version == 1) return new V1RotationFeeder(path);
    if (logErrors)
        LogSystem::e("VideoRF", "Eye file version %d not supported, file: %s.",
                     static_cast<int>(version), path);
    return new NoEyeRotationFeeder(1);
}

}  // namespace

VideoRotationFeeder* VideoRotationFeeder::newVRFeeder(const char* path, bool logErrors) {
    VideoRotationFeeder* feeder = newInternalFeeder(path, logErrors);
    // The pointer is loaded once, so the null check and the call use the same factory. The factory
    // may return a different feeder in place of the one built.
    ExtVideoRotationFeederFactory* factory = extFactory;
    return factory ? factory->onFeederCreated(feeder) : feeder;
}

VideoRotationFeeder::VideoRotationFeeder(int parsingResult) : parsingResult(parsingResult) {}

VideoRotationFeeder::~VideoRotationFeeder() = default;

void VideoRotationFeeder::fillRotationDataByTime(int ms, double R[3][3]) {
    // The product is taken in 64 bits because ms × 30 overflows int beyond about 71.6 million ms.
    // Division truncates toward zero, so 1000 ms gives frame 30, 50 ms gives frame 1 and -50 ms
    // gives frame -1.
    fillRotationData(static_cast<int>(static_cast<long long>(ms) * 30 / 1000), R);
}

// Leaves q and front untouched.
bool VideoRotationFeeder::getRawQuaternion(int, double[4], double*) { return false; }

int VideoRotationFeeder::getParsingResult() const { return parsingResult; }

void VideoRotationFeeder::fillStandardRData(double R[3][3]) {
    // R is written as nine contiguous row-major doubles.
    fillRotationMatrixAlongY(kPi / 4, &R[0][0]);
}

void VideoRotationFeeder::fillStandardQuaternion(double q[4]) { fillQuaternionAlongY(kPi / 4, q); }

void VideoRotationFeeder::setExtRotationFeederFactory(ExtVideoRotationFeederFactory* factory) {
    extFactory = factory;
}

ExtVideoRotationFeederFactory* VideoRotationFeeder::getExtRotationFeederFactory() {
    return extFactory;
}

void VideoRotationFeeder::enableMovingAveragingFront(bool enable) { movingAveragingFront = enable; }
bool VideoRotationFeeder::isMovingAveragingFrontEnabled() { return movingAveragingFront; }
void VideoRotationFeeder::enableToUseEye(bool enable) { usingEye = enable; }
bool VideoRotationFeeder::isUsingEye() { return usingEye; }

void VideoRotationFeeder::setEngineeringEyeMediaOffsetInMS(int ms) {
    // The offset is stored before the flag. With sequentially consistent atomics, a reader that
    // sees the flag set also sees this offset.
    engineeringOffsetMs = ms;
    byEngineeringOffset = true;
}

bool VideoRotationFeeder::isByEngineeringEyeMediaOffset() { return byEngineeringOffset; }
int VideoRotationFeeder::getEngineeringEyeMediaOffsetInMS() { return engineeringOffsetMs; }
