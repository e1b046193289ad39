/*
 * Finds one lens circle in an image in two stages. First it builds an edge map: Sobel gradients,
 * thinning along the gradient direction, weak and strong thresholds, then tracing of weak pixels
 * reached from strong ones. Then it searches every centre in a narrow band of radii, counting edge
 * pixels on 360 sampled circle points. run() converts the held image to greyscale in place and
 * stores the result, so getImage() and getResult() are read once the thread has finished; the
 * destructor waits for it.
 */
#include "CircleCheckTask.h"

#include <algorithm>
#include <cmath>

#include "MathConstants.h"

// Thresholds on the thinned gradient magnitude, read by classify on the thread running the search:
// with these values 20 or less is no edge, 21 to 29 weak, 30 and above strong.
int THREAD_HOLD_LOW = 20;
int THREAD_HOLD_HIGH = 30;

namespace {

// Values of the class map; after tracing only 0 and kStrong remain, and scoreRadius counts a pixel
// by its lowest bit, which is 1 for 255 and 0 for 0.
const int kWeak = 127;
const int kStrong = 255;
// Ring radii: from half the width less 30 up to half the width less 11.
const int kOuterGap = 11;
const int kInnerGap = 30;
// Angles per quadrant: each angle gives four mirrored points, so a centre's score runs from 0 to
// 360.
const int kQuarterAngles = 90;

// Borders replicated: row y clamped into the image.
template <typename T>
const T* clampedRow(const T* base, int y, int h, int stride) {
    // Clamping y into 0..h-1 makes the rows above the first and below the last copies of those
    // rows; stride counts elements of T.
    return base + size_t(std::clamp(y, 0, h - 1)) * stride;
}

// Steps 2 and 3's inputs: magnitude (at most 2 x 4 x 255) and direction class per pixel.
void sobel(const QImage& grey, std::vector<int16_t>& magnitude, std::vector<uint8_t>& direction) {
    const int w = grey.width(), h = grey.height(), stride = grey.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        const uint8_t* up = clampedRow(grey.constBits(), y - 1, h, stride);
        const uint8_t* mid = clampedRow(grey.constBits(), y, h, stride);
        const uint8_t* down = clampedRow(grey.constBits(), y + 1, h, stride);
        int16_t* mag = magnitude.data() + size_t(y) * w;
        uint8_t* dir = direction.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            // Columns are clamped the same way, so a border pixel stands in for its missing
            // neighbour.
            const int l = x > 0 ? x - 1 : 0, r = x < w - 1 ? x + 1 : x;
            const int top = up[l] + 2 * up[x] + up[r];
            const int bottom = down[l] + 2 * down[x] + down[r];
            const int left = up[l] + 2 * mid[l] + down[l];
            const int right = up[r] + 2 * mid[r] + down[r];
            // gy is the upper row less the lower one, so a positive gy means brighter above;
            // directionClass and the neighbour choice in thinAndClassify both rely on that sign.
            const int gx = right - left, gy = top - bottom;
            // The L1 magnitude |gx|+|gy| is at most 2040, which fits int16_t.
            mag[x] = int16_t(std::abs(gx) + std::abs(gy));
            dir[x] = uint8_t(CircleCheckTask::directionClass(gx, gy));
        }
    }
}

uint8_t classify(int v) {
    // Example with these thresholds: 25 is weak, 30 strong, and 20 or a suppressed 0 is no edge.
    if (v <= THREAD_HOLD_LOW) return 0;
    return v < THREAD_HOLD_HIGH ? kWeak : kStrong;
}

