#pragma once

#include <QOpenGLFunctions>

#include <array>

// The dewarp shader's lens steps as a texture, so that no pixel computes an arcsine or a cosine.
// A direction's height along the lens axis (the sine of its elevation, -1..1) is rounded to a
// step of 1/3840; entry 3840 + n of the single-row texture holds, for the step n, the elevation
// (radians, saturating at the right angle) and the distance from the lens centre per pixel of
// lens radius, with the elevation's cosine in steps of 1/3840 of a right angle. Used with a
// current context on the thread of its view.
class GLLensTable {
  public:
    static constexpr int kSteps = 3840;
    static constexpr int kEntries = 2 * kSteps + 1;

    // Elevation and distance factor of step n in [-kSteps, kSteps].
    static std::array<float, 2> entry(int n);

    // Creates the texture and fills it, once.
    void create(QOpenGLFunctions& gl);
    // Binds the texture on `unit` (0-based).
    void bind(QOpenGLFunctions& gl, int unit) const;
    void destroy(QOpenGLFunctions& gl);

  private:
    GLuint id = 0;
};
