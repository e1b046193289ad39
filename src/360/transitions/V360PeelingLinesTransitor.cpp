/*
 * Peels frame 1 away in vertical strips to reveal frame 2. Each strip copies columns of frame 2
 * and sets their alpha by comparing a shared mask picture with a threshold that rises with
 * progress plus that strip's random offset; the strip is then blended over a copy of frame 1.
 * Without frame 2 the transition fades frame 1 to black instead. A mutex serializes frames because
 * the strip and work buffers are shared.
 */
#include "V360PeelingLinesTransitor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "BlendUtil.h"
#include "MathConstants.h"
#include "TransitionResources.h"

V360PeelingLinesTransitor::V360PeelingLinesTransitor(int type, int width, int height)
    : V360Transitor(type, width, height),
      strip(size_t(44) * this->height * 4),
      work(size_t(this->width) * this->height * 4),
      stripCount(this->width / kStripStep),
      maskHeight(this->height) {
    if (this->height > 0)
        mask = TransitionResources::loadPicture(":/images/transition/lineMask.png")
                   .scaled(stripWidth, maskHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                   .convertToFormat(QImage::Format_ARGB32);
    offsets.resize(stripCount);
    for (int i = 0; i < stripCount; ++i) {
        // One and a half sine periods of amplitude 100 across the strips, plus a random term from
        // -60 to 39.
        offsets[i] = static_cast<int>(100 * std::sin(i * 3 * kPi / stripCount + kPi) +
                                      (std::rand() % 100 - 60));
        minOffset = std::min(minOffset, offsets[i]);
    }
}

int V360PeelingLinesTransitor::calculateLineMask(float progress, int i, void* src2,
                                                 void* stripBuffer) {
    // With minOffset -150, offset -20 and progress 0.5: 405 x 0.5 - 20 = 182.5, so the threshold
    // is 182.
    const int threshold =
        std::min(255, static_cast<int>((std::abs(minOffset) + 255) * progress + offsets[i]));
    // The last strip copies kStripStep columns; every other strip copies stripWidth.
    const int n = i == stripCount - 1 ? kStripStep : stripWidth;
    const uint8_t alpha = static_cast<uint8_t>(static_cast<int>(255 * progress));
    const uint8_t* src = static_cast<const uint8_t*>(src2);
    uint8_t* out = static_cast<uint8_t*>(stripBuffer);
    for (int j = 0; j < maskHeight; ++j) {
        const uint8_t* m = mask.constScanLine(j);
        uint8_t* o = out + size_t(j) * stripWidth * 4;
        const uint8_t* s = src + (size_t(j) * width + size_t(kStripStep) * i) * 4;
        std::memset(o, 0, size_t(stripWidth) * 4);
        for (int k = 0; k < n; ++k) {
            std::memcpy(o + k * 4, s + k * 4, 3);
            // Mask pixels whose first byte is above the threshold stay transparent; the rest take
            // the progress alpha.
            o[k * 4 + 3] = m[k * 4] > threshold ? 0 : alpha;
        }
    }
    return n;
}

void V360PeelingLinesTransitor::composeTransitionFrame(double progress, void* src1, void* src2,
                                                       void* dst) {
    if (!inRange(progress) || !src1 || !dst || mask.isNull()) return;
    std::lock_guard<OsalMutex> guard(mutex);
    const size_t bytes = work.size();
    const uint8_t* a = static_cast<const uint8_t*>(src1);
    if (!src2) {
        // Fade to black: at a progress of 0.25 each colour keeps 75 percent.
        uint8_t* d = static_cast<uint8_t*>(dst);
        const double keep = 1.0 - progress;
        for (size_t i = 0; i < bytes; i += 4) {
            for (int c = 0; c < 3; ++c)
                d[i + c] = static_cast<uint8_t>(static_cast<int>(a[i + c] * keep));
            d[i + 3] = 255;
        }
        return;
    }
    // Blending onto a copy leaves src1 unchanged while the strips are taken from src2.
    std::memcpy(work.data(), a, bytes);
    for (int i = 0; i < stripCount; ++i) {
        calculateLineMask(static_cast<float>(progress), i, src2, strip.data());
        BlendUtil::blendPiP(work.data(), width, height, strip.data(), kStripStep * i, 0, stripWidth,
                            maskHeight, false);
    }
    std::memcpy(dst, work.data(), bytes);
}
