/*
 * Keeps one flat mesh from VertexUtil in three GL buffers and draws it as indexed triangles.
 * createSurface frees earlier CPU arrays, generates new ones and uploads them; bind then points
 * attributes 0 and 1 and the element slot at those buffers, and draw issues one call over
 * numIndices. The CPU arrays stay allocated after the upload until destroy, the next createSurface
 * or destruction; the destructor frees only them, while destroy also deletes the buffers and needs
 * a current context.
 */
#include "GLMesh.h"

#include <algorithm>
#include <cstdlib>

#include <QOpenGLWidget>

#include "VertexUtil.h"

GLMesh::~GLMesh() { freeArrays(); }

void GLMesh::squareViewport(QOpenGLFunctions& gl, int w, int h) {
    // Example: 800 x 600 gives side 600 placed at (100, 0).
    const int side = std::min(w, h);
    gl.glViewport((w - side) / 2, (h - side) / 2, side, side);
}

void GLMesh::wholeViewport(QOpenGLFunctions& gl, const QOpenGLWidget& widget) {
    // The expression the widget sizes its framebuffer with.
    const QSize device = widget.size() * widget.devicePixelRatioF();
    gl.glViewport(0, 0, device.width(), device.height());
}

void GLMesh::createSurface(QOpenGLFunctions& gl, int numSlices) {
    freeArrays();
    // The generator returns the index count; at kFlatSlices (2) that is 12 indices, 4 triangles
    // over 6 vertices.
    numIndices = VertexUtil::esGenSurface(numSlices, &vertices, &texCoords, &indices, &numVertices);
    upload(gl);
}

void GLMesh::upload(QOpenGLFunctions& gl) {
    GLuint buffers[3];
    gl.glGenBuffers(3, buffers);
    positionBuffer = buffers[0];
    indexBuffer = buffers[1];
    texCoordBuffer = buffers[2];
    gl.glBindBuffer(GL_ARRAY_BUFFER, positionBuffer);
    gl.glBufferData(GL_ARRAY_BUFFER, numVertices * 3 * sizeof(float), vertices, GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ARRAY_BUFFER, texCoordBuffer);
    gl.glBufferData(GL_ARRAY_BUFFER, numVertices * 2 * sizeof(float), texCoords, GL_DYNAMIC_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, numIndices * sizeof(unsigned int), indices,
                    GL_STATIC_DRAW);
}

void GLMesh::bind(QOpenGLFunctions& gl) const {
    gl.glBindBuffer(GL_ARRAY_BUFFER, positionBuffer);
    gl.glEnableVertexAttribArray(kPositionLocation);
    // Each pointer call takes the buffer bound to GL_ARRAY_BUFFER at that moment, so each bind
    // must come first.
    gl.glVertexAttribPointer(kPositionLocation, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    gl.glBindBuffer(GL_ARRAY_BUFFER, texCoordBuffer);
    gl.glEnableVertexAttribArray(kTexCoordLocation);
    gl.glVertexAttribPointer(kTexCoordLocation, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
}

void GLMesh::draw(QOpenGLFunctions& gl) const {
    gl.glDrawElements(GL_TRIANGLES, numIndices, GL_UNSIGNED_INT, nullptr);
}

void GLMesh::destroy(QOpenGLFunctions& gl) {
    const GLuint buffers[3] = {positionBuffer, indexBuffer, texCoordBuffer};
    gl.glDeleteBuffers(3, buffers);
    positionBuffer = indexBuffer = texCoordBuffer = 0;
    freeArrays();
}

void GLMesh::freeArrays() {
    // free on a null pointer does nothing, so freeing an emptied mesh again does nothing.
    std::free(vertices);
    std::free(texCoords);
    std::free(indices);
    vertices = texCoords = nullptr;
    indices = nullptr;
    numVertices = numIndices = 0;
}
