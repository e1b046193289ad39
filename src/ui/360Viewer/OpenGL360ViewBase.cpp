/*
 * Base widget for the 360 viewers: builds a program from a fixed vertex stage, the subclass's
 * fragment stage and a view-coordinate library, owns the vertex array, the flat quad and the angle
 * reset button, and turns pointer input into view changes through control. initializeGL sets all
 * this up and only then marks the widget initialized; paintGL clears, and when the program is
 * linked and the subclass has a source, binds program, matrices and quad, lets the subclass set
 * its uniforms and textures, and draws. A reset animation advances one step per paint and asks for
 * the next paint while it lasts.
 */
#include "OpenGL360ViewBase.h"

#include <QMouseEvent>
#include <QOpenGLShaderProgram>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "EmbeddedResource.h"

// Registers the embedded shader resources once, before any of them are read.
static void initViewer360Resources() { RV_INIT_RESOURCE_ONCE(glsl); }

namespace {

// The vertex stage places the quad over the view; with isSphere the fragment stage's library
// finds the sphere point of each pixel.
const char* const kVertexShader = ":/glsl/VertexDewarp.vsh";
const char* const kViewCoordinate = ":/glsl/FragmentViewCoordinate.fsh";

}  // namespace

OpenGL360ViewBase::OpenGL360ViewBase(QWidget* parent, QWidget* angleViewParent,
                                     QVBoxLayout* angleViewLayout, const char* logTag,
                                     const QString& buttonStyle)
    : QOpenGLWidget(parent),
      tag(logTag),
      resetButton(angleViewParent, angleViewLayout, buttonStyle) {
    initViewer360Resources();
    // A click starts the reset animation only when startReset accepts it.
    connect(&resetButton, &AngleResetButton::clicked, this, &OpenGL360ViewBase::onResetBtnClicked);
}

OpenGL360ViewBase::~OpenGL360ViewBase() = default;

QString OpenGL360ViewBase::viewerButtonStyle() {
    return "border-image:url(:/images/Drumvale/icon_angle_bg.png);";
}

QImage OpenGL360ViewBase::anglePicture(int zoom) const {
    return QImage(AngleResetButton::viewerPicture(zoom));
}

void OpenGL360ViewBase::destroyGL() {
    // Does nothing before initializeGL or after an earlier call; GL objects can only be deleted
    // with this widget's context current.
    if (!initialized) return;
    makeCurrent();
    destroyTextures();
    quad.destroy(*this);
    vertexArray.destroy();
    shaders.destroy();
    initialized = false;
    doneCurrent();
}

void OpenGL360ViewBase::getGLViewerParams(int* zoom, float* angleX, float* angleY) const {
    control.getParams(zoom, angleX, angleY);
}

void OpenGL360ViewBase::setResetButtonVisible(bool visible) { resetButton.setVisible(visible); }

void OpenGL360ViewBase::moveAngleView(QWidget* parent, QVBoxLayout* layout) {
    resetButton.move(parent, layout);
}

void OpenGL360ViewBase::toCoordinate(int x, int y, double* latitude, double* longitude) const {
    control.toCoordinate(x, y, size(), latitude, longitude);
}

void OpenGL360ViewBase::toScreenPosition(double latitude, double longitude, int* x, int* y) const {
    control.toScreenPosition(latitude, longitude, size(), x, y);
}

void OpenGL360ViewBase::onResetBtnClicked() {
    if (control.startReset()) update();
}

void OpenGL360ViewBase::repaintIfInitialized() {
    if (initialized) update();
}

void OpenGL360ViewBase::buildProgram() {
    // Sampler uniforms are set only on a linked program, so a failed build skips them.
    if (shaders.build(tag, GLProgram::resource(kVertexShader), fragmentSource(),
                      GLProgram::resource(kViewCoordinate)))
        setSamplers();
}

void OpenGL360ViewBase::rebuildProgram() {
    // Before initialization nothing is built; initializeGL later uses the current fragment source.
    if (!initialized) return;
    makeCurrent();
    buildProgram();
    doneCurrent();
}

void OpenGL360ViewBase::initializeGL() {
    initializeOpenGLFunctions();
    buildProgram();
    vertexArray.create();
    // The quad is created with the vertex array bound, so its element buffer binding is stored
    // there.
    vertexArray.bind();
    createTextures();
    quad.createSurface(*this, GLMesh::kFlatSlices);
    resetButton.create();
    updateAnglePicture();
    // Set last, so repaints and destroyGL ignore a half-built state.
    initialized = true;
}

void OpenGL360ViewBase::resizeGL(int w, int h) { GLMesh::squareViewport(*this, w, h); }

void OpenGL360ViewBase::paintGL() {
    GLMesh::wholeViewport(*this, *this);
    glClearColor(clearColor.redF(), clearColor.greenF(), clearColor.blueF(), clearColor.alphaF());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (shaders.isLinked() && hasSource()) {
        program()->bind();
        control.setMatrices(*program(), size());
        program()->setUniformValue("isSphere", showsSphere());
        // Binds the vertex array for this block and releases it at its end.
        QOpenGLVertexArrayObject::Binder binder(&vertexArray);
        quad.bind(*this);
        drawSource();
        quad.draw(*this);
    }
    // Reset steps run whether or not anything was drawn.
    if (control.isResetting()) {
        control.resetStep();
        updateAnglePicture();
        update();
    }
}

void OpenGL360ViewBase::mousePressEvent(QMouseEvent* event) { control.press(event->localPos()); }

void OpenGL360ViewBase::mouseMoveEvent(QMouseEvent* event) {
    // Drags only with a button held and when the subclass lets the pointer turn the view.
    if (!turnsWithPointer() || event->buttons() == Qt::NoButton) return;
    control.drag(event->localPos());
    resetButton.redraw(control.angleY());
    update();
}

// Release only repaints; the view itself is not changed.
void OpenGL360ViewBase::mouseReleaseEvent(QMouseEvent*) { update(); }

void OpenGL360ViewBase::wheelEvent(QWheelEvent* event) {
    if (!turnsWithPointer()) return;
    control.wheel(event->angleDelta().y());
    updateAnglePicture();
    update();
}

void OpenGL360ViewBase::updateAnglePicture() {
    resetButton.setPicture(anglePicture(control.zoom()));
    resetButton.redraw(control.angleY());
}
