#include "FisheyeLens.h"

#include <algorithm>

#include "MathConstants.h"
#include "RotationGeometry.h"

namespace {

// Within this elevation of the axis (degrees) every direction lands on the centre.
const float kAxisElevation = 89.9f;
// The circle's edge off the axis, degrees.
const float kEdgeOffAxis = 90.0f - kFisheyeEdgeElevation;

}  // namespace

void fisheyeLensDirection(const float view[3], float lens[3]) {
    rotate(kFisheyeLensRotation, view, lens);
}

FisheyeRing fisheyeRing(float z, float radius) {
    const float elevation = std::asin(std::min(1.0f, std::max(-1.0f, z))) * 180.0f / kPiF;
    const float distance =
        elevation > kAxisElevation ? 0.0f : (90.0f - elevation) / kEdgeOffAxis * radius;
    return {elevation, distance};
}
