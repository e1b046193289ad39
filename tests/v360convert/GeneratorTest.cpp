/*
 * Tests a video generator and its job thread by feeding them builder subclasses whose frames are
 * flat grey or noise, or that cancel, hold their sound or fail on cue. Each test makes a generator
 * for an output path and a folder, connects its progress, finished and failed signals to an
 * Outcome through watch, adds sections and calls closeVideoGeneration. It then polls with
 * EventWait until the Outcome is done. It reads the result back through ffmpeg and ffprobe
 * (meanLumas, probe, run) and checks that no job folder is left. The last tests cover the panorama
 * section builder on generated recordings and how SectionVideoSource counts frames for a duration.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "ConvertTestMedia.h"
#include "EventWait.h"
#include "LogCapture.h"
#include "MovieFixtures.h"
#include "RecordingWriter.h"
#include "SectionVideoSource.h"
#include "TestEnv.h"
#include "V360DispatchThread.h"
#include "V360PanoramaVideoSectionBuilder.h"
#include "V360SectionBuilder.h"
#include "VideoSimple360Generator.h"

using namespace ConvertTestMedia;

namespace {

// Every frame buffer here holds kW * kH pixels of 4 bytes, as the dewarps fill it: 256 * 128 * 4 =
// 131072 bytes.
const int kW = 256;
const int kH = 128;

// Frame k is grey 8 + 8k, after a random sleep, so frames finish out of order.
class GreyBuilder : public V360SectionBuilder {
  public:
    // Empty strings and null pointers go to the base; only the frame count shapes what this
    // builder does.
    explicit GreyBuilder(int frames)
        : V360SectionBuilder(kW, kH, "", "", nullptr, nullptr), frames(frames) {}
    int totalFrames() override { return frames; }
    // Every valid index gets the same address, since dewarp ignores the source; a null return past
    // the last index is how the frames run out.
    void* prepareSrcFrame(int index) override { return index < frames ? &source : nullptr; }
    // inFlight rises before the sleep and falls after the fill, so it counts dewarps still running
    // when the test reads it.
    int dewarp(int index, void*, void* dst) override {
        inFlight++;
        // A sleep of 0 to 30 ms per frame lets later frames overtake earlier ones, so any ordering
        // in the output comes from the encoder side.
        QThread::msleep(std::uniform_int_distribution<int>(0, 30)(random()));
        // memset keeps only the low byte of its value: frame 3 is 8 + 24 = 32, and frame 29, the
        // last of a 30-frame section, is 240. From frame 31 on the value wraps (256 becomes 0),
        // which only the long sections reach, and they never check lumas.
        std::memset(dst, 8 + 8 * index, static_cast<size_t>(kW) * kH * 4);
        dewarps++;
        inFlight--;
        return 0;
    }
    void releaseSrcFrame(void*) override {}

    // The engine is thread_local, so each thread that dewarps has its own, seeded once, and no
    // generator state is shared between threads.
    static std::mt19937& random() {
        thread_local std::mt19937 engine(std::random_device{}());
        return engine;
    }
    const int frames;
    int source = 0;
    // Atomic because the test thread reads these counters while dewarps on other threads change
    // them.
    std::atomic<int> dewarps{0};
    std::atomic<int> inFlight{0};
};

// Cancels its own job when its frames run out or when its sound is asked for.
class CancellingBuilder : public GreyBuilder {
  public:
    // atSound picks the moment of the cancel: false cancels when the frames run out, true when the
    // sound is made.
    CancellingBuilder(int frames, bool atSound) : GreyBuilder(frames), atSound(atSound) {}
    void* prepareSrcFrame(int index) override {
        // A null from the base means the frame count is exhausted; only then, and only in the
        // frames mode, does the job get cancelled.
        void* frame = GreyBuilder::prepareSrcFrame(index);
        if (!frame && !atSound) cancel();
        return frame;
    }
    Sound takeSound() override {
        // The base sound is kept and still called, so the sound step runs its usual work right
        // after the cancel has been issued.
        Sound noise = GreyBuilder::takeSound();
        if (!atSound) return noise;
        // owner is copied into the lambda when the sound is taken, so the cancel goes to the job
        // that owned the builder at that point.
        V360DispatchThread* job = owner;
        return [job, noise](const QString& outPath, double volume) {
            job->cancelVideoGeneration();
            return noise(outPath, volume);
        };
    }

  private:
    // The exchange lets only the first caller cancel, even if frames past the end are asked for
    // several times.
    void cancel() {
        if (!cancelled.exchange(true)) owner->cancelVideoGeneration();
    }
    const bool atSound;
    std::atomic<bool> cancelled{false};
};

// A grey section whose sound is made only once the test lets it.
class HeldSoundBuilder : public GreyBuilder {
  public:
    using GreyBuilder::GreyBuilder;
    // Counts frames handed back; the held-sound test waits until all 6 have returned before it
    // cancels.
    void releaseSrcFrame(void*) override { framesBack++; }
    // The sound callable marks entered, blocks until release() is called, marks ended and reports
    // 0, so the test can keep the job inside its sound stage as long as it needs.
    Sound takeSound() override {
        return [this](const QString&, double) {
            entered = true;
            std::unique_lock<std::mutex> hold(lock);
            // The predicate form returns at once if release() already ran, and it ignores spurious
            // wakeups.
            letGo.wait(hold, [this] { return released; });
            ended = true;
            return 0;
        };
    }
    // The flag is set under the lock before notify_all, so a waiter cannot check it, miss the
    // notify and sleep forever.
    void release() {
        {
            std::lock_guard<std::mutex> hold(lock);
            released = true;
        }
        letGo.notify_all();
    }
    std::atomic<int> framesBack{0};
    std::atomic<bool> entered{false};
    std::atomic<bool> ended{false};

  private:
    std::mutex lock;
    std::condition_variable letGo;
    bool released = false;
};

// A grey section that fails: its prepare with `prepareCode`, or after `goodFrames` frames a
// frame without pixels.
class FailingBuilder : public GreyBuilder {
  public:
    // 100 frames, so the failure always comes from prepareCode or goodFrames and never from the
    // frames running out.
    FailingBuilder(int prepareCode, int goodFrames)
        : GreyBuilder(100), prepareCode(prepareCode), goodFrames(goodFrames) {}
    // A non-zero prepareCode is returned in place of the base prepare, e.g. -30 in the
    // later-section case.
    int prepare() override { return prepareCode != 0 ? prepareCode : GreyBuilder::prepare(); }
    void* prepareSrcFrame(int index) override {
        if (index < goodFrames) return GreyBuilder::prepareSrcFrame(index);
        // The base's failure field is set before the null is returned, so at index goodFrames the
        // job sees a failed frame with code -6, and not the end of the section.
        failure = -6;
        return nullptr;
    }
    const int prepareCode;
    const int goodFrames;
};

// Frames of noise that no codec compresses much.
class NoiseBuilder : public GreyBuilder {
  public:
    using GreyBuilder::GreyBuilder;
    // Seeding with the index gives a frame the same noise every run. A random 32-bit word per
    // pixel leaves the encoder little to compress, and with no sleep these frames finish quickly.
    int dewarp(int index, void*, void* dst) override {
        std::mt19937 engine(index);
        auto* words = static_cast<uint32_t*>(dst);
        for (int i = 0; i < kW * kH; ++i) words[i] = engine();
        dewarps++;
        return 0;
    }
};

// While it lives, no file of the process may grow past `bytes`: writes beyond fail as on a
// full disk (the signal that would end the process is ignored).
class FileSizeLimit {
  public:
    // Only the soft limit is lowered; the old values are kept for the destructor. SIGXFSZ is
    // ignored before the limit takes effect, so a write past the limit fails with an error and
    // does not end the process.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited = old;
        limited.rlim_cur = bytes;
        previous = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The limit is restored before the handler, so no write under the lowered limit can raise the
    // signal with the old handler back.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
    }

  private:
    rlimit old;
    void (*previous)(int);
};

// Collects what a generator relays. failed starts at 1, so done() turns true once a finished path
// arrives or any failure code other than 1 does.
struct Outcome {
    std::vector<float> progress;
    QString finished;
    int failed = 1;
    bool done() const { return !finished.isEmpty() || failed != 1; }
};

// The lambdas hold a raw pointer to the Outcome, which must outlive every signal the generator
// sends; the connections end only when the generator is destroyed.
void watch(VideoSimple360Generator* generator, Outcome* outcome) {
    QObject::connect(generator, &VideoSimple360Generator::videoGenProgressUpdate,
                     [outcome](float p, float, int, int) { outcome->progress.push_back(p); });
    QObject::connect(generator, &VideoSimple360Generator::videoGenerationFinished,
                     [outcome](QString path) { outcome->finished = path; });
    QObject::connect(generator, &VideoSimple360Generator::videoGenerationFailed,
                     [outcome](int code) { outcome->failed = code; });
}

// Makes the test folder through TestEnv and returns its path as a QString.
QString dir(const char* name) { return QString::fromStdString(TestEnv::makeDir(name)); }

// Decodes the video to raw 8-bit grey, one byte per pixel, and averages each block of kW * kH
// bytes into one mean per frame. The loop condition drops a short trailing block.
std::vector<double> meanLumas(const QString& path) {
    const QByteArray raw =
        run("ffmpeg", {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    std::vector<double> means;
    for (int at = 0; at + kW * kH <= raw.size(); at += kW * kH) {
        double sum = 0;
        for (int i = 0; i < kW * kH; ++i) sum += static_cast<unsigned char>(raw[at + i]);
        means.push_back(sum / (kW * kH));
    }
    return means;
}

// No private job folder is left in `folder` (a caller's or the temporary location).
bool tempFilesGone(const QString& folder) {
    return QDir(folder).entryList({"job-*", "UQO Studio-*"}, QDir::Dirs | QDir::Hidden).isEmpty();
}

}  // namespace

// The generator deletes itself once it is done (setShouldAutoDelete), so this test never deletes
// it.
TEST(Generator, FramesEncodeInOrderWithProgressAndWhiteNoise) {
    const QString temp = dir("inorder");
    const QString out = temp + "/out.mp4";
    auto* generator = new VideoSimple360Generator(out, kW, kH, 2000000, "", 1.0, -1, -1, -1, temp);
    auto* builder = new GreyBuilder(30);
    Outcome outcome;
    watch(generator, &outcome);
    generator->setShouldAutoDelete(true);
    generator->addV360SectionBuilder(builder);
    generator->closeVideoGeneration();
    ASSERT_TRUE(EventWait::waitFor([&] { return outcome.done(); }, 120000));
    ASSERT_EQ(out, outcome.finished) << outcome.failed;
    const std::vector<double> lumas = meanLumas(out);
    ASSERT_EQ(30u, lumas.size());
    // Frames are grey 8, 16, ..., 240, so strictly rising means keep the dewarp order even though
    // the random sleeps finish them out of order.
    for (size_t k = 1; k < lumas.size(); ++k) EXPECT_GT(lumas[k], lumas[k - 1]) << k;
    // At least four reports are needed, because the last four are checked as the fixed steps 0.96
    // to 0.99.
    ASSERT_GE(outcome.progress.size(), 4u);
    for (size_t i = 1; i < outcome.progress.size(); ++i)
        EXPECT_GT(outcome.progress[i], outcome.progress[i - 1]);
    const size_t n = outcome.progress.size();
    EXPECT_FLOAT_EQ(0.96f, outcome.progress[n - 4]);
    EXPECT_FLOAT_EQ(0.97f, outcome.progress[n - 3]);
    EXPECT_FLOAT_EQ(0.98f, outcome.progress[n - 2]);
    EXPECT_FLOAT_EQ(0.99f, outcome.progress[n - 1]);
    // The white-noise sound: 30 frames / 30 s.
    const double sound = run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                         "stream=duration", "-of", "csv=p=0", out})
                             .toDouble();
    // 30 frames giving about 1 s of sound means the noise is cut to the video's length; 0.1 s is
    // the tolerance.
    EXPECT_NEAR(1.0, sound, 0.1);
    EXPECT_TRUE(tempFilesGone(temp));
}

// Each case must fail with its own code before a single frame is dewarped, so the check is both
// the code and dewarps == 0.
TEST(Generator, SetUpFailureFailsBeforeAnyDewarp) {
    const QString out = dir("setupfail") + "/out.mp4";
    const struct {
        const char* name;
        QString tempDir;
        int width, height;
        int code;
    } cases[] = {
        {"no private folder", "/proc/no/such/folder", kW, kH, -3},
        // Frames as large as the grey ones (no overflow if one were drawn).
        {"size the encoder refuses", dir("setupfail-size"), 8194, 4, -10},
        // 4 TiB a buffer: more than the machine can give.
        {"buffers that cannot be allocated", dir("setupfail-memory"), 1 << 20, 1 << 20, -6},
    };
    // Without auto delete, each case deletes its generator at the end of the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* generator = new VideoSimple360Generator(out, c.width, c.height, 2000000, "", 1.0, -1,
                                                      -1, -1, c.tempDir);
        auto* builder = new GreyBuilder(10);
        Outcome outcome;
        watch(generator, &outcome);
        generator->addV360SectionBuilder(builder);
        generator->closeVideoGeneration();
        ASSERT_TRUE(EventWait::waitFor([&] { return outcome.done(); }, 30000));
        EXPECT_EQ(c.code, outcome.failed);
        EXPECT_EQ(0, builder->dewarps.load());
        delete generator;
    }
}

TEST(Generator, CancelFailsOnlyAfterFramesInFlightAreBack) {
    const QString temp = dir("cancel");
    auto* generator =
        new VideoSimple360Generator(temp + "/out.mp4", kW, kH, 2000000, "", 1.0, -1, -1, -1, temp);
    // 100000 frames keep the job running well past the point of the cancel.
    auto* builder = new GreyBuilder(100000);
    Outcome outcome;
    watch(generator, &outcome);
    generator->addV360SectionBuilder(builder);
    generator->closeVideoGeneration();
    ASSERT_TRUE(EventWait::waitFor([&] { return builder->dewarps.load() > 20; }, 30000));
    generator->cancelGeneration();
    // The count is taken right after the cancel, before any events are processed. Progress relayed
    // after the cancel would grow the vector, so the check below proves none is relayed.
    const size_t seen = outcome.progress.size();
    ASSERT_TRUE(EventWait::waitFor([&] { return outcome.done(); }, 30000));
    EXPECT_EQ(-10002, outcome.failed);
    // When the failure arrives no dewarp may still be running, so the cancel waits for frames in
    // flight.
    EXPECT_EQ(0, builder->inFlight.load());
    EXPECT_LE(outcome.progress.size(), seen);
    EXPECT_TRUE(tempFilesGone(temp));
    delete generator;
}

// The job's output as a pipe of 4 kB that the test reads: the final copy blocks in the middle
// of writing it until the test drains it, so a cancel lands there every time.
class OutputPipe {
  public:
    // The output path becomes a FIFO. If mkfifo fails, holder stays -1 and isOpen() reports it.
    explicit OutputPipe(const QString& path) : path(path) {
        if (mkfifo(path.toUtf8().constData(), 0600) != 0) return;
        // Read and write: opening it never blocks, and the writer's open does not either.
        holder = open(path.toUtf8().constData(), O_RDWR | O_NONBLOCK);
        // F_SETPIPE_SZ shrinks the pipe to 4096 bytes, so the job's writer fills it and blocks
        // after a few kilobytes.
        if (holder >= 0) fcntl(holder, F_SETPIPE_SZ, 4096);
    }
    ~OutputPipe() {
        if (holder >= 0) close(holder);
        if (reader >= 0) close(reader);
    }
    bool isOpen() const { return holder >= 0; }
    // The copy has written its first bytes and waits for room.
    bool copyStarted() const {
        // A zero timeout polls without waiting. POLLIN on the test's own end means bytes are
        // queued, so the copy has started writing.
        pollfd waiting{holder, POLLIN, 0};
        return poll(&waiting, 1, 0) == 1;
    }
    // Reads what comes until the copy closes its end; false while it still writes.
    bool drainedToEnd() {
        // The read-only end is opened before the holder is closed, so the pipe never lacks a
        // reader while the copy writes. With the holder gone the copy is the only writer, and read
        // can report end of file once it closes.
        if (reader < 0) {
            reader = open(path.toUtf8().constData(), O_RDONLY | O_NONBLOCK);
            close(holder);
            holder = -1;
        }
        char bytes[65536];
        ssize_t got;
        // Reads until read returns 0, meaning end of file and a true result, or -1 because the
        // pipe is empty but still open, meaning false; EventWait then calls again.
        while ((got = read(reader, bytes, sizeof bytes)) > 0) {
        }
        return got == 0;
    }

  private:
    const QString path;
    int holder = -1;
    int reader = -1;
};

// However late a cancel comes before the job's thread tells its result, it wins: the thread
// fails with -10002, the generator relays that, and neither the output nor anything in the
// job's folder is left.
TEST(Generator, CancelNearTheEndWinsAndLeavesNoFile) {
    // The log is captured so the two early cases can prove that no muxing ran.
    LogCapture& log = LogCapture::install();
    enum When { kLastFrame, kSound, kAt99, kDuringCopy };
    const struct {
        const char* name;
        When when;
    } cases[] = {
        {"after the last frame", kLastFrame},
        {"during the sound", kSound},
        {"at 99 %, after the mux, on the job's thread", kAt99},
        {"in the middle of the final copy", kDuringCopy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString temp = dir("latecancel");
        const QString out = temp + "/out.mp4";
        log.clear();
        std::unique_ptr<OutputPipe> pipe;
        if (c.when == kDuringCopy) {
            pipe.reset(new OutputPipe(out));
            ASSERT_TRUE(pipe->isOpen());
        }
        auto* generator =
            new VideoSimple360Generator(out, kW, kH, 2000000, "", 1.0, -1, -1, -1, temp);
        // Noise: a file far larger than the pipe.
        GreyBuilder* builder = c.when == kDuringCopy ? new NoiseBuilder(12)
                               : c.when == kAt99     ? new GreyBuilder(12)
                                                     : new CancellingBuilder(12, c.when == kSound);
        // outcome sees what the generator relays; told sees what the job's thread itself signals,
        // so both sides are checked for -10002.
        Outcome outcome, told;
        watch(generator, &outcome);
        QObject::connect(generator->dispatchThread(), &V360DispatchThread::videoGenerated,
                         [&told] { told.finished = "told"; });
        QObject::connect(generator->dispatchThread(), &V360DispatchThread::videoGenerationFailed,
                         [&told](int code) { told.failed = code; });
        // DirectConnection runs the lambda on the job's thread at the moment it reports 0.99, so
        // the cancel lands inside the job and not on the main thread.
        if (c.when == kAt99)
            QObject::connect(
                generator->dispatchThread(), &V360DispatchThread::videoGenerationProgressUpdate,
                generator->dispatchThread(),
                [generator](float progress, float, int, int) {
                    if (progress >= 0.99f) generator->dispatchThread()->cancelVideoGeneration();
                },
                Qt::DirectConnection);
        generator->addV360SectionBuilder(builder);
        generator->closeVideoGeneration();
        // The cancel is issued while the copy is blocked on the full pipe; draining then lets the
        // copy move on and close its end.
        if (c.when == kDuringCopy) {
            ASSERT_TRUE(EventWait::waitFor([&] { return pipe->copyStarted(); }, 60000));
            generator->cancelGeneration();
            ASSERT_TRUE(EventWait::waitFor([&] { return pipe->drainedToEnd(); }, 60000));
        }
        ASSERT_TRUE(EventWait::waitFor([&] { return outcome.done() && told.done(); }, 60000));
        EXPECT_EQ(-10002, outcome.failed);
        EXPECT_TRUE(outcome.finished.isEmpty());
        EXPECT_EQ(-10002, told.failed);
        EXPECT_FALSE(QFileInfo::exists(out));
        // The folder must be wholly empty: no output, no job folder, no stray file.
        EXPECT_TRUE(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        // Only these two cases cancel before the mux, so only for them must no line come from the
        // muxer tag or mention mergeAudioToVideo.
        if (c.when == kLastFrame || c.when == kSound) {
            for (const LogCapture::Line& line : log.lines()) {
                EXPECT_NE(line.tag, "ffmpegAVMuxer") << line.text;
                EXPECT_EQ(line.text.find("mergeAudioToVideo"), std::string::npos) << line.text;
            }
        }
        delete generator;
    }
}

// A cancel after the job's thread told its result, before the generator relayed it: the
// result stands and is relayed with its file; what to do with it is the caller's.
TEST(Generator, CancelAfterTheResultIsToldRelaysTheResult) {
    const QString temp = dir("aftertold");
    const QString out = temp + "/out.mp4";
    auto* generator = new VideoSimple360Generator(out, kW, kH, 2000000, "", 1.0, -1, -1, -1, temp);
    Outcome outcome;
    watch(generator, &outcome);
    std::atomic<bool> told{false};
    V360DispatchThread* job = generator->dispatchThread();
    // told is set on the job's thread itself the instant it signals its result, before anything is
    // queued to the main thread.
    QObject::connect(
        job, &V360DispatchThread::videoGenerated, job, [&told] { told = true; },
        Qt::DirectConnection);
    // The last progress is relayed before the result: the cancel comes in between.
    QObject::connect(
        generator, &VideoSimple360Generator::videoGenProgressUpdate,
        [&](float progress, float, int, int) {
            // Only the last report, 0.99, triggers the cancel.
            if (progress < 0.99f) return;
            // waitWithoutEvents spins without handling events, so the queued result cannot be
            // relayed while the test waits for the job to tell it.
            ASSERT_TRUE(EventWait::waitWithoutEvents([&] { return told.load(); }, 60000));
            generator->cancelGeneration();
        });
    // A 6-frame section makes the nb_frames check below exact.
    generator->addV360SectionBuilder(new GreyBuilder(6));
    generator->closeVideoGeneration();
    ASSERT_TRUE(EventWait::waitFor([&] { return outcome.done(); }, 60000));
    // The cancel came after the job told its result, so the finished path must arrive, with a
    // 6-frame file.
    EXPECT_EQ(out, outcome.finished) << outcome.failed;
    EXPECT_EQ(probe(out, "stream=nb_frames"), "6");
    delete generator;
}

// A cancel while the sound is made: the job's thread handles it at once, but tells the failure
// only once the sound stage has ended.
TEST(Generator, CancelledJobTellsItsFailureOnlyAfterTheSoundStage) {
    const QString temp = dir("heldsound");
    auto* generator =
        new VideoSimple360Generator(temp + "/out.mp4", kW, kH, 2000000, "", 1.0, -1, -1, -1, temp);
    auto* builder = new HeldSoundBuilder(6);
    V360DispatchThread* job = generator->dispatchThread();
    std::atomic<bool> told{false};
    std::atomic<bool> soundEndedWhenTold{false};
    // DirectConnection records on the job's thread, at the very moment of the failure signal,
    // whether the sound callable had returned.
    QObject::connect(
        job, &V360DispatchThread::videoGenerationFailed, job,
        [&](int) {
            soundEndedWhenTold = builder->ended.load();
            told = true;
        },
        Qt::DirectConnection);
    Outcome outcome;
    watch(generator, &outcome);
    generator->addV360SectionBuilder(builder);
    generator->closeVideoGeneration();
    // Every frame is back on the job's thread, the sound is being made.
    ASSERT_TRUE(EventWait::waitFor(
        [&] { return builder->entered.load() && builder->framesBack.load() == 6; }, 60000));
    generator->cancelGeneration();
    // Queued after the cancel, then after what its handling queued (the encode stage's last
    // reports): once it has run, the thread has handled all of it.
    std::atomic<bool> cancelHandled{false};
    // The outer call runs after the cancel in the job's queue, and the inner one after what the
    // cancel's handling queued, so cancelHandled means the job's thread has handled the cancel
    // completely.
    QMetaObject::invokeMethod(
        job,
        [&] {
            QMetaObject::invokeMethod(
                job, [&] { cancelHandled = true; }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(EventWait::waitFor([&] { return cancelHandled.load(); }, 30000));
    // The job has handled the cancel, yet no failure may be told while the sound call is still
    // blocked.
    EXPECT_FALSE(told.load());
    // Releasing the sound lets the stage end, after which the failure must be told with
    // soundEndedWhenTold already true.
    builder->release();
    ASSERT_TRUE(EventWait::waitFor([&] { return outcome.done(); }, 30000));
    EXPECT_EQ(-10002, outcome.failed);
    EXPECT_TRUE(soundEndedWhenTold.load());
    EXPECT_TRUE(tempFilesGone(temp));
    delete generator;
}

TEST(Generator, FailingSectionsFailTheJobOnceTheirFramesAreBack) {
    LogCapture& log = LogCapture::install();
    const struct {
        const char* name;
        int prepareCode, goodFrames;
        int code;
        const char* line;
    } cases[] = {
        {"a frame without pixels", 0, 6, -6, "May receive out of memory when generate!"},
        {"a later section's prepare", -30, 0, -30, "builder prepare failed: -30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const QString temp = dir("failing");
        const QString out = temp + "/out.mp4";
        auto* generator =
            new VideoSimple360Generator(out, kW, kH, 2000000, "", 1.0, -1, -1, -1, temp);
        auto* first = new GreyBuilder(8);
        auto* failing = new FailingBuilder(c.prepareCode, c.goodFrames);
        Outcome outcome;
        watch(generator, &outcome);
        generator->addV360SectionBuilder(first);
        generator->addV360SectionBuilder(failing);
        generator->closeVideoGeneration();
        ASSERT_TRUE(EventWait::waitFor([&] { return outcome.done(); }, 60000));
        EXPECT_EQ(c.code, outcome.failed);
        EXPECT_TRUE(log.contains("V360DispatchThread", c.line));
        // The first section's 8 frames are all drawn before the second one fails it.
        EXPECT_EQ(8, first->dewarps.load());
        EXPECT_EQ(c.goodFrames, failing->dewarps.load());
        // No dewarp may still be running when the failure arrives, for either section.
        EXPECT_EQ(0, first->inFlight.load() + failing->inFlight.load());
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_TRUE(tempFilesGone(temp));
        delete generator;
    }
}

TEST(Generator, EncoderFailingMidStreamFailsTheJobAndLeavesNoFile) {
    LogCapture& log = LogCapture::install();
    log.clear();
    const QString temp = dir("fulldisk");
    const QString out = temp + "/out.mp4";
    auto* generator = new VideoSimple360Generator(out, kW, kH, 2000000, "", 1.0, -1, -1, -1, temp);
    // About 10 kB a frame: the silent video passes the limit a few dozen frames in; the
    // white-noise copy (160 kB) would still fit.
    auto* builder = new NoiseBuilder(400);
    Outcome outcome;
    watch(generator, &outcome);
    {
        // 200 KiB is 204800 bytes. The limit lives only in this block, so it is lifted before the
        // file checks and the next test.
        FileSizeLimit limit(200 * 1024);
        generator->addV360SectionBuilder(builder);
        generator->closeVideoGeneration();
        ASSERT_TRUE(EventWait::waitFor([&] { return outcome.done(); }, 60000));
    }
    // -12 is the code the job gives when the encoder cannot write.
    EXPECT_EQ(-12, outcome.failed);
    EXPECT_TRUE(log.contains("FFMpegEncoder360G", "Could not write packet"));
    EXPECT_TRUE(log.contains("V360DispatchThread", "encode failed"));
    // Stopped where the file refused its frames, before the sound or the mux.
    EXPECT_LT(builder->dewarps.load(), 200);
    EXPECT_FALSE(log.contains("V360DispatchThread", "mergeAudioToVideo"));
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_TRUE(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    delete generator;
}

// A 2-second recording with no sound track must still get a sound stream as long as its 54 frames.
TEST(Generator, RecordingWithoutSoundGetsWhiteNoiseOfItsLength) {
    const QString folder = dir("nosound");
    const std::string source = (folder + "/quiet.MOV").toStdString();
    recording::ClipOptions options;
    options.width = options.height = 160;
    options.seconds = 2;
    options.audio = false;
    ASSERT_TRUE(recording::writeRecording(source, options));
    const QString out = folder + "/out.mp4";
    Outcome outcome;
    watch(VideoSimple360Generator::genPanoramaVideo(QString::fromStdString(source), out, 256, 128,
                                                    -1, -1, -1, -1, -1),
          &outcome);
    ASSERT_TRUE(EventWait::waitFor([&] { return outcome.done(); }, 120000));
    ASSERT_EQ(out, outcome.finished) << outcome.failed;
    // 54 frames for 2 s matches the 27 frames a second that the end-to-end test probes.
    EXPECT_EQ(probe(out, "stream=nb_frames"), "54");
    const double sound = run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                         "stream=duration", "-of", "csv=p=0", out})
                             .toDouble();
    EXPECT_NEAR(2.0, sound, 0.1);
    // Noise, not silence: the samples are far from zero.
    const QByteArray raw =
        run("ffmpeg", {"-v", "error", "-i", out, "-f", "s16le", "-ac", "1", "-"});
    double energy = 0;
    const auto* samples = reinterpret_cast<const int16_t*>(raw.constData());
    // Reads the mono 16-bit samples as the raw bytes come, two bytes each; energy sums their
    // squares.
    for (int i = 0; i < raw.size() / 2; ++i) energy += double(samples[i]) * samples[i];
    // The mean square must pass 100, an RMS of 10 in 16-bit units. max(1, ...) keeps an empty
    // decode from dividing by zero; the energy is then 0 and the check fails.
    EXPECT_GT(energy / std::max(1, raw.size() / 2), 100.0);
}

// Sound files anywhere under `folder`.
QStringList soundFilesIn(const QString& folder) {
    // Searches every subfolder for .m4a files, wherever the sound was taken to.
    QStringList found;
    QDirIterator files(folder, {"*.m4a"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) found << files.next();
    return found;
}

// The recording's sound does not wait for the frames: it is being taken once the section is
// prepared, before any frame is asked for, and the sound step hands that take over.
TEST(Generator, PanoramaTakesItsSoundBeforeAnyFrame) {
    const QString folder = dir("soundahead");
    const std::string source = (folder + "/clip.MOV").toStdString();
    recording::ClipOptions options;
    options.width = options.height = 160;
    options.seconds = 2;
    ASSERT_TRUE(recording::writeRecording(source, options));
    // The builder's sound goes to the system temporary location, so that is where the test looks.
    const QString temp = QDir::tempPath();
    V360PanoramaVideoSectionBuilder builder(kW, kH, QString::fromStdString(source), -1, -1, -1, -1,
                                            -1);
    // Only prepare is called before the check below; no frame is ever asked for.
    ASSERT_EQ(0, builder.prepare());
    // A .m4a under the temporary location within 30 s shows the sound take started on prepare
    // alone.
    EXPECT_TRUE(EventWait::waitFor([&] { return !soundFilesIn(temp).isEmpty(); }, 30000));
    const QString sound = folder + "/sound.m4a";
    ASSERT_EQ(0, builder.extractAudioToSectionLength(sound, 1.0));
    EXPECT_NEAR(2.0,
                run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                "stream=duration", "-of", "csv=p=0", sound})
                    .toDouble(),
                0.1);
    // Extracting hands the temporary sound over, so none is left behind afterwards.
    EXPECT_TRUE(soundFilesIn(temp).isEmpty());
}

TEST(Generator, DeletingMidJobWaitsForFramesInFlight) {
    const QString temp = dir("midjob");
    auto* generator =
        new VideoSimple360Generator(temp + "/out.mp4", kW, kH, 2000000, "", 1.0, -1, -1, -1, temp);
    // 100000 frames keep the job busy, so the delete lands while dewarps are still running.
    auto* builder = new GreyBuilder(100000);
    generator->addV360SectionBuilder(builder);
    generator->closeVideoGeneration();
    ASSERT_TRUE(EventWait::waitFor([&] { return builder->dewarps.load() > 8; }, 30000));
    delete generator;  // must neither crash nor leave files behind
    EXPECT_TRUE(tempFilesGone(temp));
}

// A 320 by 320 recording of 2 s goes through the full panorama path to a 512 by 256 file.
TEST(Generator, PanoramaEndToEndFromRecording) {
    const QString folder = dir("e2e");
    const std::string source = (folder + "/clip.MOV").toStdString();
    recording::ClipOptions options;
    options.width = 320;
    options.height = 320;
    options.seconds = 2;
    std::string error;
    ASSERT_TRUE(recording::writeRecording(source, options, &error)) << error;
    const QString out = folder + "/pano.mp4";
    auto* generator = VideoSimple360Generator::genPanoramaVideo(QString::fromStdString(source), out,
                                                                512, 256, -1, -1, -1, -1, -1);
    Outcome outcome;
    watch(generator, &outcome);
    ASSERT_TRUE(EventWait::waitFor([&] { return outcome.done(); }, 120000));
    ASSERT_EQ(out, outcome.finished) << outcome.failed;
    // probe prints one field a line: codec, profile, level, frame rate 27/1 and 54 frames for 2 s.
    EXPECT_EQ("h264\nHigh\n51\n27/1\n54",
              probe(out, "stream=codec_name,profile,level,r_frame_rate,nb_frames").toStdString());
    EXPECT_EQ("aac", run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                     "stream=codec_name", "-of", "csv=p=0", out})
                         .trimmed()
                         .toStdString());
    // The panorama path uses the system temporary location, so that is where no job folder may
    // remain.
    EXPECT_TRUE(tempFilesGone(QStandardPaths::writableLocation(QStandardPaths::TempLocation)));
}

TEST(Generator, TwoJobsAtOnceAndLinksUnderOldNamesLeftAlone) {
    const QString shared =
        QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/UQO Studio";
    QDir().mkpath(shared);
    const QString folder = dir("twojobs");
    // victim.txt holds "keep", so any write through the links below shows up in its content.
    const QString victim = folder + "/victim.txt";
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    const QStringList oldNames = {"pureVideo.mp4", "withAudioVideo.mp4", "whiteNoise.mp3",
                                  "volumeReadyWN.m4a"};
    // Each old fixed name in the shared folder becomes a symlink to victim.txt, after any file
    // already there is removed.
    for (const QString& name : oldNames) {
        QFile::remove(shared + "/" + name);
        ASSERT_TRUE(QFile::link(victim, shared + "/" + name));
    }
    const std::string source = (folder + "/clip.MOV").toStdString();
    recording::ClipOptions options;
    options.width = options.height = 160;
    options.seconds = 1;
    ASSERT_TRUE(recording::writeRecording(source, options));
    Outcome first, second;
    // Two jobs run at once on the same source; each must write its own output and neither may
    // touch the other's files.
    watch(VideoSimple360Generator::genPanoramaVideo(
              QString::fromStdString(source), folder + "/a.mp4", 256, 128, -1, -1, -1, -1, -1),
          &first);
    watch(VideoSimple360Generator::genPanoramaVideo(
              QString::fromStdString(source), folder + "/b.mp4", 256, 128, -1, -1, -1, -1, -1),
          &second);
    ASSERT_TRUE(EventWait::waitFor([&] { return first.done() && second.done(); }, 120000));
    EXPECT_EQ(first.finished, folder + "/a.mp4") << first.failed;
    EXPECT_EQ(second.finished, folder + "/b.mp4") << second.failed;
    // 27 frames is one second at 27 frames a second.
    for (const char* name : {"/a.mp4", "/b.mp4"})
        EXPECT_EQ(probe(folder + name, "stream=nb_frames"), "27") << name;
    // The file and the links are unchanged, so neither job wrote through or removed the links.
    EXPECT_EQ(readAll(victim), "keep");
    for (const QString& name : oldNames)
        EXPECT_TRUE(QFileInfo(shared + "/" + name).isSymLink()) << name.toStdString();
    EXPECT_TRUE(tempFilesGone(shared));
    // No job folder may remain in the shared folder or in its parent, the temporary location.
    EXPECT_TRUE(tempFilesGone(QFileInfo(shared).absolutePath()));
}

// A recording cut short on the disk while it is converted, or with a chunk that cannot be read:
// the job fails with -12 instead of saving a short video.
TEST(Generator, SourceCutShortOrUnreadableFailsTheJob) {
    LogCapture& log = LogCapture::install();
    const QString folder = dir("cutshort");
    const QString whole = folder + "/whole.mp4";
    bool made = false;
    // A 4-second test pattern at 30 fps with a sine track and a keyframe every 12 frames; made
    // reports whether ffmpeg succeeded.
    run("ffmpeg",
        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x160:rate=30:d=4", "-f",
         "lavfi", "-i", "sine=d=4", "-c:v", "libx264", "-g", "12", "-shortest", whole},
        &made);
    ASSERT_TRUE(made);
    // Moved to the front, the index outlives a cut at 20 % of the file.
    const QString cut = folder + "/cut.mp4";
    run("ffmpeg", {"-v", "error", "-y", "-i", whole, "-c", "copy", "-movflags", "+faststart", cut},
        &made);
    ASSERT_TRUE(made);
    ASSERT_TRUE(QFile::resize(cut, QFileInfo(cut).size() / 5));
    const QString unreadable = folder + "/unreadable.mp4";
    ASSERT_TRUE(QFile::copy(whole, unreadable));
    // breakMiddleChunk reports whether the file could be damaged; when it could not, that case is
    // skipped.
    const bool broken = breakMiddleChunk(unreadable);
    const struct {
        const QString* source;
        int code;
        const char* line;
    } cases[] = {
        {&whole, 0, nullptr},
        {&cut, -12, "ends at frame"},
        {&unreadable, -12, "failed: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source->toStdString());
        // GTEST_SKIP ends the whole test, which is safe here only because this is the last case.
        if (c.source == &unreadable && !broken) GTEST_SKIP() << "the file system seeks anywhere";
        log.clear();
        const QString temp = dir("cutshort-job");
        const QString out = temp + "/out.mp4";
        auto* generator =
            new VideoSimple360Generator(out, kW, kH, 2000000, "", 1.0, -1, -1, -1, temp);
        Outcome outcome;
        watch(generator, &outcome);
        generator->addV360SectionBuilder(
            new V360PanoramaVideoSectionBuilder(kW, kH, *c.source, -1, -1, -1, -1, -1));
        generator->closeVideoGeneration();
        ASSERT_TRUE(EventWait::waitFor([&] { return outcome.done(); }, 60000));
        if (c.code == 0) {
            EXPECT_EQ(outcome.finished, out) << outcome.failed;
            EXPECT_EQ(probe(out, "stream=nb_frames"), "108");
        } else {
            EXPECT_EQ(outcome.failed, c.code);
            // Each bad source must be logged by SectionVideoSource with its own line, then by the
            // job as a section source failure.
            EXPECT_TRUE(log.contains("SectionVideoSource", c.line));
            EXPECT_TRUE(log.contains("V360DispatchThread", "section source failed: -12"));
            EXPECT_FALSE(QFileInfo::exists(out));
        }
        EXPECT_TRUE(tempFilesGone(temp));
        delete generator;
    }
}

// A file that is not a video counts no frames even before prepare, and prepare fails with -2.
TEST(Generator, PanoramaPrepareFailsOnZeroLength) {
    const QString bogus = dir("zero") + "/notavideo.MOV";
    QFile file(bogus);
    file.open(QIODevice::WriteOnly);
    file.write("not a video");
    file.close();
    V360PanoramaVideoSectionBuilder builder(kW, kH, bogus, -1, -1, -1, -1, -1);
    EXPECT_EQ(0, builder.totalFrames());
    EXPECT_EQ(-2, builder.prepare());
}

// Any duration a section is handed counts its frames without overflow (UBSan checks the
// conversions): huge, infinite and NaN times are clamped or give no frames, and the largest
// count is exact at its boundary.
TEST(SectionVideoSource, AnyDurationGivesABoundedFrameCount) {
    // NaN and infinity are built from numeric_limits, so each case below can name them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int most = SectionVideoSource::kMaxFrames;
    // mostSeconds is the duration that gives exactly kMaxFrames, used to test the upper bound.
    const double mostSeconds = most / SectionVideoSource::kRate;
    const struct {
        double start, end;
        int frames;
    } cases[] = {
        {-1, 2.0, 54},
        {0.5, 2.0, 41},
        {-1, 4.29e9, most},
        {-1, 1e300, most},
        {-1, inf, most},
        {-1, mostSeconds, most},
        {-1, mostSeconds - 1, most - 27},
        {-1, nan, 0},
        {nan, 2.0, 54},
        {4.29e9, 4.3e9, most},
        {inf, inf, 0},
        {1e300, -5, 0},
        {3.0, 2.0, 0},
    };
    for (const auto& c : cases) {
        // The path does not exist, so every count here comes from start and end alone.
        SectionVideoSource source("/no/such/recording.MOV", c.start, c.end);
        EXPECT_EQ(source.totalFrames(), c.frames) << c.start << " to " << c.end;
    }
}

// Opening a crafted file can take seconds, so a source made on the main thread opens nothing: the
// length is probed where the source is used. Here the recording appears only after the source
// was made, and its length counts all the same.
TEST(SectionVideoSource, LengthIsProbedWhereTheSourceIsUsed) {
    const QString path = dir("late-source") + "/LATE.MOV";
    // The source is made before the file exists, with -1 for both start and end, so its length can
    // only come from a later probe.
    SectionVideoSource source(path, -1, -1);
    recording::ClipOptions options;
    options.width = options.height = 96;
    options.seconds = 2;
    options.audio = false;
    std::string error;
    ASSERT_TRUE(recording::encodeClip(path.toStdString(), options, &error)) << error;
    // About 54 frames for 2 s at 27 a second; the tolerance of 1 allows for the encoder's
    // rounding.
    EXPECT_NEAR(source.totalFrames(), 54, 1);
}
