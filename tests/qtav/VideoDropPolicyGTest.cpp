/*
 * Drives VideoDropPolicy through scripted runs of frames and packets, each checked in order
 * against a fresh policy. The runs decide when a late frame is dropped, when packets are skipped
 * until a key frame not behind the clock, and when decoding restarts. A final test checks that
 * reset ends a skip.
 */
#include <gtest/gtest.h>

#include "VideoDropPolicy.h"

using QtAV::VideoDropPolicy;
using Packet = VideoDropPolicy::Packet;

namespace {

// Turns the wall times in milliseconds into the unit that shows and shown take, so 1000 ms becomes
// 1e9.
constexpr int64_t kMs = 1000000;

// Each step is a frame or a packet of the stream, taken in order at clock `clock` and wall time
// `wallMs`: a frame (key unused) gives whether it is shown, a packet what is done with it.
struct Step {
    bool frame;
    double t;
    // Read only for packets; frame() always passes false.
    bool key;
    double clock;
    // Read only for frames; packet() passes 0.
    int64_t wallMs;
    bool shown;     // frames
    Packet action;  // packets
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

Step frame(double t, double clock, int64_t wallMs, bool shown) {
    return {true, t, false, clock, wallMs, shown, Packet::Decode};
}
Step packet(double t, bool key, double clock, Packet action) {
    return {false, t, key, clock, 0, false, action};
}

const Case kCases[] = {
    {"on time and a little late: everything decoded and shown",
     {frame(1.0, 0.9, 1000, true), packet(1.1, false, 1.2, Packet::Decode),
      frame(1.1, 1.5, 1100, true), packet(1.2, true, 1.7, Packet::Decode)}},
    {"too late: dropped, then packets thrown away up to a key frame not behind the clock",
     {frame(0.9, 0.9, 1000, true), frame(1.0, 1.6, 1100, false),
      packet(1.1, false, 1.6, Packet::Skip), packet(1.5, true, 1.6, Packet::Skip),
      packet(1.6, false, 1.6, Packet::Skip), packet(2.0, true, 1.7, Packet::RestartAndDecode),
      packet(2.1, false, 1.7, Packet::Decode)}},
    {"the key frame of a restart is shown however late; the next late one is not",
     {frame(0.0, 0.0, 0, true), frame(1.0, 1.6, 100, false),
      packet(2.0, true, 1.9, Packet::RestartAndDecode), frame(2.0, 3.0, 200, true),
      frame(2.1, 3.1, 300, false), packet(2.2, false, 3.1, Packet::Skip)}},
    {"a restart whose key frame came 0.3 s late resumes the next skip 0.3 s ahead of the clock",
     {frame(0.0, 0.0, 0, true), frame(1.0, 1.6, 100, false),
      packet(2.0, true, 1.9, Packet::RestartAndDecode), frame(2.0, 2.3, 200, true),
      frame(2.1, 2.7, 300, false), packet(3.0, true, 2.8, Packet::Skip),
      packet(3.5, true, 3.1, Packet::RestartAndDecode), frame(3.5, 3.3, 400, true),
      frame(3.6, 4.2, 500, false), packet(4.0, true, 3.8, Packet::RestartAndDecode)}},
    {"a key frame of unknown time ends the skip",
     {frame(0.0, 0.0, 0, true), frame(1.0, 1.6, 100, false), packet(-1, false, 1.6, Packet::Skip),
      packet(-1, true, 1.6, Packet::RestartAndDecode)}},
    {"a late frame is shown when nothing was for a second",
     {frame(0.0, 0.0, 0, true), frame(1.0, 2.0, 999, false), frame(1.1, 2.1, 1000, true)}},
};

TEST(VideoDropPolicyTest, ShedsLateWorkInOrder) {
    for (const Case& c : kCases) {
        VideoDropPolicy policy;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            if (s.frame) {
                // shown() is called only for accepted frames, so the policy's last shown wall time
                // moves only then. In the last run, frame 1.0 at 999 ms is dropped; 1.1 at 1000 ms
                // comes a full second after frame 0.0 and is shown.
                const bool shown = policy.shows(s.t, s.clock, s.wallMs * kMs);
                EXPECT_EQ(s.shown, shown) << c.name << ", step " << i;
                if (shown) policy.shown(s.wallMs * kMs);
            } else {
                EXPECT_EQ(s.action, policy.onPacket(s.t, s.key, s.clock))
                    << c.name << ", step " << i;
            }
        }
    }
}

// After reset a non-key packet far behind the clock is decoded again instead of skipped.
TEST(VideoDropPolicyTest, ResetEndsASkip) {
    VideoDropPolicy policy;
    policy.shown(0);
    ASSERT_FALSE(policy.shows(1.0, 2.0, 100 * kMs));
    ASSERT_EQ(Packet::Skip, policy.onPacket(1.1, false, 2.0));
    policy.reset();
    EXPECT_EQ(Packet::Decode, policy.onPacket(0.1, false, 2.0));
}

}  // namespace
