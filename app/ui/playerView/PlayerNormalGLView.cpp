/*
 * Shows the frame without dewarping: a pass-through shader samples the BGRA frame onto a flat
 * mesh. The frame lives in `drawing`, so setRawData and clearSource may run before initializeGL;
 * GL objects exist only once `initialized` is set. getImage wraps the current frame's pixels in a
 * QImage without copying them.
 */
#include "PlayerNormalGLView.h"

namespace {

// Passes the position and texture coordinate through unchanged.
const char* const kVertexSource =
    "#version 330 core\n"
    "in vec4 position;\n"
    "in vec2 texCoordIn;\n"
    "out vec2 texCoordOut;\n"
    "void main()\n"
    "{\n"
    "    texCoordOut = texCoordIn;\n"
    "    gl_Position = position;\n"
    "}\n";

// Outputs the texel as it is; the only uniform is samplerA.
const char* const kFragmentSource =
    "#version 330 core\n"
    "in vec2 texCoordOut;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D samplerA;\n"
    "void main()\n"
    "{\n"
    "    fragColor = texture(samplerA, texCoordOut);\n"
    "}\n";

// Keeps a frame alive while an image borrows its pixels.
void releaseFrame(void* info) { delete static_cast<QtAV::VideoFrame*>(info); }

}  // namespace

PlayerNormalGLView::PlayerNormalGLView(QWidget* parent) : QOpenGLWidget(parent) {}

PlayerNormalGLView::~PlayerNormalGLView() {
    // With no GL objects made, nothing needs destroying; otherwise they are deleted in the
    // widget's own context.
    if (!initialized) return;
    makeCurrent();
    surface.destroy(*this);
    drawing.destroy(*this);
    doneCurrent();
}

void PlayerNormalGLView::setRawData(const QtAV::VideoFrame& videoFrame) {
    drawing.setFrame(videoFrame);
    // Before initialisation the frame is only stored and is drawn on the first paint.
    if (initialized) update();
}

QtAV::VideoFrame PlayerNormalGLView::getRawData() const { return drawing.frame(); }

QImage PlayerNormalGLView::getImage() const {
    const QtAV::VideoFrame& frame = drawing.frame();
    // Frames without BGRA pixels give a null image.
    if (!GLFrameTexture::hasBgraPixels(frame)) return QImage();
    // A heap copy sharing the frame, owned by the image: releaseFrame deletes it when the last
    // QImage copy goes, so the borrowed pixels stay valid that long. ARGB32 matches BGRA byte
    // order on a little-endian machine.
    auto* kept = new QtAV::VideoFrame(frame);
    return QImage(kept->constBits(0), kept->width(), kept->height(), kept->bytesPerLine(0),
                  QImage::Format_ARGB32, releaseFrame, kept);
}

void PlayerNormalGLView::clearSource() {
    drawing.clearFrame();
    if (!initialized) return;
    makeCurrent();
    drawing.releaseTexture(*this);
    doneCurrent();
}

void PlayerNormalGLView::initializeGL() {
    initializeOpenGLFunctions();
    drawing.create(*this, kVertexSource, kFragmentSource);
    surface.createSurface(*this, GLMesh::kFlatSlices);
    initialized = true;
}

void PlayerNormalGLView::resizeGL(int w, int h) { GLMesh::squareViewport(*this, w, h); }

void PlayerNormalGLView::paintGL() {
    GLMesh::wholeViewport(*this, *this);
    // No extra uniforms: the pass-through shader needs only its sampler.
    drawing.paint(*this, surface, [](QOpenGLShaderProgram&) {});
}
