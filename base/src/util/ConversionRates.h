#pragma once

// The rates a conversion to 360 video works at.

// Frames a second of the encoded stream, and of the video sections' frame counts, seeks and
// times.
inline constexpr int kVideoFrameRate = 27;

// Frames a second of the text overlays' times, the music and default sound lengths, and the
// photo, title and end sections' frame counts.
inline constexpr int kSectionFrameRate = 30;

// Target bit rate of a converted video and of the encoder probe's trial encodes, bits a second.
inline constexpr int kConvertedBitRate = 6250000;
