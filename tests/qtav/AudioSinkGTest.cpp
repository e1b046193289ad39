/*
 * Checks that a NullAudioSink for 48 kHz stereo takes no more than its buffer holds, then frees
 * room at the real-time rate. It also checks that suspend stops the draining, resume starts it
 * again, and reset empties the buffer.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <QByteArray>

#include "NullAudioSink.h"

using QtAV::NullAudioSink;

namespace {
void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
// 48 kHz stereo 16-bit: 192000 bytes a second.
constexpr qint64 kBytesPerSecond = 48000 * 2 * 2;
}  // namespace

TEST(NullAudioSink, ConsumesAtRealTimeRate) {
    NullAudioSink sink(48000, 2);
    const qint64 capacity = sink.bytesFree();
    // The buffer must hold between 100 and 500 ms of sound: 19200 to 96000 bytes.
    EXPECT_GT(capacity, kBytesPerSecond / 10);
    EXPECT_LE(capacity, kBytesPerSecond / 2);
    const QByteArray data(capacity * 2, '\0');
    // Offered twice its capacity, the sink takes exactly its capacity.
    EXPECT_EQ(capacity, sink.write(data.constData(), data.size()));
    // Less than 10 ms (1920 bytes) of room may remain.
    EXPECT_LT(sink.bytesFree(), kBytesPerSecond / 100);
    sleepMs(100);
    const qint64 freed = sink.bytesFree();
    // 100 ms of sound at least, and never more than it holds.
    EXPECT_GE(freed, kBytesPerSecond / 10 - kBytesPerSecond / 100);
    EXPECT_LE(freed, capacity);
}

TEST(NullAudioSink, SuspendedSinkConsumesNothing) {
    NullAudioSink sink(48000, 2);
    const QByteArray data(sink.bytesFree(), '\0');
    sink.write(data.constData(), data.size());
    sink.suspend();
    const qint64 before = sink.bytesFree();
    sleepMs(60);
    EXPECT_EQ(before, sink.bytesFree());
    sink.resume();
    sleepMs(60);
    EXPECT_GT(sink.bytesFree(), before);
    sink.reset();
    // Reset empties the buffer, so free room equals the capacity that data was sized to.
    EXPECT_EQ(data.size(), sink.bytesFree());
}
