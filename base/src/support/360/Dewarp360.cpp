// Dewarp state and entries:
//   1. process-wide lens, patch and fade settings (one lock, copied into a context per call);
//   2. the kernel choice from CPUID, made once;
//   3. the entries, which pick the tables and the patch and run a kernel (the nearest ones
//      through a map of codes when the geometry repeats).

#include "Dewarp360.h"

#include <cpuid.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>

#include "Dewarp360Kernels.h"
#include "Dewarp360Tables.h"
#include "DewarpMapCache.h"
#include "LogSystem.h"
#include "MathConstants.h"
#include "RotationGeometry.h"

namespace {

constexpr const char* kLogTag = "dewarp360";

// Process-wide settings, guarded by gStateMutex.
struct DewarpSettings {
    int frontDirection = FRONT_DIRECTION_NORMAL;
    double coveredDegree = 0.0;
    // False until setCameraParameters runs; makeDewarpContext and every drawing entry return
    // without output while it is false.
    bool cameraParametersSet = false;
    const uint32_t* patchPattern = nullptr;  // borrowed from the caller
    int patchW = 0, patchH = 0;
    bool needFadeBound = false;
    int fadeColor[4] = {0, 0, 0, 0};  // byte 3 first, then bytes 2, 1, 0
};

std::mutex gStateMutex;
DewarpSettings gSettings;

// Copies the whole struct under the lock, so a caller works from one consistent snapshot and draws
// without holding the mutex.
DewarpSettings settings() {
    std::lock_guard<std::mutex> lock(gStateMutex);
    return gSettings;
}

// The 64-bit product keeps w x h within int, so pixel indices built from row x width stay
// representable.
bool validImage(const void* pixels, int w, int h) {
    return pixels && w >= 1 && h >= 1 && w <= kDewarpMaxSide && h <= kDewarpMaxSide &&
           static_cast<int64_t>(w) * h <= INT_MAX;
}

// Worked patterns for an offset (a, b): NORMAL gives (a, b), QUARTER (b, -a), HALF (-a, -b),
// MIRROR (-a, b), and any other value (-b, a).
void setDirection(DewarpContext* ctx, int dir) {
    // (u, v) = (a, b), swapped when swapAB, then each negated by its flag.
    switch (dir) {
        case FRONT_DIRECTION_NORMAL:
            ctx->swapAB = false, ctx->negU = false, ctx->negV = false;
            break;
        case FRONT_DIRECTION_QUARTER:
            ctx->swapAB = true, ctx->negU = false, ctx->negV = true;
            break;
        case FRONT_DIRECTION_HALF:
            ctx->swapAB = false, ctx->negU = true, ctx->negV = true;
            break;
        case FRONT_DIRECTION_MIRROR:
            ctx->swapAB = false, ctx->negU = true, ctx->negV = false;
            break;
        default:
            ctx->swapAB = true, ctx->negU = true, ctx->negV = false;
            break;
    }
}

// Kernel choice, made once per process.
std::once_flag gKernelOnce;
// Plain C kernels with an empty log line until initSIMD replaces them; drawNearest reads this
// directly, so the dewarp entries call initSIMD before reaching it.
DewarpKernelChoice gChoice = {DewarpKernelKind::C,          dewarpWithRotatedSrc_C,
                              dewarpBilinearWithRotatedSrc, dewarpCodes_C,
                              gatherDewarpCodes_C,          ""};

void initSIMD() {
    // call_once makes the probe and its log line happen a single time even when several threads
    // enter together.
    std::call_once(gKernelOnce, [] {
        gChoice = chooseDewarpKernel(cpuid, readXcr0);
        LogSystem::i(kLogTag, "%s", gChoice.logLine);
    });
}

// ECX bit 27 of leaf 1 is OSXSAVE and bit 28 is AVX; XCR0 bits 1 and 2 (mask 0x6) say the
// operating system saves XMM and YMM state, which AVX2 code needs.
bool osSavesAvx(const int leaf1[4], XgetbvFunction xgetbv) {
    const bool osxsave = (leaf1[2] >> 27) & 1;
    const bool avx = (leaf1[2] >> 28) & 1;
    const uint64_t xmmYmm = 0x6;
    // The && chain short-circuits, so xgetbv is executed only after OSXSAVE is seen.
    return osxsave && avx && (xgetbv() & xmmYmm) == xmmYmm;
}

// The 1 x 1 pattern of bg used by the fill entries when no pattern is installed.
struct FillPatch {
    const void* pixels;
    int w, h;
};

// An installed pattern wins; otherwise the result points at the caller's bgPixel, which must stay
// alive until drawing ends.
FillPatch fillPatch(const DewarpSettings& s, const uint32_t* bgPixel) {
    if (s.patchPattern) return {s.patchPattern, s.patchW, s.patchH};
    return {bgPixel, 1, 1};
}

}  // namespace

