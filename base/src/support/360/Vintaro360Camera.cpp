/*
 * Turns attitude quaternions into camera rotation matrices for the dash camera family. Fixed frame
 * rotations are built once in a static DashFrames. levelled takes a quaternion through a
 * camera-matrix function, either sensorToCamera or the plain quaternion matrix.
 * levelWithFilteredFront then turns the result about z by a filtered front angle and applies r45.
 * The filter state is a Vintaro360FrontParameters: either one the caller allocates, or a shared
 * static one that the overloads without a parameter pointer use. Float overloads compute in double
 * and copy the result out.
 */
#include "Vintaro360Camera.h"

#include "CameraFront.h"
#include "MathConstants.h"
#include "RotationGeometry.h"

namespace {

// Fixed rotations shared by all conversions; the later fields are derived from rt and must be
// built in the constructor's order.
struct DashFrames {
    double rt[9] = {0, -1, 0, 0, 0, -1, 1, 0, 0};  // sensor to camera
    // rt inverted, which for a rotation is its transpose.
    double rt_1[9];
    double r45[9];
    double r45_rt_1[9];
    double q45_qt_1[4];

    // rt_1 must exist before r45_rt_1 is formed from it; fields computed here are not recomputed
    // if rt changes later.
    DashFrames() {
        rmatrixInverse(rt, rt_1);
        fillRotationMatrixAlongY(kPi / 4, r45);
        rmatrixMutiply(r45, rt_1, r45_rt_1);
        double qx[4], qy90[4], qy45[4], qt_1[4];
        fillQuaternionAlongX(-kPi / 2, qx);
        fillQuaternionAlongY(kPi / 2, qy90);
        fillQuaternionAlongY(kPi / 4, qy45);
        quaternionMutiply(qx, qy90, qt_1);
        quaternionMutiply(qy45, qt_1, q45_qt_1);
        // Two quaternion products drift from unit length through rounding, so the result is
        // normalised once.
        refineQuaternion(q45_qt_1);
    }
};

// Function-local static, built on first use and shared by every call in the process.
DashFrames& frames() {
    static DashFrames f;
    return f;
}

// Shared filter state for the overloads without a parameter pointer; it starts at kNoFront, the
// value the reset functions restore.
Vintaro360FrontParameters& internalParameters() {
    static Vintaro360FrontParameters p{kNoFront};
    return p;
}

// M = R(q)^-1 x rt.
void sensorToCamera(const double q[4], double M[9]) {
    double Rq[9], inverse[9];
    // The inverse below is a transpose, which matches the true inverse only when q is a unit
    // quaternion.
    fillRotationMatrixByQuaternion(q, Rq);
    rmatrixInverse(Rq, inverse);
    rmatrixMutiply(inverse, frames().rt, M);
}

// R = r45 x (Rz(c) x M)^-1 with c the filtered front of M.
void levelWithFilteredFront(const double M[9], double R[9], Vintaro360FrontParameters* p,
                            double alpha) {
    // filterFront updates p->front in place, so each call advances the filter and results depend
    // on call order.
    const double c = filterFront(frontAngleOfMatrix(M), &p->front, alpha);
    double Rz[9], turned[9], inverse[9];
    fillRotationMatrixAlongZ(c, Rz);
    rmatrixMutiply(Rz, M, turned);
    rmatrixInverse(turned, inverse);
    rmatrixMutiply(frames().r45, inverse, R);
}

using CameraMatrix = void (*)(const double q[4], double M[9]);

// R = levelWithFilteredFront(camera(q)).
void levelled(CameraMatrix camera, const double q[4], double R[9], Vintaro360FrontParameters* p,
              double alpha) {
    double M[9];
    camera(q, M);
    levelWithFilteredFront(M, R, p, alpha);
}

// The same in doubles, copied to floats.
void levelled(CameraMatrix camera, const double q[4], float R[9], Vintaro360FrontParameters* p,
              double alpha) {
    double Rd[9];
    levelled(camera, q, Rd, p, alpha);
    rmatrixCopy(Rd, R);
}

// Adapter giving the plain quaternion matrix the CameraMatrix signature, so levelled can use it.
void quaternionMatrix(const double q[4], double M[9]) { fillRotationMatrixByQuaternion(q, M); }

// R = left x R(q) x Rz(-front) (left null: the identity).
void withFront(const double* left, const double q[4], double front, double R[9]) {
    double Rq[9], Rz[9];
    fillRotationMatrixByQuaternion(q, Rq);
    fillRotationMatrixAlongZ(-front, Rz);
    rmatrixMutiply(Rq, Rz, R);
    // R may be both an input and the output because the product is formed in a temporary.
    if (left) rmatrixMutiply(left, R, R);
}

}  // namespace

