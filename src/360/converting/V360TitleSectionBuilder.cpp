/*
 * Builds a section with no decoded source. The frame count is fixed from the duration at
 * construction. Every index below that count gets a dummy non-null source pointer, and dewarp
 * clears the frame and has the title transitor draw it at progress frameIndex/frames. The public
 * constructor delegates with no lead-in image and no first transitor.
 */
#include "V360TitleSectionBuilder.h"

#include <cstring>

#include "ConversionRates.h"
#include "V360Transitor.h"

V360TitleSectionBuilder::V360TitleSectionBuilder(int width, int height, V360Transitor* title,
                                                 QString leadOutImagePath, V360Transitor* second,
                                                 double duration)
    : V360TitleSectionBuilder(width, height, title, QString(), nullptr, std::move(leadOutImagePath),
                              second, duration) {}

V360TitleSectionBuilder::V360TitleSectionBuilder(int width, int height, V360Transitor* title,
                                                 QString leadInImagePath, V360Transitor* first,
                                                 QString leadOutImagePath, V360Transitor* second,
                                                 double duration)
    : V360SectionBuilder(width, height, std::move(leadInImagePath), std::move(leadOutImagePath),
                         first, second),
      title(title),
      duration(duration),
      frames(this->duration > 0 ? static_cast<int>(this->duration * kSectionFrameRate) : 0) {}

V360TitleSectionBuilder::~V360TitleSectionBuilder() = default;

int V360TitleSectionBuilder::totalFrames() { return frames; }

void* V360TitleSectionBuilder::prepareSrcFrame(int frameIndex) {
    // A non-null pointer only signals that a frame exists; a null pointer ends the section.
    return frameIndex < frames ? &placeholder : nullptr;
}

// Titles draw the whole frame; one that draws less leaves black, not a stale frame.
int V360TitleSectionBuilder::dewarp(int frameIndex, void*, void* dst) {
    // Casting the first operand keeps the byte count in size_t, so the product cannot overflow
    // int. Zero bytes give black with zero alpha.
    std::memset(dst, 0, static_cast<size_t>(width) * height * 4);
    if (title)
        title->composeTransitionFrame(static_cast<double>(frameIndex) / frames, nullptr, nullptr,
                                      dst);
    return 0;
}

void V360TitleSectionBuilder::releaseSrcFrame(void*) {}
