// Playback of 2160x2160 30 fps recordings through the real player panel (1280x636, as in the
// main window), with the system's GL driver:
// - BM_PlayInMode: one panel for the whole run plays a 10 s recording in a loop for 30 s in each
//   mode in turn (0 original ... 4 angle), so the mode changes follow one another as a user's do;
//   shown_fps counts new frames the visible view put on screen, delivered_fps the frames the
//   controller sent; resident memory at the start and end of each mode.
// - BM_OpenTenRecordings: the same panel opens ten recordings one after another and plays each
//   for 3 s in the panorama mode; resident memory after each.
// - BM_PlayBesidePeer: per dewarped mode, rounds alternate between the panel playing the
//   recording from its start for its length and ffplay playing it through v360 (fisheye of 210
//   degrees to equirectangular at the size of the dewarp view of that mode, in a window of that
//   size, sound to SDL's dummy device); ours_fps and peer_fps are the median shown rates (the
//   peer's: frames less its drops over its clock at the end) and ratio = ours / peer. Pin both
//   to the same cores by pinning the benchmark, which ffplay inherits:
//   taskset -c 0 xvfb-run -a -s "-screen 0 1920x1080x24" ./bench_player_panel
//   --benchmark_filter=Peer (rounds: RV_PEER_ROUNDS, default 2).
// - BM_PlayFullScreen: per dewarped mode, the panel at the size of a 1920x1080 screen, as in
//   full screen, plays the recording from its start for its length; shown_fps as above.
// Run under a display, e.g.
// xvfb-run -a -s "-screen 0 1920x1080x24" ./bench_player_panel
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "AVPlayer.h"
#include "BenchApp.h"
#include "BenchDir.h"
#include "BenchStats.h"
#include "PlayerGLView.h"
#include "PlayerNormalGLView.h"
#include "PlayerView.h"
#include "RavlixPlayer.h"
#include "RecordingWriter.h"

