// The longest stall of the main thread's event loop along the road of one crafted recording: a
// one-second clip whose "moov" starts with 13,000,000 empty boxes of an unknown type (some
// 208 MB), which FFmpeg walks whenever it opens the file. Measured for each step as the longest
// gap between ticks of a 1 ms timer, from the step's call until its result has arrived:
// listing (the lens search), clicking (open until the still frame), playing, playing again after
// a stop, and converting (the conversion job until it ends). A second run opens the recording
// five times in a row, as quick switching among such files does, and measures the memory the
// process took meanwhile (peak above the start, MB) and the wait of the last open until it was
// announced. Run by hand; one iteration each.

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSize>
#include <QTimer>

#include "BenchDir.h"
#include "ConversionJob.h"
#include "LensCircleSearch.h"
#include "RavlixPlayer.h"
#include "RecordingWriter.h"

namespace {

const uint32_t kEmptyBoxes = 13000000;
const qint64 kStepDeadlineMs = 600000;

// The longest gap in ms between event-loop ticks from `step` until `done`.
qint64 longestGap(const std::function<void()>& step, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    auto tick = [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();
    step();
    while (!done() && clock.elapsed() < kStepDeadlineMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    tick();
    return longest;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return 0;
}

// Starts the peak of the resident set afresh.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The crafted recording's path; empty, with the benchmark skipped, when it cannot be written.
QString craftedRecording(benchmark::State& state) {
    const std::string path = BenchDir::path() + "/CRAFTED.MOV";
    recording::ClipOptions clip;
    clip.width = clip.height = 320;
    clip.seconds = 1;
    std::string error;
    if (!recording::writeRecording(path, clip, &error) ||
        !recording::padMovie(path, kEmptyBoxes, &error)) {
        state.SkipWithError("cannot write the recording");
        return QString();
    }
    return QString::fromStdString(path);
}

void roadOfACraftedRecording(benchmark::State& state) {
    const QString path = craftedRecording(state);
    if (path.isEmpty()) return;
    RavlixPlayer* player = RavlixPlayer::newPlayer(nullptr);
    int stills = 0;
    int frames = 0;
    QObject::connect(player, &RavlixPlayer::sigFrameExtracted, [&] { ++stills; });
    QObject::connect(
        player, &RavlixPlayer::sigFrameUpdated, player, [&] { ++frames; }, Qt::QueuedConnection);
    for (auto _ : state) {
        LensCircleSearch search;
        bool searched = false;
        QObject::connect(&search, &LensCircleSearch::finished, [&] { searched = true; });
        state.counters["list_ms"] =
            double(longestGap([&] { search.start({path}); }, [&] { return searched; }));
        state.counters["click_ms"] =
            double(longestGap([&] { player->open(path); }, [&] { return stills > 0; }));
        state.counters["play_ms"] =
            double(longestGap([&] { player->play(); }, [&] { return frames > 0; }));
        const int played = frames;
        state.counters["replay_ms"] = double(longestGap(
            [&] {
                player->stop();
                player->play();
            },
            [&] { return frames > played; }));
        player->stop();
        ConversionJob job(path, QString::fromStdString(BenchDir::path() + "/out.mp4"),
                          QSize(2160, 1080));
        bool ended = false;
        QObject::connect(&job, &ConversionJob::ended, [&] { ended = true; });
        state.counters["convert_ms"] =
            double(longestGap([&] { job.start(); }, [&] { return ended; }));
    }
    RavlixPlayer::deletePlayer(player);
}

void switchingAmongCraftedRecordings(benchmark::State& state) {
    const QString path = craftedRecording(state);
    if (path.isEmpty()) return;
    RavlixPlayer* player = RavlixPlayer::newPlayer(nullptr);
    int announced = 0;
    QObject::connect(player, &RavlixPlayer::sigVideoChanged, [&] { ++announced; });
    for (auto _ : state) {
        const long startKb = statusKb("VmRSS");
        resetPeakMemory();
        for (int i = 0; i < 4; ++i) player->open(path);
        QElapsedTimer wait;
        wait.start();
        player->open(path);
        while (announced == 0 && wait.elapsed() < kStepDeadlineMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        state.counters["last_open_wait_ms"] = double(wait.elapsed());
        state.counters["memory_mb"] = double(statusKb("VmHWM") - startKb) / 1024;
    }
    RavlixPlayer::deletePlayer(player);
}

BENCHMARK(roadOfACraftedRecording)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(switchingAmongCraftedRecordings)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
