/*
 * Builds process-wide lookup tables for the 360 dewarp: a padded arcsine table and a cosine table,
 * each filled once on first request, plus caches of full-circle and partial-arc sine/cosine tables
 * keyed by column count and arc. The fixed tables are guarded by std::call_once. The cached tables
 * are built and appended under one mutex and found by linear search, so repeated requests return
 * the same pointer.
 */
#include "Dewarp360Tables.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "Dewarp360.h"
#include "MathConstants.h"

namespace {

constexpr int kAsinSteps = 4096;
constexpr int kAsinPad = 20;
constexpr int kAsinSize = 2 * (kAsinSteps + kAsinPad) + 1;  // 8,233
constexpr int kCosSize = kAsinSteps + 1 + kAsinPad;         // 4,117
constexpr float kFloatHalfPi = 1.5707964f;

float gArcSin[kAsinSize];
float gMajorCos[kCosSize];
std::once_flag gArcSinOnce;
std::once_flag gCosOnce;

void buildArcSin() {
    // The returned pointer is this centre, so callers may index -4116..4116. Slots past ±4096 hold
    // ±π/2, so an index that overshoots by up to 20 still reads the end angle.
    float* centre = gArcSin + kAsinSteps + kAsinPad;
    for (int i = 0; i < kAsinPad; ++i) {
        gArcSin[i] = -kFloatHalfPi;
        gArcSin[kAsinSize - 1 - i] = kFloatHalfPi;
    }
    for (int k = 0; k <= kAsinSteps; ++k) {
        // Entry k is asin(k / 4096). For example, k = 2048 gives asin(0.5) ≈ 0.5236, and its
        // mirror -k holds the negated value.
        const float a = static_cast<float>(std::asin(static_cast<double>(k) / kAsinSteps));
        centre[k] = a;
        centre[-k] = -a;
    }
}

void buildCos() {
    for (int k = 0; k < kAsinSteps; ++k) {
        // 0.00024414062 equals 1/4096, so entry k is cos(k × (π/2) / 4096). For example, k = 2048
        // gives cos(π/4) ≈ 0.7071.
        const float angle = static_cast<float>(k) * kFloatHalfPi * 0.00024414062f;
        gMajorCos[k] = static_cast<float>(std::cos(static_cast<double>(angle)));
    }
    gMajorCos[kAsinSteps] = static_cast<float>(std::cos(static_cast<double>(kFloatHalfPi)));
    // The slots after entry 4096 are zero pad, the same width as the arcsine table's pad.
    for (int k = kAsinSteps + 1; k < kCosSize; ++k) gMajorCos[k] = 0.0f;
}

bool validColumns(int n) { return n >= 1 && n <= kDewarpMaxSide; }

// Append-only caches. Entries are filled before they are appended, under the lock; they are
// never removed, so pointers handed out stay valid. The caches are never destroyed, so a
// dewarp still running while the process exits reads valid memory.
struct TableCaches {
    std::mutex mutex;
    std::vector<std::unique_ptr<MajorSinCosTable>> major;      // guarded by mutex
    std::vector<std::unique_ptr<PartialSinCosTable>> partial;  // guarded by mutex
};

TableCaches& caches() {
    static TableCaches* instance = new TableCaches;
    return *instance;
}

std::unique_ptr<MajorSinCosTable> buildMajor(int n) {
    auto t = std::make_unique<MajorSinCosTable>();
    t->n = n;
    t->sin.resize(n);
    t->cos.resize(n);
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * kPi * k / n;
        t->sin[k] = static_cast<float>(std::sin(a));
        t->cos[k] = static_cast<float>(std::cos(a));
    }
    // Converts an angle in radians to a fractional column index. For n = 4 it is about 0.6366, and
    // the four entries sit at 0, π/2, π and 3π/2.
    t->ndxPerRadian = n / (2.0 * kPi);
    return t;
}

std::unique_ptr<PartialSinCosTable> buildPartial(int n, double startDeg, double endDeg) {
    auto t = std::make_unique<PartialSinCosTable>();
    t->n = n;
    t->startDeg = startDeg;
    t->endDeg = endDeg;
    t->sin.resize(n);
    t->cos.resize(n);
    const double start = startDeg * kPi / 180.0;
    // Samples run from startDeg to endDeg inclusive. For example, n = 3 over 0..90 gives 0, 45 and
    // 90 degrees, and n = 1 gives only startDeg.
    const double step = n > 1 ? (endDeg - startDeg) * kPi / 180.0 / (n - 1) : 0.0;
    for (int k = 0; k < n; ++k) {
        const double a = start + k * step;
        t->sin[k] = static_cast<float>(std::sin(a));
        t->cos[k] = static_cast<float>(std::cos(a));
    }
    return t;
}

}  // namespace

const float* _init360ArcSinTable() {
    std::call_once(gArcSinOnce, buildArcSin);
    return gArcSin + kAsinSteps + kAsinPad;
}

const float* _init360MajorSinCosTable() {
    std::call_once(gCosOnce, buildCos);
    return gMajorCos;
}

const MajorSinCosTable* _get360MajorSinCosTable(int n) {
    if (!validColumns(n)) return nullptr;
    TableCaches& c = caches();
    // The table is built while the lock is held. Concurrent first requests for the same n
    // therefore build one table and get one pointer, while other lookups wait.
    std::lock_guard<std::mutex> lock(c.mutex);
    for (const auto& t : c.major)
        if (t->n == n) return t.get();
    c.major.push_back(buildMajor(n));
    return c.major.back().get();
}

const PartialSinCosTable* get360PartialSinCosTable(int n, double startDeg, double endDeg) {
    if (!validColumns(n)) return nullptr;
    TableCaches& c = caches();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (const auto& t : c.partial)
        if (t->n == n && t->startDeg == startDeg && t->endDeg == endDeg) return t.get();
    c.partial.push_back(buildPartial(n, startDeg, endDeg));
    return c.partial.back().get();
}
