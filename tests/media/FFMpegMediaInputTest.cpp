#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <QFile>

#include "DecodeTestSupport.h"
#include "FFMpegMediaInput.h"
#include "TestEnv.h"

namespace {

// A clip of 60 noisy frames (about 80 KB each), "moov" last: three quarters into the file lie
// well inside the frames, past what opening reads.
const QByteArray& noisyClip() {
    static const QByteArray bytes = [] {
        const std::string path = DecodeTest::makeClip(
            TestEnv::makeDir("mediainput"), "noise.mp4", "320x240", 30, 2.0,
            {"-vf", "geq=random(1)*255:128:128", "-c:v", "libx264", "-qp", "10", "-g", "10"});
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

// A file in memory read through a custom I/O context. Once armed, the first read that covers
// `failAt` fails: as an I/O error, or as the end of the file with the context's error set (as
// a protocol does that ends the file on an error). Later reads succeed.
class FailingReads {
  public:
    enum class Failure { kNone, kIoError, kEndWithError };

    FailingReads(const QByteArray& bytes, Failure failure)
        : bytes(bytes), failure(failure), failAt(bytes.size() * 3 / 4) {
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        io = avio_alloc_context(buffer, kBufferSize, 0, this, &FailingReads::read, nullptr,
                                &FailingReads::seek);
    }
    ~FailingReads() {
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    AVIOContext* context() const { return io; }
    void arm() { armed = true; }
    bool failed() const { return done; }

  private:
    static constexpr int kBufferSize = 4096;

    static int read(void* opaque, uint8_t* buf, int size) {
        auto* self = static_cast<FailingReads*>(opaque);
        const qint64 left = self->bytes.size() - self->position;
        if (self->armed && !self->done && self->failure != Failure::kNone &&
            self->position <= self->failAt && self->failAt < self->position + size) {
            self->done = true;
            if (self->failure == Failure::kIoError) return AVERROR(EIO);
            self->io->error = AVERROR(EIO);
            return AVERROR_EOF;
        }
        if (left <= 0) return AVERROR_EOF;
        const int count = static_cast<int>(std::min<qint64>(left, size));
        std::memcpy(buf, self->bytes.constData() + self->position, count);
        self->position += count;
        return count;
    }

    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<FailingReads*>(opaque);
        if (whence & AVSEEK_SIZE) return self->bytes.size();
        const qint64 base = (whence & 3) == SEEK_CUR   ? self->position
                            : (whence & 3) == SEEK_END ? self->bytes.size()
                                                       : 0;
        if (base + offset < 0) return AVERROR(EINVAL);
        self->position = base + offset;
        return self->position;
    }

    const QByteArray& bytes;
    const Failure failure;
    const qint64 failAt;
    AVIOContext* io = nullptr;
    qint64 position = 0;
    bool armed = false;
    bool done = false;
};

}  // namespace

// A read that fails part-way is not the end of the stream, also when later reads would
// succeed and when the failure comes as the end of the file: the frames before it come, then
// the read error, again on every later call (no frame after it, no clean end).
TEST(FFMpegMediaInput, FailedReadIsAnErrorNotTheEnd) {
    ASSERT_FALSE(noisyClip().isEmpty());
    using Failure = FailingReads::Failure;
    const struct {
        const char* what;
        Failure failure;
        int result;
    } cases[] = {
        {"whole file", Failure::kNone, AVERROR_EOF},
        {"read fails once", Failure::kIoError, AVERROR(EIO)},
        {"error given as the end", Failure::kEndWithError, AVERROR(EIO)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FailingReads reads(noisyClip(), c.failure);
        FFMpegMediaInput input;
        ASSERT_EQ(input.openVideoStream("noise.mp4", reads.context()), 0);
        ASSERT_EQ(input.openVideoDecoder(input.foundDecoder(), 1), 0);
        reads.arm();
        ffh::FramePtr frame = ffh::makeFrame();
        int frames = 0;
        int result = 0;
        while ((result = input.receiveFrame(frame.get())) == 0) ++frames;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(input.receiveFrame(frame.get()), c.result);
        EXPECT_EQ(reads.failed(), c.failure != Failure::kNone);
        if (c.failure == Failure::kNone) {
            EXPECT_EQ(frames, 60);
        } else {
            EXPECT_GT(frames, 20);
            EXPECT_LT(frames, 55);
        }
        input.close();
    }
}