namespace {

const int kPlayMs = 30000;
const int kRecordings = 10;
const int kPlayEachMs = 3000;
const int kClipSeconds = 10;
const int kClipFps = 30;

const QString& clip() {
    static const QString path = [] {
        recording::ClipOptions options;
        options.width = options.height = 2160;
        options.seconds = kClipSeconds;
        options.fps = kClipFps;
        const std::string file = BenchDir::path() + "/UHD.MOV";
        recording::writeRecording(file, options);
        return QString::fromStdString(file);
    }();
    return path;
}

double residentMiB() {
    std::ifstream status("/proc/self/statm");
    long pages = 0, resident = 0;
    status >> pages >> resident;
    return resident * 4096.0 / (1024 * 1024);
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The controller and the panel of the whole run, as the main window keeps them. Never deleted:
// the application ends first; each benchmark stops playback (as the stop button does) when it
// ends.
struct Panel {
    Panel() : player(RavlixPlayer::newPlayer(nullptr)), view(std::make_unique<PlayerView>()) {
        view->resize(1280, 636);
        view->show();
    }
    // Opens `path`; loop on, so that playback goes on past the clip's end.
    void open(const QString& path) {
        player->open(path);
        settle(300);
        auto* loop = view->findChild<QPushButton*>("btnOnceLoop");
        if (loop->styleSheet().contains("icon_play_once")) QTest::mouseClick(loop, Qt::LeftButton);
    }
    RavlixPlayer* player;
    std::unique_ptr<PlayerView> view;
};

Panel& panel() {
    static Panel* made = new Panel;
    return *made;
}

// Counts the frames a view puts on screen: a swap whose frame differs from the last one counted.
class ShownFrames {
  public:
    template <typename View>
    explicit ShownFrames(View* view) {
        connection = QObject::connect(view, &View::frameSwapped, [this, view] {
            const double t = view->getRawData().timestamp();
            if (t == last) return;
            last = t;
            ++count;
        });
    }
    ~ShownFrames() { QObject::disconnect(connection); }
    int count = 0;

  private:
    double last = -2;
    QMetaObject::Connection connection;
};

// Frames the controller sends; counted, not kept.
class DeliveredFrames {
  public:
    explicit DeliveredFrames(RavlixPlayer* player) {
        connection = QObject::connect(
            player, &RavlixPlayer::sigFrameUpdated, player, [this] { ++count; },
            Qt::DirectConnection);
    }
    ~DeliveredFrames() { QObject::disconnect(connection); }
    std::atomic<int> count{0};

  private:
    QMetaObject::Connection connection;
};

void BM_PlayInMode(benchmark::State& state) {
    Panel& p = panel();
    const PLAYBACK_MODE mode = PLAYBACK_MODE(state.range(0));
    if (p.player->getFilePath() != clip()) p.open(clip());
    p.view->setPlaybackMode(mode);
    p.view->play();
    settle(1000);
    for (auto _ : state) {
        const double rssStart = residentMiB();
        DeliveredFrames delivered(p.player);
        std::unique_ptr<ShownFrames> shown =
            mode == MODE_ORIGINAL
                ? std::make_unique<ShownFrames>(p.view->findChild<PlayerNormalGLView*>())
                : std::make_unique<ShownFrames>(p.view->findChild<PlayerGLView*>());
        settle(kPlayMs);
        const double seconds = kPlayMs / 1000.0;
        state.counters["shown_fps"] = shown->count / seconds;
        state.counters["delivered_fps"] = delivered.count / seconds;
        state.counters["rss_start_MiB"] = rssStart;
        state.counters["rss_end_MiB"] = residentMiB();
    }
    QMetaObject::invokeMethod(p.view.get(), "btnStopClicked");
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_PlayInMode)
    ->ArgName("mode")
    ->DenseRange(0, 4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OpenTenRecordings(benchmark::State& state) {
    Panel& p = panel();
    std::vector<QString> files;
    for (int i = 0; i < kRecordings; ++i) {
        const std::string copy = BenchDir::path() + "/REC" + std::to_string(i) + ".MOV";
        std::filesystem::copy_file(clip().toStdString(), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        files.push_back(QString::fromStdString(copy));
    }
    p.view->setPlaybackMode(MODE_PANORAMA);
    for (auto _ : state) {
        for (int i = 0; i < kRecordings; ++i) {
            p.open(files[i]);
            p.view->play();
            settle(kPlayEachMs);
            state.counters["rss_after_" + std::to_string(i + 1) + "_MiB"] = residentMiB();
        }
    }
    QMetaObject::invokeMethod(p.view.get(), "btnStopClicked");
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_OpenTenRecordings)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames ffplay showed a second playing `path` with its picture dewarped to `size`: the frames
// of the clip less those it dropped, over its clock when it ended (its last status line); 0 when
// it failed.
double peerShownFps(const QString& path, const QSize& size) {
    QProcess ffplay;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_AUDIODRIVER", "dummy");
    ffplay.setProcessEnvironment(env);
    const QString filter = QString("v360=input=fisheye:output=e:ih_fov=210:iv_fov=210:w=%1:h=%2")
                               .arg(size.width())
                               .arg(size.height());
    ffplay.start("ffplay", {"-stats", "-autoexit", "-x", QString::number(size.width()), "-y",
                            QString::number(size.height()), "-vf", filter, path});
    if (!ffplay.waitForFinished(kClipSeconds * 10000) || ffplay.exitCode() != 0) return 0;
    const QString status = QString::fromUtf8(ffplay.readAllStandardError());
    const QRegularExpression line("([0-9.]+) A-V: *[-0-9.]+ fd= *([0-9]+)");
    double clock = 0;
    int dropped = 0;
    for (auto it = line.globalMatch(status); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        clock = m.captured(1).toDouble();
        dropped = m.captured(2).toInt();
    }
    return clock > 0 ? (kClipSeconds * kClipFps - dropped) / clock : 0;
}

// Frames the panel showed a second playing the clip from its start for its length.
double oursShownFps(Panel& p) {
    QMetaObject::invokeMethod(p.view.get(), "btnStopClicked");
    settle(300);
    ShownFrames shown(p.view->findChild<PlayerGLView*>());
    p.view->play();
    settle(kClipSeconds * 1000);
    return shown.count / double(kClipSeconds);
}

void BM_PlayFullScreen(benchmark::State& state) {
    Panel& p = panel();
    if (p.player->getFilePath() != clip()) p.open(clip());
    p.view->resize(1920, 1080);
    p.view->setPlaybackMode(PLAYBACK_MODE(state.range(0)));
    settle(300);
    for (auto _ : state) state.counters["shown_fps"] = oursShownFps(p);
    QMetaObject::invokeMethod(p.view.get(), "btnStopClicked");
    p.view->resize(1280, 636);
}
BENCHMARK(BM_PlayFullScreen)
    ->ArgName("mode")
    ->DenseRange(1, 4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PlayBesidePeer(benchmark::State& state) {
    Panel& p = panel();
    if (p.player->getFilePath() != clip()) p.open(clip());
    p.view->setPlaybackMode(PLAYBACK_MODE(state.range(0)));
    settle(300);
    const QSize size = p.view->findChild<PlayerGLView*>()->size();
    std::vector<double> ours, peer;
    for (auto _ : state) {
        for (int round = 0; round < BenchStats::envInt("RV_PEER_ROUNDS", 2); ++round) {
            ours.push_back(oursShownFps(p));
            QMetaObject::invokeMethod(p.view.get(), "btnStopClicked");
            peer.push_back(peerShownFps(clip(), size));
        }
    }
    const double o = BenchStats::median(ours), q = BenchStats::median(peer);
    state.counters["ours_fps"] = o;
    state.counters["peer_fps"] = q;
    state.counters["ratio"] = q > 0 ? o / q : 0.0;
}
BENCHMARK(BM_PlayBesidePeer)
    ->ArgName("mode")
    ->DenseRange(1, 4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // As the program does.
    QtAV::AVPlayer::shareFewArenas();
    return BenchApp::runWithGL(argc, argv);
}
