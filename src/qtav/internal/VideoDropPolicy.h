#pragma once

#include <cstdint>

namespace QtAV {

// What the video thread sheds when it falls behind the clock, so that the frames it shows fall
// in proportion to the processor time it gets instead of collapsing to the one-a-second floor:
// 1. a decoded frame more than kDropLateSec behind the clock is dropped before it is converted
//    or handed over, unless nothing was shown for kMaxGapNs;
// 2. after such a drop, packets are thrown away undecoded up to the next key frame that the
//    decoder can still bring on time: one at least `lead` ahead of the clock, where `lead`
//    learns how late the key frames of earlier restarts came out (the decoder's delay when it
//    is slow); the decoder starts afresh there, and that key frame is shown however late.
// Stream and clock times in seconds; wall times in nanoseconds of a monotonic clock. Video
// thread only.
class VideoDropPolicy {
  public:
    enum class Packet { Decode, Skip, RestartAndDecode };

    static constexpr double kDropLateSec = 0.5;
    static constexpr int64_t kMaxGapNs = 1000000000;

    // What to do with a packet of stream time `t` (negative: unknown) at clock `clock`.
    Packet onPacket(double t, bool key, double clock);
    // Whether a frame of stream time `t`, just decoded at clock `clock` and wall time `wallNs`,
    // is shown (once the clock reaches it).
    bool shows(double t, double clock, int64_t wallNs);
    // A frame went to the screen at `wallNs`.
    void shown(int64_t wallNs);
    // Back to decoding everything, as for a new run (seek); the gap and the lead are kept.
    void reset();

  private:
    bool skipping = false;   // throwing packets away up to the next usable key frame
    bool restarted = false;  // the next frame is the key frame decoding restarted at
    double lead = 0;         // seconds ahead of the clock a restart's key frame needs, >= 0
    int64_t lastShownNs = INT64_MIN / 2;
};

}  // namespace QtAV
