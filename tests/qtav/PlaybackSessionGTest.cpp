#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "AVClock.h"
#include "AudioOutput.h"
#include "EventWait.h"
#include "FFMpegMediaInput.h"
#include "PlaybackSession.h"
#include "QtavFixture.h"

using EventWait::waitFor;

namespace {

// Each frame it receives: its time stamp and how late it came by `clock`.
class LatenessRecorder : public QtAV::VideoRenderer {
  public:
    struct Shot {
        double t;
        double clock;
    };
    explicit LatenessRecorder(const QtAV::AVClock& clock) : clock(clock) {}
    std::vector<Shot> shots() {
        std::lock_guard<std::mutex> locker(lock);
        return shown;
    }

  protected:
    bool receiveFrame(const QtAV::VideoFrame& frame) override {
        std::lock_guard<std::mutex> locker(lock);
        shown.push_back({frame.timestamp(), clock.value()});
        return true;
    }

  private:
    const QtAV::AVClock& clock;
    std::mutex lock;
    std::vector<Shot> shown;
};

// A decoder made slow on purpose: every picture buffer it asks for takes `kSlowFrameMs` first,
// one at a time across its threads, so it decodes at most 1000 / kSlowFrameMs frames a second.
constexpr int kSlowFrameMs = 100;

int slowGetBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
    static std::mutex oneAtATime;
    {
        std::lock_guard<std::mutex> locker(oneAtATime);
        std::this_thread::sleep_for(std::chrono::milliseconds(kSlowFrameMs));
    }
    return avcodec_default_get_buffer2(context, frame, flags);
}

// A decoder that keeps up with a third of the clip's 30 frames a second: playback sheds the
// frames it would decode too late and keeps showing a steady share of them near the clock,
// instead of falling ever further behind and showing one frame a second; what it threw away
// undecoded still counts as played, so the run ends without a failure.
TEST(PlaybackSessionTest, SlowDecoderKeepsASteadyShareOfFramesNearTheClock) {
    constexpr double kClipSec = 6;
    const QString path = QtavFixture::make("slowDecoder", {kClipSec, 30, true, false});
    ASSERT_FALSE(path.isEmpty());
    auto input = std::make_unique<FFMpegMediaInput>();
    ASSERT_EQ(0, input->open(path.toUtf8().constData(), false));
    input->codec()->get_buffer2 = slowGetBuffer;
    QtAV::AVClock clock;
    LatenessRecorder recorder(clock);
    QtAV::AudioOutput audio;
    std::atomic<int> ends{0};
    QtAV::PlaybackSession session(std::move(input), &recorder, &clock, &audio,
                                  [&ends](int) { ++ends; });
    session.start(0, false);
    // From the second second on, when the decoder is long behind.
    constexpr double kFrom = 1.0, kTo = kClipSec - 1.0;
    ASSERT_TRUE(waitFor([&] { return clock.value() >= kTo; }, int(kClipSec * 2000)));
    int steady = 0;
    for (const LatenessRecorder::Shot& shot : recorder.shots()) {
        if (shot.clock < kFrom || shot.clock >= kTo) continue;
        ++steady;
        EXPECT_LT(shot.clock - shot.t, 1.0) << "shown far behind the clock, at " << shot.t;
    }
    EXPECT_GE(steady / (kTo - kFrom), 3.0) << "frames shown a second, of the ten decoded";
    ASSERT_TRUE(waitFor([&] { return ends > 0; }, int(kClipSec * 2000)));
    EXPECT_EQ("", session.failure().toStdString());
}

}  // namespace
