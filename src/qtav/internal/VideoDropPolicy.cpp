/*
 * A late frame in shows() starts skipping; onPacket() then drops packets until a usable key frame
 * restarts decoding, and that frame's lateness tunes lead.
 */
#include "VideoDropPolicy.h"

#include <algorithm>

namespace QtAV {

VideoDropPolicy::Packet VideoDropPolicy::onPacket(double t, bool key, double clock) {
    if (!skipping) return Packet::Decode;
    if (!key || (t >= 0 && t < clock + lead)) return Packet::Skip;
    skipping = false;
    restarted = true;
    return Packet::RestartAndDecode;
}

bool VideoDropPolicy::shows(double t, double clock, int64_t wallNs) {
    if (restarted) {
        restarted = false;
        // With lead 0, a key frame of t 10.0 reached at clock 10.3 makes lead 0.3; early ones
        // shrink it, never below 0.
        lead = std::max(0.0, lead + clock - t);
        return true;
    }
    if (clock - t <= kDropLateSec || wallNs - lastShownNs >= kMaxGapNs) return true;
    skipping = true;
    return false;
}

void VideoDropPolicy::shown(int64_t wallNs) { lastShownNs = wallNs; }

void VideoDropPolicy::reset() {
    skipping = false;
    restarted = false;
}

}  // namespace QtAV
