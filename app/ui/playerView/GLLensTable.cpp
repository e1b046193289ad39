/*
 * Builds the lens table once per context. entry() computes each step on the CPU, and create()
 * packs the steps from -kSteps to kSteps, in that order, as red-green float texels into one row.
 * bind() then puts the texture on a unit for the shader.
 */
#include "GLLensTable.h"

#include <cmath>
#include <vector>

#ifndef GL_RG
#define GL_RG 0x8227
#endif
#ifndef GL_RG32F
#define GL_RG32F 0x8230
#endif

namespace {

const float kPi = 3.1415926f;
const float kHalfPi = 1.5707963f;
const float kApproxHalfPi = 1.5707f;
// Half the covered angle of 210 degrees, in radians.
const float kRho = kPi * 105.0f / 180.0f;

}  // namespace

std::array<float, 2> GLLensTable::entry(int n) {
    const int steps = std::abs(n);
    // Steps at or beyond kSteps saturate just below the right angle, so asin never sees a value
    // above 1.
    const float a = steps >= kSteps ? kApproxHalfPi : std::asin(float(steps) / kSteps);
    const float elevation = n < 0 ? -a : a;
    const float cosSteps = std::floor(std::fabs(elevation) * (kSteps / kApproxHalfPi) + 0.5f);
    const float c = cosSteps >= kSteps ? 0.0f : std::cos(cosSteps * kApproxHalfPi / kSteps);
    // A cosine below 0.01 (the last steps) gives 1/ρ instead of a division by nearly zero.
    // Example: n = 0 gives elevation 0 and (π/2)/1/ρ ≈ 0.857.
    const float distance = c < 0.01f ? 1.0f / kRho : (kHalfPi - elevation) / c / kRho;
    return {elevation, distance};
}

void GLLensTable::create(QOpenGLFunctions& gl) {
    std::vector<float> texels;
    texels.reserve(2 * kEntries);
    for (int n = -kSteps; n <= kSteps; ++n) {
        const std::array<float, 2> e = entry(n);
        texels.insert(texels.end(), e.begin(), e.end());
    }
    gl.glGenTextures(1, &id);
    gl.glBindTexture(GL_TEXTURE_2D, id);
    // Nearest filtering: the shader reads whole steps and never blends two.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32F, kEntries, 1, 0, GL_RG, GL_FLOAT, texels.data());
}

void GLLensTable::bind(QOpenGLFunctions& gl, int unit) const {
    gl.glActiveTexture(GL_TEXTURE0 + unit);
    gl.glBindTexture(GL_TEXTURE_2D, id);
}

void GLLensTable::destroy(QOpenGLFunctions& gl) {
    gl.glDeleteTextures(1, &id);
    id = 0;
}
