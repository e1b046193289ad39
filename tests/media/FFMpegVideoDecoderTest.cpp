/*
 * Exercises FFMpegVideoDecoder on clips that clips() generates once and every test shares, plus a
 * few clips that single tests build for themselves. Each test constructs its own decoder and calls
 * initWithFilePath before any seek or read. The first constructor flag picks BGRA (true) or packed
 * YUV 4:2:0 (false) output, and the second asks for hardware decoding. readBgra is the common read
 * step: it takes one frame, checks that its rows are packed, and recovers the frame index drawn
 * into the picture along with the frame's time. The tests cover open failures, output sizes, plane
 * layout, colour levels, seeking, read errors, and decoding kept apart from conversion.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>

#include "DecodeTestSupport.h"
#include "FFMpegVSrcFrame.h"
#include "FFMpegVideoDecoder.h"
#include "MovieFixtures.h"
#include "TestEnv.h"

namespace {

struct Clips {
    // Folder holding every generated clip; the open-failure cases and the extra clips made by
    // single tests go under it too.
    std::string dir;
    std::string plain;  // 320x240, 30 fps, 60 frames
    std::string big;    // 2016x2016, 6 frames
    std::string odd;    // 1001x501 YUV 4:2:0, 15 frames
    std::string hd;     // 1920x1080, 3 frames
    std::string audioOnly;
    std::string text;
};

const Clips& clips() {
    // A function-local static built by an immediately called lambda, so the clips are generated on
    // the first call only and every later call, from any test, gets the same paths.
    static const Clips made = [] {
        Clips c;
        c.dir = TestEnv::makeDir("vdec");
        // H.264 in 4:2:0 with a keyframe every 12 frames, shared by the plain, big and hd clips.
        const std::vector<std::string> x264 = {"-c:v",    "libx264", "-pix_fmt",
                                               "yuv420p", "-g",      "12"};
        c.plain = DecodeTest::makeClip(c.dir, "plain.mp4", "320x240", 30, 2.0, x264);
        // The big clip is drawn at 252x252 and scaled up 8 times with nearest-neighbour sampling
        // to 2016x2016, so each drawn block stays sharp; 0.2 s at 30 fps gives 6 frames.
        std::vector<std::string> up = {
            "-vf", DecodeTest::indexFilter() + ",scale=2016:2016:flags=neighbor"};
        up.insert(up.end(), x264.begin(), x264.end());
        c.big = DecodeTest::makeClip(c.dir, "big.mp4", "252x252", 30, 0.2, up);
        // Lossless FFV1 at odd sides: the chroma planes are (1001 + 1) / 2 = 501 by (501 + 1) / 2
        // = 251, and 0.5 s gives 15 frames.
        c.odd = DecodeTest::makeClip(c.dir, "odd.mkv", "1001x501", 30, 0.5,
                                     {"-c:v", "ffv1", "-pix_fmt", "yuv420p"});
        c.hd = DecodeTest::makeClip(c.dir, "hd.mp4", "1920x1080", 30, 0.1, x264);
        c.audioOnly = DecodeTest::makeAudioOnly(c.dir);
        c.text = DecodeTest::makeTextMovie(c.dir);
        return c;
    }();
    return made;
}

// Result of readBgra; the defaults (index -2, time -1) are what a read that yields no frame
// returns.
struct Read {
    int index = -2;  // -2: no frame
    double secs = -1;
};

// The next BGRA frame's index and time; checks its size and packed rows.
Read readBgra(FFMpegVideoDecoder& dec, int width, int height) {
    std::unique_ptr<VideoSrcFrame> frame(dec.readNextVideoFrame());
    if (!frame) return {};
    const AVFrame* f = static_cast<FFMpegVSrcFrame*>(frame.get())->frame();
    EXPECT_EQ(f->width, width);
    EXPECT_EQ(f->height, height);
    // A line size of exactly width * 4 means no padding after a BGRA row, e.g. 1280 bytes for 320
    // pixels.
    EXPECT_EQ(f->linesize[0], width * 4);
    // The frame's data pointer is the AVFrame's first plane itself.
    EXPECT_EQ(frame->getDatePtr(), f->data[0]);
    return {DecodeTest::frameIndex(frame->getDatePtr(), width, height), frame->getFrameSecs()};
}

// Each open failure returns its own code and logs its own line under the "ffmpegVDec" tag; a
// decoder whose open failed refuses to seek with -10001 and reads nothing.
TEST(FFMpegVideoDecoder, OpenFailuresGiveTheirCodesAndLogLines) {
    LogCapture& log = DecodeTest::captureLog();
    for (const DecodeTest::OpenFailure& c :
         DecodeTest::openFailures(clips().dir, clips().text, clips().audioOnly)) {
        log.clear();
        FFMpegVideoDecoder dec(true, false);
        EXPECT_EQ(dec.initWithFilePath(c.path.c_str(), 0, 0), c.code) << c.path;
        EXPECT_TRUE(log.contains("ffmpegVDec", c.line)) << c.line;
        EXPECT_EQ(dec.seekTo(1.0), -10001);
        EXPECT_EQ(dec.readNextVideoFrame(), nullptr);
    }
}

TEST(FFMpegVideoDecoder, ReadsBgraFramesWithTimesThenNone) {
    FFMpegVideoDecoder dec(true, false);
    // Width and height of -1 keep the source size, as the size table also shows.
    ASSERT_EQ(dec.initWithFilePath(clips().plain.c_str(), -1, -1), 0);
    EXPECT_EQ(dec.getFrameRate(), 30.0);
    EXPECT_GT(dec.getBitRate(), 0);
    EXPECT_EQ(dec.getTotalVideoFrames(), 60);
    // The 0.04 s tolerance is a little over one frame at 30 fps (0.033 s).
    EXPECT_NEAR(dec.getVideoDuration(), 2.0, 0.04);
    // The plain clip carries no audio stream, so its audio duration is 0.
    EXPECT_EQ(dec.getAudioDuration(), 0.0);
    for (int i = 0; i < 60; ++i) {
        Read r = readBgra(dec, 320, 240);
        ASSERT_EQ(r.index, i);
        ASSERT_NEAR(r.secs, i / 30.0, 1e-6);
    }
    EXPECT_EQ(readBgra(dec, 320, 240).index, -2);
}

// The output is scaled only when both requested sides are positive: -1, 0 or a zero height keep
// 320x240, while 160x120 and the larger, odd 641x479 are used as given.
TEST(FFMpegVideoDecoder, OutputSizeTable) {
    struct Case {
        int width, height, outWidth, outHeight;
    };
    const Case cases[] = {{-1, -1, 320, 240},
                          {0, 0, 320, 240},
                          {1920, 0, 320, 240},
                          {160, 120, 160, 120},
                          {641, 479, 641, 479}};
    for (const Case& c : cases) {
        FFMpegVideoDecoder dec(true, false);
        ASSERT_EQ(dec.initWithFilePath(clips().plain.c_str(), c.width, c.height), 0);
        // The reported video size stays the source's, whatever output size was asked for.
        EXPECT_EQ(dec.getVideoWidth(), 320);
        EXPECT_EQ(dec.getVideoHeight(), 240);
        // Four bytes per output pixel, e.g. 160 * 120 * 4 = 76800.
        EXPECT_EQ(dec.getFrameBufferSize(), c.outWidth * c.outHeight * 4);
        EXPECT_EQ(readBgra(dec, c.outWidth, c.outHeight).index, 0) << c.width << "x" << c.height;
        EXPECT_EQ(readBgra(dec, c.outWidth, c.outHeight).index, 1);
    }
}

TEST(FFMpegVideoDecoder, FrameBufferSizeFor1080p) {
    FFMpegVideoDecoder bgra(true, false);
    ASSERT_EQ(bgra.initWithFilePath(clips().hd.c_str(), 0, 0), 0);
    EXPECT_EQ(bgra.getFrameBufferSize(), 8294400);
    FFMpegVideoDecoder yuv(false, false);
    ASSERT_EQ(yuv.initWithFilePath(clips().hd.c_str(), 640, 360), 0);
    // 1920 * 1080 * 3 / 2 = 3110400: the YUV buffer keeps the source picture's size even though
    // 640x360 was requested.
    EXPECT_EQ(yuv.getFrameBufferSize(), 3110400);
}

// Packed YUV 4:2:0: Y carries the index, U and V are neutral grey all over,
// which a padded chroma row would break.
TEST(FFMpegVideoDecoder, YuvFramesArePackedPlanes) {
    const std::string* paths[] = {&clips().big, &clips().odd};
    for (const std::string* path : paths) {
        FFMpegVideoDecoder dec(false, false);
        ASSERT_EQ(dec.initWithFilePath(path->c_str(), 0, 0), 0);
        const int w = dec.getVideoWidth(), h = dec.getVideoHeight();
        // Chroma sides round up, so the odd clip needs 1001 * 501 + 2 * 501 * 251 = 753003 bytes
        // and the big clip 2016 * 2016 + 2 * 1008 * 1008 = 6096384.
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        ASSERT_EQ(dec.getFrameBufferSize(), w * h + 2 * cw * ch);
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<VideoSrcFrame> frame(dec.readNextVideoFrame());
            ASSERT_TRUE(frame);
            const uint8_t* y = frame->getDatePtr();
            EXPECT_EQ(DecodeTest::frameIndex(y, w, h, 1), i) << *path;
            const uint8_t* chroma = y + static_cast<size_t>(w) * h;
            int off = 0;
            // Counts chroma bytes more than 6 levels away from 128 across both planes.
            for (int k = 0; k < 2 * cw * ch; ++k) off += std::abs(chroma[k] - 128) > 6;
            EXPECT_EQ(off, 0) << *path;
        }
    }
}

// Packed YUV 4:2:0 keeps the source's levels (and so the matrix and range it reports) when the
// frames are converted from another chroma layout. At HD size an untagged source is BT.709: a
// coloured band shows a matrix changed on the way.
TEST(FFMpegVideoDecoder, YuvFramesKeepTheSourceLevels) {
    // Top half: luma 40 with Cb 90 and Cr 170; bottom half: luma 220 with neutral chroma.
    const std::string bands =
        "geq=lum='if(lt(Y,H/2),40,220)':cb='if(lt(Y,H/2),90,128)':cr='if(lt(Y,H/2),170,128)'";
    for (const std::string format : {"yuv444p", "yuv422p"}) {
        SCOPED_TRACE(format);
        const std::string path =
            DecodeTest::makeClip(clips().dir, "bands-" + format + ".mkv", "1280x720", 30, 0.1,
                                 {"-vf", "format=" + format + "," + bands, "-c:v", "ffv1"});
        FFMpegVideoDecoder dec(false, false);
        ASSERT_EQ(dec.initWithFilePath(path.c_str(), 0, 0), 0);
        const int w = 1280, h = 720;
        std::unique_ptr<VideoSrcFrame> frame(dec.readNextVideoFrame());
        ASSERT_TRUE(frame);
        const uint8_t* y = frame->getDatePtr();
        // 1280 and 720 are even, so each chroma plane is exactly 640x360 and V starts 640 * 360
        // bytes after U.
        const uint8_t* u = y + w * h;
        const uint8_t* v = u + (w / 2) * (h / 2);
        // Row h / 4 = 180 lies in the top band and row 3h / 4 = 540 in the bottom one, both at the
        // centre column.
        EXPECT_NEAR(y[(h / 4) * w + w / 2], 40, 1);
        EXPECT_NEAR(y[(3 * h / 4) * w + w / 2], 220, 1);
        // Chroma row h / 8 = 90 and column w / 4 = 320 map to luma row 180 and column 640, inside
        // the coloured top band.
        EXPECT_NEAR(u[(h / 8) * (w / 2) + w / 4], 90, 1);
        EXPECT_NEAR(v[(h / 8) * (w / 2) + w / 4], 170, 1);
        EXPECT_NEAR(u[(3 * h / 8) * (w / 2) + w / 4], 128, 1);
    }
}

TEST(FFMpegVideoDecoder, SeekTable) {
    struct Case {
        const char* what;
        int readsBefore;
        double seconds;
        std::vector<int> expected;
    };
    // Each case reads, seeks, then expects the listed indices, with -2 meaning no frame. 17.5 / 30
    // s lands on frame 18. After 99 attempted reads the stream has ended at 60, yet a seek to 1.0
    // s resumes at frame 30. A seek to 5.0 s returns 0 but no frame follows.
    const Case cases[] = {
        {"exact frame", 0, 17.0 / 30, {17, 18}},
        {"between frames lands on the next", 0, 17.5 / 30, {18, 19}},
        {"zero", 10, 0.0, {0, 1}},
        {"backward after 40 reads", 40, 5.0 / 30, {5, 6}},
        {"after the end", 99, 1.0, {30, 31}},
        {"beyond the end", 0, 5.0, {-2}},
        {"last frame", 0, 59.0 / 30, {59, -2}},
    };
    // Each case runs with decode threads set to 1 and to 0, set here before initWithFilePath.
    for (int threads : {1, 0}) {
        for (const Case& c : cases) {
            FFMpegVideoDecoder dec(true, false);
            dec.setDecodeThreads(threads);
            ASSERT_EQ(dec.initWithFilePath(clips().plain.c_str(), 0, 0), 0);
            for (int i = 0; i < c.readsBefore && readBgra(dec, 320, 240).index != -2; ++i) {
            }
            // seekTo returns 0 for every time in the table, even past the end.
            ASSERT_EQ(dec.seekTo(c.seconds), 0) << c.what;
            for (int want : c.expected)
                EXPECT_EQ(readBgra(dec, 320, 240).index, want) << c.what << ", threads " << threads;
        }
    }
}

// The clean end of the stream and a read that fails part-way both give null; only the failure
// leaves a read error (and its log line), also after the frames the codec still held.
TEST(FFMpegVideoDecoder, FailedReadIsNotTheEndOfTheStream) {
    LogCapture& log = DecodeTest::captureLog();
    // A 2 s lavfi sine is added as a second input, so the file carries audio beside its 60 video
    // frames; -shortest ends it with the shorter stream.
    const std::string whole = DecodeTest::makeClip(
        clips().dir, "av.mp4", "160x120", 30, 2.0,
        {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-shortest"}, {"-f", "lavfi", "-i", "sine=d=2"});
    const std::string broken = clips().dir + "/broken.mp4";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(whole), QString::fromStdString(broken)));
    // When breakMiddleChunk reports that it could not break the copy, the test is skipped.
    if (!breakMiddleChunk(QString::fromStdString(broken)))
        GTEST_SKIP() << "the file system seeks to any offset";
    const struct {
        const std::string* path;
        bool fails;
    } cases[] = {{&whole, false}, {&broken, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.path);
        log.clear();
        FFMpegVideoDecoder dec(true, false);
        ASSERT_EQ(dec.initWithFilePath(c.path->c_str(), 0, 0), 0);
        int frames = 0;
        while (readBgra(dec, 160, 120).index != -2) ++frames;
        EXPECT_EQ(dec.readNextVideoFrame(), nullptr);
        if (c.fails) {
            // Some frames arrive before the failure, and not all 60 do.
            EXPECT_GT(frames, 5);
            EXPECT_LT(frames, 55);
            EXPECT_LT(dec.getReadError(), 0);
            EXPECT_TRUE(log.contains("ffmpegVDec", "av_read_frame() failed"));
        } else {
            EXPECT_EQ(frames, 60);
            EXPECT_EQ(dec.getReadError(), 0);
        }
        // A seek starts over: the error goes with it.
        ASSERT_EQ(dec.seekTo(0.0), 0);
        EXPECT_EQ(readBgra(dec, 160, 120).index, 0);
        EXPECT_EQ(dec.getReadError(), 0);
    }
}

// A caller that picks frames before converting them gets the codec's own frames (its planes by
// line size) and converts the picked ones to exactly what a plain read gives.
TEST(FFMpegVideoDecoder, DecodedFramesConvertToWhatReadsGive) {
    for (bool bgra : {true, false}) {
        SCOPED_TRACE(bgra ? "BGRA" : "YUV");
        // Two decoders on one clip: one only reads converted frames, the other decodes and
        // converts separately, so each stream advances on its own.
        FFMpegVideoDecoder reads(bgra, false), picks(bgra, false);
        ASSERT_EQ(reads.initWithFilePath(clips().odd.c_str(), 0, 0), 0);
        ASSERT_EQ(picks.initWithFilePath(clips().odd.c_str(), 0, 0), 0);
        // getFrameBufferSize bytes are compared: 1001 * 501 * 4 for BGRA and the packed 4:2:0 size
        // for YUV.
        const size_t bytes = static_cast<size_t>(reads.getFrameBufferSize());
        for (int i = 0; i < 15; ++i) {
            std::unique_ptr<VideoSrcFrame> read(reads.readNextVideoFrame());
            std::unique_ptr<FFMpegVSrcFrame> decoded(picks.readNextDecodedFrame());
            ASSERT_TRUE(read && decoded) << i;
            EXPECT_EQ(decoded->frame()->format, AV_PIX_FMT_YUV420P);
            EXPECT_EQ(decoded->frame()->width, 1001);
            // A decoded row may be padded, so only a lower bound on its line size holds.
            EXPECT_GE(decoded->frame()->linesize[0], 1001);
            EXPECT_EQ(decoded->seconds(), read->getFrameSecs());
            // Odd frames are decoded but never converted, and the even ones must still match the
            // plain reads byte for byte.
            if (i % 2 == 1) continue;  // dropped unconverted
            std::unique_ptr<FFMpegVSrcFrame> converted(picks.convertFrame(*decoded));
            ASSERT_TRUE(converted);
            EXPECT_EQ(converted->getFrameSecs(), read->getFrameSecs());
            EXPECT_EQ(std::memcmp(converted->getDatePtr(), read->getDatePtr(), bytes), 0) << i;
        }
        // After 15 decoded frames the stream ends cleanly, with no read error.
        EXPECT_EQ(picks.readNextDecodedFrame(), nullptr);
        EXPECT_EQ(picks.getReadError(), 0);
    }
}

TEST(FFMpegVideoDecoder, HardwareBranchFallsBackToSoftware) {
    LogCapture& log = DecodeTest::captureLog();
    const char* line = "Can not find hardware decoder h264_mediacodec, use software decode";
    log.clear();
    FFMpegVideoDecoder software(true, false);
    ASSERT_EQ(software.initWithFilePath(clips().plain.c_str(), 0, 0), 0);
    // The log is not cleared between the two decoders, so the software one is checked first and
    // the next check can only match the hardware decoder's line.
    EXPECT_FALSE(log.contains("ffmpegVDec", line));
    FFMpegVideoDecoder hardware(true, true);
    ASSERT_EQ(hardware.initWithFilePath(clips().plain.c_str(), 0, 0), 0);
    EXPECT_TRUE(log.contains("ffmpegVDec", line));
    EXPECT_EQ(readBgra(hardware, 320, 240).index, 0);
}

TEST(FFMpegVSrcFrame, WithoutFrameGivesNoData) {
    // A frame with no AVFrame has no data but keeps the time it was given.
    FFMpegVSrcFrame frame(nullptr, 1.5);
    EXPECT_EQ(frame.getDatePtr(), nullptr);
    EXPECT_EQ(frame.getFrameSecs(), 1.5);
}

}  // namespace
