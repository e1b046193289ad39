// Recordings of the sample card generator: at every size it offers, the lens-circle search finds
// the circle it drew and accepts it; pure colours come back pure from the program's decoder,
// in frames under and over 576 lines, and the stream says which matrix it was written with.
#include <cmath>
#include <csignal>
#include <string>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>

extern "C" {
#include <libavformat/avformat.h>
}

#include "CircleCheckTask.h"
#include "EventWait.h"
#include "FirstFrameReader.h"
#include "RecordingWriter.h"
#include "TestEnv.h"

namespace {

std::string clipOf(const std::string& name, recording::ClipOptions options) {
    const std::string path = TestEnv::makeDir("card") + "/" + name;
    options.seconds = 1;
    options.fps = 5;
    options.audio = false;
    std::string error;
    EXPECT_TRUE(recording::encodeClip(path, options, &error)) << error;
    return path;
}

TEST(SampleCard, LensCircleIsFoundAtEverySize) {
    for (int side : {recording::kMinSide, 320, 720, 960, 1440, 2160}) {
        SCOPED_TRACE(side);
        recording::ClipOptions options;
        options.width = options.height = side;
        const std::string path = clipOf("LENS" + std::to_string(side) + ".MOV", options);
        const QImage half = FirstFrameReader::halfSize(QString::fromStdString(path));
        ASSERT_EQ(half.size(), QSize(side / 2, side / 2));
        CircleInfo full;
        ASSERT_EQ(CircleInfo::toFullFrame(CircleCheckTask::findCircle(half), half.width(),
                                          half.height(), &full),
                  0);
        // Drawn around the corner between the four middle pixels: (side / 2 - 0.5) in pixels.
        const double drawn = recording::lensRadiusOf(options);
        EXPECT_LE(std::abs(full.centerX - (side / 2 - 0.5)), 2.0);
        EXPECT_LE(std::abs(full.centerY - (side / 2 - 0.5)), 2.0);
        EXPECT_LE(std::abs(full.radius - drawn), 2.0) << "drawn " << drawn;
    }
}

// The matrix written in the stream's video parameters, AVCOL_SPC_UNSPECIFIED when untagged.
int taggedMatrix(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
    int matrix = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video >= 0) matrix = format->streams[video]->codecpar->color_space;
    }
    avformat_close_input(&format);
    return matrix;
}

TEST(SampleCard, PureColoursComeBackPure) {
    const struct {
        const char* name;
        QRgb rgb;
    } colours[] = {{"lime", qRgb(0, 255, 0)},
                   {"yellow", qRgb(255, 255, 0)},
                   {"red", qRgb(255, 0, 0)},
                   {"blue", qRgb(0, 0, 255)},
                   {"white", qRgb(255, 255, 255)}};
    for (int side : {320, 720}) {
        for (const auto& c : colours) {
            SCOPED_TRACE(std::to_string(side) + " " + c.name);
            recording::ClipOptions options;
            options.width = options.height = side;
            options.solidColor = c.name;
            const std::string path =
                clipOf(std::string(c.name) + std::to_string(side) + ".MOV", options);
            EXPECT_EQ(taggedMatrix(path), AVCOL_SPC_BT709);
            const QImage frame = FirstFrameReader::read(QString::fromStdString(path));
            ASSERT_EQ(frame.size(), QSize(side, side));
            const QRgb shown = frame.pixel(side / 2, side / 2);
            EXPECT_LE(std::abs(qRed(shown) - qRed(c.rgb)), 3) << std::hex << shown;
            EXPECT_LE(std::abs(qGreen(shown) - qGreen(c.rgb)), 3) << std::hex << shown;
            EXPECT_LE(std::abs(qBlue(shown) - qBlue(c.rgb)), 3) << std::hex << shown;
        }
    }
}

// The process id of the ffmpeg tool this process started, or 0.
pid_t startedTool() {
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "<pid> (<name>) <state> <parent pid> ..."
        const QString line = QString::fromLatin1(stat.readAll());
        const int close = line.lastIndexOf(')');
        const QStringList after = line.mid(close + 2).split(' ');
        if (line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1) == "ffmpeg" &&
            after.value(1).toLongLong() == getpid())
            return pid_t(entry.toLongLong());
    }
    return 0;
}

qint64 bytesIn(const std::string& folder) {
    qint64 total = 0;
    for (const QFileInfo& file : QDir(QString::fromStdString(folder)).entryInfoList(QDir::Files))
        total += file.size();
    return total;
}

// A recording whose tool stops half-way (killed, as a time limit or a crash would end it)
// leaves neither the recording nor a part of it in the folder.
TEST(SampleCard, RecordingCutShortLeavesNoFile) {
    const std::string folder = TestEnv::makeDir("cut");
    recording::ClipOptions options;
    options.width = options.height = 720;
    options.seconds = 120;
    bool written = true;
    std::string error;
    std::thread writer(
        [&] { written = recording::writeRecording(folder + "/REC.MOV", options, &error); });
    pid_t tool = 0;
    const bool writing = EventWait::waitFor(
        [&] {
            tool = startedTool();
            return tool > 0 && bytesIn(folder) > 0;
        },
        60000);
    if (tool > 0) kill(tool, SIGKILL);
    writer.join();
    ASSERT_TRUE(writing);
    EXPECT_FALSE(written);
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).entryList(QDir::Files).isEmpty())
        << QDir(QString::fromStdString(folder)).entryList(QDir::Files).join(" ").toStdString();
}

}  // namespace