// Steps 3 and 4: thinned magnitude, classified (0, weak or strong).
std::vector<uint8_t> thinAndClassify(const std::vector<int16_t>& magnitude,
                                     const std::vector<uint8_t>& direction, int w, int h) {
    std::vector<uint8_t> classes(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const int16_t* up = clampedRow(magnitude.data(), y - 1, h, w);
        const int16_t* mid = clampedRow(magnitude.data(), y, h, w);
        const int16_t* down = clampedRow(magnitude.data(), y + 1, h, w);
        const uint8_t* dir = direction.data() + size_t(y) * w;
        uint8_t* out = classes.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const int l = x > 0 ? x - 1 : 0, r = x < w - 1 ? x + 1 : x;
            int a, b;
            // Both neighbours lie across the edge, along the gradient: class 0 left and right, 1
            // upper right and lower left, 2 upper left and lower right, 3 above and below.
            switch (dir[x]) {
                case 0:
                    a = mid[l], b = mid[r];
                    break;
                case 1:
                    a = up[r], b = down[l];
                    break;
                case 2:
                    a = up[l], b = down[r];
                    break;
                default:
                    a = up[x], b = down[x];
                    break;
            }
            const int v = mid[x];
            // A pixel is kept when it is at least as strong as both neighbours, so a plateau two
            // pixels wide keeps both; otherwise 0 is classified.
            out[x] = classify(v >= a && v >= b ? v : 0);
        }
    }
    return classes;
}

// Score of every centre of one radius, accumulated angle by angle over contiguous rows.
void scoreRadius(const uint8_t* edges, int side, int r, std::vector<uint16_t>& scores) {
    // Centres cover the n x n block whose circle of radius r fits in the side x side square:
    // centre (r+i, r+j), with every sampled row r+j+dy and column r+i+dx in 0..side-1 because |dx|
    // and |dy| are at most r.
    const int n = side - 2 * r;
    scores.assign(size_t(n) * n, 0);
    for (int a = 0; a < kQuarterAngles; ++a) {
        const double rad = a * kPi / 180;
        // Offsets are truncated toward zero; for r = 100 and a = 30 they are c = 86 and s = 50.
        const int c = int(std::cos(rad) * r), s = int(std::sin(rad) * r);
        const int dx[4] = {c, c, -c, -c}, dy[4] = {s, -s, -s, s};
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < n; ++j) {
                // src is offset so that src[i] is the sample for centre column r+i, so the inner
                // loop adds a whole row of centres from one contiguous edge row.
                const uint8_t* src = edges + size_t(r + j + dy[k]) * side + r + dx[k];
                uint16_t* dst = scores.data() + size_t(j) * n;
                for (int i = 0; i < n; ++i) dst[i] += src[i] & 1;
            }
        }
    }
}

}  // namespace

CircleCheckTask::CircleCheckTask(QImage image) : QThread(nullptr), image(std::move(image)) {}

CircleCheckTask::~CircleCheckTask() { wait(); }

QImage CircleCheckTask::getImage() const { return image; }

std::optional<CircleInfo> CircleCheckTask::getResult() const { return result; }

void CircleCheckTask::run() {
    // Converted in place, so getImage() returns the greyscale image after a run and findCircle
    // skips its own conversion.
    image = image.convertToFormat(QImage::Format_Grayscale8);
    result = findCircle(image);
}

std::optional<CircleInfo> CircleCheckTask::findCircle(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    const QImage grey = image.format() == QImage::Format_Grayscale8
                            ? image
                            : image.convertToFormat(QImage::Format_Grayscale8);
    const std::vector<uint8_t> edges = edgeMap(grey);
    return searchCircle(edges.data(), grey.width(), grey.height());
}

std::vector<uint8_t> CircleCheckTask::edgeMap(const QImage& grey) {
    const int w = grey.width(), h = grey.height();
    if (w <= 0 || h <= 0) return {};
    std::vector<int16_t> magnitude(size_t(w) * h);
    std::vector<uint8_t> direction(size_t(w) * h);
    sobel(grey, magnitude, direction);
    // The class map ends as the edge map: 0 or 255 once the weak pixels are resolved.
    std::vector<uint8_t> edges = thinAndClassify(magnitude, direction, w, h);
    traceHysteresis(edges, w, h);
    return edges;
}

