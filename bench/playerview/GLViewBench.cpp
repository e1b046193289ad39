// One frame through the dewarp view, per mode, at the view's size in the main window's player
// panel (full 0: 1104x552, 2in1 and 4in1 660x550) and in full screen on a 1920x1080 screen
// (full 1: 1920x960, 2in1 and 4in1 1194x995): a new 2160x2160 frame handed over, the paint
// (texture update, draw) and the read-back of the picture (grabFramebuffer, which waits for the
// driver); the "still" cases repaint without a new frame, so the difference is the upload. Run
// under a display, e.g.
// xvfb-run -a -s "-screen 0 1920x1080x24" ./bench_playerview_gl
// and with QT_SCALE_FACTOR=2 for a screen of twice the density (four times the pixels).
// cpu_ms is the processor time of the whole process (the driver's threads too) per frame, which
// a loaded machine disturbs less than the wall time.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "BenchApp.h"
#include "PlayerGLView.h"
#include "VideoFrame.h"

namespace {

QtAV::VideoFrame makeFrame() {
    const int side = 2160;
    QByteArray bytes(side * side * 4, Qt::Uninitialized);
    auto* p = reinterpret_cast<uint32_t*>(bytes.data());
    for (int i = 0; i < side * side; ++i) p[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    return QtAV::VideoFrame(side, side, QtAV::VideoFormat::Format_BGRA32, bytes);
}

// The dewarp view's size in `mode` in the player panel: the panel less its 84-pixel control bar,
// 6:5 for 2in1 and 4in1, else 2:1.
QSize viewSize(PLAYBACK_MODE mode, bool fullScreen) {
    const int w = fullScreen ? 1920 : 1280;
    const int h = (fullScreen ? 1080 : 636) - 84;
    if (mode == MODE_TWO_IN_ONE || mode == MODE_FOUR_IN_ONE) {
        const int k = std::min(w / 6, h / 5);
        return QSize(6 * k, 5 * k);
    }
    const int k = std::min(w / 2, h);
    return QSize(2 * k, k);
}

double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void paint(benchmark::State& state, bool newFrames) {
    static const QtAV::VideoFrame frame = makeFrame();
    PlayerGLView view(nullptr, nullptr, nullptr);
    const PLAYBACK_MODE mode = PLAYBACK_MODE(state.range(0));
    view.resize(viewSize(mode, state.range(1) != 0));
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("no display");
        return;
    }
    view.setPlaybackMode(mode);
    view.setRawData(frame, 1080, 1080, 1080);
    view.grabFramebuffer();
    const double cpuStart = processCpuMs();
    for (auto _ : state) {
        if (newFrames) view.setRawData(frame, 1080, 1080, 1080);
        benchmark::DoNotOptimize(view.grabFramebuffer());
    }
    state.counters["cpu_ms"] = (processCpuMs() - cpuStart) / double(state.iterations());
}

void BM_PaintWithUpload(benchmark::State& state) { paint(state, true); }
void BM_PaintStill(benchmark::State& state) { paint(state, false); }

}  // namespace

BENCHMARK(BM_PaintWithUpload)
    ->ArgNames({"mode", "full"})
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PaintStill)
    ->ArgNames({"mode", "full"})
    ->ArgsProduct({{1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) { return BenchApp::runWithGL(argc, argv); }
