#include <gtest/gtest.h>

#include <QFile>

#include "ConvertTestMedia.h"
#include "LogCapture.h"
#include "MovieFixtures.h"
#include "SectionFixtures.h"
#include "SectionVideoSource.h"
#include "V360PanoramaVideoSectionBuilder.h"
#include "VideoSimple360Generator.h"

using ConvertTestMedia::run;

namespace {

// A 64x64 H.264 clip of `frames` frames at 27 a second, without B-frames; from frame `at` on,
// every time stamp is `late` seconds later.
QString steppedClip(const QString& path, int frames, int at, double late) {
    const QString setpts = QString("setpts='PTS+if(gte(N,%1),%2/TB,0)'").arg(at).arg(late, 0, 'f');
    QStringList args = QString(
                           "-v error -y -f lavfi -i testsrc=size=64x64:rate=27 -fps_mode "
                           "passthrough -c:v libx264 -bf 0 -pix_fmt yuv420p")
                           .split(' ');
    args << "-vf" << setpts << "-frames:v" << QString::number(frames) << path;
    bool made = false;
    run("ffmpeg", args, &made);
    return made ? path : QString();
}

// A copy of `clip` at `path` cut where the data of its frame `frame` starts (a "moov" in front
// still lists every frame); `frame` past the last: the whole clip.
QString cutBefore(const QString& clip, int frame, const QString& path) {
    const QStringList positions =
        QString(run("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                "packet=pos", "-of", "csv=p=0", clip}))
            .split('\n', Qt::SkipEmptyParts);
    QFile::remove(path);
    if (!QFile::copy(clip, path)) return QString();
    if (frame < positions.size() && !QFile::resize(path, positions[frame].toLongLong()))
        return QString();
    return path;
}

// Every frame the source hands out, and the failure that ended them.
struct Reading {
    int opened = 1;
    int frames = 0;
    int failure = 0;
};

Reading readAll(SectionVideoSource& source) {
    Reading reading;
    reading.opened = source.open(32, 32);
    if (reading.opened == 0) reading.opened = source.seekToStart();
    if (reading.opened != 0) return reading;
    while (void* pixels = source.next(&reading.failure)) {
        source.release(pixels);
        ++reading.frames;
    }
    return reading;
}

}  // namespace

// A last frame stated to last an hour: the length ends one frame step after that frame's time,
// so the section neither repeats the frame for an hour nor fails as a file cut short.
TEST(SectionVideoSource, LengthIsTheFramesOwn) {
    const QString path = steppedClip(SectionFixtures::folder("stated") + "/hour.mp4", 54, 0, 0);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(stretchLastFrame(path, 3600));
    ASSERT_GE(ConvertTestMedia::probe(path, "stream=duration").toDouble(), 3600.0);
    SectionVideoSource source(path, -1, -1);
    EXPECT_EQ(source.totalFrames(), 54);
    const Reading reading = readAll(source);
    EXPECT_EQ(reading.opened, 0);
    EXPECT_EQ(reading.frames, 54);
    EXPECT_EQ(reading.failure, 0);
}

// Two frames further apart than kMaxFrameStep are broken time stamps: the source fails with a
// clear line before it repeats the earlier one, at open when the index lists every frame (MP4),
// else when the later frame is decoded (Matroska lists key frames only). A step just below the
// limit is a pause and plays.
TEST(SectionVideoSource, FramesTooFarApartFailAtOnce) {
    LogCapture& log = LogCapture::install();
    const QString folder = SectionFixtures::folder("steps");
    const double limit = SectionVideoSource::kMaxFrameStep;
    const struct {
        const char* name;
        int at;
        double late;
        int opened, frames, failure;
    } cases[] = {
        // The second frame 2^31 s after the first.
        {"issue.mkv", 1, 2147483648.0, 0, 0, -2},
        {"far.mp4", 1, 100000.0, -2, 0, 0},
        {"late.mkv", 10, limit + 0.1, 0, 9, -2},
        {"late.mp4", 10, limit + 0.1, -2, 0, 0},
        {"pause.mp4", 10, limit - 0.1, 0, 30 + static_cast<int>((limit - 0.1) * 27 + 0.5), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = steppedClip(folder + "/" + c.name, 30, c.at, c.late);
        ASSERT_FALSE(path.isEmpty());
        log.clear();
        SectionVideoSource source(path, -1, -1);
        const Reading reading = readAll(source);
        EXPECT_EQ(reading.opened, c.opened);
        EXPECT_EQ(reading.frames, c.frames);
        EXPECT_EQ(reading.failure, c.failure);
        const bool refused = c.opened != 0 || c.failure != 0;
        EXPECT_EQ(log.contains("SectionVideoSource", "broken time stamps"), refused);
    }
}

// The job on a file whose second frame is stamped 2^31 s late fails at once instead of
// encoding a day of its first frame.
TEST(SectionVideoSource, JobOnFramesTooFarApartFailsAtOnce) {
    const QString folder = SectionFixtures::folder("stepjob");
    const QString path = steppedClip(folder + "/issue.mkv", 30, 1, 2147483648.0);
    ASSERT_FALSE(path.isEmpty());
    auto* generator = new VideoSimple360Generator(folder + "/out.mp4", 64, 32, 1000000, "", 1.0, -1,
                                                  -1, -1, folder);
    generator->addV360SectionBuilder(
        new V360PanoramaVideoSectionBuilder(64, 32, path, -1, -1, -1, -1, -1));
    generator->closeVideoGeneration();
    EXPECT_EQ(ConvertTestMedia::runJob(generator), -2);
    EXPECT_FALSE(QFile::exists(folder + "/out.mp4"));
    delete generator;
}

// Where the frames end against the length: up to kShortfall (2) frames short of it is the
// rounding of the last frame's time and converts, one more is a file cut short (-12); a range
// that runs past the file's end ends with the file, without a failure.
TEST(SectionVideoSource, FramesEndingBeforeTheLength) {
    const QString folder = SectionFixtures::folder("shortfall");
    const QString clip = steppedClip(folder + "/clip.mp4", 54, 0, 0);
    ASSERT_FALSE(clip.isEmpty());
    const QString front = folder + "/front.mp4";
    bool moved = false;
    run("ffmpeg", {"-v", "error", "-y", "-i", clip, "-c", "copy", "-movflags", "+faststart", front},
        &moved);
    ASSERT_TRUE(moved);
    const struct {
        const char* what;
        int dropped;
        double start, end;
        int total, frames, failure;
    } cases[] = {
        {"whole", 0, -1, -1, 54, 54, 0},
        {"2 frames short", 2, -1, -1, 54, 52, 0},
        {"3 frames short", 3, -1, -1, 54, 51, -12},
        {"range past the end", 0, -1, 5.0, 135, 54, 0},
        {"later range past the end", 0, 1.0, 5.0, 108, 27, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = cutBefore(front, 54 - c.dropped, folder + "/cut.mp4");
        ASSERT_FALSE(path.isEmpty());
        SectionVideoSource source(path, c.start, c.end);
        EXPECT_EQ(source.totalFrames(), c.total);
        const Reading reading = readAll(source);
        EXPECT_EQ(reading.opened, 0);
        EXPECT_EQ(reading.frames, c.frames);
        EXPECT_EQ(reading.failure, c.failure);
    }
}