// Iterative depth-first flood from each strong pixel: a weak pixel reached through one of six
// neighbours (above, upper right, left, right, lower left, below) becomes strong and is pushed
// once, since only weak pixels are pushed; weak pixels left unreached are cleared afterwards,
// leaving only 0 and 255.
void CircleCheckTask::traceHysteresis(std::vector<uint8_t>& classes, int width, int height) {
    const int dx[6] = {0, 1, -1, 1, -1, 0}, dy[6] = {-1, -1, 0, 0, 1, 1};
    std::vector<int> pending;
    for (int start = 0; start < width * height; ++start) {
        if (classes[start] != kStrong) continue;
        pending.push_back(start);
        while (!pending.empty()) {
            const int at = pending.back();
            pending.pop_back();
            const int x = at % width, y = at / width;
            for (int k = 0; k < 6; ++k) {
                const int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || nx >= width || ny < 0 || ny >= height) continue;
                const int next = ny * width + nx;
                if (classes[next] == kWeak) {
                    classes[next] = kStrong;
                    pending.push_back(next);
                }
            }
        }
    }
    for (uint8_t& c : classes) {
        if (c == kWeak) c = 0;
    }
}

std::optional<CircleInfo> CircleCheckTask::searchCircle(const uint8_t* edges, int width,
                                                        int height) {
    // Radii depend on the width only: a width of 960 searches radii 450 to 469, with 60 x 60
    // centres at 450 down to 22 x 22 at 469; a width below 22 leaves no radius.
    const int minRadius = std::max(0, width / 2 - kInnerGap), maxRadius = width / 2 - kOuterGap;
    if (maxRadius < minRadius || height <= 0) return std::nullopt;
    // The square searched is width x width; rows missing below the image hold no edge.
    std::vector<uint8_t> square;
    // An image taller than wide is searched over its first width rows only; a shorter one is
    // padded to width rows, which every sampled row falls within.
    if (height < width) {
        square.assign(size_t(width) * width, 0);
        std::copy(edges, edges + size_t(width) * height, square.begin());
        edges = square.data();
    }
    std::optional<CircleInfo> best;
    std::vector<uint16_t> scores;
    for (int r = minRadius; r <= maxRadius; ++r) {
        scoreRadius(edges, width, r, scores);
        const int n = width - 2 * r;
        for (int i = 0; i < n; ++i) {      // centre column x = r + i
            for (int j = 0; j < n; ++j) {  // centre row y = r + j
                const int score = scores[size_t(j) * n + i];
                const int bestScore = best ? best->score : 0;
                // The highest score wins; on a tie a larger radius replaces the best, while within
                // one radius the first centre in column-then-row order stays. A score of 0 never
                // becomes the best, so no edge on any sampled circle gives nullopt.
                if (score > bestScore || (best && score == bestScore && r > best->radius))
                    best = CircleInfo{r + i, r + j, r, score};
            }
        }
    }
    return best;
}

int CircleCheckTask::directionClass(int gx, int gy) {
    // gx of 0 with a nonzero gy is a vertical gradient, class 3; a zero gradient gets class 0.
    if (gx == 0) return gy == 0 ? 0 : 3;
    // tan(22.5) and tan(67.5): a ratio of integer gradients never equals them exactly.
    static const double lo = std::tan(22.5 * kPi / 180), hi = std::tan(67.5 * kPi / 180);
    const double t = double(gy) / gx;
    // Classes by slope: |t| below about 0.414 is class 0, 0.414 up to 2.414 class 1, -2.414 up to
    // -0.414 class 2, steeper class 3; gx = 10 and gy = 5 give t = 0.5, class 1.
    if (t >= -lo && t < lo) return 0;
    if (t >= lo && t < hi) return 1;
    if (t >= -hi && t < -lo) return 2;
    return 3;
}
