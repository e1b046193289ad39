// The built program started on a remembered card folder, in fresh home and XDG folders, on the
// X display: times to its window, to the listed recordings with their durations, and, after a click
// on the first recording, to its first frame in the player panel (the web engine of the map
// included).
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include "BenchDir.h"
#include "ProgramRun.h"
#include "RecordingFiles.h"
#include "RecordingWriter.h"
#include "XDisplayInput.h"

namespace {

using namespace ProgramRun;

QString card() {
    static const QString folder = [] {
        const QString dir = QString::fromStdString(BenchDir::path()) + "/card";
        QDir().mkpath(dir);
        recording::ClipOptions options;
        options.width = options.height = 2160;
        options.seconds = 3;
        for (const char* name : {"REC_0001.MOV", "REC_0002.MOV"})
            recording::writeRecording((dir + "/" + name).toStdString(), options);
        // Unreadable: its row keeps "00 : 00", the picture of a duration not read yet.
        recording::writeRandom((dir + "/REC_9999.MOV").toStdString(), 4000, 1);
        return dir;
    }();
    return folder;
}

// The rows are listed with their durations: the first row's shows, undimmed, and differs from
// the unreadable row's "00 : 00".
bool listedWithDurations(XDisplayInput& input, unsigned long id) {
    const QImage first = input.grab(id, durationCell(0));
    return hasWhite(first) && first != input.grab(id, durationCell(2));
}

void BM_StartToFirstFrame(benchmark::State& state) {
    XDisplayInput input;
    QString why;
    if (!input.isReady(&why)) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    card();
    int run = 0;
    double window = 0, listed = 0, frame = 0, listedToFrame = 0;
    for (auto _ : state) {
        QProcess program;
        program.setProcessEnvironment(freshHome(run++, card()));
        QElapsedTimer clock;
        clock.start();
        program.start(RV_PROGRAM_PATH, QStringList());
        unsigned long id = 0;
        window += until(clock, [&] { return (id = input.findWindow(kTitle)) != 0; });
        const qint64 listedAt = until(clock, [&] { return listedWithDurations(input, id); });
        listed += listedAt;
        input.clickUntil(
            id, kFirstRow, [&] { return colours(input.grab(id, kPicture)) > 50; }, 30000);
        const qint64 shown = clock.elapsed();
        frame += shown;
        listedToFrame += shown - listedAt;
        input.requestClose(id);
        program.waitForFinished(20000);
    }
    state.counters["window_ms"] = benchmark::Counter(window, benchmark::Counter::kAvgIterations);
    state.counters["listed_ms"] = benchmark::Counter(listed, benchmark::Counter::kAvgIterations);
    state.counters["first_frame_ms"] =
        benchmark::Counter(frame, benchmark::Counter::kAvgIterations);
    state.counters["listed_to_frame_ms"] =
        benchmark::Counter(listedToFrame, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartToFirstFrame)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