void cpuid(int out[4], int leaf) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(static_cast<unsigned>(leaf), 0, a, b, c, d);
    out[0] = static_cast<int>(a);
    out[1] = static_cast<int>(b);
    out[2] = static_cast<int>(c);
    out[3] = static_cast<int>(d);
}

uint64_t readXcr0() {
    uint32_t lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

// Tries AVX2, then SSE2, then plain code, using the passed cpuid and xgetbv functions, so the
// choice depends only on what those return.
DewarpKernelChoice chooseDewarpKernel(CpuidFunction cpuidFn, XgetbvFunction xgetbv) {
    // SSE2 has no gather: its processors build and replay maps with the plain code.
    const DewarpKernelChoice plain = {
        DewarpKernelKind::C, dewarpWithRotatedSrc_C, dewarpBilinearWithRotatedSrc,
        dewarpCodes_C,       gatherDewarpCodes_C,    "No SIMD will be used for Dewarp360."};
    int leaf0[4];
    cpuidFn(leaf0, 0);
    // leaf0[0] is the highest standard leaf; zero or less means leaf 1 cannot be read.
    if (leaf0[0] <= 0) return plain;
    int leaf1[4];
    cpuidFn(leaf1, 1);
    // Leaf 7 is queried only when leaf 0 reports it; its EBX bit 5 is AVX2, which also needs the
    // OS check.
    if (leaf0[0] >= 7) {
        int leaf7[4];
        cpuidFn(leaf7, 7);
        if (((leaf7[1] >> 5) & 1) && osSavesAvx(leaf1, xgetbv))
            return {DewarpKernelKind::AVX2,
                    dewarpWithRotatedSrc_AVX2,
                    dewarpBilinearWithRotatedSrc_AVX2,
                    dewarpCodes_AVX2,
                    gatherDewarpCodes_AVX2,
                    "Dewarp360 will use AVX2."};
    }
    // EDX bit 26 of leaf 1 is SSE2; this choice keeps the C map-building and gather functions.
    if ((leaf1[3] >> 26) & 1)
        return {
            DewarpKernelKind::SSE2, dewarpWithRotatedSrc_SSE2, dewarpBilinearWithRotatedSrc_SSE2,
            dewarpCodes_C,          gatherDewarpCodes_C,       "Dewarp360 will use SSE2."};
    return plain;
}

// Compares kinds by their order and probes the processor afresh on each call instead of reading
// gChoice, so it works before initSIMD.
bool processorRunsDewarpKernel(DewarpKernelKind kind) {
    return kind <= chooseDewarpKernel(cpuid, readXcr0).kind;
}

DewarpKernel chosenDewarpKernel() {
    initSIMD();
    return gChoice.kernel;
}

// A function-local static probed on the first call, separate from gChoice and initSIMD and without
// a log line; C++ initialises it once even under concurrent first calls.
DewarpKernel chosenDewarpBilinearKernel() {
    static const DewarpKernel kernel = chooseDewarpKernel(cpuid, readXcr0).bilinearKernel;
    return kernel;
}

// Fills ctx from one settings snapshot; false when no camera parameters are set, the source fails
// validImage or an output side is outside 1..kDewarpMaxSide. An invalid patch is dropped rather
// than failing the call.
bool makeDewarpContext(DewarpContext* ctx, const void* src, int srcW, int srcH, double cx,
                       double cy, double radius, int bg, const void* patch, int patchW, int patchH,
                       int dstW, int dstH) {
    const DewarpSettings s = settings();
    if (!s.cameraParametersSet || !validImage(src, srcW, srcH) || dstW < 1 || dstH < 1 ||
        dstW > kDewarpMaxSide || dstH > kDewarpMaxSide)
        return false;
    const bool hasPatch = validImage(patch, patchW, patchH);
    // Worked example: coveredDegree 220 gives halfCovered = 110 degrees = 1.920 rad and
    // halfUncovered = 70 degrees = 1.222 rad.
    const double halfCovered = s.coveredDegree / 2 * kPi / 180;
    const double halfUncovered = (360 - s.coveredDegree) / 2 * kPi / 180;
    const int patchRadius = hasPatch ? std::min(patchW / 2, patchH / 2) : 0;
    ctx->src = static_cast<const uint32_t*>(src);
    ctx->srcW = srcW;
    ctx->srcH = srcH;
    ctx->patch = hasPatch ? static_cast<const uint32_t*>(patch) : nullptr;
    ctx->patchW = hasPatch ? patchW : 0;
    ctx->patchH = hasPatch ? patchH : 0;
    ctx->bg = static_cast<uint32_t>(bg);
    ctx->covered = s.coveredDegree;
    ctx->cx = static_cast<float>(cx);
    ctx->cy = static_cast<float>(cy);
    ctx->pcx = static_cast<float>(ctx->patchW / 2);
    ctx->pcy = static_cast<float>(ctx->patchH / 2);
    // Lens pixels per radian from the axis: radius 1000 over 1.920 rad gives k = 520.9, so the
    // elevation at edge lands exactly on the circle radius.
    ctx->k = static_cast<float>(radius / halfCovered);
    // A 200 x 100 patch gives patchRadius 50 and kp = 50 / 1.222 = 40.9 pixels per radian.
    ctx->kp = static_cast<float>(patchRadius / halfUncovered);
    // Lowest elevation still inside the lens: 90 - 110 = -20 degrees in the example, so directions
    // down to 20 degrees below the horizon read the source.
    ctx->edge = static_cast<float>((90 - s.coveredDegree / 2) * kPi / 180);
    ctx->fadeEnd = ctx->edge + kDewarpFadeBand;
    ctx->fade = s.needFadeBound;
    // Reverses byte order so fadeBytes[b] is byte b of the colour: 0x11223344, stored as {0x11,
    // 0x22, 0x33, 0x44}, lands as {0x44, 0x33, 0x22, 0x11}.
    for (int b = 0; b < 4; ++b) ctx->fadeBytes[b] = s.fadeColor[3 - b];
    setDirection(ctx, s.frontDirection);
    ctx->asinTable = _init360ArcSinTable();
    ctx->cosTable = _init360MajorSinCosTable();
    return true;
}

void setCameraParameters(FrontDirection dir, double coveredDegree) {
    std::lock_guard<std::mutex> lock(gStateMutex);
    gSettings.frontDirection = dir;
    gSettings.coveredDegree = coveredDegree;
    gSettings.cameraParametersSet = true;
}

// Only the pointer is stored, and w and h are not checked here; the pixels are read at each later
// dewarp call.
void set360PatchPattern(const void* pixels, int w, int h) {
    std::lock_guard<std::mutex> lock(gStateMutex);
    gSettings.patchPattern = static_cast<const uint32_t*>(pixels);
    gSettings.patchW = w;
    gSettings.patchH = h;
}

void reset360PatchPattern() { set360PatchPattern(nullptr, 0, 0); }

// Stores the colour high byte first: 0x11223344 becomes {0x11, 0x22, 0x33, 0x44};
// makeDewarpContext reverses it again.
void setDewarpBoundFadeColor(int colour) {
    const uint32_t c = static_cast<uint32_t>(colour);
    std::lock_guard<std::mutex> lock(gStateMutex);
    for (int i = 0; i < 4; ++i)
        gSettings.fadeColor[i] = static_cast<int>((c >> (8 * (3 - i))) & 255u);
    gSettings.needFadeBound = true;
}

namespace {

// The chosen nearest kernel, or its map when the geometry repeats.
void drawNearest(const void* src, void* dst, int srcW, int srcH, double cx, double cy,
                 double radius, const double R[9], int dstW, int dstH,
                 const MajorSinCosTable& table, int bg, const void* patch, int patchW, int patchH) {
    // The map cache is tried first; a null dst or R, a failed context or a false return from
    // DewarpMapCache::draw falls through to the chosen kernel with the same arguments.
    DewarpContext ctx;
    if (dst && R &&
        makeDewarpContext(&ctx, src, srcW, srcH, cx, cy, radius, bg, patch, patchW, patchH, dstW,
                          dstH) &&
        DewarpMapCache::draw(ctx, R, dstW, dstH, table.sin.data(), table.cos.data(),
                             static_cast<uint32_t*>(dst), gChoice.codeKernel, gChoice.gatherKernel))
        return;
    gChoice.kernel(src, dst, srcW, srcH, cx, cy, radius, R, dstW, dstH, table.sin.data(),
                   table.cos.data(), bg, patch, patchW, patchH);
}

}  // namespace

void dewarp(const void* src, void* dst, int srcW, int srcH, double cx, double cy, double radius,
            const double R[9], int dstW, int dstH, int bg) {
    initSIMD();
    // Sine and cosine columns are looked up by output width; a null table or unset camera
    // parameters leaves dst untouched.
    const MajorSinCosTable* table = _get360MajorSinCosTable(dstW);
    const DewarpSettings s = settings();
    if (!s.cameraParametersSet || !table) return;
    const uint32_t bgPixel = static_cast<uint32_t>(bg);
    const FillPatch p = fillPatch(s, &bgPixel);
    drawNearest(src, dst, srcW, srcH, cx, cy, radius, R, dstW, dstH, *table, bg, p.pixels, p.w,
                p.h);
}

void dewarp(const void* src, void* dst, int srcW, int srcH, double cx, double cy, double radius,
            const double R[9], int dstW, int dstH, const void* patch, int patchW, int patchH) {
    initSIMD();
    const MajorSinCosTable* table = _get360MajorSinCosTable(dstW);
    if (!settings().cameraParametersSet || !table) return;
    drawNearest(src, dst, srcW, srcH, cx, cy, radius, R, dstW, dstH, *table, 0, patch, patchW,
                patchH);
}

// Builds R with rmatrixMutiply from fillRotationMatrixAlongX(-b) and fillRotationMatrixAlongY(-a),
// then draws through the matrix overload with the same background.
void dewarp(const void* src, void* dst, int srcW, int srcH, double cx, double cy, double radius,
            double a, double b, int dstW, int dstH, int bg) {
    double rx[9], ry[9], R[9];
    fillRotationMatrixAlongX(-b, rx);
    fillRotationMatrixAlongY(-a, ry);
    rmatrixMutiply(rx, ry, R);
    dewarp(src, dst, srcW, srcH, cx, cy, radius, R, dstW, dstH, bg);
}

// Skips initSIMD: the bilinear kernel comes from its own static probe, and the installed pattern,
// possibly null, goes straight to it without a 1 x 1 fill patch.
void dewarpBilinear(const void* src, void* dst, int srcW, int srcH, double cx, double cy,
                    double radius, const double R[9], int dstW, int dstH, int bg) {
    const MajorSinCosTable* table = _get360MajorSinCosTable(dstW);
    const DewarpSettings s = settings();
    if (!s.cameraParametersSet || !table) return;
    chosenDewarpBilinearKernel()(src, dst, srcW, srcH, cx, cy, radius, R, dstW, dstH,
                                 table->sin.data(), table->cos.data(), bg, s.patchPattern, s.patchW,
                                 s.patchH);
}

void dewarpBilinear(const void* src, void* dst, int srcW, int srcH, double cx, double cy,
                    double radius, const double R[9], int dstW, int dstH, const void* patch,
                    int patchW, int patchH) {
    const MajorSinCosTable* table = _get360MajorSinCosTable(dstW);
    if (!settings().cameraParametersSet || !table) return;
    chosenDewarpBilinearKernel()(src, dst, srcW, srcH, cx, cy, radius, R, dstW, dstH,
                                 table->sin.data(), table->cos.data(), 0, patch, patchW, patchH);
}

// Always runs the scalar partial kernel, whichever SIMD kernel was chosen; the table depends on
// width and the longitude range.
void partialDewarp(const void* src, void* dst, int srcW, int srcH, double cx, double cy,
                   double radius, const double R[9], int dstW, int dstH, double latTopDeg,
                   double latBottomDeg, double lonStartDeg, double lonEndDeg, int bg) {
    const PartialSinCosTable* table = get360PartialSinCosTable(dstW, lonStartDeg, lonEndDeg);
    const DewarpSettings s = settings();
    if (!s.cameraParametersSet || !table) return;
    const uint32_t bgPixel = static_cast<uint32_t>(bg);
    const FillPatch p = fillPatch(s, &bgPixel);
    partialDewarpWithRotatedSrc(src, dst, srcW, srcH, cx, cy, radius, R, dstW, dstH,
                                table->sin.data(), table->cos.data(), bg, p.pixels, p.w, p.h,
                                latTopDeg, latBottomDeg);
}

void partialDewarp(const void* src, void* dst, int srcW, int srcH, double cx, double cy,
                   double radius, const double R[9], int dstW, int dstH, double latTopDeg,
                   double latBottomDeg, double lonStartDeg, double lonEndDeg, const void* patch,
                   int patchW, int patchH) {
    const PartialSinCosTable* table = get360PartialSinCosTable(dstW, lonStartDeg, lonEndDeg);
    if (!settings().cameraParametersSet || !table) return;
    partialDewarpWithRotatedSrc(src, dst, srcW, srcH, cx, cy, radius, R, dstW, dstH,
                                table->sin.data(), table->cos.data(), 0, patch, patchW, patchH,
                                latTopDeg, latBottomDeg);
}
