#pragma once

// Pi once for every layer, in the two precisions the maths uses.
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr float kPiF = static_cast<float>(kPi);
