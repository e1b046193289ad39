/*
 * Feeds a fisheye frame and its lens circle to a dewarping shader through the hooks of
 * OpenGL360ViewBase. setRawData stores the shared frame and circle and marks the frame changed.
 * drawSource, run while painting, sends the frame size, circle, rotation and mode flags as
 * uniforms, binds the lens table on unit 1 and binds the frame texture. Because the mode is
 * compiled into the shader, a mode change rebuilds the program. Textures exist only between
 * createTextures and destroyTextures, so clearSource touches GL only once initialised, inside the
 * widget's context.
 */
#include "PlayerGLView.h"

#include <QOpenGLShaderProgram>

#include "EmbeddedResource.h"

// Runs in each constructor, before angleIcon is loaded from the ":/image/..." resource path.
static void initPlayerGLViewResources() { RV_INIT_RESOURCE_ONCE(playerGLView); }

namespace {

// Handed to OpenGL360ViewBase as the button style string.
const char* const kButtonStyle = "background-color: transparent; border: none;";

}  // namespace

PlayerGLView::PlayerGLView(QWidget* parent, QWidget* resetButtonContainer,
                           QVBoxLayout* resetButtonLayout)
    : OpenGL360ViewBase(parent, resetButtonContainer, resetButtonLayout, "PlayerGLView",
                        kButtonStyle) {
    initPlayerGLViewResources();
    // Returned by anglePicture whatever the zoom.
    angleIcon = QImage(":/image/playerView/icon_angle.png");
}

PlayerGLView::~PlayerGLView() { destroyGL(); }

void PlayerGLView::setPlaybackMode(PLAYBACK_MODE playbackMode) {
    // Only a real change rebuilds the program, because fragmentSource bakes the mode into the
    // shader; the same mode just repaints.
    if (playbackMode != mode) {
        mode = playbackMode;
        rebuildProgram();
    }
    update();
}

void PlayerGLView::setRawData(const QtAV::VideoFrame& videoFrame, double centerX, double centerY,
                              double radius) {
    frame = videoFrame;
    // Tells drawSource to pass a changed frame to the texture on the next paint; drawSource clears
    // the flag again.
    frameChanged = true;
    srcCenterX = static_cast<float>(centerX);
    srcCenterY = static_cast<float>(centerY);
    srcRadius = static_cast<float>(radius);
    repaintIfInitialized();
}

QtAV::VideoFrame PlayerGLView::getRawData() const { return frame; }

void PlayerGLView::clearSource() {
    frame = QtAV::VideoFrame();
    frameChanged = false;
    // Before initialisation there is no context or texture; the frame is already forgotten above.
    if (!initialized) return;
    makeCurrent();
    texture.release(*this);
    doneCurrent();
}

QByteArray PlayerGLView::fragmentSource() const {
    // The mode as a constant after the version line: the compiler drops the other modes' steps,
    // which a software renderer would otherwise run for every pixel.
    QByteArray source = GLProgram::resource(":/glsl/FragmentDewarp.fsh");
    // Insertion point is just after the first line, e.g. after "#version 330 core\n"; with no
    // newline indexOf gives -1, so versionEnd is 0 and the define goes first.
    const int versionEnd = source.indexOf('\n') + 1;
    return source.insert(versionEnd,
                         QByteArray("#define VIEW_MODE ") + QByteArray::number(int(mode)) + "\n");
}

// The frame on unit 0, the lens steps on unit 1.
void PlayerGLView::setSamplers() {
    program()->setUniformValue("samplerA", 0);
    program()->setUniformValue("lensTable", 1);
}

void PlayerGLView::createTextures() {
    // hasSource later checks each frame against this limit through GLFrameTexture::isDrawable.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    texture.create(*this);
    lensTable.create(*this);
}

void PlayerGLView::destroyTextures() {
    frame = QtAV::VideoFrame();
    texture.destroy(*this);
    lensTable.destroy(*this);
}

bool PlayerGLView::hasSource() const { return GLFrameTexture::isDrawable(frame, maxTextureSize); }

void PlayerGLView::drawSource() {
    QOpenGLShaderProgram& program = *this->program();
    program.setUniformValue("srcAWidth", static_cast<float>(frame.width()));
    program.setUniformValue("srcAHeight", static_cast<float>(frame.height()));
    program.setUniformValue("srcACenterX", srcCenterX);
    program.setUniformValue("srcACenterY", srcCenterY);
    program.setUniformValue("srcARadius", srcRadius);
    program.setUniformValue("rotationMatrixA", rotationMatrix);
    // In MODE_ANGLE all three flags are false; in the flat modes exactly one is true.
    program.setUniformValue("isPanoramaView", mode == MODE_PANORAMA);
    program.setUniformValue("isHalfView", mode == MODE_TWO_IN_ONE);
    program.setUniformValue("isQuarterView", mode == MODE_FOUR_IN_ONE);
    lensTable.bind(*this, 1);
    // frameChanged is passed and then cleared, so each setRawData marks only the next bind as
    // changed.
    texture.bind(*this, frame, frameChanged);
    frameChanged = false;
}

// Only the angle mode uses the sphere and pointer dragging; the other modes draw the flat quad.
bool PlayerGLView::showsSphere() const { return mode == MODE_ANGLE; }

bool PlayerGLView::turnsWithPointer() const { return mode == MODE_ANGLE; }

QImage PlayerGLView::anglePicture(int) const { return angleIcon; }