// Starts unfiltered; the caller owns it and releases it with freeVintaro360FrontParameters.
Vintaro360FrontParameters* allocVintaro360FrontParameters() {
    return new Vintaro360FrontParameters{kNoFront};
}

void freeVintaro360FrontParameters(Vintaro360FrontParameters* p) { delete p; }

void resetVintaro360FrontParameters(Vintaro360FrontParameters* p) { p->front = kNoFront; }

void resetVintaro360FrontParameters() { resetVintaro360FrontParameters(&internalParameters()); }

void fillVintaro360RMByAttitude(const double q[4], double R[9], Vintaro360FrontParameters* p,
                                double alpha) {
    levelled(sensorToCamera, q, R, p, alpha);
}

void fillVintaro360RMByAttitude(const double q[4], float R[9], Vintaro360FrontParameters* p,
                                double alpha) {
    levelled(sensorToCamera, q, R, p, alpha);
}

// Uses the shared state, so two attitude streams fed through these overloads mix one filter.
void fillVintaro360RMByAttitude(const double q[4], double R[9], double alpha) {
    fillVintaro360RMByAttitude(q, R, &internalParameters(), alpha);
}

void fillVintaro360RMByAttitude(const double q[4], float R[9], double alpha) {
    fillVintaro360RMByAttitude(q, R, &internalParameters(), alpha);
}

void fillWorldToCameraRMWithFront(const double q[4], double R[9], Vintaro360FrontParameters* p,
                                  double alpha) {
    levelled(quaternionMatrix, q, R, p, alpha);
}

void fillWorldToCameraRMWithFront(const double q[4], float R[9], Vintaro360FrontParameters* p,
                                  double alpha) {
    levelled(quaternionMatrix, q, R, p, alpha);
}

// Reads the unfiltered front without touching any filter state.
double getVintaro360RawFront(const double q[4]) {
    double M[9];
    sensorToCamera(q, M);
    return frontAngleOfMatrix(M);
}

// No filtering: the given front is used as is, with the precomputed r45_rt_1 on the left.
void fillVintaro360RMByAttitudeWithFront(const double q[4], double R[9], double front) {
    withFront(frames().r45_rt_1, q, front, R);
}

void fillVintaro360RMByAttitudeWithFront(const double q[4], float R[9], double front) {
    double Rd[9];
    fillVintaro360RMByAttitudeWithFront(q, Rd, front);
    rmatrixCopy(Rd, R);
}

void fillWorldToCameraRMWithFront(const double q[4], double R[9], double front) {
    withFront(nullptr, q, front, R);
}

void fillWorldToCameraRMWithFront(const double q[4], float R[9], double front) {
    double Rd[9];
    fillWorldToCameraRMWithFront(q, Rd, front);
    rmatrixCopy(Rd, R);
}

void getVintaro360QFromSensorQ(const double q[4], double out[4]) {
    quaternionMutiply(frames().q45_qt_1, q, out);
}

// Replaces rt in the shared frames, which changes every later sensorToCamera call. rt_1 and
// r45_rt_1 keep the values computed from the previous rt.
void useHandMountVintaro360AttitudeSensor() {
    const double handMount[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    rmatrixCopy(handMount, frames().rt);
}
