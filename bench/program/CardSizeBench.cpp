// The built program on a remembered card of 20, 1,000 or 3,000 recordings, on the X display:
// its memory once the listing is idle and again after a click on the first recording, the time
// from that click to the recording's first frame in the player panel, and the processor time the
// listing took. The recordings are hard links to one short 2160x2160 recording.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_program_card
//
// RV_CARD_RUNS (default 3) sets the iterations; the program's memory varies by some 30 MiB from
// run to run, so comparisons want more.
//
// Counters (medians over the runs): idle_mib and click_mib (resident memory of the program's
// own process), first_frame_ms (click once idle, to the picture), busy_first_frame_ms (click as
// soon as the rows show, to the picture), listing_cpu_s (processor time until idle).
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "BenchDir.h"
#include "BenchStats.h"
#include "ProgramRun.h"
#include "RecordingWriter.h"
#include "XDisplayInput.h"

namespace {

using namespace ProgramRun;

// A card folder of `count` recordings; empty when it cannot be made.
QString card(int count) {
    const QString base = QString::fromStdString(BenchDir::path());
    const QString source = base + "/source.MOV";
    if (!QFile::exists(source)) {
        recording::ClipOptions options;
        options.width = options.height = 2160;
        options.seconds = 3;
        if (!recording::writeRecording(source.toStdString(), options)) return QString();
    }
    const QString dir = base + QString("/card%1").arg(count);
    if (QDir(dir).exists()) return dir;
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        const QString name = dir + QString::asprintf("/REC_%05d.MOV", i);
        if (link(source.toUtf8().constData(), name.toUtf8().constData()) != 0) return QString();
    }
    return dir;
}

// The field after `key` in /proc/PID/status, in kB; -1 when absent.
long long statusKb(qint64 pid, const char* key) {
    QFile file(QString("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ')[0].toLongLong();
    return -1;
}

// User and system processor time of process `pid` so far, in seconds.
double cpuSeconds(qint64 pid) {
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = file.readAll();
    // Fields after the command name (which may hold spaces): state is field 3, utime 14.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / sysconf(_SC_CLK_TCK);
}

// Waits until the process uses less than 5 % of one core over a second; false after 180 s.
bool waitIdle(qint64 pid) {
    QElapsedTimer clock;
    clock.start();
    double last = cpuSeconds(pid);
    while (clock.elapsed() < 180000) {
        QThread::msleep(1000);
        const double now = cpuSeconds(pid);
        if (now - last < 0.05) return true;
        last = now;
    }
    return false;
}

double mib(long long kb) { return kb / 1024.0; }

// One run of the program on `folder`, from its start to its listed recordings (the waiting
// overlay gone); closed when it goes.
class Run {
  public:
    Run(XDisplayInput& input, const QString& folder) : input(input) {
        static int count = 0;
        program.setProcessEnvironment(freshHome(count++, folder));
        clock.start();
        program.start(RV_PROGRAM_PATH, QStringList());
        until(clock, [&] { return (id = input.findWindow(kTitle)) != 0; });
        until(
            clock, [&] { return hasWhite(input.grab(id, durationCell(0))); }, 180000);
    }
    ~Run() {
        input.requestClose(id);
        program.waitForFinished(20000);
    }
    qint64 pid() const { return program.processId(); }
    // Milliseconds from a click on the first row to its first frame.
    double clickToFrame() {
        const qint64 click = clock.elapsed();
        input.clickUntil(
            id, kFirstRow, [&] { return colours(input.grab(id, kPicture)) > 50; }, 30000);
        return double(clock.elapsed() - click);
    }

  private:
    XDisplayInput& input;
    QProcess program;
    QElapsedTimer clock;
    unsigned long id = 0;
};

// Per iteration two runs: one clicked as soon as the rows show, one left to go idle first.
void BM_CardOfRecordings(benchmark::State& state) {
    XDisplayInput input;
    QString why;
    if (!input.isReady(&why)) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    const QString folder = card(int(state.range(0)));
    if (folder.isEmpty()) {
        state.SkipWithError("cannot make the recordings");
        return;
    }
    std::vector<double> idle, clicked, frame, busyFrame, cpu;
    for (auto _ : state) {
        {
            Run run(input, folder);
            busyFrame.push_back(run.clickToFrame());
        }
        Run run(input, folder);
        if (!waitIdle(run.pid())) state.SkipWithError("the listing never went idle");
        idle.push_back(mib(statusKb(run.pid(), "VmRSS:")));
        cpu.push_back(cpuSeconds(run.pid()));
        frame.push_back(run.clickToFrame());
        waitIdle(run.pid());
        clicked.push_back(mib(statusKb(run.pid(), "VmRSS:")));
    }
    state.counters["idle_mib"] = BenchStats::median(idle);
    state.counters["click_mib"] = BenchStats::median(clicked);
    state.counters["first_frame_ms"] = BenchStats::median(frame);
    state.counters["busy_first_frame_ms"] = BenchStats::median(busyFrame);
    state.counters["listing_cpu_s"] = BenchStats::median(cpu);
}
BENCHMARK(BM_CardOfRecordings)
    ->Arg(20)
    ->Arg(1000)
    ->Arg(3000)
    ->Iterations(BenchStats::envInt("RV_CARD_RUNS", 3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
